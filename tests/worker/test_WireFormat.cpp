// SPDX-License-Identifier: GPL-3.0-or-later
// The worker messages' serialiser: every record comes back as it went, frames are found in a
// stream however it is cut, and nothing that does not fit is read: cut payloads, trailing bytes,
// enumeration values out of range, counts and lengths beyond the payload, frames of another
// version or beyond the largest payload.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "WorkerMessages.h"

namespace {

TFailure SomeFailure() {
  return {fkCrash, -1094995529, "worker", "The conversion process ended unexpectedly (signal 11)"};
}

TRowOrder PresetRow() {
  TPresetSelections selections;
  selections.ComboText = "iPod (*.mp4)";
  selections.OutputCell = "MP4";
  selections.VideoCodec = "MPEG4";
  selections.VideoSize = "320 x 240";
  selections.VideoBitrate = "768 Kbps";
  selections.VideoFramerate = "29.97 fps [NTSC]";
  selections.VideoFramerateRow = 3;
  selections.AudioCodec = "AAC";
  selections.AudioBitrate = "128 Kbps";
  selections.SamplingRate = "44100 Hz";
  selections.AudioChannels = "Stereo";
  selections.AspectRatioRow = 2;
  selections.VolumePosition = 7;
  TRowOrder order;
  order.Inputs = {"/in/clip é.rm"};
  order.Request = TPresetOrder{selections, "/out/", ".mp4", "holiday/day 1"};
  order.Overwrite = true;
  order.SkipExisting = true;
  order.DoneEarlier = "/out/clip é.mp4";
  order.OwnEarlier = "/out/clip é-1.mp4";
  order.KeepStopped = false;
  order.ProtectedInputs = {"/in/b.rm", "", "/in/c.rm", "/work/journal.jsonl"};
  order.ReservedOutputs = {"/out/b.mp4", "/out/c.mp4"};
  return order;
}

TRowOrder OptionTextRow() {
  TRowOrder order;
  order.Inputs = {"testsrc=d=1", "sine=d=1"};
  order.Request = TOptionTextOrder{"f=lavfi", "vcodec=mpeg4\nacodec=mp2<CRLF>newaudio=", "out.avi"};
  return order;
}

// One record of each kind, with values that are not their defaults.
struct TCase {
  const char* Name;
  std::function<std::string()> Bytes;          // the record's payload
  std::function<bool(std::string_view)> Same;  // read back and compared
};

template <class R>
TCase Case(const char* AName, R ARecord) {
  return {AName, [ARecord] { return WireBytes(ARecord); },
          [ARecord](std::string_view ABytes) {
            const std::optional<R> read = FromWireBytes<R>(ABytes);
            return read && WireBytes(*read) == WireBytes(ARecord);
          }};
}

std::vector<TCase> Cases() {
  TProgressInfo progress{2, 1, 1234, 25, 3.5f, 871.25f, 5000000000LL, 61000000, -1};
  TTerminateInfo terminate{0, false, true, SomeFailure(), 59960000, true};
  TRowStart ready;
  ready.Expected = {true, false, 125000000, 18000000};
  TRowStart failed;
  failed.Kind = TRowStart::rkFailed;
  failed.Failure = TFailure{fkNoAudio, 0, "request", "This file has no audio"};
  TWorkerSetup setup{"/opt/vorandel/lib/", llDebug, 100, 250, false, 3, false};
  TProbeFacts facts{true, 320, 240, true, true, 2000000, 30000, 1001, false};
  return {
      Case("preset row", PresetRow()),
      Case("option-text row", OptionTextRow()),
      Case("empty row", TRowOrder{}),
      Case("progress", progress),
      Case("terminate", terminate),
      Case("ready", ready),
      Case("failed", failed),
      Case("prepared", TWorkerPrepared{ready, "/out/clip-1.mp4"}),
      Case("setup", setup),
      Case("sandbox", TSandboxReport{7, true, ""}),
      Case("no sandbox", TSandboxReport{0, false, "Landlock is not available; seccomp ..."}),
      Case("log line", TWorkerLogLine{llWarning, std::string("a\0b\n", 4)}),
      Case("end", TWorkerEnd{terminate, SomeFailure(), "/out/clip-1.mp4"}),
      Case("end without task", TWorkerEnd{std::nullopt, SomeFailure(), ""}),
      Case("probe", TWorkerProbe{facts, ""}),
      Case("failed probe", TWorkerProbe{{}, "/in/x.rm: Invalid data found when processing input"}),
      Case("file name", TPathFileName("/in/\xff\xfe odd.avi")),
  };
}

TEST(WireFormat, EveryRecordComesBackAsItWent) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(c.Same(c.Bytes()));
  }
  // The fields themselves, not only the bytes: each is set to a value other than its default
  // (a field the format drops comes back as its default).
  const std::optional<TRowOrder> order = FromWireBytes<TRowOrder>(WireBytes(PresetRow()));
  ASSERT_TRUE(order);
  const TRowOrder sent = PresetRow();
  EXPECT_EQ(order->Inputs, sent.Inputs);
  EXPECT_TRUE(order->Overwrite);
  EXPECT_TRUE(order->SkipExisting);
  EXPECT_EQ(order->DoneEarlier, sent.DoneEarlier);
  EXPECT_EQ(order->OwnEarlier, sent.OwnEarlier);
  EXPECT_FALSE(order->KeepStopped);
  EXPECT_EQ(order->ProtectedInputs, sent.ProtectedInputs);
  EXPECT_EQ(order->ReservedOutputs, sent.ReservedOutputs);
  const auto& preset = std::get<TPresetOrder>(order->Request);
  EXPECT_EQ(preset.Selections.VideoFramerate, "29.97 fps [NTSC]");
  EXPECT_EQ(preset.Selections.VolumePosition, 7);
  EXPECT_EQ(preset.OutputFolder, "/out/");
  EXPECT_EQ(preset.Extension, ".mp4");
  EXPECT_EQ(preset.SubFolder, "holiday/day 1");
  const std::optional<TProgressInfo> progress = FromWireBytes<TProgressInfo>(
      WireBytes(TProgressInfo{2, 1, 1234, 25, 3.5f, 871.25f, 5000000000LL, 61000000, -1}));
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->CurrentSize, 5000000000LL);
  EXPECT_EQ(progress->BitRate, 871.25f);
  EXPECT_EQ(progress->TotalDuration, -1);
  const std::optional<TTerminateInfo> terminate =
      FromWireBytes<TTerminateInfo>(WireBytes(TTerminateInfo{1, true, false, {}, 59960000, true}));
  ASSERT_TRUE(terminate);
  EXPECT_EQ(terminate->ConvertedDuration, 59960000);
  EXPECT_TRUE(terminate->DurationEstimated);
  const std::optional<TOutputExpectation> expected = FromWireBytes<TOutputExpectation>(
      WireBytes(TOutputExpectation{true, true, 60000000, 7340032}));
  ASSERT_TRUE(expected);
  EXPECT_EQ(*expected, (TOutputExpectation{true, true, 60000000, 7340032}));
  const std::optional<TProbeFacts> facts =
      FromWireBytes<TProbeFacts>(WireBytes(TProbeFacts{true, 1, 2, true, true, 3, 4, 5, false}));
  ASSERT_TRUE(facts);
  EXPECT_FALSE(facts->Seekable);
  EXPECT_EQ(facts->FrameRateDen, 5);
}

// Converts to any field's type: a record takes as many of these in braces as it has fields.
struct TAnyField {
  // Only asked about in unevaluated braces; defined all the same, as clang instantiates the
  // conversions of the fields' own constructors (std::optional's) with it.
  template <class T>
  operator T() const {
    return T{};
  }
};

template <class R, class... F>
constexpr std::size_t FieldCount() {
  if constexpr (requires { R{F{}..., TAnyField{}}; })
    return FieldCount<R, F..., TAnyField>();
  else
    return sizeof...(F);
}

// The fields a record's wire order names.
template <class R>
std::size_t WiredFieldCount() {
  std::size_t count = 0;
  R record{};
  auto counter = [&count](auto&... AFields) { count = sizeof...(AFields); };
  WireFields(counter, record);
  return count;
}

// A field added to a record and not to its wire order would not reach the other process: every
// field of every record sent is in the wire order.
TEST(WireFormat, EveryFieldOfARecordIsSent) {
  const struct {
    const char* Name;
    std::size_t Fields, Wired;
  } cases[] = {
      {"TFailure", FieldCount<TFailure>(), WiredFieldCount<TFailure>()},
      {"TProgressInfo", FieldCount<TProgressInfo>(), WiredFieldCount<TProgressInfo>()},
      {"TTerminateInfo", FieldCount<TTerminateInfo>(), WiredFieldCount<TTerminateInfo>()},
      {"TOutputExpectation", FieldCount<TOutputExpectation>(),
       WiredFieldCount<TOutputExpectation>()},
      {"TProbeFacts", FieldCount<TProbeFacts>(), WiredFieldCount<TProbeFacts>()},
      {"TPresetSelections", FieldCount<TPresetSelections>(), WiredFieldCount<TPresetSelections>()},
      {"TPresetOrder", FieldCount<TPresetOrder>(), WiredFieldCount<TPresetOrder>()},
      {"TOptionTextOrder", FieldCount<TOptionTextOrder>(), WiredFieldCount<TOptionTextOrder>()},
      {"TRowOrder", FieldCount<TRowOrder>(), WiredFieldCount<TRowOrder>()},
      {"TRowStart", FieldCount<TRowStart>(), WiredFieldCount<TRowStart>()},
      {"TWorkerPrepared", FieldCount<TWorkerPrepared>(), WiredFieldCount<TWorkerPrepared>()},
      {"TWorkerSetup", FieldCount<TWorkerSetup>(), WiredFieldCount<TWorkerSetup>()},
      {"TSandboxReport", FieldCount<TSandboxReport>(), WiredFieldCount<TSandboxReport>()},
      {"TWorkerLogLine", FieldCount<TWorkerLogLine>(), WiredFieldCount<TWorkerLogLine>()},
      {"TWorkerEnd", FieldCount<TWorkerEnd>(), WiredFieldCount<TWorkerEnd>()},
      {"TWorkerProbe", FieldCount<TWorkerProbe>(), WiredFieldCount<TWorkerProbe>()},
      {"TPreviewOrder", FieldCount<TPreviewOrder>(), WiredFieldCount<TPreviewOrder>()},
      {"TWorkerPicture", FieldCount<TWorkerPicture>(), WiredFieldCount<TWorkerPicture>()},
      {"TWorkerPreview", FieldCount<TWorkerPreview>(), WiredFieldCount<TWorkerPreview>()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Wired, c.Fields) << c.Name;
}

// A picture crosses whole; one whose sizes do not fit its pixels, or of a format TBitmap does not
// offer, is no bitmap.
TEST(WireFormat, APictureCrossesWholeAndAFalseOneIsNoBitmap) {
  TBitmap sent;
  sent.SetPixelFormat(pf24bit);
  sent.SetSize(3, 2);  // rows of 9 bytes padded to 12
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 9; ++i) sent.ScanLine(row)[i] = static_cast<std::uint8_t>(row * 16 + i);
  const std::optional<TWorkerPicture> received =
      FromWireBytes<TWorkerPicture>(WireBytes(WorkerPictureOf(sent)));
  ASSERT_TRUE(received);
  TBitmap bitmap;
  ASSERT_TRUE(BitmapOf(*received, bitmap));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(std::memcmp(bitmap.ScanLine(row), sent.ScanLine(row), 9), 0) << row;

  struct TCase {
    const char* Name;
    std::function<void(TWorkerPicture&)> Change;
  };
  const TCase cases[] = {
      {"a byte short", [](TWorkerPicture& A) { A.Bits.pop_back(); }},
      {"a byte more", [](TWorkerPicture& A) { A.Bits.push_back('\0'); }},
      {"wider", [](TWorkerPicture& A) { A.Width = 5; }},
      {"huge", [](TWorkerPicture& A) { A.Width = A.Height = 0x7fffffff; }},
      {"negative", [](TWorkerPicture& A) { A.Height = -2; }},
      {"4-bit", [](TWorkerPicture& A) { A.Format = static_cast<TBMPPixelFormat>(2); }},
  };
  for (const TCase& c : cases) {
    TWorkerPicture changed = *received;
    c.Change(changed);
    TBitmap untouched;
    EXPECT_FALSE(BitmapOf(changed, untouched)) << c.Name;
    EXPECT_EQ(untouched.Width(), 0) << c.Name;
  }
}

TEST(WireFormat, CutOrLongerPayloadsAreNotRead) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = c.Bytes();
    for (std::size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(c.Same(std::string_view(bytes).substr(0, length))) << length;
    EXPECT_FALSE(c.Same(bytes + '\0'));
  }
}

// A value as the writer would put it, for payloads the writer would never make.
std::string Int32(std::int32_t AValue) {
  TWireWriter writer;
  writer.Put(AValue);
  return writer.Bytes();
}

TEST(WireFormat, ValuesOutOfRangeAreNotRead) {
  // The code, an empty stage and an empty message.
  const std::string end = Int32(0) + Int32(0) + Int32(0);
  // A failure's kind past the last one, and below the first.
  EXPECT_TRUE(FromWireBytes<TFailure>(Int32(fkLastKind) + end));
  EXPECT_FALSE(FromWireBytes<TFailure>(Int32(fkLastKind + 1) + end));
  EXPECT_FALSE(FromWireBytes<TFailure>(Int32(-1) + end));
  // A Boolean other than 0 or 1.
  EXPECT_FALSE(FromWireBytes<TSandboxReport>(Int32(1) + '\x02' + Int32(0)));
  // A string, a list and a choice longer than the payload, or negative.
  EXPECT_FALSE(FromWireBytes<TPathFileName>(Int32(5) + "abcd"));
  EXPECT_FALSE(FromWireBytes<TPathFileName>(Int32(-1) + "abcd"));
  TRowOrder order = OptionTextRow();
  std::string bytes = WireBytes(order);
  for (const std::int32_t count : {std::numeric_limits<std::int32_t>::max(), -1, 3}) {
    std::string changed = bytes;
    changed.replace(0, 4, Int32(count));
    EXPECT_FALSE(FromWireBytes<TRowOrder>(changed)) << count;
  }
  // The choice of the request (preset 0, option text 1) is the field after the inputs.
  const std::size_t choice = WireBytes(order.Inputs).size();
  for (const std::int32_t index : {2, -1}) {
    std::string changed = bytes;
    changed.replace(choice, 4, Int32(index));
    EXPECT_FALSE(FromWireBytes<TRowOrder>(changed)) << index;
  }
}

TEST(WireFormat, FramesAreFoundHoweverTheStreamIsCut) {
  const std::string stream = MessageFrame(wmProgress, TProgressInfo{}) + MessageFrame(wmStop) +
                             MessageFrame(wmLog, TWorkerLogLine{llError, "line"});
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    // The bytes come in two parts; whole frames are taken as soon as they are there.
    std::string buffer = stream.substr(0, cut);
    std::vector<std::uint8_t> types;
    TFrame frame;
    std::size_t used = 0;
    const auto take = [&] {
      TFrameParse parse;
      while ((parse = ParseFrame(buffer, frame, used)) == fpFrame) {
        types.push_back(frame.Type);
        buffer.erase(0, used);
      }
      return parse;
    };
    EXPECT_EQ(take(), fpNeedMore);
    buffer += stream.substr(cut);
    EXPECT_EQ(take(), fpNeedMore);
    EXPECT_EQ(types, (std::vector<std::uint8_t>{wmProgress, wmStop, wmLog}));
    EXPECT_TRUE(buffer.empty());
  }
}

TEST(WireFormat, FramesOfAnotherKindOrTooLargeBreakTheStream) {
  TFrame frame;
  std::size_t used = 0;
  const std::string good = MessageFrame(wmStop);
  const auto changed = [&good](std::size_t AAt, char AByte) {
    std::string bytes = good;
    bytes[AAt] = AByte;
    return bytes;
  };
  EXPECT_EQ(ParseFrame(good, frame, used), fpFrame);
  EXPECT_EQ(used, cFrameHeaderSize);
  EXPECT_EQ(ParseFrame(changed(0, 'X'), frame, used), fpBroken);
  EXPECT_EQ(ParseFrame(changed(1, 'X'), frame, used), fpBroken);
  EXPECT_EQ(ParseFrame(changed(2, cWireVersion + 1), frame, used), fpBroken);
  // Told at the first wrong byte, before the rest has come.
  EXPECT_EQ(ParseFrame("X", frame, used), fpBroken);
  // A length beyond the largest payload is refused before any of it comes; the largest is taken.
  std::string header = good;
  header.replace(4, 4, Int32(static_cast<std::int32_t>(cMaxPayload + 1)));
  EXPECT_EQ(ParseFrame(header, frame, used), fpBroken);
  header.replace(4, 4, Int32(static_cast<std::int32_t>(cMaxPayload)));
  EXPECT_EQ(ParseFrame(header, frame, used), fpNeedMore);
  EXPECT_EQ(ParseFrame(header + std::string(cMaxPayload, 'p'), frame, used), fpFrame);
  EXPECT_EQ(frame.Payload.size(), cMaxPayload);
}

}  // namespace
