// SPDX-License-Identifier: GPL-3.0-or-later
// Audio output: resampler and sample-format converter (libswresample), sync by dropping,
// silence or drift compensation, the encoder FIFO and the encoding of whole frames.
#include <algorithm>
#include <climits>

#include "FFLog.h"
#include "TextFormat.h"
#include "loop/AudioSamples.h"
#include "loop/AudioSync.h"
#include "loop/FFmpegLoop.h"

namespace {

const char* SampleFormatName(AVSampleFormat AFormat) {
  const char* name = FF.av_get_sample_fmt_name(AFormat);
  return name ? name : "none";
}

// The layout of the decoded chunk, or the default one of its channel count.
AVChannelLayout LayoutOf(const AVChannelLayout* ALayout, int AChannels) {
  AVChannelLayout layout{};
  if (!ALayout || ALayout->nb_channels != AChannels || ALayout->order == AV_CHANNEL_ORDER_UNSPEC ||
      FF.av_channel_layout_copy(&layout, ALayout) < 0)
    FF.av_channel_layout_default(&layout, AChannels);
  return layout;
}

// A resampling (or, at equal rates and layouts, converting) context with the engine's filter:
// length 16, 2^10 phases, no linear interpolation, cut-off 0.8.
TSwrContextPtr NewResampler(const AVCodecContext* AEnc, const TDecodedAudio& ADec) {
  AVChannelLayout out = LayoutOf(&AEnc->ch_layout, AEnc->ch_layout.nb_channels);
  AVChannelLayout in = LayoutOf(ADec.layout, ADec.channels);
  SwrContext* created = nullptr;
  int ret = FF.swr_alloc_set_opts2(&created, &out, AEnc->sample_fmt, AEnc->sample_rate, &in,
                                   ADec.format, ADec.sample_rate, 0, nullptr);
  TSwrContextPtr context(created);
  FF.av_channel_layout_uninit(&out);
  FF.av_channel_layout_uninit(&in);
  if (ret < 0 || !context) return nullptr;
  FF.av_opt_set_int(context.get(), "filter_size", 16, 0);
  FF.av_opt_set_int(context.get(), "phase_shift", 10, 0);
  FF.av_opt_set_int(context.get(), "linear_interp", 0, 0);
  FF.av_opt_set_double(context.get(), "cutoff", 0.8, 0);
  if (FF.swr_init(context.get()) < 0) return nullptr;
  return context;
}

// Makes the frame hold at least ASamples samples of the encoder's format and layout, writable.
void ReserveFrame(AVFrame* AFrame, int& ACapacity, const AVCodecContext* AEnc, int ASamples) {
  if (ACapacity < ASamples) {
    FF.av_frame_unref(AFrame);
    AFrame->format = AEnc->sample_fmt;
    AFrame->sample_rate = AEnc->sample_rate;
    AFrame->nb_samples = ASamples;
    if (FF.av_channel_layout_copy(&AFrame->ch_layout, &AEnc->ch_layout) < 0 ||
        FF.av_frame_get_buffer(AFrame, 0) < 0)
      throw FFmpegException("Out of memory in do_audio_out");
    ACapacity = ASamples;
  } else {
    // A buffer the encoder still holds is replaced by one of the whole capacity.
    AFrame->nb_samples = ACapacity;
    if (FF.av_frame_make_writable(AFrame) < 0)
      throw FFmpegException("Out of memory in do_audio_out");
  }
  AFrame->nb_samples = ASamples;
}

}  // namespace

bool TTranscodeLoop::ConvertIntoFifo(TAVOutputStream& AOst, SwrContext* AContext,
                                     const std::uint8_t* const* APlanes, int ASamples) {
  TOutputRun& run = RunOf(AOst);
  const int out = FF.swr_get_out_samples(AContext, ASamples);
  if (out < 0) return false;
  if (out == 0) return true;
  ReserveFrame(run.converted.get(), run.converted_capacity, AOst.enc_ctx.get(), out);
  const int converted = FF.swr_convert(AContext, run.converted->extended_data, out,
                                       const_cast<const std::uint8_t**>(APlanes), ASamples);
  if (converted < 0) return false;
  if (converted > 0 && FF.av_audio_fifo_write(
                           AOst.fifo.get(), reinterpret_cast<void**>(run.converted->extended_data),
                           converted) < converted)
    throw FFmpegException("av_fifo_realloc2() failed");
  return true;
}

void TTranscodeLoop::do_audio_out(TAVOutputStream& AOst, TAVInputStream& AIst,
                                  const std::uint8_t* const* APlanes, int ASamples,
                                  const TDecodedAudio& ADec) {
  AVCodecContext* enc = AOst.enc_ctx.get();
  const int isize = FF.av_get_bytes_per_sample(ADec.format);
  const int osize = FF.av_get_bytes_per_sample(enc->sample_fmt);
  const int enc_channels = enc->ch_layout.nb_channels;
  // The chunk's planes, moved along here by what the sync drops; bytes of one sample in a plane
  // and in all channels.
  const bool planar = FF.av_sample_fmt_is_planar(ADec.format);
  const int planes = planar ? ADec.channels : 1;
  const int stride = planar ? isize : isize * ADec.channels;
  const int frameBytes = isize * ADec.channels;
  FChunkPlanes.assign(APlanes, APlanes + planes);
  const std::uint8_t** chunk = FChunkPlanes.data();
  int samples = ASamples;

  // Work sizes of the chunk, as the encoder will see it.
  std::int64_t out_samples =
      (std::int64_t{samples} * enc->sample_rate + ADec.sample_rate) / ADec.sample_rate * 2 + 10000;
  out_samples = std::max<std::int64_t>(out_samples, enc->frame_size);
  if (out_samples * osize * enc_channels > INT_MAX)
    throw FFmpegException("Buffer sizes too large in do_audio_out");

  // Resampler, rebuilt when the decoder's output changes (also between the planar and the packed
  // form of a format, which the resampler reads differently; the log names the packed forms).
  if (enc_channels != ADec.channels) AOst.audio_resample = 1;
  const AVSampleFormat stored = FF.av_get_packed_sample_fmt(AOst.resample_sample_fmt);
  const AVSampleFormat packed = FF.av_get_packed_sample_fmt(ADec.format);
  const bool changed = AOst.resample_sample_fmt != ADec.format ||
                       AOst.resample_channels != ADec.channels ||
                       AOst.resample_sample_rate != ADec.sample_rate;
  if ((AOst.audio_resample && !AOst.resample) || changed) {
    if (changed) {
      if (AOst.resample_sample_fmt != AV_SAMPLE_FMT_NONE &&
          (AOst.resample_channels != ADec.channels ||
           AOst.resample_sample_rate != ADec.sample_rate || stored != packed))
        GetLogger().Log(&Job, llInfo,
                        "Input stream #%d.%d frame changed from rate:%d fmt:%s ch:%d to rate:%d "
                        "fmt:%s ch:%d",
                        AIst.file_index, AIst.st->index, AOst.resample_sample_rate,
                        SampleFormatName(stored), AOst.resample_channels, ADec.sample_rate,
                        SampleFormatName(packed), ADec.channels);
      AOst.resample_sample_fmt = ADec.format;
      AOst.resample_channels = ADec.channels;
      AOst.resample_sample_rate = ADec.sample_rate;
      AOst.resample.reset();
      AOst.reformat_ctx.reset();
      AOst.reformat_pair = -6;
    }
    if (Job.Faudio_sync_method <= 1 && ADec.format == enc->sample_fmt &&
        ADec.channels == enc_channels && ADec.sample_rate == enc->sample_rate) {
      AOst.audio_resample = 0;
    } else if (AOst.audio_resample || ADec.channels != enc_channels ||
               ADec.sample_rate != enc->sample_rate) {
      if (packed != AV_SAMPLE_FMT_S16)
        GetLogger().Log(&Job, llWarning,
                        "Warning, using s16 intermediate sample format for resampling");
      AOst.audio_resample = 1;
      AOst.resample = NewResampler(enc, ADec);
      if (!AOst.resample)
        throw FFmpegException(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                                     ADec.channels, ADec.sample_rate, enc_channels,
                                     enc->sample_rate));
    }
  }
  // Sample-format converter, when no resampler converts.
  if (!AOst.audio_resample && ADec.format != enc->sample_fmt) {
    const int pair = ReformatPair(enc->sample_fmt, ADec.format);
    if (pair != AOst.reformat_pair || !AOst.reformat_ctx) {
      AOst.reformat_ctx = NewResampler(enc, ADec);
      if (!AOst.reformat_ctx)
        throw FFmpegException(Format("Cannot convert %s sample format to %s sample format",
                                     SampleFormatName(ADec.format),
                                     SampleFormatName(enc->sample_fmt)));
      AOst.reformat_pair = pair;
    }
  }

  // Sync with the input clock.
  const double sync_time = static_cast<double>(AOst.sync_ist->pts - Job.Fstart_time) / 1000000.0;
  const int fifo_samples = FF.av_audio_fifo_size(AOst.fifo.get());
  TOutputRun& run = RunOf(AOst);
  const std::int64_t first = FirstEncodedSample(AOst);
  if (Job.Faudio_sync_method != 0 && !run.audio_placed) {
    // The sync drops what comes before the first sample.
    AOst.sync_opts = std::max(AOst.sync_opts, first);
    run.audio_placed = true;
  }
  if (Job.Faudio_sync_method != 0) {
    TAudioSyncInput in{};
    in.Method = Job.Faudio_sync_method;
    in.SyncTime = sync_time;
    in.SyncOpts = AOst.sync_opts;
    in.FifoSamples = fifo_samples;
    in.EncRate = enc->sample_rate;
    in.DecRate = ADec.sample_rate;
    in.DecChannels = ADec.channels;
    in.DecBytesPerSample = isize;
    in.IsStart = AIst.is_start != 0;
    in.DriftThreshold = Job.Faudio_drift_threshold;
    in.ChunkBytes = samples * frameBytes;
    const TAudioSyncDecision d = AudioSyncDecision(in);
    switch (d.Action) {
      case saNone:
        break;
      case saCompensate:
        if (Job.Fverbose > 2)
          GetLogger().Log(&Job, llVerbose,
                          "compensating audio timestamp drift:%f compensation:%d in:%d", d.Delta,
                          d.Compensation, enc->sample_rate);
        if (AOst.resample)
          FF.swr_set_compensation(AOst.resample.get(), d.Compensation, enc->sample_rate);
        break;
      case saDrop:
        SkipSamples(chunk, planes, d.DropBytes / frameBytes, stride);
        samples -= d.DropBytes / frameBytes;
        if (Job.Fverbose > 2)
          GetLogger().Log(&Job, llVerbose, "discarding %d audio samples",
                          static_cast<int>(-d.Delta));
        if (samples <= 0) return;
        AIst.is_start = 0;
        break;
      case saSilence:
        PrependSilence(chunk, planes, samples, d.SilenceBytes / frameBytes, stride, ADec.format,
                       Finput_tmp);
        samples += d.SilenceBytes / frameBytes;
        AIst.is_start = 0;
        if (Job.Fverbose > 2)
          GetLogger().Log(&Job, llVerbose, "adding %d audio samples of silence",
                          static_cast<int>(d.Delta));
        break;
    }
  } else if (!run.audio_placed) {
    // Without sync the input clock places the stream's first chunk; from then on the position
    // counts the samples given to the encoder. Following the clock chunk by chunk would move it
    // back and forth wherever the clock is irregular (VBR audio in AVI timed by its bytes) and
    // ahead of the samples by what the resampler holds, which starves muxers that need every
    // picture's audio with it (DV). Samples placed before the first one are dropped.
    const std::int64_t placed = AudioSyncOpts(sync_time, enc->sample_rate, fifo_samples);
    const std::int64_t early =
        DecodedSamplesBefore(first - placed, ADec.sample_rate, enc->sample_rate);
    if (early >= samples) return;
    SkipSamples(chunk, planes, static_cast<int>(early), stride);
    samples -= static_cast<int>(early);
    AOst.sync_opts =
        placed + std::llround(static_cast<double>(early) * enc->sample_rate / ADec.sample_rate);
    run.audio_placed = true;
  }

  // Into the FIFO, in the encoder's format.
  if (AOst.audio_resample) {
    if (!ConvertIntoFifo(AOst, AOst.resample.get(), chunk, samples))
      throw FFmpegException("Audio resampling failed");
  } else if (ADec.format != enc->sample_fmt) {
    if (!ConvertIntoFifo(AOst, AOst.reformat_ctx.get(), chunk, samples)) {
      if (Job.Fexit_on_error) throw FFmpegException("av_audio_convert() failed");
      GetLogger().Log(&Job, llError, "av_audio_convert() failed");
      return;
    }
  } else {
    if (FF.av_audio_fifo_write(AOst.fifo.get(),
                               reinterpret_cast<void**>(const_cast<std::uint8_t**>(chunk)),
                               samples) < samples)
      throw FFmpegException("av_fifo_realloc2() failed");
  }

  // Whole encoder frames; encoders of any frame size take everything at once.
  if (enc->frame_size > 1 && !(AOst.enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
    while (FF.av_audio_fifo_size(AOst.fifo.get()) >= enc->frame_size)
      EncodeFifo(AOst, enc->frame_size, false);
  } else if (FF.av_audio_fifo_size(AOst.fifo.get()) > 0) {
    EncodeFifo(AOst, FF.av_audio_fifo_size(AOst.fifo.get()), false);
  }
}

std::int64_t TTranscodeLoop::FirstEncodedSample(const TAVOutputStream& AOst) {
  const AVFormatContext* oc = Job.OutputContext(AOst.file_index);
  return oc->oformat->flags & AVFMT_TS_NEGATIVE ? 0 : AOst.enc_ctx->initial_padding;
}

void TTranscodeLoop::EncodeFifo(TAVOutputStream& AOst, int ASamples, bool APadToFrame) {
  AVCodecContext* enc = AOst.enc_ctx.get();
  TOutputRun& run = RunOf(AOst);
  AVFrame* frame = run.work.get();
  const int size = APadToFrame ? enc->frame_size : ASamples;
  ReserveFrame(frame, run.work_capacity, enc, size);
  const int read = FF.av_audio_fifo_read(AOst.fifo.get(),
                                         reinterpret_cast<void**>(frame->extended_data), ASamples);
  if (read < size)
    FF.av_samples_set_silence(frame->extended_data, std::max(read, 0), size - std::max(read, 0),
                              enc->ch_layout.nb_channels, enc->sample_fmt);
  frame->pts = AOst.sync_opts;
  encode_frame(AOst, frame);
  AOst.sync_opts += size;
}

void TTranscodeLoop::flush_audio(TAVOutputStream& AOst) {
  AVCodecContext* enc = AOst.enc_ctx.get();
  // What the resampler still holds.
  if (AOst.resample) ConvertIntoFifo(AOst, AOst.resample.get(), nullptr, 0);
  if (enc->frame_size > 1)
    while (FF.av_audio_fifo_size(AOst.fifo.get()) >= enc->frame_size)
      EncodeFifo(AOst, enc->frame_size, false);
  const int rest = FF.av_audio_fifo_size(AOst.fifo.get());
  if (rest > 0) {
    // A short last frame where the encoder takes one, else padded with silence.
    const bool shortLast = enc->frame_size <= 1 ||
                           (AOst.enc->capabilities &
                            (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    EncodeFifo(AOst, rest, !shortLast);
  }
  encode_frame(AOst, nullptr);
}
