// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the log router: level mapping, filtering, line assembly, repeat folding, delivery.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Exceptions.h"
#include "FFHeaders.h"
#include "FFLog.h"

namespace {

// One call of the OnLog handler as it was received.
struct TDelivery {
  TObject* Sender;
  TThreadID Thread;
  TLogLevel Level;
  std::string Text;
};

// LibraryLogCallback takes a va_list, as av_log's callback does; this variadic wrapper lets the
// tests pass format arguments directly.
void LibraryLog(void* AContext, int ALevel, const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  LibraryLogCallback(AContext, ALevel, AFormat, args);
  va_end(args);
}

const char* DummyName(void*) {
  return "dummy";
}
AVClass MakeDummyClass() {
  // item_name supplies "dummy", which appears in line prefixes and in the kept error text.
  AVClass c{};
  c.class_name = "Dummy";
  c.item_name = DummyName;
  c.version = LIBAVUTIL_VERSION_INT;
  return c;
}
const AVClass DummyClass = MakeDummyClass();
struct TDummyContext {
  // The class pointer is the first member, where the libraries' logging looks for it in a context.
  const AVClass* Class = &DummyClass;
};

class FFLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // This thread counts as the main thread, and with the trigger off, lines from other threads
    // are delivered at once and not queued.
    SetMainThread();
    Logger.SetTriggerEventInMainThread(false);
    // A distinct line resets the repeat state that earlier tests of this process left.
    LibraryLog(nullptr, AV_LOG_INFO, "reset %s\n",
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // The handler can run on other threads, so Got is only touched under Lock.
    Logger.SetOnLog([this](TObject* s, TThreadID t, TLogLevel l, const std::string& m) {
      std::lock_guard<std::mutex> guard(Lock);
      Got.push_back({s, t, l, m});
    });
  }
  // Copies the texts under the lock so the check does not race a late delivery.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<std::string> out;
    for (auto& d : Got) out.push_back(d.Text);
    return out;
  }
  TFFLogger Logger;
  std::mutex Lock;
  std::vector<TDelivery> Got;
};

using TTexts = std::vector<std::string>;

}  // namespace

TEST(FFLogLevels, LibraryLevelsMapBothWays) {
  // Library levels rise in steps of 8 from -8 for quiet to 48 for debug, indexed here by
  // TLogLevel.
  const int ToLibrary[] = {-8, 0, 8, 16, 24, 32, 40, 48};
  for (int l = llQuiet; l <= llDebug; ++l)
    EXPECT_EQ(LogLevelToLibrary(static_cast<TLogLevel>(l)), ToLibrary[l]);
  const struct {
    int Library;
    TLogLevel Level;
  } Cases[] = {{-100, llQuiet}, {-16, llQuiet},  {-15, llQuiet},  {-9, llQuiet}, {-8, llQuiet},
               {-7, llPanic},   {0, llPanic},    {7, llPanic},    {8, llFatal},  {15, llFatal},
               {16, llError},   {23, llError},   {24, llWarning}, {32, llInfo},  {39, llInfo},
               {40, llVerbose}, {47, llVerbose}, {48, llDebug},   {99, llDebug}};
  // Mapping back takes the band a value falls in: 39 lies in 32..39 and gives info, -7 gives
  // panic, anything at or below -8 is quiet and anything from 48 up is debug.
  for (auto c : Cases) EXPECT_EQ(LibraryToLogLevel(c.Library), c.Level) << c.Library;
}

TEST_F(FFLogTest, OptLogLevelTakesNamesAndNumbers) {
  const struct {
    const char* Text;
    TLogLevel Level;
  } Cases[] = {{"Warning", llWarning}, {"20", llError},    {"-1", llPanic},
               {"99", llDebug},        {"QUIET", llQuiet}, {"verbose", llVerbose}};
  for (auto c : Cases) {
    // Names match in any case; numbers map as library levels do, so 20 gives error and -1 gives
    // panic.
    Logger.OptLogLevel(c.Text);
    EXPECT_EQ(Logger.LogLevel(), c.Level) << c.Text;
  }
  try {
    Logger.OptLogLevel("loud");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // Text that is neither a level name nor a number throws, and the level stays the last valid
    // one, verbose.
    EXPECT_STREQ(e.what(), "'loud' is not a valid integer value");
  }
  EXPECT_EQ(Logger.LogLevel(), llVerbose);
}

TEST_F(FFLogTest, DirectMessagesFollowTheLevelAndVerboseAlwaysPassesButAtQuiet) {
  Logger.SetLogLevel(llInfo);
  // A message passes when its level is at or below the set level; debug is dropped at info.
  Logger.Log(nullptr, llWarning, "warning");
  Logger.Log(nullptr, llDebug, "debug");
  // Verbose passes at info although it is more detailed; only at quiet is it dropped.
  Logger.Log(nullptr, llVerbose, "verbose");
  Logger.Log(nullptr, llInfo, "info %d", 5);
  Logger.SetLogLevel(llQuiet);
  Logger.Log(nullptr, llQuiet, "quiet");
  Logger.Log(nullptr, llVerbose, "not verbose");
  EXPECT_EQ(Texts(), (TTexts{"warning", "verbose", "info 5", "quiet"}));
  ASSERT_FALSE(Got.empty());
  // Direct messages are delivered on the calling thread.
  EXPECT_EQ(Got[0].Thread, GetCurrentThreadID());
}

TEST_F(FFLogTest, LibraryLinesFollowTheLibraryLevelOnly) {
  // Library lines are filtered by the level applied to the libraries, not by the router's own
  // level, which this test never sets.
  LibraryLog(nullptr, AV_LOG_VERBOSE, "too detailed\n");
  LibraryLog(nullptr, AV_LOG_ERROR, "an error\n");
  EXPECT_EQ(Texts(), (TTexts{"an error"}));
  EXPECT_EQ(Got[0].Level, llError);
  // Library lines come with the router itself as sender and without their line feed.
  EXPECT_EQ(Got[0].Sender, &Logger);
}

AVClassCategory DecoderCategory(void*) {
  return AV_CLASS_CATEGORY_DECODER;
}
AVClassCategory EncoderCategory(void*) {
  return AV_CLASS_CATEGORY_ENCODER;
}

// An encoder tells what it was set up with and its statistics at the information level; they are
// details. Its warnings and errors, and the information of other contexts, keep their levels.
TEST_F(FFLogTest, AnEncodersInformationIsADetail) {
  AVClass encoderClass = MakeDummyClass();
  encoderClass.get_category = EncoderCategory;  // as a codec context tells it
  AVClass privateClass = MakeDummyClass();
  privateClass.category = AV_CLASS_CATEGORY_ENCODER;  // as an encoder's private class
  AVClass decoderClass = MakeDummyClass();
  decoderClass.get_category = DecoderCategory;
  struct {
    const AVClass* Class;
  } encoder{&encoderClass}, priv{&privateClass}, decoder{&decoderClass};
  TDummyContext plain;
  const struct {
    void* Context;
    int Level;
    TLogLevel Delivered;
  } cases[] = {
      {&encoder, AV_LOG_INFO, llVerbose},    {&priv, AV_LOG_INFO, llVerbose},
      {&encoder, AV_LOG_WARNING, llWarning}, {&encoder, AV_LOG_ERROR, llError},
      {&decoder, AV_LOG_INFO, llInfo},       {&plain, AV_LOG_INFO, llInfo},
      {nullptr, AV_LOG_INFO, llInfo},
  };
  int line = 0;
  for (const auto& c : cases) {
    // Numbering each line keeps them distinct, so repeat folding cannot swallow one and each call
    // must deliver exactly one message.
    LibraryLog(c.Context, c.Level, "line %d\n", ++line);
    ASSERT_EQ(Got.size(), static_cast<std::size_t>(line));
    EXPECT_EQ(Got.back().Level, c.Delivered) << Got.back().Text;
  }
}

// The last error line of the calling thread is kept, with the name of its context, until it is
// cleared or replaced.
TEST_F(FFLogTest, TheLastErrorLineOfEachThreadIsKept) {
  // Clearing first drops any error an earlier test left on this thread.
  ClearLastLibraryError();
  TDummyContext ctx;
  LibraryLog(&ctx, AV_LOG_ERROR, "width not divisible by %d (%dx%d)\n", 2, 321, 241);
  // A warning does not replace the kept error; the kept text starts with the context's item_name
  // and has no line feed.
  LibraryLog(&ctx, AV_LOG_WARNING, "only a warning\n");
  EXPECT_EQ(LastLibraryError(), "dummy: width not divisible by 2 (321x241)");
  std::string other = "unchanged";
  // A new thread has its own empty slot.
  std::thread([&] { other = LastLibraryError(); }).join();
  EXPECT_EQ(other, "");
  // A fatal line counts as an error too; with no context there is no name before it.
  LibraryLog(nullptr, AV_LOG_FATAL, "worse\n");
  EXPECT_EQ(LastLibraryError(), "worse");
  ClearLastLibraryError();
  EXPECT_EQ(LastLibraryError(), "");
}

TEST_F(FFLogTest, FragmentsMakeOneLineWithTheFirstPrefixAndTheLastLevel) {
  TDummyContext ctx;
  LibraryLog(&ctx, AV_LOG_WARNING, "part one, ");
  LibraryLog(&ctx, AV_LOG_INFO, "%s, ", "part two");
  LibraryLog(&ctx, AV_LOG_ERROR, "part %d\n", 3);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "[dummy @ %p]", static_cast<void*>(&ctx));
  // Fragments without a line feed collect until one ends the line; the prefix "[item_name @
  // pointer]" comes from the first fragment, placed right before its text.
  EXPECT_EQ(Texts(), (TTexts{std::string(prefix) + "part one, part two, part 3"}));
  // The level of the whole line is the level of the fragment that ended it.
  EXPECT_EQ(Got[0].Level, llError);
}

TEST_F(FFLogTest, OneCallWithTwoLineFeedsGivesTwoLinesAndKeepsTheRest) {
  LibraryLog(nullptr, AV_LOG_INFO, "first\nsecond\nthird");
  // Text after the last line feed stays pending until a later call ends it.
  EXPECT_EQ(Texts(), (TTexts{"first", "second"}));
  LibraryLog(nullptr, AV_LOG_INFO, " ends\n");
  EXPECT_EQ(Texts(), (TTexts{"first", "second", "third ends"}));
}

TEST_F(FFLogTest, ThreadsCollectTheirOwnLines) {
  LibraryLog(nullptr, AV_LOG_INFO, "main starts ");
  TThreadID other = 0;
  std::thread([&] {
    other = GetCurrentThreadID();
    LibraryLog(nullptr, AV_LOG_INFO, "other ");
    LibraryLog(nullptr, AV_LOG_INFO, "line\n");
  }).join();
  LibraryLog(nullptr, AV_LOG_INFO, "and ends\n");
  // Each thread keeps its own pending fragment, so the other thread's line is delivered first and
  // the main thread's two parts still join.
  ASSERT_EQ(Texts(), (TTexts{"other line", "main starts and ends"}));
  EXPECT_EQ(Got[0].Thread, other);
  EXPECT_EQ(Got[1].Thread, GetCurrentThreadID());
}

TEST_F(FFLogTest, RepeatsFoldIntoOneNotice) {
  for (int i = 0; i < 5; ++i) LibraryLog(nullptr, AV_LOG_INFO, "same\n");
  LibraryLog(nullptr, AV_LOG_INFO, "other\n");
  LibraryLog(nullptr, AV_LOG_INFO, "twice\n");
  LibraryLog(nullptr, AV_LOG_INFO, "twice\n");
  LibraryLog(nullptr, AV_LOG_INFO, "after\n");
  // The first "same" is delivered and the next four only counted; the next different line first
  // sends the notice. A single repeat, the second "twice", is dropped with no notice.
  EXPECT_EQ(Texts(),
            (TTexts{"same", "    Last message repeated 4 times", "other", "twice", "after"}));
}

TEST_F(FFLogTest, TheEmptyQuietMessageFlushesThePendingNotice) {
  for (int i = 0; i < 3; ++i) LibraryLog(nullptr, AV_LOG_INFO, "again\n");
  // An empty message at quiet level sends the pending notice, here for 2 repeats, and resets the
  // repeat state.
  LibraryLog(nullptr, AV_LOG_QUIET, "%s", "");
  EXPECT_EQ(Texts(), (TTexts{"again", "    Last message repeated 2 times"}));
  LibraryLog(nullptr, AV_LOG_INFO, "again\n");  // the repeat state was reset
  EXPECT_EQ(Texts().back(), "again");
}

TEST_F(FFLogTest, LongMessagesAndHighBytesArriveWhole) {
  std::string longText(5000, 'x');
  LibraryLog(nullptr, AV_LOG_INFO, "%s\n", longText.c_str());
  LibraryLog(nullptr, AV_LOG_INFO, "caf\xe9 \xff\n");
  ASSERT_EQ(Texts().size(), 2u);
  // A 5000-character line is not cut short.
  EXPECT_EQ(Texts()[0], longText);
  // Bytes that are not valid UTF-8 are read as Latin-1, so 0xE9 and 0xFF arrive as é and ÿ in
  // UTF-8.
  EXPECT_EQ(Texts()[1], "caf\u00e9 \u00ff");
}

TEST_F(FFLogTest, LinesOfUnknownThreadsAreQueuedAndJobThreadsWait) {
  // With the trigger on, lines from threads other than the main thread go through the main thread.
  Logger.SetTriggerEventInMainThread(true);
  std::thread([] { LibraryLog(nullptr, AV_LOG_INFO, "from a codec worker\n"); }).join();
  EXPECT_TRUE(Texts().empty());
  // The worker's line waits in the queue until the main thread processes it here.
  ProcessMainThreadCalls();
  EXPECT_EQ(Texts(), (TTexts{"from a codec worker"}));

  std::atomic<bool> returned{false};
  std::thread job([&] {
    RegisterJobThread(GetCurrentThreadID());
    LibraryLog(nullptr, AV_LOG_INFO, "from a job\n");
    returned = true;
    UnregisterJobThread(GetCurrentThreadID());
  });
  while (Texts().size() < 2) WaitForMainThreadCalls(std::chrono::milliseconds(20));
  job.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(Texts().back(), "from a job");
}

TEST(FFLogRouter, AnApplicationRouterReplacesTheAutoCreatedOneOnlyOnce) {
  TFFLogger& automatic = GetLogger();
  // The automatic router gets a debug level that the new router below does not take over.
  automatic.SetLogLevel(llDebug);  // nothing bound: only the router's own level changes
  {
    TFFLogger mine;
    // Constructing a router replaces the automatic one as what GetLogger returns.
    EXPECT_EQ(&GetLogger(), &mine);
    EXPECT_EQ(mine.LogLevel(), llInfo);  // the level last applied to the libraries
    try {
      // Only one router may exist at a time; the second construction throws.
      TFFLogger second;
      FAIL() << "a second router was created";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Allow creating only one instance of TFFLogger.");
    }
  }
  // Once the application's router is destroyed, GetLogger makes a new automatic one.
  EXPECT_NE(&GetLogger(), nullptr);  // a new auto-created router
}
