// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's previews in a worker process, with real crashes and hangs: a file that ends the
// worker (SIGSEGV, abort, a hang the watchdog ends) has the picture's error with the reason and
// the next file gets a new worker; a file's preview is the one made in this process, its lines
// told first; a stop while waiting ends the wait; a worker that ended between files is started
// again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FFEncode.h"
#include "FFLoad.h"
#include "FFLog.h"
#include "FilePicture.h"
#include "Fixtures.h"
#include "MainThread.h"
#include "PreviewWorker.h"
#include "WorkerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int cBox = 320;

class PreviewWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    SetMainThread();
    ClearWorkerFaults();
    FFolder = fs::temp_directory_path() / ("vorandel-previews-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override {
    ClearWorkerFaults();
    GetLogger().SetOnLog(nullptr);
    fs::remove_all(FFolder);
  }
  TPathFileName CopyAs(TFixture AFixture, const std::string& AName) {
    const fs::path copy = FFolder / AName;
    fs::copy_file(FixturePath(AFixture), copy, fs::copy_options::overwrite_existing);
    return copy.string();
  }
  // Runs ACall on a thread of its own, as the list's picture thread calls the worker, while this
  // (the main) thread serves its calls.
  static void OffMainThread(const std::function<void()>& ACall) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
      ACall();
      done = true;
    });
    while (!done) WaitForMainThreadCalls(10ms);
    thread.join();
  }

  fs::path FFolder;
  TFFEncoder FEncoder;
};

struct TMadePreview {
  std::vector<std::string> Lines;
  bool HasPicture = false;
  int Width = 0, Height = 0;
  std::string Bits;
  std::string Error;
  int LinesTold = 0;  // calls of the lines' callback, each before the picture came
};

TMadePreview Made(
    TPreviewWorker* AWorker, const TPathFileName& AFile,
    const std::function<bool()>& AGoOn = [] { return true; }) {
  TMadePreview made;
  TFilePreview preview;
  const TPreviewLinesKnown linesKnown = [&made](const TFilePreview& ALines) {
    if (!ALines.HasPicture && !ALines.Lines.empty()) ++made.LinesTold;
  };
  if (AWorker != nullptr)
    AWorker->Make(AFile, cBox, AGoOn, preview, linesKnown);
  else
    MakeFilePreview(AFile, cBox, AGoOn, preview, linesKnown);
  made.Lines = preview.Lines;
  made.HasPicture = preview.HasPicture;
  made.Width = preview.Picture.Width();
  made.Height = preview.Picture.Height();
  made.Bits = WorkerPictureOf(preview.Picture).Bits;
  made.Error = preview.Error;
  return made;
}

// A file that ends the worker costs its own picture; the next file is made by a new worker, its
// preview the same as made in this process.
TEST_F(PreviewWorker, AWorkerThatEndsOnAFileCostsThatPictureAlone) {
  struct TCase {
    const char* Fault;
    const char* Name;
    const char* Reason;
  };
  const TCase cases[] = {
      {"segv", "crash.avi", "The preview process ended unexpectedly (signal 11, "},
      {"abort", "abort.avi", "The preview process ended unexpectedly (signal 6, "},
      {"hang", "hang.avi", "The preview stopped responding"},
  };
  SetWorkerFaults("segv:crash.avi,abort:abort.avi,hang:hang.avi", 2000);
  const TPathFileName good = CopyAs(fxAviMpeg4Mp3, "good.avi");
  const TMadePreview here = Made(nullptr, good);
  ASSERT_TRUE(here.HasPicture) << here.Error;
  TPreviewWorker worker(FEncoder);
  OffMainThread([&] {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      const TMadePreview failed = Made(&worker, CopyAs(fxAviMpeg4Mp3, c.Name));
      EXPECT_FALSE(failed.HasPicture);
      EXPECT_EQ(failed.Error.rfind(std::string(cPictureNotMade) + c.Reason, 0), 0u) << failed.Error;
      const TMadePreview made = Made(&worker, good);
      ASSERT_TRUE(made.HasPicture) << made.Error;
      EXPECT_EQ(made.Error, "");
      EXPECT_EQ(made.Width, here.Width);
      EXPECT_EQ(made.Height, here.Height);
      EXPECT_EQ(made.Bits, here.Bits);
      EXPECT_EQ(made.Lines, here.Lines);
      EXPECT_EQ(made.LinesTold, 1);
    }
  });
}

// A stop while the worker is busy ends the wait, long before the watchdog would, and without an
// error; the next file gets a new worker.
TEST_F(PreviewWorker, AStopEndsTheWait) {
  SetWorkerFaults("hang:hang.avi", 600000);
  const TPathFileName hang = CopyAs(fxAviMpeg4Mp3, "hang.avi");
  const TPathFileName good = CopyAs(fxAviMpeg4Mp3, "good.avi");
  TPreviewWorker worker(FEncoder);
  OffMainThread([&] {
    int asked = 0;
    const TMadePreview stopped = Made(&worker, hang, [&asked] { return ++asked < 5; });
    EXPECT_FALSE(stopped.HasPicture);
    EXPECT_EQ(stopped.Error, "");
    EXPECT_EQ(asked, 5);
    const TMadePreview made = Made(&worker, good);
    EXPECT_TRUE(made.HasPicture) << made.Error;
  });
}

// A worker that ended while it waited for the next file ended on no file: the next one is made
// by a new worker, without an error.
TEST_F(PreviewWorker, AWorkerThatEndedBetweenFilesIsStartedAgain) {
  const TPathFileName good = CopyAs(fxAviMpeg4Mp3, "good.avi");
  TPreviewWorker worker(FEncoder);
  OffMainThread([&] {
    ASSERT_TRUE(Made(&worker, good).HasPicture);
    const long first = worker.Pid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
    // Until the link has reaped it, and a moment for it to tell.
    for (int i = 0; i < 1000 && ::kill(static_cast<pid_t>(first), 0) == 0; ++i)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    const TMadePreview made = Made(&worker, good);
    EXPECT_TRUE(made.HasPicture) << made.Error;
    EXPECT_EQ(made.Error, "");
    EXPECT_NE(worker.Pid(), first);
  });
}

}  // namespace
