// SPDX-License-Identifier: GPL-3.0-or-later
// TFFDecoder: stream selection, the decoders, picture decoding and the current picture as a
// bitmap.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "Deinterlace.h"
#include "Exceptions.h"
#include "FFDecode.h"
#include "FFLog.h"
#include "SafeDecoders.h"
#include "TextFormat.h"
#include "TimeSteps.h"

namespace {

constexpr const char* FileNotLoaded = "file not loaded.";
constexpr const char* HandleIsReadOnly = "file cannot be seeked, handle is readonly.";
constexpr const char* EOFReached = "stream eof reached.";
constexpr const char* PictureNotReady = "picture not ready, please decode first";
// The target time base of av_rescale_q in StreamMicroseconds.
constexpr AVRational Microseconds{1, 1000000};

bool HasTime(std::int64_t ATime) {
  return ATime != AV_NOPTS_VALUE;
}

}  // namespace

// The planes in Picture can point into Frame, so both are cleared together; Frame.reset frees the
// referenced picture.
void TFrameInfo::Reset() {
  PixFmt = AV_PIX_FMT_NONE;
  Width = Height = -1;
  IsKeyFrame = false;
  PictureType = AV_PICTURE_TYPE_NONE;
  PTS = OriginalDTS = OriginalPTS = AV_NOPTS_VALUE;
  StreamIndex = -1;
  Position = -1;
  Ready = false;
  Picture = TPicture();
  Frame.reset();
}

TFFDecoder::TFFDecoder(TObject* AOwner) : TCustomDecoder(AOwner) {}

// The decoders go with the members, before the base closes the file they read.
TFFDecoder::~TFFDecoder() = default;

// The decoders go before the base closes the file their streams belong to. FFrame, FPacket and the
// deinterlace buffer are kept for reuse with the next file.
void TFFDecoder::CloseFile() {
  FSeekIndex = FDesireVideoIndex = FDesireAudioIndex = -1;
  FFrameRate = AVRational{0, 0};
  FEOF = FEOFpkt = false;
  FLastReadError = 0;
  FPicture.Reset();
  FSeekPicture.Reset();
  FLastPTS = AV_NOPTS_VALUE;
  ResetWaveInfo();
  FCodec.reset();
  FCodecIndex = -1;
  FAudioCodec.reset();
  FAudioCodecIndex = -1;
  FreeAudioConverters();
  TCustomDecoder::CloseFile();
}

// Every stream selection comes through here, so decoding also needs a file the probe opened
// itself. Without a file the result is only false; an attached context is reported and then
// raises.
bool TFFDecoder::CheckSeekable() {
  if (!FileHandle()) {
    ReportError(AV_LOG_WARNING, FileNotLoaded);
    return false;
  }
  if (!OwnsFileHandle()) {
    ReportError(AV_LOG_WARNING, HandleIsReadOnly);
    throw Exception(HandleIsReadOnly);
  }
  return true;
}

bool TFFDecoder::IsImage2() const {
  return strcasecmp(FormatName().c_str(), "image2") == 0;
}

// With AStreamIndex -1 the stream already selected is used. When none is selected, -1 reaches
// SelectStream, which takes the first stream of the kind.
int TFFDecoder::StreamOfKind(AVMediaType AType, int AStreamIndex, int ASelected) {
  if (!CheckSeekable()) return -1;
  const AVStream* st = SelectStream(AType, AStreamIndex < 0 ? ASelected : AStreamIndex);
  return st ? st->index : -1;
}

// A change of video stream drops both the current and the seek picture and reads the new stream's
// frame rate.
int TFFDecoder::SelectVideoStream(int AStreamIndex) {
  const int index = StreamOfKind(AVMEDIA_TYPE_VIDEO, AStreamIndex, FDesireVideoIndex);
  if (index < 0) return -1;
  if (index != FDesireVideoIndex) {
    FPicture.Reset();
    FSeekPicture.Reset();
    SelectFrameRate(index);
  }
  FDesireVideoIndex = FSeekIndex = index;
  return index;
}

// The container's average rate wins when both its parts are non-zero. Otherwise codecRate is the
// open decoder's frame rate times its ticks per frame, reduced. It is taken only when its
// denominator equals r_frame_rate's and its numerator equals ticks times r_frame_rate's; in every
// other case, including a decoder that fails to open, r_frame_rate is used after logging.
void TFFDecoder::SelectFrameRate(int AStreamIndex) {
  const AVStream* st = FileHandle()->streams[AStreamIndex];
  if (st->avg_frame_rate.num && st->avg_frame_rate.den) {
    FFrameRate = st->avg_frame_rate;
    return;
  }
  // The codec's own time base is known once its decoder is open: one tick per field for codecs
  // with two ticks per frame.
  const AVRational base = st->r_frame_rate;
  AVRational codecRate{0, 1};
  int ticks = 1;
  if (OpenVideoDecoder(AStreamIndex)) {
    ticks = FCodec->ticks_per_frame;
    FF.av_reduce(&codecRate.num, &codecRate.den,
                 static_cast<std::int64_t>(FCodec->framerate.num) * ticks, FCodec->framerate.den,
                 INT_MAX);
  }
  // The codec time base is the inverse of codecRate.
  if (codecRate.den == base.den && codecRate.num == static_cast<std::int64_t>(ticks) * base.num) {
    FFrameRate = codecRate;
    return;
  }
  GetLogger().Log(this, llInfo,
                  "Seems stream %d codec frame rate differs from container frame rate: %2.2f "
                  "(%d/%d) -> %2.2f (%d/%d)",
                  AStreamIndex, av_q2d(codecRate), codecRate.num, codecRate.den, av_q2d(base),
                  base.num, base.den);
  FFrameRate = base;
}

// For example, 30000/1001 gives 1000000 * 1001 / 30000 = 33366 microseconds.
std::int64_t TFFDecoder::FrameDuration() const {
  // Without a usable rate (none, or a damaged file's negative one) a picture lasts 1/25 s; a
  // rate beyond a million pictures a second still lasts a microsecond.
  if (FFrameRate.num <= 0 || FFrameRate.den <= 0) return 1000000 / 25;
  return std::max<std::int64_t>(1, 1000000LL * FFrameRate.den / FFrameRate.num);
}

// A stream without a positive frame size is refused before any decoder is opened for it.
bool TFFDecoder::OpenVideoDecoder(int AStreamIndex) {
  const AVCodecParameters* par = FileHandle()->streams[AStreamIndex]->codecpar;
  if (par->width <= 0 || par->height <= 0) {
    ReportError(AV_LOG_ERROR, "frame size of codec is invalid.");
    return false;
  }
  return OpenDecoder(FCodec, FCodecIndex, AStreamIndex);
}

// A decoder that already decodes this stream is reused. Otherwise the old one is freed first, so a
// failure leaves none open and the index at -1. The frame and the packet are allocated once and
// shared by the audio and video decoders. pkt_timebase gives the decoder the stream's time base,
// the one StreamMicroseconds rescales from.
bool TFFDecoder::OpenDecoder(TCodecContextPtr& ACodec, int& ACodecIndex, int AStreamIndex) {
  if (ACodec && ACodecIndex == AStreamIndex) return true;
  ACodec.reset();
  ACodecIndex = -1;
  const AVStream* st = FileHandle()->streams[AStreamIndex];
  const AVCodec* codec = FindSafeDecoder(st->codecpar->codec_id);
  if (!codec) {
    ReportError(AV_LOG_ERROR, Format("Unsupported codec (id=%d) for input file stream #%d",
                                     static_cast<int>(st->codecpar->codec_id), AStreamIndex));
    return false;
  }
  if (!FFrame) FFrame.reset(FF.av_frame_alloc());
  if (!FPacket) FPacket.reset(FF.av_packet_alloc());
  TCodecContextPtr context(FF.avcodec_alloc_context3(codec));
  const bool made = context && FFrame && FPacket &&
                    FF.avcodec_parameters_to_context(context.get(), st->codecpar) >= 0;
  if (made) context->pkt_timebase = st->time_base;
  if (!made || FF.avcodec_open2(context.get(), codec, nullptr) < 0) {
    ReportError(AV_LOG_ERROR,
                Format("Error while opening codec for input file stream #%d", AStreamIndex));
    return false;
  }
  ACodec = std::move(context);
  ACodecIndex = AStreamIndex;
  return true;
}

// Packets are read until one of this stream arrives; packets of every other stream are discarded,
// including those of the audio or video stream not being decoded. Any read error other than EAGAIN
// ends the input: it is kept for ReportEndOfStream, and the decoder is sent the end so it drains.
bool TFFDecoder::FeedDecoder(AVCodecContext* ACodec, int AStreamIndex) {
  // After the end of input a decoder only drains (sending the end again is harmless).
  if (FEOFpkt) {
    FF.avcodec_send_packet(ACodec, nullptr);
    return true;
  }
  for (;;) {
    const int ret = FF.av_read_frame(FileHandle(), FPacket.get());
    if (ret == AVERROR(EAGAIN)) {
      ReportError(AV_LOG_INFO, "no data, please try again.");
      return false;
    }
    if (ret < 0) {
      FLastReadError = ret;
      FEOFpkt = true;
      FF.avcodec_send_packet(ACodec, nullptr);
      return true;
    }
    const bool ours = FPacket->stream_index == AStreamIndex;
    // A packet the decoder refuses as damaged is dropped; the next one follows.
    if (ours) FF.avcodec_send_packet(ACodec, FPacket.get());
    FF.av_packet_unref(FPacket.get());
    if (ours) return true;
  }
}

// EPIPE, AVERROR_EOF or avio_feof on the I/O context count as a real end, and only that case sets
// EOF. Any other code is reported as an unknown error and leaves EOF false.
void TFFDecoder::ReportEndOfStream() {
  AVIOContext* pb = FileHandle()->pb;
  if (FLastReadError != AVERROR(EPIPE) && FLastReadError != AVERROR_EOF &&
      !(pb && FF.avio_feof(pb))) {
    ReportError(AV_LOG_INFO, Format("unknown error #%d.", FLastReadError));
    return;
  }
  ReportError(AV_LOG_INFO, EOFReached);
  FEOF = true;
}

// Both flags are needed: FEOFpkt is set when reading ends, FEOF only once a drained decoder's end
// was reported.
bool TFFDecoder::ReportEndReached() {
  if (!(FEOF && FEOFpkt)) return false;
  ReportError(AV_LOG_INFO, EOFReached);
  return true;
}

// The order matters: selecting the stream can reset both pictures before the still-image shortcut
// and the pending seek picture are looked at.
bool TFFDecoder::Decode(int AStreamIndex) {
  const int index = SelectVideoStream(AStreamIndex);
  if (index < 0) return false;
  // A still image is decoded once.
  if (FPicture.Ready && IsImage2()) return true;
  // The key frame a seek found is the first picture after it.
  if (FSeekPicture.Ready) {
    // The swap hands over the seek picture's frame reference; the Reset then frees the old current
    // picture, which now sits in FSeekPicture.
    std::swap(FPicture, FSeekPicture);
    FSeekPicture.Reset();
    return true;
  }
  return DecodePicture(index);
}

bool TFFDecoder::DecodePicture(int AStreamIndex) {
  const int index = AStreamIndex;
  if (ReportEndReached() || !OpenVideoDecoder(index)) return false;
  AVFrame* frame = FFrame.get();
  for (;;) {
    const int ret = FF.avcodec_receive_frame(FCodec.get(), frame);
    if (ret == AVERROR(EAGAIN)) {
      if (!FeedDecoder(FCodec.get(), index)) return false;
      continue;
    }
    if (ret == AVERROR_EOF) {
      ReportEndOfStream();
      return false;
    }
    // Anything else is a damaged picture, which the decoder has dropped.
    if (ret < 0) continue;
    GetLogger().Log(this, llDebug, "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, pict_type=%d(%c)",
                    index, static_cast<long long>(frame->pkt_dts),
                    static_cast<long long>(frame->pts), frame->key_frame,
                    static_cast<int>(frame->pict_type),
                    FF.av_get_picture_type_char(frame->pict_type));
    return StoreDecodedPicture(frame);
  }
}

// The planes start as the frame's own. With deinterlacing, the picture is written into FDeintBuf
// instead. When that fails, deinterlacing is switched off for later pictures and the original
// planes are kept. av_frame_move_ref moves the references without copying, so planes still point
// into memory that FPicture.Frame now holds.
bool TFFDecoder::StoreDecodedPicture(AVFrame* AFrame) {
  TPicture planes;
  for (int i = 0; i < 4; ++i) {
    planes.data[i] = AFrame->data[i];
    planes.linesize[i] = AFrame->linesize[i];
  }
  if (FDeinterlace) {
    const auto format = static_cast<AVPixelFormat>(AFrame->format);
    const int size = FF.av_image_get_buffer_size(format, AFrame->width, AFrame->height, 1);
    // The buffer is reused while it is large enough. The old one is freed before the new one is
    // allocated, so both are never held at once.
    if (size > FDeintSize) {
      FDeintBuf.reset();
      FDeintBuf.reset(static_cast<std::uint8_t*>(FF.av_malloc(size)));
      FDeintSize = FDeintBuf ? size : 0;
    }
    TPicture deinterlaced;
    if (size < 0 || !FDeintBuf) {
      GetLogger().Log(this, llError, "deinterlace buffer malloc error.");
      FDeinterlace = false;
    } else if (FF.av_image_fill_arrays(deinterlaced.data, deinterlaced.linesize, FDeintBuf.get(),
                                       format, AFrame->width, AFrame->height, 1) < 0 ||
               !DeinterlacePicture(AFrame->data, AFrame->linesize, deinterlaced.data,
                                   deinterlaced.linesize, format, AFrame->width, AFrame->height)) {
      GetLogger().Log(this, llError, "deinterlacing failed.");
      FDeinterlace = false;
    } else {
      planes = deinterlaced;
    }
  }
  // The picture is kept by reference: the decoder gives the next one new memory.
  if (!FPicture.Frame) FPicture.Frame.reset(FF.av_frame_alloc());
  if (!FPicture.Frame) {
    ReportError(AV_LOG_ERROR, "picture buffer malloc error.");
    FPicture.Reset();
    return false;
  }
  // Unref drops the previous picture, and move_ref leaves AFrame empty for the decoder's next
  // picture.
  FF.av_frame_unref(FPicture.Frame.get());
  FF.av_frame_move_ref(FPicture.Frame.get(), AFrame);
  const AVFrame* frame = FPicture.Frame.get();
  FPicture.PixFmt = static_cast<AVPixelFormat>(frame->format);
  FPicture.Width = frame->width;
  FPicture.Height = frame->height;
  FPicture.IsKeyFrame = frame->key_frame != 0;
  FPicture.PictureType = frame->pict_type;

  // The time the picture is shown: the decoder's best guess of its presentation stamp (a
  // decoding stamp is earlier wherever pictures are reordered), else its decoding stamp.
  const std::int64_t time =
      HasTime(frame->best_effort_timestamp) ? frame->best_effort_timestamp : frame->pkt_dts;
  // current is the previous picture's time and before the one ahead of it. For example, 40000 and
  // 80000 give 120000 for a stampless picture, but only while the decoder drains after the end of
  // input.
  const std::int64_t current = FPicture.PTS, before = FLastPTS;
  if (HasTime(current)) FLastPTS = current;
  if (HasTime(time)) {
    FPicture.PTS = StreamMicroseconds(FDesireVideoIndex, time);
    GetLogger().Log(this, llDebug, "decode PTS: %0.3f", FPicture.PTS / 1000000.0);
  } else if (FEOFpkt && HasTime(current) && HasTime(before)) {
    // One frame on from the last two pictures.
    FPicture.PTS = 2 * current - before;
  } else {
    FPicture.PTS = AV_NOPTS_VALUE;
  }
  FPicture.OriginalDTS = frame->pkt_dts;
  FPicture.OriginalPTS = frame->pts;
  FPicture.StreamIndex = FDesireVideoIndex;
  FPicture.Position = frame->pkt_pos;
  FPicture.Picture = planes;
  FPicture.Ready = true;
  return true;
}

// The stream's start time is subtracted with saturation before rescaling. For example, with time
// base 1/90000, start 900000 and time 990000: 90000 ticks, which is 1000000 microseconds.
std::int64_t TFFDecoder::StreamMicroseconds(int AStreamIndex, std::int64_t ATime) const {
  const AVStream* st = FileHandle()->streams[AStreamIndex];
  if (HasTime(st->start_time)) ATime = SaturatedSub(ATime, st->start_time);
  return FF.av_rescale_q(ATime, st->time_base, Microseconds);
}

// When conversion fails, the bitmap is still set to the picture's size in the converter's pixel
// format and filled with zero bytes, and the result is false.
bool TFFDecoder::CopyToBitmap(TBitmap& ABitmap) {
  if (!FPicture.Ready) {
    ReportError(AV_LOG_ERROR, PictureNotReady);
    return false;
  }
  if (!FFormatConv.PictureToRGB(FPicture.Picture, FPicture.PixFmt, true, FPicture.Height,
                                FPicture.Width)) {
    ABitmap.SetPixelFormat(FFormatConv.BMPPixFmt());
    ABitmap.SetSize(FPicture.Width, FPicture.Height);
    for (int row = 0; row < ABitmap.Height(); ++row)
      std::memset(ABitmap.ScanLine(row), 0, ABitmap.RowSize());
    ReportError(AV_LOG_ERROR, FFormatConv.LastErrMsg());
    return false;
  }
  ABitmap.Assign(FFormatConv.Bitmap());
  return true;
}

// The returned description belongs to FFormatConv and nothing is copied here. Unlike CopyToBitmap,
// a failed conversion leaves nothing to show.
const TDIB* TFFDecoder::GetBitmapPtr() {
  if (!FPicture.Ready) {
    ReportError(AV_LOG_ERROR, PictureNotReady);
    return nullptr;
  }
  if (!FFormatConv.PictureToRGB(FPicture.Picture, FPicture.PixFmt, false, FPicture.Height,
                                FPicture.Width)) {
    ReportError(AV_LOG_ERROR, FFormatConv.LastErrMsg());
    return nullptr;
  }
  return &FFormatConv.DIB();
}
