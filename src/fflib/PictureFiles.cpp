// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmaps for picture files: scaled to another size, and encoded as PNG by the libraries.
#include "PictureFiles.h"

#include <algorithm>

#include "FFOwners.h"
#include "FFUtils.h"

namespace {

// How far past a picture's last row the scaler's vector code may read.
constexpr std::size_t cScalerReadPadding = 64;

}  // namespace

bool ScaleBitmap(const TBitmap& ASource, int AWidth, int AHeight, TBitmap& AResult,
                 std::string& AError) {
  AResult.SetPixelFormat(pf24bit);
  AResult.SetSize(AWidth, AHeight);
  TSwsContextPtr scaler(FF.sws_getContext(ASource.Width(), ASource.Height(), AV_PIX_FMT_BGR24,
                                          AWidth, AHeight, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                          nullptr, nullptr));
  if (ASource.PixelFormat() != pf24bit || !scaler) {
    AError = "Cannot initialize the scaling context";
    return false;
  }
  // Both bitmaps keep their rows bottom-up; scaling the memory as it lies turns the picture
  // upside down and back. The scaler's vector code reads a little past the last row, where the
  // bitmap's memory may end (a large picture's memory ends at a page of its own): it reads a
  // copy with room after it.
  const std::size_t size = static_cast<std::size_t>(ASource.RowSize()) * ASource.Height();
  std::vector<std::uint8_t> source(size + ASource.RowSize() + cScalerReadPadding);
  std::copy(ASource.Bits(), ASource.Bits() + size, source.begin());
  const std::uint8_t* from[4] = {source.data()};
  const int fromStride[4] = {ASource.RowSize()};
  std::uint8_t* to[4] = {AResult.ScanLine(AHeight - 1)};
  const int toStride[4] = {AResult.RowSize()};
  FF.sws_scale(scaler.get(), from, fromStride, 0, ASource.Height(), to, toStride);
  return true;
}

bool PNGFileBytes(const TBitmap& ABitmap, std::vector<std::uint8_t>& ABytes, std::string& AError) {
  const AVCodec* codec = FF.avcodec_find_encoder(AV_CODEC_ID_PNG);
  TCodecContextPtr encoder(codec ? FF.avcodec_alloc_context3(codec) : nullptr);
  TFramePtr frame(FF.av_frame_alloc());
  TPacketPtr packet(FF.av_packet_alloc());
  if (!encoder || !frame || !packet) {
    AError = "png encoder not found";
    return false;
  }
  encoder->width = frame->width = ABitmap.Width();
  encoder->height = frame->height = ABitmap.Height();
  encoder->pix_fmt = AV_PIX_FMT_RGB24;
  frame->format = AV_PIX_FMT_RGB24;
  encoder->time_base = AVRational{1, 25};
  int ret = FF.avcodec_open2(encoder.get(), codec, nullptr);
  if (ret >= 0) ret = FF.av_frame_get_buffer(frame.get(), 0);
  if (ret >= 0 && ABitmap.PixelFormat() != pf24bit) ret = AVERROR(EINVAL);
  if (ret >= 0) {
    // The bitmap's BGR rows into the frame's RGB ones.
    for (int y = 0; y < ABitmap.Height(); ++y) {
      const std::uint8_t* from = ABitmap.ScanLine(y);
      std::uint8_t* to = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
      for (int x = 0; x < ABitmap.Width(); ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
    }
    ret = FF.avcodec_send_frame(encoder.get(), frame.get());
  }
  if (ret >= 0) ret = FF.avcodec_send_frame(encoder.get(), nullptr);
  if (ret >= 0) ret = FF.avcodec_receive_packet(encoder.get(), packet.get());
  if (ret < 0) {
    AError = ffmpeg_error_text("png", ret);
    return false;
  }
  ABytes.assign(packet->data, packet->data + packet->size);
  return true;
}
