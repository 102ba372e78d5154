// SPDX-License-Identifier: GPL-3.0-or-later
// TFFDecoder: audio decoding into blocks of the wanted channels, rate and sample format.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "FFDecode.h"
#include "FFLog.h"
#include "TextFormat.h"

namespace {

const char* SampleFormatName(int AFormat) {
  const char* name = FF.av_get_sample_fmt_name(static_cast<AVSampleFormat>(AFormat));
  return name ? name : "none";
}

// The frame's channel layout, or the usual one for its channel count when it names no order.
void InputLayout(const AVFrame* AFrame, AVChannelLayout& ALayout) {
  // When the frame names no channel order, or copying its layout fails, the default layout for its
  // channel count is used, so ALayout is always filled for swr_alloc_set_opts2.
  if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
      FF.av_channel_layout_copy(&ALayout, &AFrame->ch_layout) < 0)
    FF.av_channel_layout_default(&ALayout, AFrame->ch_layout.nb_channels);
}

}  // namespace

// Switching to another audio stream drops the current block and both converters, because they were
// made for the old stream's input. FSeekIndex follows, so a seek is measured on the stream
// selected last, whether audio or video.
int TFFDecoder::SelectAudioStream(int AStreamIndex) {
  const int index = StreamOfKind(AVMEDIA_TYPE_AUDIO, AStreamIndex, FDesireAudioIndex);
  if (index < 0) return -1;
  if (index != FDesireAudioIndex) {
    ResetWaveInfo();
    FreeAudioConverters();
  }
  FDesireAudioIndex = FSeekIndex = index;
  return index;
}

// The audio decoder has its own context and index, apart from the video one in FCodec, so both
// kinds of stream of one file can be decoded in turn without reopening either.
bool TFFDecoder::OpenAudioDecoder(int AStreamIndex) {
  return OpenDecoder(FAudioCodec, FAudioCodecIndex, AStreamIndex);
}

// A new wanted channel count frees both converters; the next frame builds converters for the new
// output.
void TFFDecoder::SetDesireAudioChannels(int AValue) {
  if (AValue == FDesireAudioChannels) return;
  FDesireAudioChannels = AValue;
  FreeAudioConverters();
}

// Same for the wanted rate.
void TFFDecoder::SetDesireAudioSampleRate(int AValue) {
  if (AValue == FDesireAudioSampleRate) return;
  FDesireAudioSampleRate = AValue;
  FreeAudioConverters();
}

// Zeroing FRemainsAudioSize makes the next ReadAudio decode a fresh block instead of reading from
// a block that is no longer described.
void TFFDecoder::ResetWaveInfo() {
  FWaveInfo = TWaveInfo();
  FRemainsAudioSize = 0;
}

void TFFDecoder::FreeAudioConverters() {
  FAudioResampler = TAudioConverter();
  FAudioReformatter = TAudioConverter();
}

void TFFDecoder::ResetAudioConverters() {
  // Initialising a converter again drops the samples it still holds.
  for (TAudioConverter* c : {&FAudioResampler, &FAudioReformatter})
    if (c->Context && FF.swr_init(c->Context.get()) < 0) *c = TAudioConverter();
}

// Frames are received until the decoder wants input (EAGAIN). An empty block feeds it the next
// packet of the stream, while a block with samples ends there. At the end of input the resampler
// is flushed. A flush that yields samples returns them as a last block; the next call meets
// AVERROR_EOF again, the flush yields nothing, and the end is reported.
bool TFFDecoder::DecodeAudio(int AStreamIndex) {
  const int index = SelectAudioStream(AStreamIndex);
  if (index < 0 || ReportEndReached() || !OpenAudioDecoder(index)) return false;
  // With FLastPTS cleared, a picture decoded next without a stamp is not extrapolated from
  // pictures decoded before this block.
  FLastPTS = AV_NOPTS_VALUE;
  ResetWaveInfo();
  // Only the used length restarts. FAudioBlock keeps its capacity, so GrowBlock reallocates only
  // for a block larger than any before it.
  FAudioBlockSize = 0;
  // The block is every sample the decoder gives for one packet; its times are the first
  // frame's.
  std::int64_t dts = AV_NOPTS_VALUE, pts = AV_NOPTS_VALUE, decodedBytes = 0;
  int flags = 0;
  bool first = true;
  AVFrame* frame = FFrame.get();
  for (;;) {
    const int ret = FF.avcodec_receive_frame(FAudioCodec.get(), frame);
    if (ret == 0) {
      if (first) {
        dts = frame->pkt_dts;
        pts = frame->pts;
        flags = frame->key_frame;
        first = false;
      }
      // decodedBytes is the size in the decoder's own format and is used only in the debug log.
      // Converted output can be larger or smaller.
      decodedBytes += static_cast<std::int64_t>(frame->nb_samples) * frame->ch_layout.nb_channels *
                      FF.av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
      const bool added = AppendAudioFrame(frame);
      FF.av_frame_unref(frame);
      if (!added) return false;
    } else if (ret == AVERROR(EAGAIN)) {
      if (FAudioBlockSize > 0) break;
      if (!FeedDecoder(FAudioCodec.get(), index)) return false;
    } else if (ret == AVERROR_EOF) {
      // The resampler's last samples end the stream's audio.
      if (FAudioResampler.Context &&
          !ConvertOntoBlock(FAudioResampler.Context.get(), nullptr, 0,
                            ResampleFailure(FAudioResampler.InChannels, FAudioResampler.InRate)))
        return false;
      if (FAudioBlockSize > 0) break;
      ReportEndOfStream();
      return false;
    }
    // Anything else is a damaged packet, which the decoder has dropped.
  }
  GetLogger().Log(this, llDebug,
                  "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, samples data size=%lld", index,
                  static_cast<long long>(dts), static_cast<long long>(pts), flags,
                  static_cast<long long>(decodedBytes));
  // Every path through AppendAudioFrame writes the wanted format, so the block is described by the
  // wanted values, not by the decoder's.
  FWaveInfo.Channels = FDesireAudioChannels;
  FWaveInfo.SampleRate = FDesireAudioSampleRate;
  FWaveInfo.SampleFormat = FDesireAudioSampleFormat;
  FWaveInfo.BytesPerSample = FF.av_get_bytes_per_sample(FDesireAudioSampleFormat);
  // For example, 44100 Hz and 2 channels give 88200 samples a second. With 2-byte S16 samples that
  // is 176400 bytes a second, clamped to INT_MAX.
  const std::int64_t perSecond = static_cast<std::int64_t>(FDesireAudioSampleRate) *
                                 FDesireAudioChannels;  // samples of all channels
  FWaveInfo.BytesPerSecond =
      static_cast<int>(std::min<std::int64_t>(perSecond * FWaveInfo.BytesPerSample, INT_MAX));
  // The block's time is the first frame's decoding stamp, else its presentation stamp, in
  // microseconds from the stream's start.
  const std::int64_t stamp = dts != AV_NOPTS_VALUE ? dts : pts;
  FWaveInfo.PTS = stamp != AV_NOPTS_VALUE ? StreamMicroseconds(index, stamp) : AV_NOPTS_VALUE;
  FWaveInfo.OriginalDTS = dts;
  FWaveInfo.OriginalPTS = pts;
  FWaveInfo.StreamIndex = index;
  FWaveInfo.Ready = true;
  FWaveInfo.Buffer = FAudioBlock.data();
  FWaveInfo.Size = FAudioBlockSize;
  // For example, S16 stereo at 44100 Hz with Size 4096: 500000 * 4096 / 88200 gives 23219
  // microseconds, which is 1024 frames.
  FWaveInfo.Duration =
      perSecond > 0 ? std::int64_t{1000000 / FWaveInfo.BytesPerSample} * FWaveInfo.Size / perSecond
                    : 0;
  return true;
}

// A frame whose channel count, rate and sample format all match the wanted ones is copied as is
// from data[0]. That single plane holds every channel only while the wanted format is a packed
// one, such as the default S16.
bool TFFDecoder::AppendAudioFrame(const AVFrame* AFrame) {
  const bool sameLayout = AFrame->ch_layout.nb_channels == FDesireAudioChannels &&
                          AFrame->sample_rate == FDesireAudioSampleRate;
  if (sameLayout && AFrame->format == FDesireAudioSampleFormat) {
    // Already the wanted packed format: the samples as they are.
    const std::int64_t bytes = static_cast<std::int64_t>(AFrame->nb_samples) *
                               AFrame->ch_layout.nb_channels *
                               FF.av_get_bytes_per_sample(FDesireAudioSampleFormat);
    if (!GrowBlock(bytes)) return false;
    std::memcpy(FAudioBlock.data() + FAudioBlockSize, AFrame->data[0], bytes);
    FAudioBlockSize += static_cast<int>(bytes);
    return true;
  }
  // A different channel count or rate goes through the resampler; a difference in sample format
  // alone goes through the reformatter. For example, 48000 Hz stereo planar float uses the
  // resampler, while 44100 Hz stereo planar float uses the reformatter.
  SwrContext* converter = AudioConverter(AFrame, !sameLayout);
  return converter && ConvertOntoBlock(converter, AFrame->extended_data, AFrame->nb_samples,
                                       sameLayout ? std::string("av_audio_convert() failed")
                                                  : ResampleFailure(AFrame->ch_layout.nb_channels,
                                                                    AFrame->sample_rate));
}

// The kept converter is reused while the frame's format, channel count and rate match the ones it
// was made for. Otherwise it is rebuilt, which drops whatever the old one held. After a failure
// the slot stays empty, so the next frame tries again.
SwrContext* TFFDecoder::AudioConverter(const AVFrame* AFrame, bool AResample) {
  TAudioConverter& converter = AResample ? FAudioResampler : FAudioReformatter;
  const int channels = AFrame->ch_layout.nb_channels;
  if (converter.Context && converter.InFormat == AFrame->format &&
      converter.InChannels == channels && converter.InRate == AFrame->sample_rate)
    return converter.Context.get();
  converter = TAudioConverter();
  if (AResample && AFrame->format != AV_SAMPLE_FMT_S16)
    GetLogger().Log(this, llVerbose,
                    "Warning, using s16 intermediate sample format for resampling");
  AVChannelLayout in{}, out{};
  InputLayout(AFrame, in);
  FF.av_channel_layout_default(&out, FDesireAudioChannels);
  SwrContext* raw = nullptr;
  int ret = FF.swr_alloc_set_opts2(&raw, &out, FDesireAudioSampleFormat, FDesireAudioSampleRate,
                                   &in, static_cast<AVSampleFormat>(AFrame->format),
                                   AFrame->sample_rate, 0, nullptr);
  // The context is owned at once so that every failure return below frees it. raw stays valid,
  // because the context is only moved into the converter at the end.
  TSwrContextPtr context(raw);
  FF.av_channel_layout_uninit(&in);
  FF.av_channel_layout_uninit(&out);
  // The filter options are set before swr_init, which applies them, and only for the resampler.
  if (ret >= 0 && AResample) {
    // The resampler's filter: 16 taps, 2^10 phases, no linear interpolation, cut-off 0.8.
    FF.av_opt_set_int(raw, "filter_size", 16, 0);
    FF.av_opt_set_int(raw, "phase_shift", 10, 0);
    FF.av_opt_set_int(raw, "linear_interp", 0, 0);
    FF.av_opt_set_double(raw, "cutoff", 0.8, 0);
  }
  if (ret >= 0) ret = FF.swr_init(raw);
  const char* from = SampleFormatName(AFrame->format);
  const char* to = SampleFormatName(FDesireAudioSampleFormat);
  if (ret < 0) {
    ReportError(AV_LOG_ERROR,
                AResample
                    ? ResampleFailure(channels, AFrame->sample_rate)
                    : Format("Cannot convert %s sample format to %s sample format", from, to));
    return nullptr;
  }
  if (AResample)
    GetLogger().Log(this, llInfo, "need resample %d channels @ %d Hz to %d channels @ %d Hz",
                    channels, AFrame->sample_rate, FDesireAudioChannels, FDesireAudioSampleRate);
  else
    GetLogger().Log(this, llInfo, "need convert %s sample format to %s sample format", from, to);
  // The recorded input is what the next call compares to decide on reuse.
  converter = {std::move(context), AFrame->format, channels, AFrame->sample_rate};
  return raw;
}

// swr_get_out_samples gives an upper bound of output frames for AInCount input frames plus what
// the converter buffers. The block grows by that bound, the conversion writes straight onto its
// tail, and the size advances only by the frames actually produced. For example, S16 stereo gives
// 4 bytes a frame. A null input with a count of 0 flushes the converter.
bool TFFDecoder::ConvertOntoBlock(SwrContext* AContext, const std::uint8_t* const* AIn,
                                  int AInCount, const std::string& AFailure) {
  const int bytesPerFrame =
      FF.av_get_bytes_per_sample(FDesireAudioSampleFormat) * FDesireAudioChannels;
  const int outCount = FF.swr_get_out_samples(AContext, AInCount);
  if (outCount < 0) {
    ReportError(AV_LOG_ERROR, AFailure);
    return false;
  }
  if (!GrowBlock(static_cast<std::int64_t>(outCount) * bytesPerFrame)) return false;
  // The write position is taken after GrowBlock, because resizing can move the block's storage.
  std::uint8_t* out = FAudioBlock.data() + FAudioBlockSize;
  const int done =
      FF.swr_convert(AContext, &out, outCount, const_cast<const std::uint8_t**>(AIn), AInCount);
  if (done < 0) {
    ReportError(AV_LOG_ERROR, AFailure);
    return false;
  }
  FAudioBlockSize += done * bytesPerFrame;
  return true;
}

std::string TFFDecoder::ResampleFailure(int AChannels, int ARate) const {
  return Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", AChannels, ARate,
                FDesireAudioChannels, FDesireAudioSampleRate);
}

// Sizes are kept in int, so negative growth and a total above INT_MAX are refused. The block only
// grows, never shrinks. When allocation fails, the block stays as it was.
bool TFFDecoder::GrowBlock(std::int64_t ABytes) {
  const std::int64_t size = FAudioBlockSize + ABytes;
  if (ABytes < 0 || size > INT_MAX) {
    ReportError(AV_LOG_ERROR, "Buffer sizes too large in DecodeAudio");
    return false;
  }
  if (size > static_cast<std::int64_t>(FAudioBlock.size())) {
    try {
      FAudioBlock.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      ReportError(AV_LOG_ERROR, "Out of memory in DecodeAudio");
      return false;
    }
  }
  return true;
}

// FRemainsAudioSize counts the unread bytes at the end of the block, so a read starts at offset
// Size - Remains. For example, with Size 4096, reading 1000 leaves 3096 and the next read starts
// at offset 1000. Without a buffer nothing is consumed, though a new block may still be decoded. A
// negative ACount gives 0.
int TFFDecoder::ReadAudio(void* ABuffer, int ACount, int AStreamIndex) {
  if (FRemainsAudioSize <= 0) {
    if (!DecodeAudio(AStreamIndex)) return -1;
    FRemainsAudioSize = FWaveInfo.Size;
  }
  const int count = std::clamp(ACount, 0, FRemainsAudioSize);
  if (ABuffer) {
    std::memcpy(ABuffer, FWaveInfo.Buffer + (FWaveInfo.Size - FRemainsAudioSize), count);
    FRemainsAudioSize -= count;
  }
  return count;
}
