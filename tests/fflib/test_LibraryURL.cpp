// SPDX-License-Identifier: GPL-3.0-or-later
// The URLs of names the user gives: a file name is always the file, whatever it reads like.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FFLoad.h"
#include "LibraryURL.h"

namespace {

class LibraryURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries{avCodec, avFormat, avUtil})) << FFLoader().LastErrMsg();
  }
};

TEST_F(LibraryURLTest, FilesAreFilesAndAddressesStayAddresses) {
  struct TCase {
    const char* Name;
    bool Write, FormatOpensName;
    const char* URL;
  };
  const TCase cases[] = {
      // Files, there or not yet: never a protocol, whatever comes before a ":".
      {"/abs/clip.mp4", false, false, "file:/abs/clip.mp4"},
      {"wide:clip.mp4", false, false, "file:wide:clip.mp4"},
      {"wide:clip.mp4", true, false, "file:wide:clip.mp4"},
      {"clip.mp4", true, false, "file:clip.mp4"},
      {"testsrc=duration=1:size=8x8", false, false, "file:testsrc=duration=1:size=8x8"},
      {"subfile,,start,0,end,10,,:x", true, false, "file:subfile,,start,0,end,10,,:x"},
      // Addresses of protocols the libraries have for that way.
      {"tcp://127.0.0.1:1", false, false, "tcp://127.0.0.1:1"},
      {"pipe:1", true, false, "pipe:1"},
      {"file:clip.mp4", true, false, "file:clip.mp4"},
      {"crypto+file:x", false, false, "crypto+file:x"},
      {"subfile,,start,0,end,10,,:x", false, false, "subfile,,start,0,end,10,,:x"},
      {"unicode:x.avi", true, false, "unicode:x.avi"},
      // Names a format without a file opens itself.
      {"testsrc=duration=1:size=8x8", false, true, "testsrc=duration=1:size=8x8"},
      {"hw:0", true, true, "hw:0"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LibraryURL(c.Name, c.Write, c.FormatOpensName), c.URL)
        << c.Name << (c.Write ? " (write)" : " (read)");
}

// What may wait for another program (a FIFO, a character device) is served by our own I/O, which
// waits with the stop in view; a link to it too. A regular file stays a "file:" URL.
TEST_F(LibraryURLTest, WhatMayBlockIsOurOwnIO) {
  const std::string folder = ::testing::TempDir() + "url-" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder + "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder + "fifo", folder + "link");
  std::ofstream(folder + "plain") << "x";
  const std::pair<std::string, std::string> cases[] = {
      {folder + "fifo", "unicode::" + folder + "fifo"},
      {folder + "link", "unicode::" + folder + "link"},
      {"/dev/zero", "unicode::/dev/zero"},
      {folder + "plain", "file:" + folder + "plain"},
  };
  for (const auto& [name, url] : cases) {
    EXPECT_EQ(LibraryURL(name), url) << name;
    EXPECT_EQ(LocalFileOfURL(LibraryURL(name)), name);
  }
  std::filesystem::remove_all(folder);
}

// Outputs go through the protocols that write no local file of their own; those that open
// further names themselves are refused, nested ones ("a+b") part by part.
TEST_F(LibraryURLTest, RefusedWriteProtocols) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:/a/b.mp4", ""},
      {"unicode::/a/b.mp4", ""},
      {"pipe:1", ""},
      {"udp://127.0.0.1:9", ""},
      {"rtmp://host/app", ""},
      {"http://host/x", ""},
      {"md5:/a/b.mp4", "md5"},
      {"md5:", "md5"},
      {"tee:a.mkv|b.mkv", "tee"},
      {"crypto:x", "crypto"},
      {"crypto+file:x", "crypto+file"},
      {"cache:x", "cache"},
      {"rtmp+tcp://h:1", ""},
  };
  for (const auto& [url, protocol] : cases) EXPECT_EQ(RefusedWriteProtocol(url), protocol) << url;
}

TEST_F(LibraryURLTest, LocalFileOfURL) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:/a/b.mp4", "/a/b.mp4"},
      {"file:wide:clip.mp4", "wide:clip.mp4"},
      {"unicode:/a/b.mp4", "/a/b.mp4"},
      {"unicode::/a:b.mp4", "/a:b.mp4"},
      // A name whose bytes are not UTF-8 is still the local file.
      {"file:/a/caf\xe9.avi", "/a/caf\xe9.avi"},
      {"unicode:/a/caf\xe9.avi", "/a/caf\xe9.avi"},
      {"pipe:1", ""},
      {"udp://127.0.0.1:9", ""},
  };
  for (const auto& [url, file] : cases) EXPECT_EQ(LocalFileOfURL(url), file) << url;
}

}  // namespace
