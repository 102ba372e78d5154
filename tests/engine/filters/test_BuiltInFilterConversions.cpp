// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions whose filter chain names the engine's own filters, checked by probing the output
// and by decoding its pictures.
#include "EngineMediaSupport.h"
#include "FFDecode.h"
#include "filters/vf_eq.h"
#include "filters/vf_hue.h"
#include "options/FFmpegOptionText.h"

namespace {

// The first picture of the file's first video stream, decoded.
TFramePtr FirstPicture(const std::string& AFile) {
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, AFile.c_str(), nullptr, nullptr) < 0) return nullptr;
  const TInputFormatPtr ic(opened);
  if (FF.avformat_find_stream_info(ic.get(), nullptr) < 0) return nullptr;
  // Only the first video stream is tried: the loop returns on that stream whether or not a picture
  // comes out.
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVCodecParameters* par = ic->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const TCodecContextPtr dec(FF.avcodec_alloc_context3(FF.avcodec_find_decoder(par->codec_id)));
    if (FF.avcodec_parameters_to_context(dec.get(), par) < 0 ||
        FF.avcodec_open2(dec.get(), dec->codec, nullptr) < 0)
      return nullptr;
    const TPacketPtr pkt(FF.av_packet_alloc());
    TFramePtr frame(FF.av_frame_alloc());
    // Packets of other streams are released without decoding, and their sent value of 0 never ends
    // the read.
    while (FF.av_read_frame(ic.get(), pkt.get()) >= 0) {
      const bool ours = pkt->stream_index == static_cast<int>(i);
      const int sent = ours ? FF.avcodec_send_packet(dec.get(), pkt.get()) : 0;
      FF.av_packet_unref(pkt.get());
      if (sent < 0) return nullptr;
      // Returns the first picture the decoder gives back after one of the stream's packets; no
      // flush is sent, so a decoder that holds every picture until the end yields null.
      if (ours && FF.avcodec_receive_frame(dec.get(), frame.get()) == 0) return frame;
    }
    return nullptr;
  }
  return nullptr;
}

// Convert runs the same order of steps as ConvertOnThisThread, but it takes the input text
// directly and sets vf after the output option lines.
class BuiltInFilterConversion : public MediaTest {
 protected:
  // Runs one job on this thread with the filter chain AFilters.
  void Convert(const std::string& AInput, const std::string& AInputOptions,
               const std::string& AFilters, const std::string& AOptions,
               const std::string& AOutput) {
    Job = std::make_unique<TCustomFFmpeg>(2);
    const auto set = [this](const std::string& n, const std::string& v) {
      Job->SetExtOption(n, v);
    };
    ApplyOptionLines(AInputOptions, true, set);
    ASSERT_TRUE(Job->add_input_file(AInput)) << Job->LastErrMsg();
    ApplyOptionLines(AOptions, true, set);
    set("vf", AFilters);
    ASSERT_GE(Job->add_output_file(AOutput, false), 0) << Job->LastErrMsg();
    Job->StartConvert(false);
    ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
    EXPECT_TRUE(Job->Finished());
  }
};

TEST_F(BuiltInFilterConversion, RotateTurnsTheEncodedSize) {
  const std::string out = Out("rotated.avi");
  // rotate=90 should swap the fixture's width and height in the encoded stream.
  Convert(FixturePath(fxRealMediaRv10Ac3), "", "rotate=90", "vcodec=mpeg4\nacodec=libmp3lame", out);
  if (HasFatalFailure()) return;
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(out)) << probe.LastErrMsg();
  const TVideoStreamInfo video = probe.FirstVideoStreamInfo();
  EXPECT_EQ(video.Width, FixtureFacts(fxRealMediaRv10Ac3).Height);
  EXPECT_EQ(video.Height, FixtureFacts(fxRealMediaRv10Ac3).Width);
}

TEST_F(BuiltInFilterConversion, EqAndHueAroundALibraryFilter) {
  // Both filters are registered before the job is built, so the chain below can name them.
  AddEqFilter();
  AddHueFilter();
  const std::string out = Out("adjusted.nut");
  // A plain picture of luma 128 and chroma 100 and 200.
  Convert("color=size=64x48:rate=5:duration=0.4,format=yuv420p,lutyuv=y=128:u=100:v=200", "f=lavfi",
          "nativeeq=0:50,hflip,nativehue=0:100", "vcodec=rawvideo", out);
  if (HasFatalFailure()) return;
  const TFramePtr picture = FirstPicture(out);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(picture->width, 64);
  // Contrast 50 takes luma 128 to 127; saturation 100 doubles chroma around 128.
  const int expected[3] = {127, 72, 255};
  for (int plane = 0; plane < 3; ++plane) {
    SCOPED_TRACE(plane);
    // yuv420p halves both chroma dimensions: 32x24 against 64x48.
    const int rows = plane == 0 ? 48 : 24;
    const int cols = plane == 0 ? 64 : 32;
    int wrong = 0;
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col)
        wrong += picture->data[plane][row * picture->linesize[plane] + col] != expected[plane];
    EXPECT_EQ(wrong, 0) << "first sample " << int{picture->data[plane][0]};
  }
}

}  // namespace
