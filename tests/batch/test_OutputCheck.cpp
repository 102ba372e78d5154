// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a converted file: what a request asks of its output, and the verdict on the
// output as the probe read it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OutputCheck.h"

namespace {

constexpr std::int64_t S = 1000000;

TProbeFacts Facts(bool AVideo, bool AAudio, std::int64_t ADuration) {
  TProbeFacts facts;
  facts.Opened = true;
  facts.HasVideo = AVideo;
  facts.VideoWidth = AVideo ? 160 : -1;
  facts.VideoHeight = AVideo ? 120 : -1;
  facts.HasAudio = AAudio;
  facts.Duration = ADuration;
  return facts;
}

TEST(OutputCheck, WhatTheRequestAsks) {
  TOutputOptions plain;
  TOutputOptions audioOnly;
  audioOnly.DisableVideo = true;
  TOutputOptions silent;
  silent.DisableAudio = true;
  TOutputOptions cut;  // "t" of 5 s
  cut.TimeLength = 5 * S;
  TOutputOptions late;  // from 8 s on
  late.TimeStart = 8 * S;
  TOutputOptions lateCut = late;
  lateCut.TimeLength = 5 * S;
  const TProbeFacts unread;

  const struct {
    const char* Name;
    TOutputOptions Options;
    TProbeFacts Input;
    TOutputExpectation Expected;
  } cases[] = {
      {"video and audio as long as the input",
       plain,
       Facts(true, true, 10 * S),
       {true, true, 10 * S}},
      {"an audio preset asks for no video",
       audioOnly,
       Facts(true, true, 10 * S),
       {false, true, 10 * S}},
      {"a disabled audio is not asked for",
       silent,
       Facts(true, true, 10 * S),
       {true, false, 10 * S}},
      {"an input without video asks for none",
       plain,
       Facts(false, true, 10 * S),
       {false, true, 10 * S}},
      {"the t length when it ends first", cut, Facts(true, true, 10 * S), {true, true, 5 * S}},
      {"the input's end when it comes before t",
       cut,
       Facts(true, true, 3 * S),
       {true, true, 3 * S}},
      {"a start cuts the beginning off", late, Facts(true, true, 10 * S), {true, true, 2 * S}},
      {"a start beyond the end leaves nothing", late, Facts(true, true, 6 * S), {true, true, 0}},
      {"start and t together", lateCut, Facts(true, true, 20 * S), {true, true, 5 * S}},
      {"an input without a known duration asks for none",
       cut,
       Facts(true, true, -1),
       {true, true, -1}},
      {"nothing is known of an unread input", plain, unread, {false, false, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TOutputExpectation expected = ExpectationOf(c.Options, c.Input);
    EXPECT_EQ(expected.Video, c.Expected.Video);
    EXPECT_EQ(expected.Audio, c.Expected.Audio);
    EXPECT_EQ(expected.Duration, c.Expected.Duration);
  }
}

TEST(OutputCheck, VerdictOnTheOutput) {
  const TOutputExpectation both{true, true, 10 * S};
  const TOutputExpectation longOne{true, true, 3600 * S};  // 2 % is 72 s
  const TOutputExpectation audio{false, true, 10 * S};
  const TOutputExpectation unknown{true, true, -1};
  TProbeFacts unreadable;
  const struct {
    const char* Name;
    TOutputExpectation Expected;
    TProbeFacts Output;
    std::optional<std::string> Failure;
  } cases[] = {
      {"all there", both, Facts(true, true, 10 * S), std::nullopt},
      {"one second short still passes", both, Facts(true, true, 9 * S), std::nullopt},
      {"one second long still passes", both, Facts(true, true, 11 * S), std::nullopt},
      {"cut short", both, Facts(true, true, 9 * S - 1),
       "Output check: the output lasts 9.0 s instead of 10.0 s"},
      {"too long", both, Facts(true, true, 12 * S),
       "Output check: the output lasts 12.0 s instead of 10.0 s"},
      {"2 % of a long file passes", longOne, Facts(true, true, 3528 * S), std::nullopt},
      {"beyond 2 % of a long file fails", longOne, Facts(true, true, 3528 * S - 1),
       "Output check: the output lasts 3528.0 s instead of 3600.0 s"},
      {"the audio stream is missing", both, Facts(true, false, 10 * S),
       "Output check: the audio stream is missing"},
      {"the video stream is missing", both, Facts(false, true, 10 * S),
       "Output check: the video stream is missing"},
      {"a stream not asked for may be there or not", audio, Facts(false, true, 10 * S),
       std::nullopt},
      {"an output of unknown duration is not compared", both, Facts(true, true, -1), std::nullopt},
      {"no asked duration, nothing to compare", unknown, Facts(true, true, 1 * S), std::nullopt},
      {"an unreadable output fails even when nothing was asked", TOutputExpectation{}, unreadable,
       "Output check: the output file cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(OutputCheckFailure(c.Expected, c.Output), c.Failure);
  }
  EXPECT_EQ(DurationTolerance(0), S);
  EXPECT_EQ(DurationTolerance(50 * S), S);
  EXPECT_EQ(DurationTolerance(100 * S), 2 * S);
}

}  // namespace
