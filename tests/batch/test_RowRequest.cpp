// SPDX-License-Identifier: GPL-3.0-or-later
// One row's request from the probe's findings and its paths, and the walk over the rows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AVCodecs.h"
#include "RowCursor.h"
#include "RowRequest.h"
#include "RowStatus.h"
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
    std::optional<TFailureKind> Failure;
    const char* FrameSize;
  };
  const TCase cases[] = {
      {"video and audio", cAvi, cClip, std::nullopt, "640x360"},
      {"no audio, video entry", cAvi, {true, 640, 360, false, true}, fkNoAudio, ""},
      {"no audio, audio entry",
       "MP3 - Mpeg Layer3 Audio (*.mp3)",
       {true, 640, 360, false, true},
       fkNoAudio,
       ""},
      {"no video stream", cAvi, {true, -1, -1, true, false}, std::nullopt, ""},
      {"not opened", cAvi, {false, -1, -1, false, false}, std::nullopt, "640x480"},
      {"not opened, sized entry",
       "iPod (*.mp4)",
       {false, -1, -1, false, false},
       std::nullopt,
       "640x480"},
      // A stream read by the probe: what it read is gone for the conversion.
      {"a stream", cAvi, {true, 640, 360, true, true, -1, -1, -1, false}, fkRequest, ""},
      {"a stream without audio",
       cAvi,
       {true, 640, 360, false, true, -1, -1, -1, false},
       fkRequest,
       ""},
      {"a stream not opened", cAvi, {false, -1, -1, false, false, -1, -1, -1, false}, fkRequest,
       ""},
  };
  for (const TCase& c : cases) {
    const TRowRequest request = BuildRowRequest(Defaults(c.ComboText), c.Probe, {});
    EXPECT_EQ(request.Failure ? std::optional(request.Failure->Kind) : std::nullopt, c.Failure)
        << c.What;
    if (!request.Failure) {
      EXPECT_EQ(request.Options.FrameSize, c.FrameSize) << c.What;
    }
  }
  const TRowRequest noAudio = BuildRowRequest(Defaults(cAvi), {true, 640, 360, false, true}, {});
  EXPECT_EQ(RowStatusText(FailedStatus(*noAudio.Failure)), "Fail-This file has no audio");
  EXPECT_EQ(noAudio.Failure->Message, "This file has no audio");
  const TRowRequest stream =
      BuildRowRequest(Defaults(cAvi), {true, 640, 360, true, true, -1, -1, -1, false}, {});
  EXPECT_EQ(RowStatusText(FailedStatus(*stream.Failure)), "Fail");
  EXPECT_NE(stream.Failure->Message.find("cannot be read again from its start"), std::string::npos);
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
  ASSERT_TRUE(request.Failure);
  EXPECT_EQ(request.Failure->Kind, fkRequest);
  EXPECT_EQ(request.Failure->Message, "'' is not a valid integer value");
  EXPECT_EQ(RowStatusText(FailedStatus(*request.Failure)), "Fail");
  // A file without audio is reported as such before the numbers are read.
  EXPECT_EQ(BuildRowRequest(s, {true, 1, 1, false, true}, {}).Failure->Kind, fkNoAudio);
}

// Even a row that fails makes the engine's eq and hue filters known, as each checked row does.
TEST(BuildRowRequest, MakesTheEnginesEqAndHueFiltersKnown) {
  BuildRowRequest(Defaults(cAvi), {true, 640, 360, false, true}, {});
  EXPECT_NE(FindNativeFilter("nativeeq"), nullptr);
  EXPECT_NE(FindNativeFilter("nativehue"), nullptr);
}

// The row's output takes a taken name by the policy it was given: replaced, or the engine takes a
// free "-N" name. It never replaces an input of the batch.
TEST(BuildRowRequest, OutputPolicyAndProtectedInputs) {
  const TPresetSelections s = Defaults("MP4 - MPEG4 Video (*.mp4)");
  const std::vector<TPathFileName> inputs{"/in/next.avi", "/out/clip.mp4"};
  const TRowRequest replacing = BuildRowRequest(s, cClip, {opReplace, inputs, {}});
  ASSERT_EQ(replacing.Failure, std::nullopt);
  EXPECT_EQ(replacing.Options.OutputPolicy, opReplace);
  EXPECT_EQ(replacing.Options.ProtectedFiles, inputs);
  const TRowRequest keeping = BuildRowRequest(s, cClip, {opFreeName, {}, {}});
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
    if (outcome == oStart || outcome == oStartRaises) RowStarting(state, 0);
    if (outcome != oStart) RowHandedBack(state);
    after.push_back({index, state.ConversionRunning, state.NoMoreFilesToConvert});
    // The row's termination, delivered before the next tick.
    RowOfTerminateNotice(state, 0, 0);
    RowOfTerminateNotice(state, 0, -1);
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
  RowStarting(state, 0);
  EXPECT_EQ(state.EncoderRows, (std::map<int, int>{{0, 1}}));
  state.ListviewItem = 3;  // wherever the batch has got to
  EXPECT_EQ(RowOfTerminateNotice(state, 0, 0), 1);
  EXPECT_FALSE(state.ConversionRunning);
  EXPECT_EQ(state.EncoderRows, (std::map<int, int>{{0, 1}}));
  state.ConversionRunning = true;
  EXPECT_EQ(RowOfTerminateNotice(state, 0, -1), -1);
  EXPECT_FALSE(state.ConversionRunning);
  EXPECT_TRUE(state.EncoderRows.empty());

  // Once the final notification came, a late one neither marks a row nor ends the next row's
  // conversion.
  AdvanceRow(state, 5);
  state.ConversionRunning = true;
  EXPECT_EQ(RowOfTerminateNotice(state, 0, 0), -1);
  EXPECT_EQ(RowOfTerminateNotice(state, 0, -1), -1);
  EXPECT_TRUE(state.ConversionRunning);

  // A row whose start raised hands the batch back: no notification belongs to it.
  RowStarting(state, 0);
  RowHandedBack(state);
  EXPECT_TRUE(state.EncoderRows.empty());
}

// Up to two rows at once, step by step as the window meets them: the timer fills a free encoder
// in list order, each encoder's notices belong to its own row whatever the other does, a row
// that is skipped or fails while another converts leaves that one running, and the batch ends
// only once no row converts.
TEST(RowCursor, TwoAtOnceKeepEveryRowWithItsEncoder) {
  TBatchRowState state;
  constexpr int rows = 5;
  EXPECT_EQ(NextBatchStep(state, 2), bsNextRow);
  EXPECT_EQ(AdvanceRow(state, rows), 0);
  EXPECT_EQ(FreeEncoder(state, 2), 0);
  RowStarting(state, 0);
  EXPECT_EQ(NextBatchStep(state, 2), bsNextRow);  // the second encoder is free
  EXPECT_EQ(AdvanceRow(state, rows), 1);
  EXPECT_TRUE(state.ConversionRunning);
  EXPECT_EQ(FreeEncoder(state, 2), 1);
  RowStarting(state, 1);
  EXPECT_EQ(NextBatchStep(state, 2), bsWait);
  EXPECT_EQ(ConvertingRows(state), (std::vector{0, 1}));
  EXPECT_EQ(RowOfProgressNotice(state, 0), 0);
  EXPECT_EQ(RowOfProgressNotice(state, 1), 1);
  EXPECT_EQ(RowOfProgressNotice(state, -1), 1);  // from no encoder of the batch: ListviewItem

  // Row 1 ends first; row 0 goes on.
  EXPECT_EQ(RowOfTerminateNotice(state, 1, 0), 1);
  EXPECT_TRUE(state.ConversionRunning);
  EXPECT_EQ(RowOfTerminateNotice(state, 1, -1), -1);
  EXPECT_TRUE(state.ConversionRunning);
  EXPECT_EQ(ConvertingRows(state), (std::vector{0}));
  EXPECT_EQ(NextBatchStep(state, 2), bsNextRow);
  EXPECT_EQ(FreeEncoder(state, 2), 1);

  // Row 2 is skipped and row 3's start raises: row 0 still converts.
  EXPECT_EQ(AdvanceRow(state, rows), 2);
  RowHandedBack(state);
  EXPECT_TRUE(state.ConversionRunning);
  EXPECT_EQ(AdvanceRow(state, rows), 3);
  RowStarting(state, 1);
  RowHandedBack(state);
  EXPECT_TRUE(state.ConversionRunning);
  EXPECT_EQ(state.EncoderRows, (std::map<int, int>{{0, 0}}));
  // A late notice of the encoder whose start raised marks nothing.
  EXPECT_EQ(RowOfTerminateNotice(state, 1, 0), -1);
  EXPECT_TRUE(state.ConversionRunning);

  // The last row: the batch waits for both.
  EXPECT_EQ(AdvanceRow(state, rows), 4);
  RowStarting(state, 1);
  EXPECT_TRUE(state.NoMoreFilesToConvert);
  EXPECT_EQ(NextBatchStep(state, 2), bsWait);
  EXPECT_EQ(RowOfTerminateNotice(state, 0, 0), 0);
  EXPECT_EQ(RowOfTerminateNotice(state, 0, -1), -1);
  EXPECT_TRUE(state.ConversionRunning);
  EXPECT_EQ(NextBatchStep(state, 2), bsWait);
  EXPECT_EQ(RowOfTerminateNotice(state, 1, 0), 4);
  EXPECT_FALSE(state.ConversionRunning);
  EXPECT_EQ(RowOfTerminateNotice(state, 1, -1), -1);
  EXPECT_EQ(NextBatchStep(state, 2), bsEndBatch);
}

// Each encoder delivers its notices on a thread of its own, so those of two rows ending together
// come mixed: once both final ones came nothing converts and the batch ends, in either order.
TEST(RowCursor, NoticesOfTwoEncodersInAnyMix) {
  const struct {
    const char* Name;
    std::vector<std::pair<int, int>> Notices;  // encoder, task index
  } cases[] = {
      {"one after the other", {{0, 0}, {0, -1}, {1, 0}, {1, -1}}},
      {"both task notices first", {{0, 0}, {1, 0}, {0, -1}, {1, -1}}},
      {"crossed", {{1, 0}, {0, 0}, {0, -1}, {1, -1}}},
      {"one inside the other", {{0, 0}, {1, 0}, {1, -1}, {0, -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBatchRowState state;
    AdvanceRow(state, 2);
    RowStarting(state, 0);
    AdvanceRow(state, 2);
    RowStarting(state, 1);
    ASSERT_TRUE(state.NoMoreFilesToConvert);
    std::vector<int> marked;
    for (const auto& [encoder, task] : c.Notices) {
      EXPECT_EQ(NextBatchStep(state, 2), bsWait);
      const int row = RowOfTerminateNotice(state, encoder, task);
      if (row >= 0) marked.push_back(row);
    }
    EXPECT_EQ(marked.size(), 2u);
    EXPECT_FALSE(state.ConversionRunning);
    EXPECT_TRUE(state.EncoderRows.empty());
    EXPECT_EQ(NextBatchStep(state, 2), bsEndBatch);
  }
}

TEST(RowCursor, NextStepAndFreeEncoder) {
  struct TCase {
    std::map<int, int> Rows;  // encoder -> row
    bool Running;             // ConversionRunning
    bool NoMore;
    int AtOnce;
    TBatchStep Step;
    int Free;
  };
  const TCase cases[] = {
      // One at a time: ConversionRunning alone decides, as it always did.
      {{}, false, false, 1, bsNextRow, 0},
      {{}, true, false, 1, bsWait, 0},  // a row is being started
      {{{0, 3}}, true, false, 1, bsWait, -1},
      {{}, false, true, 1, bsEndBatch, 0},
      {{{0, 3}}, true, true, 1, bsWait, -1},
      // Several at once.
      {{{0, 3}}, true, false, 2, bsNextRow, 1},
      {{{1, 3}}, true, false, 2, bsNextRow, 0},
      {{{0, 3}, {1, 4}}, true, false, 2, bsWait, -1},
      {{{0, 3}, {2, 4}}, true, false, 3, bsNextRow, 1},
      {{{1, 4}}, true, true, 2, bsWait, 0},
      {{}, false, true, 3, bsEndBatch, 0},
      // More rows than now allowed: none starts until enough have ended.
      {{{0, 3}, {1, 4}}, true, false, 1, bsWait, -1},
      // A count below one counts as one.
      {{}, false, false, 0, bsNextRow, 0},
  };
  for (const TCase& c : cases) {
    TBatchRowState state;
    state.EncoderRows = c.Rows;
    state.ConversionRunning = c.Running;
    state.NoMoreFilesToConvert = c.NoMore;
    EXPECT_EQ(NextBatchStep(state, c.AtOnce), c.Step) << c.Rows.size() << " at " << c.AtOnce;
    EXPECT_EQ(FreeEncoder(state, c.AtOnce), c.Free) << c.Rows.size() << " at " << c.AtOnce;
  }
}

}  // namespace
