// SPDX-License-Identifier: GPL-3.0-or-later
// Where the component's outputs may go: never over an input or a protected file, an existing
// name only when replacing (a link itself, never its target), and several tasks writing one
// name at the same time each get a file of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../platform/TestFiles.h"
#include "EncoderTestSupport.h"
#include "FFDecode.h"

namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

// A WAV output of the WAV fixture, as the probe reads it.
void ExpectValidOutput(const std::string& AFile) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(AFile)) << AFile << ": " << probe.LastErrMsg();
  EXPECT_EQ(probe.FormatName(), "wav");
  EXPECT_EQ(probe.FirstAudioStreamInfo().SampleRate, FixtureFacts(fxWav).SampleRate);
  EXPECT_NEAR(probe.FileStreamInfo().Duration / 1e6, FixtureFacts(fxWav).Seconds, 0.05);
}

class ComponentOutputs : public EncoderTest {
 protected:
  // Runs every task of the component on worker threads, as many at a time as asked, until the
  // final notification; the task notifications in the order they came.
  std::vector<TTerminateInfo> RunAll(TFFEncoder& AEncoder, int AThreads) {
    std::vector<TTerminateInfo> notices;
    AEncoder.SetOnTerminate(
        [&](TObject*, const TTerminateInfo& AInfo) { notices.push_back(AInfo); });
    AEncoder.Start(AThreads);
    ServeUntil([&] { return !notices.empty() && notices.back().TaskIndex == -1; });
    AEncoder.SetOnTerminate(nullptr);
    notices.pop_back();
    return notices;
  }
};

TEST_F(ComponentOutputs, EveryCaseKeepsTheInputsAndLeavesExactlyTheFilesExpected) {
  struct TCase {
    const char* Output;
    TOutputPolicy Policy;
    const char* Refusal;  // part of the refusal; empty when the task converts
    const char* Written;  // the file the output gets
    TNames After;         // the folder afterwards besides in.wav, next.wav and gone/
  };
  const TCase cases[] = {
      {"in.wav",
       opReplace,
       "would overwrite the input file",
       "",
       {"link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      {"link.wav",
       opReplace,
       "would overwrite the input file",
       "",
       {"link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      {"next.wav",
       opReplace,
       "would overwrite the input file",
       "",
       {"link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      {"in.wav",
       opFreeName,
       "",
       "in-1.wav",
       {"in-1.wav", "link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      {"taken.wav",
       opKeepExisting,
       "File exists",
       "",
       {"link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      {"taken.wav",
       opFreeName,
       "",
       "taken-1.wav",
       {"link.wav->in.wav", "taken-1.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      {"taken.wav",
       opReplace,
       "",
       "taken.wav",
       {"link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
      // A dangling link is not followed: it is replaced itself, or counts as taken.
      {"dangling.wav",
       opReplace,
       "",
       "dangling.wav",
       {"dangling.wav", "link.wav->in.wav", "taken.wav"}},
      {"dangling.wav",
       opFreeName,
       "",
       "dangling-1.wav",
       {"dangling-1.wav", "link.wav->in.wav", "taken.wav", "dangling.wav->gone/x.wav"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Output) + ", policy " + std::to_string(c.Policy));
    fs::remove_all(Folder);
    fs::create_directories(Out("gone"));
    fs::copy_file(FixturePath(fxWav), Out("in.wav"));
    fs::copy_file(FixturePath(fxWav), Out("next.wav"));
    std::ofstream(Out("taken.wav")) << "taken";
    fs::create_symlink("in.wav", Out("link.wav"));
    fs::create_symlink("gone/x.wav", Out("dangling.wav"));
    const std::string input = FileBytes(Out("in.wav"));

    TFFEncoder encoder;
    ASSERT_EQ(encoder.AddTask(Out("in.wav")), 0) << encoder.LastErrMsg();
    TOutputOptions options;
    options.OutputPolicy = c.Policy;
    options.ProtectedFiles = {Out("next.wav")};
    const bool set = encoder.SetOutputFile(0, Out(c.Output), &options);
    if (*c.Refusal) {
      EXPECT_FALSE(set);
      EXPECT_NE(encoder.LastErrMsg().find(c.Refusal), std::string::npos) << encoder.LastErrMsg();
      EXPECT_EQ(encoder.LastErrMsg().find(Out(c.Output)), 0u) << "names the file";
    } else {
      ASSERT_TRUE(set) << encoder.LastErrMsg();
      const std::vector<TTerminateInfo> notices = RunAll(encoder, 1);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_TRUE(notices[0].Finished) << notices[0].ExceptionMsg();
      EXPECT_EQ(encoder.Task(0).OutputFileName(0), Out(c.Written));
      ExpectValidOutput(Out(c.Written));
    }
    encoder.ClearTasks();
    EXPECT_EQ(FileBytes(Out("in.wav")), input);
    EXPECT_EQ(FileBytes(Out("next.wav")), input);
    if (std::string(c.Written) != "taken.wav") {
      EXPECT_EQ(FileBytes(Out("taken.wav")), "taken");
    }
    TNames after = c.After;
    after.insert(after.end(), {"gone", "in.wav", "next.wav"});
    std::sort(after.begin(), after.end());
    EXPECT_EQ(FolderEntries(Folder), after);
    EXPECT_TRUE(fs::is_empty(Out("gone"))) << "nothing written through the dangling link";
  }
}

// Tasks of one component writing the same name at the same time without overwriting: each gets
// its own free name and a complete file, round after round.
TEST_F(ComponentOutputs, SimultaneousTasksOfOneNameGetFilesOfTheirOwn) {
  constexpr int cTasks = 4, cRounds = 3;
  TFFEncoder encoder;
  for (int round = 0; round < cRounds; ++round) {
    encoder.ClearTasks();
    for (int t = 0; t < cTasks; ++t) {
      ASSERT_EQ(encoder.AddTask(FixturePath(fxWav)), t) << encoder.LastErrMsg();
      TOutputOptions options;
      options.OutputPolicy = opFreeName;
      ASSERT_TRUE(encoder.SetOutputFile(t, Out("same.wav"), &options)) << encoder.LastErrMsg();
    }
    const std::vector<TTerminateInfo> notices = RunAll(encoder, cTasks);
    ASSERT_EQ(notices.size(), static_cast<std::size_t>(cTasks));
    for (const TTerminateInfo& notice : notices)
      EXPECT_TRUE(notice.Finished) << notice.ExceptionMsg();
  }
  TNames expected{"same.wav"};
  for (int n = 1; n < cTasks * cRounds; ++n)
    expected.push_back("same-" + std::to_string(n) + ".wav");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(Folder), expected);
  for (const std::string& name : expected) ExpectValidOutput(Out(name));
}

}  // namespace
