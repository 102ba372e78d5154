// SPDX-License-Identifier: GPL-3.0-or-later
// TFFDecoder: seeking by time or byte position, and the steps by key frames and single frames.
#include <algorithm>
#include <climits>

#include "FFDecode.h"
#include "FFLog.h"
#include "TextFormat.h"
#include "TimeSteps.h"

namespace {

constexpr AVRational Microseconds{1, 1000000};

// The input's byte position, -1 when it has no I/O context.
std::int64_t InputPosition(const AVFormatContext* AContext) {
  return AContext->pb ? IOContextPosition(AContext->pb) : -1;
}

}  // namespace

std::int64_t TFFDecoder::Position() {
  if (!FileHandle()) {
    ReportError(AV_LOG_WARNING, "file not loaded.");
    return -1;
  }
  const std::int64_t position = InputPosition(FileHandle());
  if (position < 0) ReportError(AV_LOG_WARNING, "cannot get position");
  return position < 0 ? -1 : position;
}

bool TFFDecoder::Seek(std::int64_t APTS, TSeekFlags ASeekFlags) {
  if (!CheckSeekable()) return false;
  if (IsImage2()) {
    ReportError(AV_LOG_INFO, "\"image2\" format cannot to be seeked.");
    return false;
  }
  AVFormatContext* ic = FileHandle();
  GetLogger().Log(this, llDebug, "current position %lld bytes",
                  static_cast<long long>(InputPosition(ic)));
  // Before anything is decoded, a seek is for the pictures the next Decode gives.
  if (FSeekIndex < 0 && FirstVideoStreamIndex() >= 0) SelectVideoStream(-1);
  const AVStream* st = FSeekIndex >= 0 ? ic->streams[FSeekIndex] : nullptr;
  const bool video = st && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  std::int64_t target = APTS;
  // Half a frame early, so that the first picture is found.
  if (APTS == 0 && FFrameRate.den != 0 && video) target = -FrameDuration() / 2;

  if (FPicture.PTS != AV_NOPTS_VALUE) FLastPTS = FPicture.PTS;
  // The range keeps the direction of the classic call: backward finds the key frame at or before
  // the target, otherwise the one at or after it. The start is sought backward: where decoding
  // stamps run ahead of the pictures' (MPEG-TS), a forward search passes the first key frame.
  TSeekFlags flags = ASeekFlags;
  if (APTS == 0 && !flags.Contains(sfByte) && !flags.Contains(sfBackward))
    flags = flags.Toggled(sfBackward);
  int ret = SeekInput(target, flags);
  // Where the demuxer has no index (MPEG-TS, MPEG-PS) it lands by timestamps, often on a picture
  // that is no key frame: its decoder then starts at the next key frame, after APTS. The first
  // picture tells; the seek goes further back until that is a key frame at or before APTS.
  if (ret >= 0 && video && flags.Contains(sfBackward) && !flags.Contains(sfByte) &&
      !flags.Contains(sfAny) && !flags.Contains(sfFrame))
    LandAtOrBefore(APTS);
  if (ret < 0)
    ReportError(AV_LOG_ERROR,
                ASeekFlags.Contains(sfByte)
                    ? Format("could not seek to position %lld bytes", static_cast<long long>(APTS))
                    : Format("could not seek to position %0.3f seconds", APTS / 1000000.0));
  GetLogger().Log(this, llDebug, "seek to position %lld bytes",
                  static_cast<long long>(InputPosition(ic)));
  return ret >= 0;
}

int TFFDecoder::SeekInput(std::int64_t ATarget, TSeekFlags AFlags) {
  AVFormatContext* ic = FileHandle();
  std::int64_t target = ATarget;
  if (!AFlags.Contains(sfByte)) {
    const AVStream* st = FSeekIndex >= 0 ? ic->streams[FSeekIndex] : nullptr;
    std::int64_t base = ic->start_time;
    if (st) {
      target = FF.av_rescale_q(target, Microseconds, st->time_base);
      base = st->start_time;
    }
    if (base != AV_NOPTS_VALUE) target = SaturatedAdd(target, base);
  }
  if (FCodec) FF.avcodec_flush_buffers(FCodec.get());
  if (FAudioCodec) FF.avcodec_flush_buffers(FAudioCodec.get());
  FEOF = FEOFpkt = false;
  FLastReadError = 0;
  FPicture.Reset();
  FSeekPicture.Reset();
  ResetWaveInfo();
  ResetAudioConverters();
  const bool backward = AFlags.Contains(sfBackward);
  int ret = FF.avformat_seek_file(ic, FSeekIndex, backward ? INT64_MIN : target, target,
                                  backward ? target : INT64_MAX, AFlags.Bits());
  if (ret < 0) ret = FF.av_seek_frame(ic, FSeekIndex, target, AFlags.Bits());
  if (ret < 0) ret = FF.av_seek_frame(ic, FSeekIndex, target, AFlags.Toggled(sfBackward).Bits());
  return ret;
}

void TFFDecoder::LandAtOrBefore(std::int64_t APTS) {
  const std::int64_t d = FrameDuration();
  // Decoding stamps run ahead of the pictures' by the pictures a decoder holds back (at most 16
  // with H.264) and, in a transport stream, by the time the muxer takes for its buffer: a target
  // further than that before the stream's start lands on its first packet.
  const std::int64_t start = -std::max<std::int64_t>(1000000, SaturatedMul(16, d));
  const auto landed = [&] {
    return DecodePicture(FSeekIndex) && FPicture.IsKeyFrame && FPicture.PTS != AV_NOPTS_VALUE &&
           FPicture.PTS <= APTS;
  };
  // The step back doubles (one frame, two, four ...) up to that.
  bool found = landed();
  for (std::int64_t n = 1; !found; n = SaturatedMul(n, 2)) {
    const std::int64_t earlier = std::max(start, SaturatedSub(APTS, SaturatedMul(n, d)));
    if (SeekInput(earlier, {sfBackward}) < 0) return;
    found = landed();
    if (earlier == start) break;
  }
  // Even there a transport stream can land past its first picture; its first byte cannot. The
  // first picture is then the answer, whatever it is.
  if (!found && !(FileHandle()->iformat->flags & AVFMT_NO_BYTE_SEEK) && SeekInput(0, {sfByte}) >= 0)
    DecodePicture(FSeekIndex);
  std::swap(FPicture, FSeekPicture);
  FPicture.Reset();
}

bool TFFDecoder::DecodeNextKeyFrame(int AStreamIndex) {
  if (SelectVideoStream(AStreamIndex) < 0) return false;
  const std::int64_t target =
      FPicture.PTS > 0 ? SaturatedAdd(FrameDuration(), FPicture.PTS) : FrameDuration();
  return Seek(target) && Decode(AStreamIndex);
}

bool TFFDecoder::DecodePreviousKeyFrame(int AStreamIndex) {
  if (SelectVideoStream(AStreamIndex) < 0) return false;
  const std::int64_t d = FrameDuration();
  std::int64_t r = FPicture.PTS;
  if (r == AV_NOPTS_VALUE) r = FLastPTS;
  if (r == AV_NOPTS_VALUE) r = FileHandle()->duration;
  if (r == AV_NOPTS_VALUE) r = 0;
  const std::int64_t p0 = InputPosition(FileHandle());
  // The step back doubles with each attempt (one frame, two, four ...), so that a stream whose
  // pictures cannot be reached gives up after a few dozen seeks, not one per frame of its length.
  for (std::int64_t n = 1;; n = SaturatedMul(n, 2)) {
    const std::int64_t back = SaturatedMul(n, d);
    const bool beforeStart = r < back || back == INT64_MAX;
    const std::int64_t p1 = InputPosition(FileHandle());
    // Without a seek there is no way back.
    if (!Seek(SaturatedSub(r, back), {sfBackward})) break;
    const std::int64_t p = InputPosition(FileHandle());
    // Landed where the reading already was: the key frame found is not an earlier one.
    if (p >= p0 && p0 > 0 && p != p1 && !beforeStart) continue;
    if (Decode(AStreamIndex)) {
      if (FPicture.PTS < r || FPicture.PTS <= 0) return true;
      // A target before the stream's start that still gives a later picture: there is none.
      if (beforeStart) break;
      continue;
    }
    if (beforeStart || FEOF) break;
  }
  SetLastErrMsg("Could not seek to the previous key-frame. " + LastErrMsg());
  return false;
}

bool TFFDecoder::DecodePreviousFrame(int AStreamIndex) {
  if (SelectVideoStream(AStreamIndex) < 0) return false;
  const std::int64_t d = FrameDuration();
  const std::int64_t goal = SaturatedSub(FPicture.PTS != AV_NOPTS_VALUE ? FPicture.PTS
                                         : FLastPTS != AV_NOPTS_VALUE   ? FLastPTS
                                                                        : 0,
                                         2 * d);
  if (!DecodePreviousKeyFrame(AStreamIndex)) return false;
  while (FPicture.PTS <= goal)
    if (!Decode(AStreamIndex)) return false;
  return true;
}
