// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the "unicode" I/O context: name rule, round trip, size request, failures, interrupts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FFLoad.h"
#include "FFOwners.h"
#include "UnicodeProtocol.h"

namespace {

class UnicodeIOTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FFLoader().Load(TLibraries{avUtil, avFormat})); }
  std::string Path(const char* AName) {
    return testing::TempDir() + std::to_string(::getpid()) + "_" + AName;
  }
};

}  // namespace

TEST(UnicodeName, LosesTheProtocolAndOneMoreColonPart) {
  const struct {
    const char* URL;
    const char* File;
  } Cases[] = {{"unicode:/tmp/a b.mp4", "/tmp/a b.mp4"},
               {"unicode:C:/media/x.rm", "/media/x.rm"},
               {"unicode:/tmp/one:two:three", "two:three"},
               {"unicode:", ""}};
  for (auto c : Cases) EXPECT_EQ(UnicodeFileName(c.URL), c.File) << c.URL;
  EXPECT_TRUE(IsUnicodeURL("unicode:/x"));
  EXPECT_FALSE(IsUnicodeURL("/tmp/unicode:x"));
}

TEST_F(UnicodeIOTest, WritesAndReadsBackWithTheSizeRequest) {
  std::string url = "unicode:" + Path("round\xc3\xa9.bin");
  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  {
    TUnicodeIOPtr out;
    ASSERT_EQ(OpenUnicodeIO(url, AVIO_FLAG_WRITE, out), 0);
    FF.avio_write(out.get(), reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  }  // closing flushes
  TUnicodeIOPtr in;
  ASSERT_EQ(OpenUnicodeIO(url, AVIO_FLAG_READ, in), 0);
  EXPECT_EQ(FF.avio_size(in.get()), 100000);
  EXPECT_EQ(IOContextPosition(in.get()), 0);
  std::string back(data.size(), '\0');
  int got = 0;
  while (got < static_cast<int>(back.size())) {
    int n = FF.avio_read(in.get(), reinterpret_cast<unsigned char*>(back.data()) + got,
                         static_cast<int>(back.size()) - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(back, data);
  unsigned char extra;
  EXPECT_EQ(FF.avio_read(in.get(), &extra, 1), AVERROR_EOF);
  EXPECT_EQ(FF.avio_seek(in.get(), 10, SEEK_SET), 10);
}

// The file system takes only part of a write (a file size limit, in a child process): the part is
// kept and the rest is refused with the system's error, never taken as written.
TEST_F(UnicodeIOTest, AWriteTheFileSystemRefusesIsAnError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = Path("limited.bin");
  const auto write = [&] {
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    TUnicodeIOPtr out;
    if (OpenUnicodeIO("unicode:" + file, AVIO_FLAG_WRITE, out) != 0) std::exit(2);
    const std::string data(3000, 'x');
    FF.avio_write(out.get(), reinterpret_cast<const unsigned char*>(data.data()), 3000);
    FF.avio_flush(out.get());
    std::fprintf(stderr, "error %d size %d\n", out->error,
                 static_cast<int>(std::filesystem::file_size(file)));
    std::exit(0);
  };
  EXPECT_EXIT(write(), testing::ExitedWithCode(0),
              "error " + std::to_string(AVERROR(EFBIG)) + " size 1000");
}

TEST_F(UnicodeIOTest, AMissingFileGivesMinusTwo) {
  TUnicodeIOPtr in;
  EXPECT_EQ(OpenUnicodeIO("unicode:" + Path("missing/none.rm"), AVIO_FLAG_READ, in), -2);
  EXPECT_EQ(in, nullptr);
}

TEST_F(UnicodeIOTest, AStopOfTheThreadEndsReads) {
  std::string file = Path("stop.bin");
  std::ofstream(file) << "some bytes";
  TUnicodeIOPtr in;
  ASSERT_EQ(OpenUnicodeIO("unicode:" + file, AVIO_FLAG_READ, in), 0);
  TObject sender;
  int code = 0;
  InterruptCB().Add(GetCurrentThreadID(), &sender, &code, [](TObject*) { return true; });
  unsigned char buf[4];
  int n = FF.avio_read(in.get(), buf, sizeof buf);
  InterruptCB().Remove(GetCurrentThreadID(), &sender, &code);
  EXPECT_EQ(n, AVERROR_EXIT);
}

// A FIFO waits for its other end without blocking the stop: opened for reading it waits for its
// writer's first bytes, for writing for its reader; either wait ends within a slice of the stop.
// Once there, the stream is read whole and is not seekable, without a size.
TEST_F(UnicodeIOTest, AFifoWaitsForItsOtherEndAndSeesAStop) {
  const std::string fifo = Path("wait.fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int flags : {AVIO_FLAG_READ, AVIO_FLAG_WRITE}) {
    SCOPED_TRACE(flags);
    std::atomic<bool> stop{false};
    TObject sender;
    int code = 0;
    InterruptCB().Add(GetCurrentThreadID(), &sender, &code,
                      [&stop](TObject*) { return stop.load(); });
    std::thread stopper([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    TUnicodeIOPtr io;
    EXPECT_EQ(OpenUnicodeIO("unicode:" + fifo, flags, io), AVERROR_EXIT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    stopper.join();
    InterruptCB().Remove(GetCurrentThreadID(), &sender, &code);
  }
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ofstream(fifo) << "streamed bytes";
  });
  TUnicodeIOPtr in;
  ASSERT_EQ(OpenUnicodeIO("unicode:" + fifo, AVIO_FLAG_READ, in), 0);
  EXPECT_EQ(in->seekable, 0);
  EXPECT_LT(FF.avio_size(in.get()), 0);
  char text[64] = {};
  int got = 0;
  for (int n; (n = FF.avio_read(in.get(), reinterpret_cast<unsigned char*>(text) + got,
                                static_cast<int>(sizeof text) - 1 - got)) > 0;)
    got += n;
  writer.join();
  EXPECT_STREQ(text, "streamed bytes");
  std::remove(fifo.c_str());
}

// The rules of nested outputs, recorded: a "unicode:" file is written under its name + ".w", any
// other as asked; a name ending in "refused" is refused.
class TRecordedOutputs : public TNestedOutputs {
 public:
  int OpenForWriting(const std::string& AURL, std::string& AWriteURL) override {
    Calls.push_back("open " + AURL);
    if (AURL.ends_with("refused")) return AVERROR(EPERM);
    AWriteURL = IsUnicodeURL(AURL) ? AURL + ".w" : AURL;
    return 0;
  }
  int ClosedForWriting(const std::string& AWriteURL, bool AComplete) override {
    Calls.push_back("closed " + AWriteURL + (AComplete ? "" : " incomplete"));
    return 0;
  }
  std::vector<std::string> Calls;
};

// A served context opens the further files of its demuxer or muxer: "unicode:" names through
// our own I/O (closed by the context's closer), every other name as before; what it writes is
// asked for first, and nothing is written without the rules.
TEST_F(UnicodeIOTest, AServedContextOpensNestedNames) {
  const TFormatContextPtr context(FF.avformat_alloc_context());
  ASSERT_NE(context, nullptr);
  TRecordedOutputs outputs;
  ServeUnicodeOpens(context.get(), &outputs);
  ServeUnicodeOpens(context.get(), &outputs);  // once is enough, twice changes nothing
  AVFormatContext* s = context.get();
  s->url = FF.av_strdup("unicode:main");  // the libraries' opener compares names with it
  const std::string ours = Path("nested\xc3\xa9.bin"), plain = Path("nested-plain.bin");
  for (const std::string& url : {"unicode:" + ours, "file:" + plain}) {
    SCOPED_TRACE(url);
    AVIOContext* pb = nullptr;
    ASSERT_EQ(s->io_open(s, &pb, url.c_str(), AVIO_FLAG_WRITE, nullptr), 0);
    FF.avio_write(pb, reinterpret_cast<const unsigned char*>("nested"), 6);
    EXPECT_EQ(s->io_close2(s, pb), 0);
  }
  for (const std::string& file : {ours + ".w", plain}) {
    std::ifstream in(file);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "nested") << file;
  }
  AVIOContext* pb = nullptr;
  EXPECT_EQ(s->io_open(s, &pb, ("unicode:" + Path("refused")).c_str(), AVIO_FLAG_WRITE, nullptr),
            AVERROR(EPERM));
  EXPECT_EQ(
      s->io_open(s, &pb, ("unicode:" + Path("missing/none.bin")).c_str(), AVIO_FLAG_READ, nullptr),
      -2);
  EXPECT_EQ(pb, nullptr);
  EXPECT_EQ(outputs.Calls,
            (std::vector<std::string>{"open unicode:" + ours, "closed unicode:" + ours + ".w",
                                      "open file:" + plain, "open unicode:" + Path("refused")}));
  // Without the rules, nothing is written.
  ServeUnicodeOpens(s);
  EXPECT_EQ(s->io_open(s, &pb, ("unicode:" + ours).c_str(), AVIO_FLAG_WRITE, nullptr),
            AVERROR(EPERM));
}
