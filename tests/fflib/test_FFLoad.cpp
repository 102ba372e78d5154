// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the run-time loader: file names, folder rules, failures and the interrupt registry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "FFLoad.h"

namespace {

// A new folder holding the fake swscale of the given build under its real soname. Each call
// makes its own copy: rewriting a file the process has mapped would corrupt the mapping.
std::string FakeFolder(const char* AFakeLibrary) {
  // The counter gives each call of this process a new folder, and the pid keeps test processes
  // that run at the same time apart.
  static int calls = 0;
  std::string folder = testing::TempDir() + AFakeLibrary + "_" + std::to_string(::getpid()) + "_" +
                       std::to_string(++calls) + "/";
  ::mkdir(folder.c_str(), 0755);
  // The copy takes the swscale soname, so a loader pointed at this folder finds it before the
  // installed library.
  std::string target = folder + TFFLoader::LibraryFileName(swScale);
  std::ifstream in(std::string(FAKE_LIB_DIR) + "/lib" + AFakeLibrary + ".so", std::ios::binary);
  std::ofstream out(target, std::ios::binary);
  // Streaming rdbuf copies the whole file byte for byte into the new name.
  out << in.rdbuf();
  return folder;
}

}  // namespace

TEST(FFLoad, FileNamesAreTheInstalledSonames) {
  // The file name is lib<name>.so.<major>, with the major taken from the headers compiled in;
  // myUtil is the C library's soname.
  EXPECT_EQ(TFFLoader::LibraryFileName(avCodec),
            "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(TFFLoader::LibraryFileName(avUtil),
            "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR));
  EXPECT_EQ(TFFLoader::LibraryFileName(swResample),
            "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR));
  EXPECT_EQ(TFFLoader::LibraryFileName(myUtil), "libc.so.6");
}

TEST(FFLoad, RuntimeVersionsAreThoseOfTheLoadedLibraries) {
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.Load(TLibraries{avCodec, avUtil})) << loader.LastErrMsg();
  loader.Unload(swScale);
  // RuntimeVersion reports what the loaded library's own version function returns, so it matches
  // the bound FF entry.
  EXPECT_EQ(loader.RuntimeVersion(avCodec), FF.avcodec_version());
  // Shifting right by 16 leaves only the major part of the packed version number.
  EXPECT_EQ(loader.RuntimeVersion(avCodec) >> 16, unsigned{LIBAVCODEC_VERSION_MAJOR});
  EXPECT_EQ(loader.RuntimeVersion(avUtil), FF.avutil_version());
  // Zero stands both for a library that is not loaded and for one without a version function.
  EXPECT_EQ(loader.RuntimeVersion(swScale), 0u) << "not loaded";
  EXPECT_EQ(loader.RuntimeVersion(myUtil), 0u) << "no version function";
  EXPECT_EQ(TFFLoader::LibraryName(swResample), "libswresample");
  EXPECT_EQ(TFFLoader::LibraryName(myUtil), "libc");
}

TEST(FFLoad, LoadsEveryLibraryByBareNameWhenTheFolderLacksThem) {
  TFFLoader& loader = FFLoader();
  // An empty path and a folder that does not exist both lead to bare sonames, which the system's
  // search resolves.
  for (const char* folder : {"", "/nonexistent/folder"}) {
    loader.SetLibraryPath(folder);
    ASSERT_TRUE(loader.Load(TLibraries::All())) << loader.LastErrMsg();
    EXPECT_TRUE(loader.Loaded(TLibraries::All()));
    EXPECT_NE(FF.avformat_open_input, nullptr);
    EXPECT_NE(FF.swr_convert, nullptr);
    EXPECT_NE(FF.strtol, nullptr);
    // Unloading here makes the second folder value start from nothing loaded.
    loader.Unload(TLibraries::All());
  }
}

TEST(FFLoad, LoadingAgainBindsNothingNew) {
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.Load(avUtil));
  auto bound = FF.av_log_set_level;
  // A second Load of a library that is already loaded succeeds and leaves its bound entries as
  // they were.
  ASSERT_TRUE(loader.Load(avUtil));
  EXPECT_EQ(FF.av_log_set_level, bound);
}

TEST(FFLoad, UnloadClearsTheEntries) {
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.Load(TLibraries{avCodec, avUtil}));
  loader.Unload(avCodec);
  EXPECT_FALSE(loader.Loaded(avCodec));
  EXPECT_EQ(FF.avcodec_open2, nullptr);
  EXPECT_TRUE(loader.Loaded(avUtil));
  // Loaded of a set is true only when every member is loaded; one unloaded member makes it false.
  EXPECT_FALSE(loader.Loaded(TLibraries{avCodec, avUtil}));
}

TEST(FFLoad, AFileThatIsNoLibraryFailsWithTheFolderAndFileName) {
  std::string folder = testing::TempDir() + "broken_" + std::to_string(::getpid()) + "/";
  ::mkdir(folder.c_str(), 0755);
  // A text file under the swscale soname, so the dynamic loader rejects it.
  std::ofstream(folder + TFFLoader::LibraryFileName(swScale)) << "not a library\n";
  TFFLoader& loader = FFLoader();
  loader.SetLibraryPath(folder);
  EXPECT_FALSE(loader.Load(swScale));
  std::string expected =
      "Load library " + folder + TFFLoader::LibraryFileName(swScale) + " error: ";
  EXPECT_EQ(loader.LastErrMsg().substr(0, expected.size()), expected) << loader.LastErrMsg();
  EXPECT_FALSE(loader.Loaded(swScale));
}

TEST(FFLoad, AMissingEntryPointFailsAndUnloadsTheLibrary) {
  TFFLoader& loader = FFLoader();
  // This build exports only sws_freeContext, so binding stops at the first other sws_ entry.
  loader.SetLibraryPath(FakeFolder("fake_swscale_partial"));
  EXPECT_FALSE(loader.Load(swScale));
  const std::string& msg = loader.LastErrMsg();
  // The message starts with the function name, names the file after "@", and carries the dynamic
  // linker's "undefined symbol" text.
  EXPECT_EQ(msg.rfind("Load function sws_", 0), 0u) << msg;
  std::string library = "@";  // appended: GCC 12 at -O3 warns falsely on "text" + string
  library += TFFLoader::LibraryFileName(swScale) + " error: ";
  EXPECT_NE(msg.find(library), std::string::npos) << msg;
  EXPECT_NE(msg.find("undefined symbol"), std::string::npos) << msg;
  EXPECT_FALSE(loader.Loaded(swScale));
  // The entry that did bind before the failure is cleared again when the library is unloaded.
  EXPECT_EQ(FF.sws_freeContext, nullptr);
}

TEST(FFLoad, AWrongMajorVersionFailsNamingBoth) {
  TFFLoader& loader = FFLoader();
  loader.SetLibraryPath(FakeFolder("fake_swscale_oldversion"));
  EXPECT_FALSE(loader.Load(swScale));
  // The message gives both the version the library reported and the major the headers expect.
  EXPECT_NE(loader.LastErrMsg().find("version 5.0.0 found"), std::string::npos)
      << loader.LastErrMsg();
  EXPECT_NE(loader.LastErrMsg().find("version " + std::to_string(LIBSWSCALE_VERSION_MAJOR) +
                                     ".x expected"),
            std::string::npos);
  EXPECT_FALSE(loader.Loaded(swScale));
}

TEST(FFLoad, ASetThatFailsUnloadsEveryMemberAlsoThoseLoadedBefore) {
  TFFLoader& loader = FFLoader();
  ASSERT_TRUE(loader.Load(avUtil));
  loader.SetLibraryPath(FakeFolder("fake_swscale_partial"));
  // avUtil was loaded before this call, yet a failure anywhere in the set unloads all four
  // members, avUtil too.
  EXPECT_FALSE(loader.Load(TLibraries{avUtil, swResample, swScale, avFormat}));
  EXPECT_EQ(loader.LastErrMsg().rfind("Load function sws_", 0), 0u);
  for (TLibrary l : {avUtil, swResample, swScale, avFormat}) EXPECT_FALSE(loader.Loaded(l)) << l;
  // av_log belongs to avUtil, so its entry is cleared with the rest.
  EXPECT_EQ(FF.av_log, nullptr);
}

TEST(FFLoad, TheCLibraryIsAlwaysLoadedByBareName) {
  TFFLoader& loader = FFLoader();
  std::string folder = testing::TempDir() + "libc_" + std::to_string(::getpid()) + "/";
  ::mkdir(folder.c_str(), 0755);
  // A broken file under the C library's soname does not matter, because myUtil ignores the folder.
  std::ofstream(folder + "libc.so.6") << "not a library\n";
  loader.SetLibraryPath(folder);
  EXPECT_TRUE(loader.Load(myUtil)) << loader.LastErrMsg();
}

TEST(InterruptCB, FirstEntryOfTheThreadAnswersAndDuplicatesAreOne) {
  TInterruptCB registry;
  TObject a, b;
  int asked = 0;
  int code1 = 0, code2 = 0;
  // Entries are keyed by thread id, sender and code pointer; this first callback counts how often
  // it is asked.
  registry.Add(7, &a, &code1, [&](TObject* s) {
    ++asked;
    return s == &a;
  });
  // Adding the same thread, sender and code pointer again keeps the first callback.
  registry.Add(7, &a, &code1, [](TObject*) { return false; });  // same entry: ignored
  registry.Add(7, &b, &code2, [](TObject*) { return false; });
  // Each LockList here is followed by UnlockList before the registry is used again.
  EXPECT_EQ(registry.LockList().size(), 2u);
  registry.UnlockList();
  EXPECT_TRUE(registry.Interrupt(7));
  // Only the first entry of thread 7 was asked, and its answer decided the result.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(registry.Interrupt(8));
  registry.Remove(7, &a, &code1);
  // After removing a, the remaining entry b answers false; an unknown thread such as 8 also gives
  // false.
  EXPECT_FALSE(registry.Interrupt(7));
  registry.Clear();
  EXPECT_TRUE(registry.LockList().empty());
  registry.UnlockList();
}

TEST(InterruptCB, TheLibraryCallbackAsksTheCallingThreadOnly) {
  TObject sender;
  int code = 0;
  bool stop = true;
  InterruptCB().Add(GetCurrentThreadID(), &sender, &code, [&](TObject*) { return stop; });
  // The callback returns 1 to stop a blocking library call and 0 to let it go on, taking the
  // answer from the calling thread's entry.
  EXPECT_EQ(LibraryInterruptCallback(nullptr), 1);
  stop = false;
  EXPECT_EQ(LibraryInterruptCallback(nullptr), 0);
  InterruptCB().Remove(GetCurrentThreadID(), &sender, &code);
  stop = true;
  // With the entry removed the thread has none, so the answer is 0 even though stop is true; the
  // struct given to the libraries calls the same function.
  EXPECT_EQ(LibraryInterruptCB().callback(nullptr), 0);
}

TEST(TextHelpers, InvalidUTF8FromTheLibrariesGivesAnEmptyText) {
  // Valid UTF-8 comes back unchanged.
  EXPECT_EQ(UTF8ToText("Stra\xc3\x9f"
                       "e"),
            "Stra\xc3\x9f"
            "e");
  // A stray 0xFF byte, a three-byte sequence cut short and an overlong two-byte form each make the
  // whole text empty, and so does a null pointer.
  EXPECT_EQ(UTF8ToText("bad \xff byte"), "");
  EXPECT_EQ(UTF8ToText("cut \xe2\x99"), "");
  EXPECT_EQ(UTF8ToText("overlong \xc0\xaf"), "");
  EXPECT_EQ(UTF8ToText(nullptr), "");
}
