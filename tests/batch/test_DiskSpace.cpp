// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk: the estimate of an output's size, the reason a row fails with, and which failures
// are a full disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "DiskSpace.h"
#include "OutputCheck.h"

namespace {

constexpr std::int64_t S = 1000000;
constexpr std::int64_t MB = 1 << 20;

TEST(DiskSpace, EstimatedBytesFromTheBitRatesAndTheDuration) {
  TOutputOptions asked;
  asked.VideoBitrate = 1000000;
  asked.AudioBitrate = 128000;
  TOutputOptions pcm;
  pcm.AudioCodec = "pcm_s16le";
  pcm.AudioSampleRate = 8000;
  pcm.AudioChannels = 1;
  const struct {
    const TOutputOptions Options;
    TOutputExpectation Expected;
    std::int64_t Bytes;
  } cases[] = {
      // (1000000 + 128000) bit/s for 10 s, a tenth more and 1 MB.
      {asked, {true, true, 10 * S}, 1410000 + 141000 + MB},
      {asked, {true, false, 10 * S}, 1250000 + 125000 + MB},
      {asked, {false, true, 10 * S}, 160000 + 16000 + MB},
      // What is not asked: 2 Mbit/s of video, 192 kbit/s of audio, PCM by its rate and channels.
      {TOutputOptions(), {true, true, 10 * S}, 2740000 + 274000 + MB},
      {pcm, {false, true, 10 * S}, 160000 + 16000 + MB},
      {asked, {true, true, -1}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EstimatedBytes(c.Options, c.Expected), c.Bytes) << c.Expected.Duration;
}

TEST(DiskSpace, TheReasonTellsTheFolderAndTheSpace) {
  const TFailure failure = NoSpaceFailure("/tmp//out.mp4", std::int64_t{1} << 62);
  EXPECT_EQ(failure.Kind, fkNoSpace);
  EXPECT_TRUE(failure.Message.starts_with("Not enough free space in /tmp (")) << failure.Message;
  EXPECT_TRUE(failure.Message.ends_with(" MB needed)")) << failure.Message;
  EXPECT_NE(failure.Message.find(" MB free, about 4398046511104 MB needed)"), std::string::npos)
      << failure.Message;
  const std::optional<TFailure> shortfall = SpaceShortfall("/tmp/out.mp4", std::int64_t{1} << 62);
  ASSERT_TRUE(shortfall);
  EXPECT_EQ(shortfall->Kind, fkNoSpace);
  EXPECT_TRUE(shortfall->Message.starts_with("Not enough free space in /tmp ("))
      << shortfall->Message;
  EXPECT_EQ(SpaceShortfall("/tmp/out.mp4", 1), std::nullopt);
  EXPECT_EQ(SpaceShortfall("/tmp/out.mp4", -1), std::nullopt) << "no estimate";
  EXPECT_EQ(SpaceShortfall("/no/such/folder/out.mp4", std::int64_t{1} << 62), std::nullopt);
  // A write that ran out of space, as the libraries tell it, and nothing else.
  EXPECT_TRUE(IsNoSpace(TFailure{fkWrite, -ENOSPC, "write", "No space left on device"}));
  EXPECT_TRUE(IsNoSpace(failure));
  EXPECT_FALSE(IsNoSpace(TFailure{fkWrite, -EIO, "write", "Input/output error"}));
  EXPECT_FALSE(IsNoSpace(TFailure{fkOpenInput, -ENOENT, "open input", "No such file"}));
}

}  // namespace
