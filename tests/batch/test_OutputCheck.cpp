// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a converted file: what a request asks of its output, and the verdict on the
// output as the probe read it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OutputCheck.h"

namespace {

// One second in the unit of every duration here; a failure text shows 10 * S as 10.0 s.
constexpr std::int64_t S = 1000000;

// Probe facts of an opened file: a missing video stream has -1 for its size, and a Duration of -1
// stands for an unknown length.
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

// Traced from the cases, the asked duration is what remains after TimeStart, capped by TimeLength
// and never below zero: start 8 s of 10 s gives 2 s, of 6 s gives 0, and with t of 5 s over 20 s
// gives 5 s.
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
  // Default facts, not opened: the request then asks for neither stream and no duration.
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
  // Each field is compared on its own so a failing case names the one that differs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TOutputExpectation expected = ExpectationOf(c.Options, c.Input);
    EXPECT_EQ(expected.Video, c.Expected.Video);
    EXPECT_EQ(expected.Audio, c.Expected.Audio);
    EXPECT_EQ(expected.Duration, c.Expected.Duration);
  }
}

// The verdict is std::nullopt when the output passes, otherwise one failure text; the cases fix
// which fault is told and at which bounds.
TEST(OutputCheck, VerdictOnTheOutput) {
  const TOutputExpectation both{true, true, 10 * S};
  const TOutputExpectation longOne{true, true, 3600 * S};  // 2 % is 72 s
  const TOutputExpectation audio{false, true, 10 * S};
  const TOutputExpectation unknown{true, true, -1};
  // Its Duration of -1 leaves the asked duration as the only measure.
  const TConvertedInput notTold;  // an end that tells nothing of what was converted
  // Ten seconds converted, read from the input rather than estimated, so the output is measured
  // against it.
  const TConvertedInput tenRead{10 * S, false};
  // Default facts: not opened, which fails before any stream or duration is looked at.
  TProbeFacts unreadable;
  const struct {
    const char* Name;
    TOutputExpectation Expected;
    TConvertedInput Converted;
    TProbeFacts Output;
    // The exact text expected, or std::nullopt for a pass.
    std::optional<std::string> Failure;
  } cases[] = {
      {"all there", both, tenRead, Facts(true, true, 10 * S), std::nullopt},
      {"one second short still passes", both, notTold, Facts(true, true, 9 * S), std::nullopt},
      {"one second long still passes", both, notTold, Facts(true, true, 11 * S), std::nullopt},
      {"cut short", both, notTold, Facts(true, true, 9 * S - 1),
       "Output check: the output lasts 9.0 s instead of 10.0 s"},
      {"too long", both, notTold, Facts(true, true, 12 * S),
       "Output check: the output lasts 12.0 s instead of 10.0 s"},
      {"2 % of a long file passes", longOne, notTold, Facts(true, true, 3528 * S), std::nullopt},
      {"beyond 2 % of a long file fails", longOne, notTold, Facts(true, true, 3528 * S - 1),
       "Output check: the output lasts 3528.0 s instead of 3600.0 s"},
      {"the audio stream is missing", both, tenRead, Facts(true, false, 10 * S),
       "Output check: the audio stream is missing"},
      {"the video stream is missing", both, tenRead, Facts(false, true, 10 * S),
       "Output check: the video stream is missing"},
      {"a stream not asked for may be there or not", audio, tenRead, Facts(false, true, 10 * S),
       std::nullopt},
      {"an output of unknown duration is not compared", both, tenRead, Facts(true, true, -1),
       std::nullopt},
      {"no asked duration, nothing to compare", unknown, notTold, Facts(true, true, 1 * S),
       std::nullopt},
      {"an unreadable output fails even when nothing was asked", TOutputExpectation{}, notTold,
       unreadable, "Output check: the output file cannot be read"},
      // A VBR MP3 without a header that counts its frames: its duration, estimated from the bit
      // rate of its first frames, is far from what it holds, either way.
      {"an estimate that claims more than the input holds",
       {false, true, 20100 * S / 1000},
       {18200 * S / 1000, true},
       Facts(false, true, 18200 * S / 1000),
       std::nullopt},
      {"an estimate that claims less than the input holds",
       {false, true, 2686 * S / 10},
       {1200 * S, true},
       Facts(false, true, 1200 * S),
       std::nullopt},
      {"an estimated input's output is measured against what was converted",
       {false, true, 2686 * S / 10},
       {1200 * S, true},
       Facts(false, true, 600 * S),
       "Output check: the output lasts 600.0 s instead of 1200.0 s"},
      // A header that tells more than the file holds: the input was cut short, or truncated
      // while it was read.
      {"an input that ends early",
       {true, true, 60 * S},
       {11 * S, false},
       Facts(true, true, 11 * S),
       "Output check: the input ends after 11.0 s of its 60.0 s"},
      {"an input that holds more than its header tells",
       both,
       {25 * S, false},
       Facts(true, true, 25 * S),
       std::nullopt},
      {"an output shorter than what was converted", both, tenRead, Facts(true, true, 4 * S),
       "Output check: the output lasts 4.0 s instead of 10.0 s"},
      {"an output longer than what was converted", both, tenRead, Facts(true, true, 12 * S),
       "Output check: the output lasts 12.0 s instead of 10.0 s"},
      {"what was converted counts when nothing was asked", unknown, tenRead,
       Facts(true, true, 4 * S), "Output check: the output lasts 4.0 s instead of 10.0 s"},
  };
  // Bounds are inclusive: against 10 s, 9 s and 11 s pass while 9 s minus one unit fails; against
  // 3600 s the 72 s tolerance lets 3528 s pass. An estimated converted length replaces a wrong
  // asked one (1200 s, not 268.6 s), while an unestimated one shorter than asked fails as an input
  // that ends early, and a longer one is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(OutputCheckFailure(c.Expected, c.Converted, c.Output), c.Failure);
  }
  // A floor of one second up to 50 s, then 2 % of the duration: 100 s gives 2 s.
  EXPECT_EQ(DurationTolerance(0), S);
  EXPECT_EQ(DurationTolerance(50 * S), S);
  EXPECT_EQ(DurationTolerance(100 * S), 2 * S);
}

// Muxers whose one file the probe reads back as media, and those it cannot judge (checksums,
// text, container-less video streams, headerless samples), whose outputs are not checked.
TEST(OutputCheck, WhichMuxersWriteMedia) {
  // Media muxers are containers and audio formats the probe can read back; checksums, metadata
  // text, raw elementary video and headerless PCM are not judged.
  const struct {
    const char* Muxer;
    bool Media;
  } cases[] = {
      {"mp4", true},   {"matroska", true},  {"avi", true},         {"mp3", true},
      {"wav", true},   {"adts", true},      {"md5", false},        {"framemd5", false},
      {"crc", false},  {"hash", false},     {"ffmetadata", false}, {"mpeg1video", false},
      {"h264", false}, {"rawvideo", false}, {"s16le", false},      {"mulaw", false},
  };
  // The muxer name is streamed so a failure shows which one was misjudged.
  for (const auto& c : cases) EXPECT_EQ(MuxerFileIsMedia(c.Muxer), c.Media) << c.Muxer;
}

// What a task's end tells of what it converted.
TEST(OutputCheck, WhatTheEndOfATaskTells) {
  // A default end has no converted duration (-1) and no estimate; once set, both fields come back
  // as they were set.
  TTerminateInfo info;
  EXPECT_EQ(ConvertedInputOf(info).Duration, -1);
  EXPECT_FALSE(ConvertedInputOf(info).DurationEstimated);
  info.ConvertedDuration = 7 * S;
  info.DurationEstimated = true;
  EXPECT_EQ(ConvertedInputOf(info).Duration, 7 * S);
  EXPECT_TRUE(ConvertedInputOf(info).DurationEstimated);
}

}  // namespace
