// SPDX-License-Identifier: GPL-3.0-or-later
// The transcode loop: its two sides on one thread or with decoding ahead, and its output side:
// stream copy, decoded audio and video, subtitles, progress, the wind-down.
#include "loop/FFmpegLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

#include "FFLog.h"
#include "FFUtils.h"
#include "MainThread.h"
#include "TextFormat.h"
#include "filters/FFmpegFilterPipeline.h"
#include "loop/AudioSamples.h"
#include "loop/DecodeAhead.h"
#include "loop/SwfHeader.h"
#include "setup/FFmpegMapping.h"

namespace {

// Turns an allocation failure into an exception, so a constructor that uses it for a packet member
// stops before the object exists.
TPacketPtr NewPacket() {
  TPacketPtr packet(FF.av_packet_alloc());
  if (!packet) throw FFmpegException("Out of memory");
  return packet;
}
// Same as NewPacket, for frames: a null result from av_frame_alloc is thrown as out of memory.
TFramePtr NewFrame() {
  TFramePtr frame(FF.av_frame_alloc());
  if (!frame) throw FFmpegException("Out of memory");
  return frame;
}

}  // namespace

// AV_NOPTS_VALUE passes through unchanged instead of being rescaled as a number. Example: 90 in
// 1/90000 gives 1000 microseconds.
std::int64_t ToMicro(std::int64_t AValue, AVRational ABase) {
  return AValue == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : FF.av_rescale_q(AValue, ABase, AV_TIME_BASE_Q);
}

// The inverse of ToMicro, and it also keeps AV_NOPTS_VALUE. Example: 1,000,000 microseconds in
// 1/1000 gives 1000.
std::int64_t FromMicro(std::int64_t AValue, AVRational ABase) {
  return AValue == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : FF.av_rescale_q(AValue, AV_TIME_BASE_Q, ABase);
}

// Counts the bytes as if the samples were interleaved. A planar format maps to its packed twin,
// which has the same bytes per sample. Example: 1024 samples of 16-bit planar stereo give 1024 * 2
// * 2 = 4096. It returns 0 for an unknown format, no channels or a zero sample rate.
int PackedAudioBytes(const AVFrame& AFrame) {
  const int bps = FF.av_get_bytes_per_sample(
      FF.av_get_packed_sample_fmt(static_cast<AVSampleFormat>(AFrame.format)));
  const int channels = AFrame.ch_layout.nb_channels;
  if (bps <= 0 || channels <= 0 || AFrame.sample_rate <= 0) return 0;
  return AFrame.nb_samples * bps * channels;
}

// Set-up and the loop each report failures under their own stage. Cleanup runs on both the normal
// and the failing path, and a failure is rethrown after it.
void TCustomFFmpeg::run_transcode() {
  TTranscodeState state;
  try {
    {
      const TFailureStage stage(fkSetup, "set-up");
      transcode_setup(state);
    }
    const TFailureStage stage(fkTranscode, "transcode");
    TTranscodeLoop loop(*this, state);
    int file = 0;
    {
      // A stop aborts blocking reads of the loop, but not the writes of the wind-down: the
      // trailer of a stopped conversion is still written.
      std::unique_ptr<TBrokenInterruptScope> interrupt;
      // The interrupt scope exists only off the main thread. It is destroyed before WindDown, so
      // the trailer writes are not aborted.
      if (!IsMainThread()) interrupt = std::make_unique<TBrokenInterruptScope>(*this);
      file = loop.Loop();
    }
    // The file index from Loop goes to the final progress report.
    loop.WindDown(file);
    // Every trailer is written: the outputs are complete and go in place when released.
    FOutputsComplete = true;
  } catch (...) {
    transcode_cleanup(state);
    throw;
  }
  transcode_cleanup(state);
}

// FOutputRuns runs parallel to ost_table and FInputRuns to the input streams, so RunOf can index
// them by position.
TTranscodeLoop::TTranscodeLoop(TCustomFFmpeg& AJob, TTranscodeState& AState)
    : Job(AJob),
      State(AState),
      FClocks(AJob.Fnb_input_streams),
      FPacket(NewPacket()),
      FSentPacket(NewPacket()),
      FDecoded(NewFrame()),
      FWriter(AJob),
      FOutputRuns(AState.ost_table.size()),
      FInputRuns(AJob.Fnb_input_streams),
      FWorkPacket(NewPacket()),
      FEncoded(NewPacket()),
      FFiltered(NewFrame()),
      FInputPicture(NewFrame()),
      FOutputPicture(NewFrame()) {
  // Each output gets its own work and converted frames, so outputs never share a frame buffer.
  for (TOutputRun& run : FOutputRuns) {
    run.work = NewFrame();
    run.converted = NewFrame();
  }
  // Decoders get packets in microseconds, so that their best-effort timestamps come back in
  // microseconds and in display order.
  for (int i = 0; i < Job.Fnb_input_streams; ++i)
    if (Job.Finput_streams[i].decoding_needed) {
      AVCodecContext* dec = Job.Finput_streams[i].dec_ctx.get();
      // Subtitle packets reach their decoder as read (see DecodeSubtitle), so their decoder keeps
      // the stream's own time base.
      dec->pkt_timebase = dec->codec_type == AVMEDIA_TYPE_SUBTITLE
                              ? Job.Finput_streams[i].st->time_base
                              : AV_TIME_BASE_Q;
    }
  // INT32_MAX is the no-limit value. Any other value in any output makes the loop frame-limited,
  // which rules out decoding ahead.
  FFrameLimited = std::any_of(Job.Fmax_frames.begin(), Job.Fmax_frames.end(),
                              [](int ALimit) { return ALimit != INT32_MAX; });
  // The clocks start from the streams' current timestamps, so InputPosition is meaningful from the
  // first trial measurement.
  SyncClocks();
}

// AOst must be an entry of ost_table; its run shares its index. The search is linear in the number
// of outputs.
TOutputRun& TTranscodeLoop::RunOf(const TAVOutputStream& AOst) {
  const auto at = std::find(State.ost_table.begin(), State.ost_table.end(), &AOst);
  return FOutputRuns[at - State.ost_table.begin()];
}

// AIst must be an element of Finput_streams; the pointer difference is its index.
TInputRun& TTranscodeLoop::RunOf(const TAVInputStream& AIst) {
  return FInputRuns[&AIst - Job.Finput_streams.data()];
}

// Copies the stream timestamps into FClocks. InputPosition reads FClocks, and after decoding ahead
// this brings in what the output side last set.
void TTranscodeLoop::SyncClocks() {
  for (int i = 0; i < Job.Fnb_input_streams; ++i) {
    FClocks[i].pts = Job.Finput_streams[i].pts;
    FClocks[i].next_pts = Job.Finput_streams[i].next_pts;
  }
}

// ---- the loop ------------------------------------------------------------------------------

int TTranscodeLoop::Loop() {
  // Both the elapsed-time base and the report throttle in PacketDone start here.
  Job.Ftimer_start = FF.av_gettime();
  FLastReport = Job.Ftimer_start;
  std::fill(State.no_packet.begin(), State.no_packet.end(), 0);
  // On one thread ReadInputs does everything, and its result is the file the loop ended on.
  if (!MayDecodeAhead()) return ReadInputs();
  if (Job.FDecodeAhead == daWherePays) {
    int file = 0;
    // When the trial decides against decoding ahead, ReadInputs has already run to the end and
    // file holds its result.
    if (!AheadAfterTrial(file)) return file;
  }
  // ReadInputs runs on the pipeline's thread while this thread consumes its events. Finish is
  // called on both paths before FPipeline is cleared.
  TDecodePipeline pipeline(Job);
  FPipeline = &pipeline;
  try {
    pipeline.Start([this] { ReadInputs(); });
    ConsumeInputEvents(pipeline);
  } catch (...) {
    pipeline.Finish();
    FPipeline = nullptr;
    throw;
  }
  pipeline.Finish();
  FPipeline = nullptr;
  // The wind-down goes on on this thread, from the clocks the output side kept.
  SyncClocks();
  // Decoding ahead is only allowed with one input file, so the file index is always 0 here.
  return 0;
}

// Returns true only when the trial ran its full length and its measurement says decoding ahead
// pays. Otherwise AFile holds the file that ReadInputs ended on, and every input has been read on
// this thread.
bool TTranscodeLoop::AheadAfterTrial(int& AFile) {
  TDecodeAheadFacts facts = AheadFacts();
  if (!DecodeAheadPays(facts)) {
    AFile = ReadInputs();
    return false;
  }
  // The trial starts from the current time, the machine's CPU times and the input position, so
  // Measure can compare them with the values at its end.
  FTrial.Start(MonotonicMicros(), ReadMachineTimes(), InputPosition());
  FTrialRunning = true;
  try {
    AFile = ReadInputs();
  } catch (...) {
    FTrialRunning = false;
    throw;
  }
  FTrialRunning = false;
  // Ended before the trial was over: the input is through, or the loop must stop.
  const std::int64_t now = MonotonicMicros();
  if (!FTrial.Over(now) || InputStopped()) return false;
  // The expected output length, cut to the recording time if one is set, lets Measure estimate the
  // time left.
  std::int64_t length = Job.FTotalOutputDuration;
  if (Job.Frecording_time != NoTimeLimit) length = std::min(length, Job.Frecording_time);
  FTrial.Measure(now, ReadMachineTimes(), InputPosition(), length, facts);
  const bool ahead = DecodeAheadPays(facts);
  if (Job.Fverbose >= 0) {
    std::string idle = "the machine's idle time is not known";
    // A negative SpareCores or RemainingSeconds means the value is unknown, and the message says
    // so.
    if (facts.SpareCores >= 0) idle = Format("%.1f cores were idle", facts.SpareCores);
    std::string remaining = "the time left is not known";
    if (facts.RemainingSeconds >= 0)
      remaining = Format("about %.1f s left on one thread", facts.RemainingSeconds);
    GetLogger().Log(
        &Job, llVerbose,
        Format("%s: reading and decoding took %.0f %% of the time, %s, the conversion kept %.1f "
               "cores busy, %s; decoding ahead would save %.0f %% of the time",
               ahead ? "Decoding ahead on a thread of its own" : "Decoding on one thread",
               facts.InputShare * 100, idle.c_str(), facts.BusyCores, remaining.c_str(),
               AheadWallGain(facts) * 100));
  }
  if (ahead) return true;
  // No gain: reading goes on on this thread from where the trial stopped, to the end.
  AFile = ReadInputs();
  return false;
}

bool TTranscodeLoop::MayDecodeAhead() const {
  if (Job.FDecodeAhead == daNever) return false;
  // Which file to read next, and whether to read on, depend on what was written when there are
  // several inputs (the lagging output), a frame limit or a size limit; in join mode the file
  // switch drains and reopens the encoders. Then reading waits for the output, as on one
  // thread.
  if (Job.FJoinMode || Job.Fnb_input_files != 1 || FFrameLimited || Job.Flimit_filesize != 0)
    return false;
  // Filters may retime pictures, and the output side then leaves the retimed pts in the stream's
  // record, where the discontinuity check and the recording-time check of a packet without pts
  // would read it: with filters, those checks must not be in use.
  if (Job.FEnableFilter && ((Job.Finput_files[0].ctx->iformat->flags & AVFMT_TS_DISCONT) ||
                            Job.Frecording_time != NoTimeLimit))
    return false;
  // Something to decode, besides subtitles, which the output side decodes.
  const bool decoding = std::any_of(
      Job.Finput_streams.begin(), Job.Finput_streams.begin() + Job.Fnb_input_streams,
      [](const TAVInputStream& AIst) {
        const AVMediaType kind = AIst.st->codecpar->codec_type;
        return AIst.decoding_needed && (kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO);
      });
  if (!decoding) return false;
  return true;
}

// The earliest pts, in microseconds, among decoded audio and video streams that have one, or 0 if
// none has. Example: video at 2,000,000 and audio at 1,950,000 give 1,950,000.
std::int64_t TTranscodeLoop::InputPosition() const {
  std::int64_t position = INT64_MAX;
  for (int i = 0; i < Job.Fnb_input_streams; ++i) {
    const TAVInputStream& ist = Job.Finput_streams[i];
    const AVMediaType kind = ist.st->codecpar->codec_type;
    if (ist.decoding_needed && (kind == AVMEDIA_TYPE_VIDEO || kind == AVMEDIA_TYPE_AUDIO) &&
        FClocks[i].pts != AV_NOPTS_VALUE)
      position = std::min(position, FClocks[i].pts);
  }
  return position == INT64_MAX ? 0 : position;
}

TDecodeAheadFacts TTranscodeLoop::AheadFacts() const {
  TDecodeAheadFacts facts;
  facts.Cores = FF.av_cpu_count();
  const auto run = [](const AVCodecContext& AContext) {
    // own marks a codec that runs threads of its own, so ThreadingOf can count them apart from the
    // context's thread settings.
    const bool own = AContext.codec && (AContext.codec->capabilities & AV_CODEC_CAP_OTHER_THREADS);
    return TCodecRun{AContext.codec_type == AVMEDIA_TYPE_VIDEO,
                     ThreadingOf(AContext.active_thread_type, AContext.thread_count, own)};
  };
  for (int i = 0; i < Job.Fnb_input_streams; ++i) {
    const TAVInputStream& ist = Job.Finput_streams[i];
    if (ist.decoding_needed && ist.dec_ctx) facts.Decoders.push_back(run(*ist.dec_ctx));
  }
  for (const TAVOutputStream* ost : State.ost_table)
    if (ost->encoding_needed && ost->enc_ctx) facts.Encoders.push_back(run(*ost->enc_ctx));
  return facts;
}

// Broken is checked again after CheckPaused, because a pause can end in a stop. The front event is
// delivered before Next moves on.
void TTranscodeLoop::ConsumeInputEvents(TDecodePipeline& APipeline) {
  for (;;) {
    const TInputEvent& event = APipeline.Front();
    if (event.Kind == ieEnd || Job.Broken()) return;
    Job.CheckPaused();
    if (Job.Broken()) return;
    Deliver(event);
    APipeline.Next();
  }
}

// ---- output side ---------------------------------------------------------------------------

void TTranscodeLoop::Deliver(const TInputEvent& AEvent) {
  switch (AEvent.Kind) {
    case iePacket:
      OutputPacket(AEvent);
      break;
    case ieFrame:
      if (Job.Finput_streams[AEvent.Index].st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
        OutputAudio(AEvent);
      else
        OutputVideo(AEvent);
      break;
    case ieDrained:
      FlushOutputs(AEvent.Index);
      break;
    case ieMessage:
      GetLogger().Log(&Job, AEvent.Level, AEvent.Message);
      break;
    case ieDone:
      PacketDone(AEvent);
      break;
    case ieFailed:
      // Rethrows on this thread the failure the reading thread recorded, so it ends the loop like
      // a failure on one thread. No break is needed, since the call does not return.
      std::rethrow_exception(AEvent.Failure);
    case ieEnd:
      break;
  }
}

void TTranscodeLoop::OutputPacket(const TInputEvent& AEvent) {
  TAVInputStream& ist = Job.Finput_streams[AEvent.Index];
  // The clocks are updated even for an event without a packet, which carries only timestamps.
  ist.pts = AEvent.Pts;
  ist.next_pts = AEvent.NextPts;
  if (!AEvent.Packet) return;
  const AVPacket& packet = *AEvent.Packet;
  // A subtitle event still on screen at the start time is kept for what remains of it.
  const bool subtitle = ist.st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
  const std::int64_t end = subtitle && packet.duration > 0
                               ? ist.pts + ToMicro(packet.duration, ist.st->time_base)
                               : ist.pts;
  // Example: with a start time of 10 s, a subtitle at 9 s lasting 3 s ends at 12 s and is copied.
  // A non-subtitle packet at 9 s is not, since its end equals its pts.
  const bool started = Job.Fstart_time == 0 || ist.pts >= Job.Fstart_time || end > Job.Fstart_time;
  for (TAVOutputStream* ost : State.ost_table)
    if (ost->source_index == AEvent.Index && !ost->encoding_needed && started)
      CopyPacket(*ost, ist, packet);
  if (ist.decoding_needed && ist.st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE &&
      !DecodeSubtitle(AEvent.Index, packet))
    FPacketFailed = true;
}

void TTranscodeLoop::PacketDone(const TInputEvent& AEvent) {
  // The exchange also clears the subtitle flag, so a failure is reported once.
  const bool failed = AEvent.Failed || std::exchange(FPacketFailed, false);
  if (failed) {
    const TAVInputStream& ist = Job.Finput_streams[AEvent.Index];
    const std::string message = Format("Error while decoding stream #%d.%d (%s)", ist.file_index,
                                       ist.st->index, MediaKindName(ist.st->codecpar->codec_type));
    if (Job.Fexit_on_error) throw FFmpegException(fkDecode, message);
    if (Job.Fverbose >= 0) GetLogger().Log(&Job, llVerbose, message);
    return;
  }
  const std::int64_t now = FF.av_gettime();
  // Progress reports are throttled to one per ReportInterval microseconds, and a failed packet
  // skips the report.
  if (now - FLastReport > Job.ReportInterval) {
    FLastReport = now;
    report_progress(false, AEvent.File);
  }
}

// ---- wind-down -----------------------------------------------------------------------------

void TTranscodeLoop::WindDown(int AFile) {
  for (int i = 0; i < Job.Fnb_input_streams; ++i) {
    TAVInputStream& ist = Job.Finput_streams[i];
    // Streams already flushed by a join-mode file switch are not flushed twice.
    if (ist.decoding_needed && !ist.decoder_flushed) process_input_packet(i, nullptr);
  }
  // In join mode every input writes into one output.
  const int outputs = Job.FJoinMode ? 1 : Job.Fnb_output_files;
  // The trailer's result includes the last flush of the output's buffer: a write refused there (a
  // full disk) leaves the file incomplete, which makes the job fail, after every trailer was tried.
  int trailerFailure = 0;
  // Every trailer is tried, and only the first failure is raised afterwards.
  for (int slot = 0; slot < outputs; ++slot) {
    const int ret = FF.av_write_trailer(Job.OutputContext(slot));
    if (ret < 0 && trailerFailure == 0) trailerFailure = ret;
  }
  if (trailerFailure < 0)
    Job.RaiseMuxerFailure(fkWrite, ffmpeg_error_text("av_write_trailer()", trailerFailure),
                          trailerFailure);
  // The SWF header is mended after the trailers, once the file is complete.
  for (int slot = 0; slot < outputs; ++slot) MendSwfHeader(slot);
  report_progress(true, AFile);
  // The end of the output as written: of the stream that reaches furthest.
  Job.FConvertedDuration = 0;
  for (const TAVOutputStream* ost : State.ost_table)
    Job.FConvertedDuration = std::max(Job.FConvertedDuration, FWriter.OutputTime(*ost));
  for (TAVOutputStream* ost : State.ost_table) ost->graph.reset();
  Job.FEncoderList.CloseAll();
  Job.FDecoderList.CloseAll();
  Job.FFinished = !Job.Broken();
}

// Applies only to an audio-only SWF output with a target that is not written directly. Any video
// stream returns at once. The last audio stream found supplies the sample rate and frame size.
void TTranscodeLoop::MendSwfHeader(int ASlot) {
  const AVFormatContext* oc = Job.OutputContext(ASlot);
  if (std::strcmp(oc->oformat->name, "swf") != 0 ||
      ASlot >= static_cast<int>(Job.Foutput_targets.size()))
    return;
  const AVCodecParameters* audio = nullptr;
  for (unsigned i = 0; i < oc->nb_streams; ++i) {
    const AVCodecParameters* par = oc->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) return;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) audio = par;
  }
  const TSafeOutput& target = Job.Foutput_targets[ASlot];
  if (!audio || target.Direct()) return;
  // A header that claims another length is a broken file: the output fails instead.
  if (!MendAudioOnlySwfHeader(target.WriteName(), audio->sample_rate, audio->frame_size))
    throw FFmpegException(
        fkWrite,
        Format("Output file #%d: the SWF header of its sound could not be written", ASlot));
}

// ---- decoded frames ------------------------------------------------------------------------

void TTranscodeLoop::OutputAudio(const TInputEvent& AEvent) {
  TAVInputStream& ist = Job.Finput_streams[AEvent.Index];
  AVFrame& frame = *AEvent.Frame;
  // The samples go on as decoded, planar or packed: the resampler, the converter and the FIFO
  // take either. Only the audio hook sees them interleaved.
  const auto decodedFormat = static_cast<AVSampleFormat>(frame.format);
  const AVSampleFormat format = FF.av_get_packed_sample_fmt(decodedFormat);
  const bool planar = FF.av_sample_fmt_is_planar(decodedFormat);
  const int bps = FF.av_get_bytes_per_sample(format);
  const int channels = frame.ch_layout.nb_channels;
  const int size = PackedAudioBytes(frame);
  ist.pts = AEvent.Pts;
  ist.next_pts = AEvent.NextPts;
  if (Job.FOnAudioHook) {
    const std::uint8_t* interleaved = frame.extended_data[0];
    if (planar) {
      // The buffer grows to at least 192,000 bytes, so small frames do not reallocate each time.
      // Example: a need of 8192 bytes gives 192,000.
      if (static_cast<int>(Fsamples.size()) < size) Fsamples.resize(std::max(size, 192000));
      InterleaveSamples(frame.extended_data, channels, frame.nb_samples, bps, Fsamples.data());
      interleaved = Fsamples.data();
    }
    Job.FOnAudioHook(&Job, ist.pts, interleaved, size, frame.sample_rate, channels, format);
  }
  // 256 is unity volume. Planar audio is scaled plane by plane; example: 4096 bytes over 2 planes
  // gives 2048 bytes each.
  if (Job.Faudio_volume != 256) {
    if (FF.av_frame_make_writable(&frame) < 0)
      throw FFmpegException("Out of memory in do_audio_out");
    const int planes = planar ? channels : 1;
    for (int p = 0; p < planes; ++p)
      ApplyVolume(frame.extended_data[p], size / planes, format, Job.Faudio_volume);
  }
  if (Job.Frate_emu) {
    // Rate emulation sleeps until the wall clock since the stream's start reaches its pts, in
    // whole milliseconds. Example: 2,500 microseconds ahead sleeps 2000.
    const std::int64_t ahead = ist.pts - (FF.av_gettime() - ist.start);
    if (ahead > 1000) FF.av_usleep(static_cast<unsigned>(ahead / 1000 * 1000));
  }
  // A chunk that ends before the start time is dropped; one across it is cut by its output.
  if (Job.Fstart_time != 0 && ist.next_pts <= Job.Fstart_time) return;
  const TDecodedAudio decoded{decodedFormat, frame.sample_rate, channels, &frame.ch_layout};
  for (TAVOutputStream* ost : State.ost_table)
    if (ost->source_index == AEvent.Index && ost->encoding_needed)
      do_audio_out(*ost, ist, frame.extended_data, frame.nb_samples, decoded);
}

void TTranscodeLoop::OutputVideo(const TInputEvent& AEvent) {
  TAVInputStream& ist = Job.Finput_streams[AEvent.Index];
  // Only a timed event moves pts; otherwise the previous pts stays.
  if (AEvent.Timed) ist.pts = AEvent.Pts;
  ist.next_pts = AEvent.NextPts;
  AVFrame* picture = AEvent.Frame;
  RunOf(ist).quality = static_cast<float>(picture->quality);
  prepare_decoded_picture(ist, picture);
  if (Job.Frate_emu) {
    const std::int64_t ahead = ist.pts - (FF.av_gettime() - ist.start);
    if (ahead > 1000) FF.av_usleep(static_cast<unsigned>(ahead / 1000 * 1000));
  }
  // Unlike audio, a picture is judged by its own pts and is never cut, only dropped.
  if (Job.Fstart_time != 0 && ist.pts < Job.Fstart_time) return;
  for (TAVOutputStream* ost : State.ost_table)
    if (ost->source_index == AEvent.Index && ost->encoding_needed)
      FilterAndEncode(*ost, ist, picture);
}

void TTranscodeLoop::FilterAndEncode(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame) {
  // Without a graph a null frame does nothing here, because FlushOutputs flushes the encoder
  // itself.
  if (!Job.FEnableFilter || !AOst.graph) {
    if (!AFrame) return;
    const int size = encode_video_frame(AOst, AIst, AFrame);
    if (!Job.Fvstats_filename.empty() && size) write_video_stats(AOst, size);
    return;
  }
  TVideoFilterPipeline& pipeline = *AOst.graph;
  if (AFrame) {
    if (AFrame->sample_aspect_ratio.num == 0)
      AFrame->sample_aspect_ratio = AIst.st->sample_aspect_ratio;
    // The frame gets the stream's microsecond pts in the graph source's time base.
    AFrame->pts = FromMicro(AIst.pts, pipeline.Source()->outputs[0]->time_base);
    if (pipeline.Push(AFrame) < 0) return;
  } else if (pipeline.Flush() < 0) {
    return;
  }
  const AVRational sinkBase = FF.av_buffersink_get_time_base(pipeline.Sink());
  while (pipeline.Pull(FFiltered) >= 0) {
    AVFrame* filtered = FFiltered.get();
    // A filtered pts is written back to the input stream in microseconds. This is the retimed pts
    // that MayDecodeAhead guards against.
    if (filtered->pts != AV_NOPTS_VALUE) AIst.pts = ToMicro(filtered->pts, sinkBase);
    // The filter's aspect ratio is taken only when no frame aspect ratio was set for the output.
    if (filtered->sample_aspect_ratio.num && AOst.frame_aspect_ratio == 0)
      AOst.enc_ctx->sample_aspect_ratio = filtered->sample_aspect_ratio;
    const int size = encode_video_frame(AOst, AIst, filtered);
    if (!Job.Fvstats_filename.empty() && size) write_video_stats(AOst, size);
  }
}

bool TTranscodeLoop::DecodeSubtitle(int AIndex, const AVPacket& APacket) {
  TAVInputStream& ist = Job.Finput_streams[AIndex];
  AVSubtitle sub{};
  int got = 0;
  // The packet is referenced into the work packet because the decoder takes a non-const packet. It
  // returns false on a failed reference or decode, and true when nothing was decoded.
  AVPacket* copy = FWorkPacket.get();
  if (FF.av_packet_ref(copy, &APacket) < 0) return false;
  const int ret = FF.avcodec_decode_subtitle2(ist.dec_ctx.get(), &sub, &got, copy);
  FF.av_packet_unref(copy);
  if (ret < 0) return false;
  if (!got) return true;
  // An event still on screen at the start time is kept for what remains of it.
  const std::int64_t end = sub.end_display_time == UINT32_MAX
                               ? ist.pts
                               : ist.pts + std::int64_t{1000} * sub.end_display_time;
  if (Job.Fstart_time == 0 || ist.pts >= Job.Fstart_time || end > Job.Fstart_time)
    for (TAVOutputStream* ost : State.ost_table)
      if (ost->source_index == AIndex && ost->encoding_needed)
        encode_subtitle(*ost, ist, sub, APacket.pts);
  FF.avsubtitle_free(&sub);
  return true;
}

void TTranscodeLoop::FlushOutputs(int AIndex) {
  for (TAVOutputStream* ost : State.ost_table) {
    if (ost->source_index != AIndex || !ost->encoding_needed) continue;
    switch (ost->enc_ctx->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
        flush_audio(*ost);
        break;
      case AVMEDIA_TYPE_VIDEO:
        // The graph is drained into the encoder first, so its last frames are encoded before the
        // encoder gets the end.
        if (Job.FEnableFilter && ost->graph)
          FilterAndEncode(*ost, Job.Finput_streams[AIndex], nullptr);
        encode_frame(*ost, nullptr);
        break;
      default:
        break;
    }
  }
}

// ---- stream copy and packet writing --------------------------------------------------------

void TTranscodeLoop::CopyPacket(TAVOutputStream& AOst, TAVInputStream& AIst,
                                const AVPacket& APacket) {
  // Packets are skipped until the first keyframe unless initial non-keyframes are wanted.
  // frame_number counts only packets written, so one skip does not end the wait.
  if (AOst.frame_number == 0 && !(APacket.flags & AV_PKT_FLAG_KEY) &&
      !Job.Fcopy_initial_nonkeyframes)
    return;
  const AVRational in = AIst.st->time_base, out = AOst.st->time_base;
  // The start time is subtracted so the output begins at 0. Example: start 10 s in 1/1000 is
  // 10000, so pts 10500 becomes 500.
  const std::int64_t start = FromMicro(Job.Fstart_time, out);
  if (AOst.enc_ctx->codec_type == AVMEDIA_TYPE_AUDIO) {
    Job.Faudio_size += APacket.size;
  } else if (AOst.enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
    Job.Fvideo_size += APacket.size;
    // sync_opts counts copied video packets, which the join switch carries into the next block.
    ++AOst.sync_opts;
  }
  AVPacket* opkt = FWorkPacket.get();
  if (FF.av_packet_ref(opkt, &APacket) < 0) throw FFmpegException("Out of memory");
  opkt->stream_index = AOst.index;
  opkt->pts = APacket.pts != AV_NOPTS_VALUE ? FF.av_rescale_q(APacket.pts, in, out) - start
                                            : AV_NOPTS_VALUE;
  // A missing dts is taken from the stream's microsecond pts.
  opkt->dts = (APacket.dts != AV_NOPTS_VALUE ? FF.av_rescale_q(APacket.dts, in, out)
                                             : FromMicro(AIst.pts, out)) -
              start;
  opkt->duration = FF.av_rescale_q(APacket.duration, in, out);
  // A subtitle event on screen at the start time: from the start, for what remains of it.
  if (AOst.enc_ctx->codec_type == AVMEDIA_TYPE_SUBTITLE && opkt->pts != AV_NOPTS_VALUE &&
      opkt->pts < 0) {
    // Example: pts -2000 with duration 5000 becomes pts and dts 0 with duration 3000.
    opkt->duration += opkt->pts;
    opkt->pts = opkt->dts = 0;
  }
  FWriter.write_output_packet(AOst, opkt);
  FF.av_packet_unref(opkt);
  ++AOst.frame_number;
}
