// One row's request from the probe's findings and its paths, and the walk over the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AVCodecs.h"
#include "RowCursor.h"
#include "RowRequest.h"
#include "filters/FFmpegNativeFilter.h"

namespace {

TPresetSelections Defaults(std::string_view AComboText) {
  return DefaultSelectionsOf(*FindAVCodec(AComboText));
}

const TProbeFacts cClip{true, 640, 360, true, true};
const char* cAvi = "AVI - Audio Video Interleave (*.avi)";

TEST(BuildRowRequest, ProbeFindings) {
  struct TCase {
    const char* What;
    const char* ComboText;
    TProbeFacts Probe;
    std::optional<TRowFailure> Failure;
    const char* FrameSize;
  };
  const TCase cases[] = {
      {"video and audio", cAvi, cClip, std::nullopt, "640x360"},
      {"no audio, video entry", cAvi, {true, 640, 360, false, true}, rfNoAudio, ""},
      {"no audio, audio entry",
       "MP3 - Mpeg Layer3 Audio (*.mp3)",
       {true, 640, 360, false, true},
       rfNoAudio,
       ""},
      {"no video stream", cAvi, {true, -1, -1, true, false}, std::nullopt, ""},
      {"not opened", cAvi, {false, -1, -1, false, false}, std::nullopt, "640x480"},
      {"not opened, sized entry",
       "iPod (*.mp4)",
       {false, -1, -1, false, false},
       std::nullopt,
       "640x480"},
  };
  for (const TCase& c : cases) {
    const TRowRequest request = BuildRowRequest(Defaults(c.ComboText), c.Probe, {});
    EXPECT_EQ(request.Failure, c.Failure) << c.What;
    if (!request.Failure) {
      EXPECT_EQ(request.Options.FrameSize, c.FrameSize) << c.What;
    }
  }
  const TRowRequest noAudio = BuildRowRequest(Defaults(cAvi), {true, 640, 360, false, true}, {});
  EXPECT_EQ(RowFailureStatus(*noAudio.Failure), "Fail-This file has no audio");
}

// A source without video asks for no video at all, whatever the entry selects: the output holds
// the audio alone. An input the probe could not open may still have video.
TEST(BuildRowRequest, NoVideoRequestForASourceWithoutVideo) {
  const TProbeFacts audioOnly{true, -1, -1, true, false};
  for (const char* entry :
       {cAvi, "DVD - DVD Mpeg2 Format (*.mpg)", "iPod (*.mp4)", "3GP - Mobile Video Format (*.3gp)",
        "MP3 - Mpeg Layer3 Audio (*.mp3)"}) {
    SCOPED_TRACE(entry);
    const TPresetSelections selections = Defaults(entry);
    const TRowRequest request = BuildRowRequest(selections, audioOnly, {});
    ASSERT_FALSE(request.Failure);
    const TOutputOptions& o = request.Options;
    const TOutputOptions defaults;
    EXPECT_TRUE(o.DisableVideo);
    EXPECT_EQ(o.VideoCodec, "");
    EXPECT_EQ(o.VideoTag, "");
    EXPECT_EQ(o.FrameSize, "");
    EXPECT_EQ(o.FrameRate, "");
    EXPECT_EQ(o.FrameAspectRatio, "");
    EXPECT_EQ(o.VideoBitrate, defaults.VideoBitrate);
    // The audio request stays the entry's.
    const TCollectResult withVideo = CollectPresetSettings(selections, "640x360");
    EXPECT_EQ(o.AudioCodec, withVideo.Options.AudioCodec);
    EXPECT_EQ(o.AudioBitrate, withVideo.Options.AudioBitrate);
    EXPECT_EQ(o.AudioSampleRate, withVideo.Options.AudioSampleRate);
    EXPECT_EQ(o.AudioChannels, withVideo.Options.AudioChannels);
    EXPECT_EQ(o.TargetType, withVideo.Options.TargetType);
  }
  const TRowRequest unopened = BuildRowRequest(Defaults(cAvi), {false, -1, -1, false, false}, {});
  EXPECT_FALSE(unopened.Options.DisableVideo);
  EXPECT_EQ(unopened.Options.VideoCodec, "mpeg4");
}

TEST(BuildRowRequest, UnreadableNumberFailsWithItsReason) {
  TPresetSelections s = Defaults(cAvi);
  s.SamplingRate = "";
  const TRowRequest request = BuildRowRequest(s, cClip, {});
  EXPECT_EQ(request.Failure, rfBadNumber);
  EXPECT_EQ(request.FailureReason, "'' is not a valid integer value");
  EXPECT_EQ(RowFailureStatus(*request.Failure), "Fail");
  // A file without audio is reported as such before the numbers are read.
  EXPECT_EQ(BuildRowRequest(s, {true, 1, 1, false, true}, {}).Failure, rfNoAudio);
}

// Even a row that fails makes the engine's eq and hue filters known, as each checked row does.
TEST(BuildRowRequest, MakesTheEnginesEqAndHueFiltersKnown) {
  BuildRowRequest(Defaults(cAvi), {true, 640, 360, false, true}, {});
  EXPECT_NE(FindNativeFilter("nativeeq"), nullptr);
  EXPECT_NE(FindNativeFilter("nativehue"), nullptr);
}

// The row's output replaces an existing name only when overwriting; otherwise the engine takes a
// free "-N" name. It never replaces an input of the batch still to convert.
TEST(BuildRowRequest, OutputPolicyAndPendingInputs) {
  const TPresetSelections s = Defaults("MP4 - MPEG4 Video (*.mp4)");
  const std::vector<TPathFileName> pending{"/in/next.avi", "/out/clip.mp4"};
  const TRowRequest replacing = BuildRowRequest(s, cClip, {true, pending});
  ASSERT_EQ(replacing.Failure, std::nullopt);
  EXPECT_EQ(replacing.Options.OutputPolicy, opReplace);
  EXPECT_EQ(replacing.Options.ProtectedFiles, pending);
  const TRowRequest keeping = BuildRowRequest(s, cClip, {false, {}});
  EXPECT_EQ(keeping.Options.OutputPolicy, opFreeName);
  EXPECT_TRUE(keeping.Options.ProtectedFiles.empty());
}

enum TOutcome { oSkip, oFail, oStart, oStartRaises };

struct TAfterRow {
  int Index;
  bool Running;
  bool NoMore;
  bool operator==(const TAfterRow&) const = default;
};

std::vector<TAfterRow> Walk(const std::vector<TOutcome>& ARows) {
  TBatchRowState state;
  std::vector<TAfterRow> after;
  for (TOutcome outcome : ARows) {
    const int index = AdvanceRow(state, static_cast<int>(ARows.size()));
    if (outcome == oStart || outcome == oStartRaises) RowStarting(state);
    if (outcome != oStart) RowHandedBack(state);
    after.push_back({index, state.ConversionRunning, state.NoMoreFilesToConvert});
    state.ConversionRunning = false;  // the row's termination, delivered before the next tick
  }
  return after;
}

TEST(RowCursor, EveryRowAdvancesOnceAndTheLastEndsTheBatch) {
  struct TCase {
    std::vector<TOutcome> Rows;
    std::vector<TAfterRow> Expected;
  };
  const TCase cases[] = {
      {{oStart, oSkip, oStart}, {{0, true, false}, {1, false, false}, {2, true, true}}},
      {{oSkip}, {{0, false, true}}},
      {{oStart, oSkip}, {{0, true, false}, {1, false, true}}},
      {{oFail, oStartRaises}, {{0, false, false}, {1, false, true}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Walk(c.Rows), c.Expected);
}

// The encoder's notifications go to the row that was started, wherever the batch is, and only
// a notification of a started row ends a conversion.
TEST(RowCursor, TerminateNoticesBelongToTheStartedRow) {
  TBatchRowState state;
  AdvanceRow(state, 5);
  AdvanceRow(state, 5);
  RowStarting(state);
  EXPECT_EQ(state.EncoderRow, 1);
  state.ListviewItem = 3;  // wherever the batch has got to
  EXPECT_EQ(RowOfTerminateNotice(state, 0), 1);
  EXPECT_FALSE(state.ConversionRunning);
  EXPECT_EQ(state.EncoderRow, 1);
  state.ConversionRunning = true;
  EXPECT_EQ(RowOfTerminateNotice(state, -1), -1);
  EXPECT_FALSE(state.ConversionRunning);
  EXPECT_EQ(state.EncoderRow, -1);

  // Once the final notification came, a late one neither marks a row nor ends the next row's
  // conversion.
  AdvanceRow(state, 5);
  state.ConversionRunning = true;
  EXPECT_EQ(RowOfTerminateNotice(state, 0), -1);
  EXPECT_EQ(RowOfTerminateNotice(state, -1), -1);
  EXPECT_TRUE(state.ConversionRunning);

  // A row whose start raised hands the batch back: no notification belongs to it.
  RowStarting(state);
  RowHandedBack(state);
  EXPECT_EQ(state.EncoderRow, -1);
}

}  // namespace
