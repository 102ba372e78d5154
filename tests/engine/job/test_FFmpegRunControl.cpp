// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of a job's run control: start checks, threads, stop, pause, notification, release.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "FFLog.h"
#include "MainThread.h"
#include "job/FFmpegJob.h"

namespace {

// A job whose run body is given by the test.
class TSeamJob : public TCustomFFmpeg {
 public:
  // The handler checks that the job passes itself as sender, then records the thread and count
  // before calling OnTerminated. Tests compare TerminateThread with their own thread to tell
  // whether the notice ran on the caller or on a worker.
  explicit TSeamJob(int AMaxFiles = 2) : TCustomFFmpeg(AMaxFiles) {
    SetOnTerminate([this](TObject* ASender) {
      EXPECT_EQ(ASender, this);
      TerminateThread = GetCurrentThreadID();
      ++Terminations;
      if (OnTerminated) OnTerminated();
    });
  }
  // Stops and waits before this class's members are destroyed, because the run body and the
  // terminate handler still use Body, OnTerminated and the atomics.
  ~TSeamJob() override { Stop(true); }

  // Pretends one input and one output, so that the start checks pass.
  void AddFakeFiles() {
    // The start checks look only at the two counts, as StartChecks shows; one entry is added so
    // the input list matches Fnb_input_files.
    Finput_files.emplace_back();
    Fnb_input_files = 1;
    Fnb_output_files = 1;
  }
  // The loop of a running job: check points until a stop is requested.
  void RunUntilStopped() {
    // Set on entry so a test can wait until the worker is inside the loop before it pauses or
    // stops it.
    Running = true;
    while (!Broken()) {
      // A paused job blocks here; Broken() turns true after a stop, which ends the loop.
      CheckPaused();
      ++Iterations;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::function<void(TSeamJob&)> Body;
  std::function<void()> OnTerminated;
  std::atomic<int> Terminations{0};
  std::atomic<TThreadID> TerminateThread{0};
  std::atomic<bool> Running{false};
  std::atomic<int> Iterations{0};
  using TCustomFFmpeg::CheckPaused;

 protected:
  // A stopped run leaves FFinished false, so Finished() separates a run that ended on its own from
  // one that was stopped.
  void run_transcode() override {
    if (Body) Body(*this);
    FFinished = !Broken();
  }
};

class RunControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test needs the loaded libraries; the loader's own message explains a failure.
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    // Marks the test's thread as the main thread, so calls that workers pass to CallInMainThread
    // are served here.
    SetMainThread();
  }
};

// Polls every millisecond with no limit, so a condition that never holds hangs the test.
void WaitUntil(const std::function<bool()>& ACondition) {
  while (!ACondition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(RunControl, CapacityLimits) {
  // The capacity must lie between 1 and 512; both ends are checked, and the output slots are sized
  // to the capacity.
  EXPECT_THROW(TCustomFFmpeg(0), EAssertionFailed);
  EXPECT_THROW(TCustomFFmpeg(513), EAssertionFailed);
  TCustomFFmpeg big(512);
  EXPECT_EQ(big.MaxFiles(), 512);
  EXPECT_EQ(big.Foutput_files.size(), 512u);
}

TEST_F(RunControl, StartChecks) {
  struct TCase {
    bool Output;
    bool Input;
    const char* Message;
  } cases[] = {{false, false, "At least one output file must be specified"},
               {false, true, "At least one output file must be specified"},
               {true, false, "At least one input file must be specified"}};
  // A missing output is reported before a missing input, so the first two cases share a message.
  for (const auto& c : cases) {
    TSeamJob job;
    bool ran = false;
    job.Body = [&](TSeamJob&) { ran = true; };
    if (c.Output) job.Fnb_output_files = 1;
    if (c.Input) {
      job.Finput_files.emplace_back();
      job.Fnb_input_files = 1;
    }
    // A failed check returns nullptr even when a thread is asked for, and notifies once,
    // synchronously on the caller's thread.
    EXPECT_EQ(job.StartConvert(true), nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(job.FatalMessage(), c.Message);
    EXPECT_TRUE(job.FatalException());
    EXPECT_TRUE(job.Terminated());
    EXPECT_FALSE(job.Finished());
    EXPECT_FALSE(job.Converting());
    EXPECT_EQ(job.Terminations, 1);
    EXPECT_EQ(job.TerminateThread, GetCurrentThreadID());
    // The files are released even though nothing ran.
    EXPECT_EQ(job.nb_output_files(), 0);  // released
    // After termination, neither StopOrNotify nor a new start notifies again: the count stays at
    // one.
    job.StopOrNotify(true);
    EXPECT_EQ(job.StartConvert(false), nullptr);
    EXPECT_EQ(job.Terminations, 1);
  }
}

// Starts from several threads at once start one run: the converting flag is checked and set as
// one step.
TEST_F(RunControl, ConcurrentStartsStartOneRun) {
  // Two starters per round, over 1000 rounds, to hit many interleavings of the check and set of
  // the converting flag.
  constexpr int Rounds = 1000;
  constexpr int Starters = 2;
  int doubleRuns = 0;
  for (int round = 0; round < Rounds; ++round) {
    TSeamJob job;
    job.AddFakeFiles();
    std::atomic<int> runs{0};
    job.Body = [&](TSeamJob&) { ++runs; };
    std::atomic<int> ready{0};
    std::vector<std::thread> starters;
    for (int i = 0; i < Starters; ++i)
      starters.emplace_back([&] {
        // The counter acts as a barrier, so both threads reach StartConvert at nearly the same
        // moment.
        ++ready;
        while (ready < Starters) std::this_thread::yield();
        job.StartConvert(false);
      });
    for (std::thread& t : starters) t.join();
    // One notification per round even when a start loses the race; a second run is counted apart
    // in doubleRuns.
    EXPECT_EQ(job.Terminations, 1);
    if (runs != 1) ++doubleRuns;
  }
  EXPECT_EQ(doubleRuns, 0) << "of " << Rounds << " rounds";
}

// StartConvert(false) runs the body inside the call, on the caller's thread, and returns no
// worker.
TEST_F(RunControl, RunOnTheCallersThread) {
  TSeamJob job;
  job.AddFakeFiles();
  TThreadID bodyThread = 0;
  job.Body = [&](TSeamJob& j) {
    bodyThread = GetCurrentThreadID();
    EXPECT_TRUE(j.Converting());
    j.Pause();  // no worker: nothing happens
    j.CheckPaused();
    j.Resume();
  };
  EXPECT_EQ(job.StartConvert(false), nullptr);
  EXPECT_EQ(bodyThread, GetCurrentThreadID());
  EXPECT_EQ(job.TerminateThread, GetCurrentThreadID());
  EXPECT_EQ(job.Terminations, 1);
  EXPECT_TRUE(job.Finished());
  EXPECT_TRUE(job.Terminated());
  EXPECT_FALSE(job.FatalException());
  // The inputs are released once the run ends.
  EXPECT_EQ(job.nb_input_files(), 0);
  EXPECT_EQ(job.StartConvert(false), nullptr);  // terminated is final
  EXPECT_EQ(job.Terminations, 1);
}

// The base class has no transcode step of its own: a run that passes the start checks still ends
// as a fatal failure with a message, and is notified once.
TEST_F(RunControl, TheEngineWithoutATranscodeReportsFailure) {
  TCustomFFmpeg job(1);
  int terminations = 0;
  job.SetOnTerminate([&](TObject*) { ++terminations; });
  job.Finput_files.emplace_back();
  job.Fnb_input_files = 1;
  job.Fnb_output_files = 1;
  job.StartConvert(false);
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(job.FatalException());
  EXPECT_FALSE(job.Finished());
  EXPECT_FALSE(job.FatalMessage().empty());
}

TEST_F(RunControl, FailuresOfTheRunAreKeptAndStillNotified) {
  TSeamJob job;
  job.AddFakeFiles();
  int closed = 0;
  job.Body = [&](TSeamJob& j) {
    // List entries are keyed by any pointer, which is only an identity; the third closer throws,
    // to check that closing goes on past a failure.
    j.FEncoderList.Insert(&closed, [&] { ++closed; });
    j.FDecoderList.Insert(&j, [&] { ++closed; });
    j.FDecoderList.Insert(&job.Fnb_input_files, [&] { throw FFmpegException("close failed"); });
    throw FFmpegException("broken input");
  };
  std::vector<std::string> quiet;
  // Collects the llQuiet lines, which carry both failure messages in the order they happened.
  GetLogger().SetOnLog([&](TObject*, TThreadID, TLogLevel l, const std::string& m) {
    if (l == llQuiet) quiet.push_back(m);
  });
  job.StartConvert(false);
  // Cleared before the checks so no later log line reaches the local vector.
  GetLogger().SetOnLog(nullptr);
  EXPECT_EQ(closed, 2);  // every codec context is closed despite the failing one
  EXPECT_TRUE(job.FEncoderList.Empty());
  EXPECT_TRUE(job.FDecoderList.Empty());
  EXPECT_EQ(job.FatalMessage(), "close failed");  // the later failure overwrites
  EXPECT_EQ(quiet, (std::vector<std::string>{"broken input", "close failed"}));
  EXPECT_EQ(job.Terminations, 1);
  EXPECT_FALSE(job.Finished());
}

// Remove finds an entry by its key and ignores a key that is absent. CloseAll runs the closers
// still listed and empties the list, so only b's closer adds its 10.
TEST_F(RunControl, CodecListRemovesByStream) {
  TCodecList list;
  int a = 0, b = 0, closes = 0;
  list.Insert(&a, [&] { ++closes; });
  list.Insert(&b, [&] { closes += 10; });
  list.Remove(&a);
  list.Remove(&closes);  // not in the list
  EXPECT_EQ(list.Count(), 1);
  list.CloseAll();
  EXPECT_EQ(closes, 10);
  EXPECT_TRUE(list.Empty());
}

// StartConvert(true) returns a worker that stays suspended until Resume. The job counts as
// converting meanwhile, so a second start is refused; the notice then runs on the worker.
TEST_F(RunControl, ThreadedRunStartsSuspendedAndStops) {
  TSeamJob job;
  job.AddFakeFiles();
  job.Body = [](TSeamJob& j) { j.RunUntilStopped(); };
  TConvertThread* worker = job.StartConvert(true);
  ASSERT_NE(worker, nullptr);
  EXPECT_FALSE(worker->Started());
  EXPECT_TRUE(job.Converting());
  EXPECT_EQ(job.StartConvert(true), nullptr);  // already running
  worker->Resume();
  WaitUntil([&] { return job.Running.load(); });
  job.Stop(true);
  EXPECT_TRUE(job.Terminated());
  EXPECT_FALSE(job.Finished());
  EXPECT_FALSE(job.Converting());
  EXPECT_EQ(job.Terminations, 1);
  EXPECT_NE(job.TerminateThread, GetCurrentThreadID());
  EXPECT_EQ(job.StartConvert(true), nullptr);
}

// With tpLowest the worker's nice value, read through its thread id, is expected to be at least
// 15. The value -100 lies outside the nice range, so it shows that the body never ran.
TEST_F(RunControl, LowPrioritiesLowerTheWorker) {
  TSeamJob job;
  job.AddFakeFiles();
  int nice = -100;
  job.Body = [&](TSeamJob&) {
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadID()));
  };
  job.StartConvert(true, tpLowest)->Resume();
  job.Stop(true);
  EXPECT_GE(nice, 15);
}

// Stop(false) on a worker that is still suspended lets it run: the body runs once with Broken()
// already true, and the job is notified.
TEST_F(RunControl, StopWithoutWaitingRunsASuspendedWorker) {
  TSeamJob job;
  job.AddFakeFiles();
  bool ran = false;
  job.Body = [&](TSeamJob& j) {
    ran = true;
    EXPECT_TRUE(j.Broken());
  };
  ASSERT_NE(job.StartConvert(true), nullptr);
  job.Stop(false);
  WaitUntil([&] { return job.Terminations > 0; });  // after the handler, not just its flag
  EXPECT_TRUE(job.Terminated());
  EXPECT_TRUE(ran);
  EXPECT_FALSE(job.Finished());
  EXPECT_EQ(job.Terminations, 1);
}

// Pause and Resume toggle Paused(). A stop while the job is paused must wake the loop blocked in
// CheckPaused, or Stop(true) would never return.
TEST_F(RunControl, StopWakesAPausedJob) {
  TSeamJob job;
  job.AddFakeFiles();
  job.Body = [](TSeamJob& j) { j.RunUntilStopped(); };
  job.StartConvert(true)->Resume();
  WaitUntil([&] { return job.Running.load(); });
  job.Pause();
  EXPECT_TRUE(job.Paused());
  job.Resume();
  EXPECT_FALSE(job.Paused());
  job.Pause();
  job.Stop(true);
  EXPECT_TRUE(job.Terminated());
  EXPECT_FALSE(job.Finished());
  EXPECT_EQ(job.Terminations, 1);
}

// While Stop(true) waits for the worker, it serves the worker's CallInMainThread requests, both
// from the body and from the terminate handler, so neither request blocks the join. The count of 2
// covers both.
TEST_F(RunControl, WaitingStopServesTheWorkersMainThreadCalls) {
  TSeamJob job;
  job.AddFakeFiles();
  std::atomic<int> mainThreadCalls{0};
  job.Body = [&](TSeamJob& j) {
    CallInMainThread([&] { ++mainThreadCalls; });
    j.RunUntilStopped();
  };
  // The terminate handler hands its work to the main thread too, as the encoder component does.
  job.OnTerminated = [&] { CallInMainThread([&] { ++mainThreadCalls; }); };
  job.StartConvert(true)->Resume();
  job.Stop(true);
  EXPECT_EQ(mainThreadCalls, 2);
  EXPECT_EQ(job.Terminations, 1);
}

TEST_F(RunControl, DestroyingAFinishedJobServesTheWorkersLastLogLine) {
  // After its terminate notice the worker's last library call emits the notice of a repeated
  // line, which waits for the main thread, while the main thread destroys the job. A join that
  // does not serve the main-thread calls never returns: the alarm ends the child then.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(20);
        std::atomic<bool> repeated{false};
        std::atomic<bool> destroying{false};
        GetLogger().SetOnLog([](TObject*, TThreadID, TLogLevel, const std::string&) {});
        {
          TSeamJob job;
          job.AddFakeFiles();
          job.OnTerminated = [&] {
            // Three identical lines make the logger hold a repeat notice. The handler then keeps
            // the worker waiting until the main thread is leaving the scope, so the destructor's
            // join overlaps the worker's last log call.
            for (int i = 0; i < 3; ++i) FF.av_log(nullptr, AV_LOG_ERROR, "the same line\n");
            repeated = true;
            while (!destroying) std::this_thread::yield();
          };
          job.StartConvert(true)->Resume();
          while (!repeated) WaitForMainThreadCalls(std::chrono::milliseconds(1));
          destroying = true;
        }
        GetLogger().SetOnLog(nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A job that never started is still notified once, on a thread other than the caller's. Waiting
// serves the handler's CallInMainThread. Later stops and starts change nothing.
TEST_F(RunControl, StopOrNotifyOnANeverStartedJob) {
  TSeamJob job;
  job.OnTerminated = [&] { CallInMainThread([] {}); };
  job.StopOrNotify(true);
  EXPECT_EQ(job.Terminations, 1);
  EXPECT_NE(job.TerminateThread, GetCurrentThreadID());
  EXPECT_TRUE(job.Terminated());
  job.StopOrNotify(true);
  job.StopOrNotify(false);
  EXPECT_EQ(job.Terminations, 1);
  job.AddFakeFiles();
  EXPECT_EQ(job.StartConvert(false), nullptr);
  EXPECT_EQ(job.Terminations, 1);
}

// Two calls that do not wait, the second possibly while the first notice is still on its way,
// still make one notification.
TEST_F(RunControl, StopOrNotifyWithoutWaitingStillNotifiesOnce) {
  TSeamJob job;
  job.StopOrNotify(false);
  job.StopOrNotify(false);  // while the first notification may still be on its way
  // Terminated() turns true just before the handler runs; the count is read after it ran.
  WaitUntil([&] { return job.Terminations > 0; });
  EXPECT_TRUE(job.Terminated());
  EXPECT_EQ(job.Terminations, 1);
}

// On a running job, StopOrNotify stops it and waits: the notice has run by the time it returns,
// and the run is not finished.
TEST_F(RunControl, StopOrNotifyStopsARunningJob) {
  TSeamJob job;
  job.AddFakeFiles();
  job.Body = [](TSeamJob& j) { j.RunUntilStopped(); };
  job.StartConvert(true)->Resume();
  WaitUntil([&] { return job.Running.load(); });
  job.StopOrNotify(true);
  EXPECT_EQ(job.Terminations, 1);
  EXPECT_FALSE(job.Finished());
}

TEST_F(RunControl, InterruptsOfBlockingCalls) {
  TCustomFFmpeg job(1);
  const TThreadID self = GetCurrentThreadID();
  {
    // While the scope lives, the interrupt callback for this thread answers for this job: false
    // until a stop.
    TCustomFFmpeg::TReadTimeoutScope scope(job);
    EXPECT_FALSE(InterruptCB().Interrupt(self));
    std::vector<std::string> info;
    GetLogger().SetOnLog(
        [&](TObject*, TThreadID, TLogLevel, const std::string& m) { info.push_back(m); });
    // Stopping a job that has no worker sets the callback's interrupt and logs one info line.
    job.Stop(false);  // no worker: cancels the blocking call in progress
    EXPECT_TRUE(InterruptCB().Interrupt(self));
    GetLogger().SetOnLog(nullptr);
    EXPECT_EQ(info, (std::vector<std::string>{"connecting/reading/writing canceled"}));
    job.SetReadTimeout(0);  // no limit: nothing is cancelled
    EXPECT_FALSE(InterruptCB().Interrupt(self));
    job.SetReadTimeout(10000);
    scope.Restart();
    EXPECT_FALSE(InterruptCB().Interrupt(self));
  }
  // Once the scope ends, the callback no longer interrupts this thread.
  EXPECT_FALSE(InterruptCB().Interrupt(self));

  TCustomFFmpeg other(1);
  {
    // This scope's callback follows only the job's broken state, with no read timeout.
    TCustomFFmpeg::TBrokenInterruptScope scope(other);
    EXPECT_FALSE(InterruptCB().Interrupt(self));
    other.Stop(false);
    EXPECT_TRUE(InterruptCB().Interrupt(self));
  }
  EXPECT_FALSE(InterruptCB().Interrupt(self));
}

// An output reaches its name only when the run wrote its trailer and it is not empty; otherwise
// its temporary is removed. Nothing else is left in the folder either way.
TEST_F(RunControl, ReleaseFilesPutsOnlyCompleteOutputsInPlace) {
  // Of the four combinations, only a complete output that holds data ends up under its name.
  const struct {
    bool Complete, WithData, InPlace;
  } cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "complete " << c.Complete << ", data " << c.WithData);
    // A fresh folder per case, so that rmdir at the end shows nothing else was left behind.
    char pattern[] = "/tmp/vorandel-release-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern, name = folder + "/out.avi";
    TCustomFFmpeg job(2);
    AVFormatContext* raw = nullptr;
    ASSERT_GE(FF.avformat_alloc_output_context2(&raw, nullptr, nullptr, name.c_str()), 0);
    // The job takes ownership of the context; the data goes to the target's temporary name,
    // prepared with opReplace.
    job.Foutput_files[0].reset(raw);
    job.Fnb_output_files = 1;
    job.Foutput_targets.resize(2);
    job.Foutput_file_names.resize(2);
    ASSERT_EQ(job.Foutput_targets[0].Prepare(name, opReplace), 0);
    const std::string temporary = job.Foutput_targets[0].WriteName();
    ASSERT_GE(FF.avio_open2(&raw->pb, temporary.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), 0);
    // Four bytes, so the output is not empty.
    if (c.WithData) FF.avio_write(raw->pb, reinterpret_cast<const unsigned char*>("data"), 4);
    job.FOutputsComplete = c.Complete;
    // Either renames the temporary to its name or deletes it, and in both cases clears the output
    // count.
    job.ReleaseFiles();
    EXPECT_EQ(FileExists(name), c.InPlace);
    EXPECT_FALSE(FileExists(temporary));
    EXPECT_EQ(job.nb_output_files(), 0);
    if (c.InPlace) {
      EXPECT_EQ(job.OutputFileName(0), name);
      std::remove(name.c_str());
    }
    // rmdir fails on a folder that is not empty, so this proves no stray file remains.
    EXPECT_EQ(::rmdir(pattern), 0) << "the folder holds nothing else";
  }
}

}  // namespace
