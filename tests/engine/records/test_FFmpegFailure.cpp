// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's failures as values: the kind follows the stage the job is in, the library's error
// code comes along where there is one, and a stage ends with its scope.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "EngineTestSupport.h"
#include "Fixtures.h"
#include "job/FFmpegJob.h"

namespace {

TEST(FailureStage, KindAndStageFollowTheScopes) {
  EXPECT_EQ(FFmpegException("outside").Failure(), (TFailure{fkInternal, 0, "engine", "outside"}));
  {
    const TFailureStage input(fkOpenInput, "open input");
    EXPECT_EQ(FFmpegException("a", -2).Failure(), (TFailure{fkOpenInput, -2, "open input", "a"}));
    {
      const TFailureStage option(fkOption, "options");
      EXPECT_EQ(FFmpegException("b").Failure().Kind, fkOption);
      // A kind of its own keeps the stage.
      EXPECT_EQ(FFmpegException(fkCodec, "c").Failure(), (TFailure{fkCodec, 0, "options", "c"}));
    }
    EXPECT_EQ(FFmpegException("d").Failure().Where, "open input");
    // Any other exception is a failure of the stage; an FFmpegException keeps its own.
    EXPECT_EQ(FailureOf(std::make_exception_ptr(std::runtime_error("e"))),
              (TFailure{fkOpenInput, 0, "open input", "e"}));
    EXPECT_EQ(FailureOf(std::make_exception_ptr(std::runtime_error("f")), fkOption).Kind, fkOption);
    const TFailure own{fkWrite, -28, "transcode", "g"};
    EXPECT_EQ(FailureOf(std::make_exception_ptr(FFmpegException(own)), fkOption), own);
  }
  EXPECT_EQ(FFmpegException("h").Failure().Kind, fkInternal);
}

class JobFailures : public LibraryTest {};

// The failures a job reports by its result and by its end, each with the kind of its stage.
TEST_F(JobFailures, EachStageGivesItsKind) {
  TCustomFFmpeg options(2);
  EXPECT_THROW(options.SetExtOption("nonsense", "1"), FFmpegException);
  try {
    options.SetExtOption("b", "fast");
    ADD_FAILURE() << "the value was taken";
  } catch (const FFmpegException& e) {
    EXPECT_EQ(e.Failure().Kind, fkOption);
    EXPECT_EQ(e.Failure().Where, "options");
    EXPECT_LT(e.Failure().Code, 0) << "the library's code of the refused value";
    EXPECT_EQ(e.Failure().Message, "Invalid value \"fast\" for option \"b\"");
  }

  TCustomFFmpeg missing(2);
  EXPECT_FALSE(missing.add_input_file("/nonexistent/in.avi"));
  EXPECT_EQ(missing.LastError().Kind, fkOpenInput);
  EXPECT_EQ(missing.LastError().Code, AVERROR(ENOENT));
  EXPECT_EQ(missing.LastErrMsg(), missing.LastError().Message);

  TCustomFFmpeg codec(2);
  ASSERT_TRUE(codec.add_input_file(FixturePath(fxWav))) << codec.LastErrMsg();
  codec.SetExtOption("acodec", "nosuchcodec");
  EXPECT_LT(codec.add_output_file(std::filesystem::temp_directory_path() / "never.wav", false), 0);
  EXPECT_EQ(codec.LastError().Kind, fkCodec);
  EXPECT_EQ(codec.LastError().Where, "open output");

  // A copied stream the container cannot take: the header is not written, a failure of writing
  // in the set-up, kept as the job's fatal failure.
  const std::filesystem::path output = std::filesystem::temp_directory_path() /
                                       ("vorandel-failure-" + std::to_string(::getpid()) + ".mkv");
  TCustomFFmpeg header(2);
  ASSERT_TRUE(header.add_input_file(FixturePath(fxRealMediaRv10Ac3))) << header.LastErrMsg();
  header.SetExtOption("vcodec", "copy");
  ASSERT_GE(header.add_output_file(output.string(), false), 1) << header.LastErrMsg();
  header.StartConvert(false);
  EXPECT_TRUE(header.FatalException());
  EXPECT_EQ(header.FatalFailure().Kind, fkWrite);
  EXPECT_EQ(header.FatalFailure().Where, "set-up");
  EXPECT_EQ(header.FatalMessage(), header.FatalFailure().Message);
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
