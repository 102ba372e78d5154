// SPDX-License-Identifier: GPL-3.0-or-later
// Test support of engine tests on generated media: a job, a scratch folder and stream lookups.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "EngineTestSupport.h"
#include "Fixtures.h"
#include "job/FFmpegJob.h"
#include "options/FFmpegOptionText.h"
#include "records/FFmpegOutputStream.h"

class MediaTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    char pattern[] = "/tmp/vorandel-engine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override {
    Job.reset();
    std::filesystem::remove_all(Folder);
    LibraryTest::TearDown();
  }

  // A file name in the scratch folder.
  std::string Out(const std::string& AName) const { return Folder + "/" + AName; }

  // Adds the fixtures as inputs; fails the test when one is refused.
  void AddInputs(std::initializer_list<TFixture> AFixtures) {
    for (TFixture f : AFixtures)
      ASSERT_TRUE(Job->add_input_file(FixturePath(f))) << Job->LastErrMsg();
  }

  // Runs one job on this thread: option lines applied before the input, the input, the output's
  // option lines, the output. False with a test failure when it could not be set up or failed.
  bool ConvertOnThisThread(TFixture AInput, const std::string& AInputOptions,
                           const std::string& AOptions, const std::string& AOutput) {
    Job = std::make_unique<TCustomFFmpeg>(4);
    const auto set = [this](const std::string& n, const std::string& v) {
      Job->SetExtOption(n, v);
    };
    ApplyOptionLines(AInputOptions, true, set);
    if (!Job->add_input_file(FixturePath(AInput))) {
      ADD_FAILURE() << Job->LastErrMsg();
      return false;
    }
    ApplyOptionLines(AOptions, true, set);
    if (Job->add_output_file(AOutput, false) < 0) {
      ADD_FAILURE() << Job->LastErrMsg();
      return false;
    }
    Job->StartConvert(false);
    EXPECT_FALSE(Job->FatalException()) << Job->FatalMessage();
    return !Job->FatalException();
  }

  // The record of stream AIndex of output slot ASlot.
  TAVOutputStream& Stream(int ASlot, int AIndex) {
    return *Job->Foutput_streams_for_file[ASlot][AIndex];
  }
  int StreamCount(int ASlot) const {
    return ASlot < static_cast<int>(Job->Fnb_output_streams_for_file.size())
               ? Job->Fnb_output_streams_for_file[ASlot]
               : 0;
  }
  AVMediaType Kind(int ASlot, int AIndex) { return Stream(ASlot, AIndex).enc_ctx->codec_type; }

  std::unique_ptr<TCustomFFmpeg> Job;
  std::string Folder;
};
