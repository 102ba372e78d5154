// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a converted file against what its request asked for.
#include "OutputCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Durations here are in microseconds, so this is one second.
constexpr std::int64_t cSecond = 1000000;
std::string Failure(const std::string& AWhat) {
  return "Output check: " + AWhat;
}

std::string Seconds(std::int64_t ADuration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ADuration) / cSecond);
  return text;
}

}  // namespace

TOutputExpectation ExpectationOf(const TOutputOptions& AOptions, const TProbeFacts& AInput) {
  TOutputExpectation expected;
  // An input the probe could not open expects no stream and no duration, so the check then asks
  // only that the output opens.
  if (!AInput.Opened) return expected;
  expected.Video = AInput.HasVideo && !AOptions.DisableVideo;
  expected.Audio = AInput.HasAudio && !AOptions.DisableAudio;
  // For example, an input of 60 s with a start of 10 s and a length of 30 s gives min(60 − 10, 30)
  // = 30 s. A start beyond the end gives 0.
  if (AInput.Duration <= 0) return expected;
  std::int64_t duration = AInput.Duration;
  if (AOptions.TimeStart != cNoTimeValue && AOptions.TimeStart > 0)
    duration = std::max<std::int64_t>(duration - AOptions.TimeStart, 0);
  if (AOptions.TimeLength != cNoTimeValue && AOptions.TimeLength >= 0)
    duration = std::min(duration, AOptions.TimeLength);
  expected.Duration = duration;
  return expected;
}

bool MuxerFileIsMedia(std::string_view AMuxer) {
  static constexpr std::string_view cNotMedia[] = {
      // Checksums, hashes and fingerprints; metadata and timestamps as text.
      "chromaprint", "crc", "framecrc", "framehash", "framemd5", "hash", "md5", "streamhash",
      "uncodedframecrc", "ffmetadata", "mkvtimestamp_v2",
      // Video streams without a container, whose length the probe cannot read, or only guess.
      "avs2", "avs3", "cavsvideo", "dirac", "dnxhd", "h261", "h263", "h264", "hevc", "m4v", "mjpeg",
      "mpeg1video", "mpeg2video", "obu", "vc1",
      // Raw pictures, data and samples; audio streams without a header or frames the probe finds.
      "rawvideo", "data", "codec2raw", "g726", "g726le", "alaw", "mulaw", "vidc", "s8", "u8",
      "s16be", "s16le", "u16be", "u16le", "s24be", "s24le", "u24be", "u24le", "s32be", "s32le",
      "u32be", "u32le", "f32be", "f32le", "f64be", "f64le"};
  // Any name not in the table counts as media, including names it does not know.
  return std::find(std::begin(cNotMedia), std::end(cNotMedia), AMuxer) == std::end(cNotMedia);
}

TConvertedInput ConvertedInputOf(const TTerminateInfo& AInfo) {
  return {AInfo.ConvertedDuration, AInfo.DurationEstimated};
}

std::int64_t EstimatedBytes(const TOutputOptions& AOptions, const TOutputExpectation& AExpected) {
  if (AExpected.Duration < 0) return -1;
  constexpr std::int64_t cCommonVideo = 2000000, cCommonAudio = 192000;  // bit/s
  std::int64_t bitsPerSecond = 0;
  if (AExpected.Video)
    bitsPerSecond += AOptions.VideoBitrate > 0 ? AOptions.VideoBitrate : cCommonVideo;
  if (AExpected.Audio) {
    if (AOptions.AudioBitrate > 0)
      bitsPerSecond += AOptions.AudioBitrate;
    else if (AOptions.AudioCodec.starts_with("pcm_"))
      bitsPerSecond +=
          std::int64_t{AOptions.AudioSampleRate > 0 ? AOptions.AudioSampleRate : 48000} *
          (AOptions.AudioChannels > 0 ? AOptions.AudioChannels : 2) * 16;
    else
      bitsPerSecond += cCommonAudio;
  }
  // For example, with no bit rates asked, video 2,000,000 + audio 192,000 bit/s gives 274,000
  // bytes/s. Over 10 s that is 2,740,000 bytes, and with 274,000 and 1,048,576 added the estimate
  // is 4,062,576.
  const std::int64_t bytes = bitsPerSecond / 8 * AExpected.Duration / cSecond;
  return bytes + bytes / 10 + (1 << 20);
}

// For example, 30 s gives 0.6 s, so 1 s applies; 100 s gives 2 s.
std::int64_t DurationTolerance(std::int64_t AExpected) {
  return std::max(cSecond, AExpected / 50);
}

std::optional<std::string> OutputCheckFailure(const TOutputExpectation& AExpected,
                                              const TConvertedInput& AConverted,
                                              const TProbeFacts& AOutput) {
  if (!AOutput.Opened) return Failure("the output file cannot be read");
  if (AExpected.Video && !AOutput.HasVideo) return Failure("the video stream is missing");
  if (AExpected.Audio && !AOutput.HasAudio) return Failure("the audio stream is missing");
  // A duration estimated from the bit rate is no measure of the input: only what was read is.
  const std::int64_t asked = AConverted.DurationEstimated ? -1 : AExpected.Duration;
  // Only a shortfall fails here. Asked 100 s with 97 s converted is 3 s short, more than the 2 s
  // tolerance, so the check fails.
  if (asked >= 0 && AConverted.Duration >= 0 &&
      asked - AConverted.Duration > DurationTolerance(asked))
    return Failure("the input ends after " + Seconds(AConverted.Duration) + " of its " +
                   Seconds(asked));
  // A container that records no duration leaves nothing to compare.
  const std::int64_t reference = AConverted.Duration >= 0 ? AConverted.Duration : asked;
  // Here the difference counts both ways, so an output longer than the reference by more than the
  // tolerance fails too.
  if (reference >= 0 && AOutput.Duration >= 0 &&
      std::llabs(AOutput.Duration - reference) > DurationTolerance(reference))
    return Failure("the output lasts " + Seconds(AOutput.Duration) + " instead of " +
                   Seconds(reference));
  return std::nullopt;
}
