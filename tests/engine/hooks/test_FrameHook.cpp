// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the loadable frame hooks: tokens of the option "vhook", the library cache, the entry
// point rules, processing in chain order, release, and the option on a job.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "hooks/FrameHook.h"
#include "job/FFmpegJob.h"

namespace {

const std::string Full = TEST_HOOK_FULL;
const std::string NoConfigure = TEST_HOOK_NOCONFIGURE;
const std::string NoProcess = TEST_HOOK_NOPROCESS;
const std::string Refuses = TEST_HOOK_REFUSES;
const std::string Spaced = TEST_HOOK_SPACED;  // its folder has a blank in its name
const std::string Missing = "/nonexistent/libnohook.so";

// Calls one of the TestHook_* functions of a hook library the process has loaded.
template <typename TResult, typename... TArgs>
TResult AskHook(const std::string& APath, const char* AFunction, TArgs... AArgs) {
  // RTLD_NOLOAD only returns a handle when the library is already in the process, so the counters
  // read are those of the copy the chain loaded; a library no hook has loaded yet throws instead
  // of being loaded fresh with zero counts.
  void* handle = dlopen(APath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) throw std::runtime_error(APath + " is not loaded");
  auto* function = reinterpret_cast<TResult (*)(TArgs...)>(dlsym(handle, AFunction));
  const TResult result = function(AArgs...);
  dlclose(handle);  // only drops the reference taken above
  return result;
}
int Configured(const std::string& APath) {
  return AskHook<int>(APath, "TestHook_ConfigureCount");
}
int Released(const std::string& APath) {
  return AskHook<int>(APath, "TestHook_ReleaseCount");
}
// The arguments the hook's last Configure received, read through the pointers it kept.
std::vector<std::string> LastArguments(const std::string& APath) {
  std::vector<std::string> args;
  const int argc = AskHook<int>(APath, "TestHook_LastArgc");
  // Each string is read through a pointer the hook kept from Configure, so this works only while
  // whatever holds those argument strings still keeps them alive.
  for (int i = 0; i < argc; ++i) args.push_back(AskHook<const char*>(APath, "TestHook_LastArg", i));
  return args;
}

// Walks the singly linked entries from First through next; an empty chain gives 0.
int EntryCount(const TFrameHookChain& AChain) {
  int count = 0;
  for (PFrameHookEntry e = AChain.First; e; e = e->next) ++count;
  return count;
}

class FrameHooks : public LibraryTest {
 protected:
  // Releasing here runs every hook's Release even when a test stopped at a failed assertion, so no
  // context outlives its test.
  void TearDown() override {
    release_frame_hooks(Chain);
    LibraryTest::TearDown();
  }
  // Runs the chain on a grey 16 x 8 luma plane: the value every pixel then has, -1 when they
  // differ.
  int ProcessedLuma() {
    // Every pixel starts at 1, so an empty chain gives 1. A hook's fill shows as its own value.
    // The stride equals the width, so there is no padding.
    std::vector<std::uint8_t> luma(16 * 8, 1);
    TPicture picture;
    picture.data[0] = luma.data();
    picture.linesize[0] = 16;
    process_frame_hooks(Chain, picture, AV_PIX_FMT_GRAY8, 16, 8, 40000);
    // One differing pixel, for example a row a hook missed, makes the result -1.
    const bool same = std::all_of(luma.begin(), luma.end(), [&](auto v) { return v == luma[0]; });
    return same ? luma[0] : -1;
  }
  TFrameHookChain Chain;
};

using TArgs = std::vector<std::string>;

}  // namespace

TEST_F(FrameHooks, TheValueSplitsAtBarsWhenItHasOneElseAtBlanks) {
  const struct {
    std::string Value;
    TArgs Args;
  } Cases[] = {
      {Full + "  -f   77", {Full, "-f", "77"}},
      {" " + Full + " -f 77 ", {Full, "-f", "77"}},
      {Spaced + "|-f x|78", {Spaced, "-f x", "78"}},
      {"||" + Spaced + "||-f x|78|", {Spaced, "-f x", "78"}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Value);
    const std::string& library = c.Args[0];
    AddVideoHookOption(Chain, c.Value);
    EXPECT_EQ(LastArguments(library), c.Args);
    // The hook fills with atoi of the last argument, so "77" yields 77 and "78" yields 78.
    EXPECT_EQ(ProcessedLuma(), std::stoi(c.Args.back()));
    const int released = Released(library);
    release_frame_hooks(Chain);
    EXPECT_EQ(Released(library), released + 1);
  }
}

TEST_F(FrameHooks, AtMost64TokensReachConfigure) {
  std::string value = Full;
  // Full plus the tokens 1 to 69 is 70 tokens. Only the first 64 reach Configure: the path, then 1
  // to 63, so the fill is 63.
  for (int i = 1; i < 70; ++i) {
    value += ' ';
    value += std::to_string(i);
  }
  AddVideoHookOption(Chain, value);
  const TArgs args = LastArguments(Full);
  ASSERT_EQ(args.size(), 64u);
  EXPECT_EQ(args.back(), "63");
  EXPECT_EQ(ProcessedLuma(), 63);
}

TEST_F(FrameHooks, TheSameLibraryIsLoadedOnceAndEachUseHasItsOwnContext) {
  AddVideoHookOption(Chain, Full + " 10");
  const int configured = Configured(Full);
  AddVideoHookOption(Chain, Full + " 20");
  // The hook's counters are static in the library, so a rise of one shows the second option reused
  // the same loaded copy rather than loading another.
  EXPECT_EQ(Configured(Full), configured + 1);  // the same loaded library's counter
  ASSERT_EQ(EntryCount(Chain), 2);
  EXPECT_NE(Chain.First->ctx, nullptr);
  EXPECT_NE(Chain.First->ctx, Chain.First->next->ctx);
  // The second entry, with fill 20, runs after the first, with fill 10, and overwrites it.
  EXPECT_EQ(ProcessedLuma(), 20);  // in the order added
  // Names are file names: another letter case names another (here missing) file.
  std::string upper = Full;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The failed load throws and adds no entry, leaving the two already there.
  EXPECT_THROW(AddVideoHookOption(Chain, upper + " 30"), FFmpegException);
  EXPECT_EQ(EntryCount(Chain), 2);
}

TEST_F(FrameHooks, EntryPointsAndFailures) {
  const struct {
    TArgs Args;
    int Result;
    std::string Logged;
  } Cases[] = {
      {{NoConfigure}, 0, ""},
      {{NoConfigure, "1"}, -2, "Failed to find Configure entrypoint in " + NoConfigure},
      {{NoProcess}, -2, "Failed to find Process entrypoint in " + NoProcess},
      {{Refuses, "1"}, -22, "Failed to Configure " + Refuses},
      {{Missing, "1"}, -1, Missing + ": cannot open shared object file"},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Args[0]);
    std::vector<char*> argv;
    // add_frame_hook takes a main-style char* array; the strings stay owned by c.Args during the
    // call.
    for (const auto& a : c.Args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(add_frame_hook(Chain, static_cast<int>(argv.size()), argv.data()), c.Result);
    // A failing add leaves the chain empty, so each case starts from nothing after the release
    // below.
    EXPECT_EQ(EntryCount(Chain), c.Result == 0 ? 1 : 0);
    if (!c.Logged.empty()) {
      EXPECT_TRUE(WasLogged(llError, c.Logged));
    }
    if (c.Result == 0) {
      // With no arguments the fill is the hook's default of 55.
      EXPECT_EQ(ProcessedLuma(), 55);
    }
    release_frame_hooks(Chain);
  }
  EXPECT_EQ(add_frame_hook(Chain, 0, nullptr), -2);
  // The four failing cases each log one line; the call with no arguments returns -2 without adding
  // one.
  EXPECT_EQ(Lines(llError).size(), 4u);
}

TEST_F(FrameHooks, AnEmptyValueNamesNoLibrary) {
  // Both an empty value and a blank-only value leave no token to name a library.
  for (const std::string value : {"", "   "}) {
    try {
      AddVideoHookOption(Chain, value);
      ADD_FAILURE() << "accepted";
    } catch (const FFmpegException& e) {
      EXPECT_EQ(std::string(e.what()), "Failed to add video hook function: " + value);
    }
  }
  EXPECT_TRUE(Chain.Empty());
  EXPECT_TRUE(WasLogged(llError, "No hook library named"));
}

TEST_F(FrameHooks, ReleaseCallsEveryReleaseAndEmptiesTheChain) {
  AddVideoHookOption(Chain, Full + " 1");
  AddVideoHookOption(Chain, NoConfigure);
  AddVideoHookOption(Chain, Full + " 2");
  const int full = Released(Full), noConfigure = Released(NoConfigure);
  release_frame_hooks(Chain);
  // Each Full entry has its own context and its own Release, so the count rises by two.
  EXPECT_EQ(Released(Full), full + 2);
  EXPECT_EQ(Released(NoConfigure), noConfigure + 1);
  EXPECT_TRUE(Chain.Empty());
  EXPECT_TRUE(Chain.Arguments.empty());
  // After release nothing touches the picture, so it keeps its starting value of 1.
  EXPECT_EQ(ProcessedLuma(), 1);
}

TEST_F(FrameHooks, TheVhookOptionOfAJob) {
  auto job = std::make_unique<TCustomFFmpeg>(4);
  job->SetExtOption("vhook", Full + " 9");
  EXPECT_TRUE(job->Fusing_vhook);
  EXPECT_EQ(EntryCount(job->FFirstHook), 1);
  const int released = Released(Full);
  // Destroying the job releases its hook, which raises the library's Release count by one.
  job.reset();
  EXPECT_EQ(Released(Full), released + 1);

  job = std::make_unique<TCustomFFmpeg>(4);
  try {
    job->SetExtOption("vhook", Missing + " 9");
    ADD_FAILURE() << "accepted";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to add video hook function: " + Missing + " 9");
  }
  // A rejected option leaves the job with no hooks and the flag off.
  EXPECT_FALSE(job->Fusing_vhook);
  EXPECT_TRUE(job->FFirstHook.Empty());
}
