// SPDX-License-Identifier: GPL-3.0-or-later
// The input side of the transcode loop: the input choice, reading, timestamp correction and
// decoding, and the hand-over of each step to the output side.
#include <algorithm>
#include <cmath>

#include "FFLog.h"
#include "FFUtils.h"
#include "loop/FFmpegLoop.h"
#include "loop/InputTimestamps.h"

namespace {

int KindIndex(AVMediaType AKind) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      return mfVideo;
    case AVMEDIA_TYPE_AUDIO:
      return mfAudio;
    case AVMEDIA_TYPE_SUBTITLE:
      return mfSubtitle;
    default:
      return mfData;
  }
}

}  // namespace

bool TTranscodeLoop::InputStopped() const {
  return Job.Broken() || (FPipeline && FPipeline->Finishing());
}

void TTranscodeLoop::Emit(const TInputEvent& AEvent) {
  if (FPipeline) {
    FPipeline->Push(AEvent);
    return;
  }
  if (FTrialRunning) {
    const std::int64_t start = MonotonicMicros();
    Deliver(AEvent);
    FTrial.Output(MonotonicMicros() - start,
                  AEvent.Kind == ieFrame && AEvent.Frame->nb_samples == 0);
  } else {
    Deliver(AEvent);
  }
  if (AEvent.Index >= 0) {
    const TAVInputStream& ist = Job.Finput_streams[AEvent.Index];
    FClocks[AEvent.Index].pts = ist.pts;
    FClocks[AEvent.Index].next_pts = ist.next_pts;
  }
}

void TTranscodeLoop::EmitMessage(TLogLevel ALevel, const std::string& AMessage) {
  if (!GetLogger().Passes(ALevel)) return;
  TInputEvent event;
  event.Kind = ieMessage;
  event.Level = ALevel;
  event.Message = AMessage;
  Emit(event);
}

bool TTranscodeLoop::ChooseInput(int& AFile) {
  const std::size_t n = State.block_size;
  if (Job.FJoinMode) {
    for (std::size_t o = n * AFile; o < n * AFile + n && o < State.ost_table.size(); ++o) {
      const TAVOutputStream& ost = *State.ost_table[o];
      if (ost.frame_number >= Job.Fmax_frames[KindIndex(ost.enc_ctx->codec_type)]) return false;
    }
    return true;
  }
  double opts_min = 1e100, ipts_min = 1e100;
  int chosen = -1;
  for (const TAVOutputStream* ost : State.ost_table) {
    const TAVInputStream& ist = Job.Finput_streams[ost->source_index];
    if (ist.is_past_recording_time || State.no_packet[ist.file_index]) continue;
    // An output at its frame limit ends the reading. Frame numbers are the output side's: they
    // are read only while a limit is set, and decoding then does not run ahead.
    if (FFrameLimited &&
        ost->frame_number >= Job.Fmax_frames[KindIndex(ost->enc_ctx->codec_type)]) {
      chosen = -1;
      break;
    }
    if (Job.Finput_files[ist.file_index].eof_reached) continue;
    // A single input has nobody to lag behind.
    if (Job.Fnb_input_files == 1) {
      chosen = ist.file_index;
      continue;
    }
    const double opts = FWriter.OutputTime(*ost) / 1e6;
    const double ipts = static_cast<double>(FClocks[ost->source_index].pts);
    if (ipts < ipts_min) {
      ipts_min = ipts;
      if (Job.Finput_sync) chosen = ist.file_index;
    }
    if (opts < opts_min) {
      opts_min = opts;
      if (!Job.Finput_sync) chosen = ist.file_index;
    }
  }
  AFile = chosen;
  return chosen >= 0;
}

int TTranscodeLoop::ReadInputs() {
  int current = 0;  // join mode: the input being played
  while (!InputStopped()) {
    if (FTrialRunning && FTrial.Over(MonotonicMicros())) break;
    Job.CheckPaused();
    if (InputStopped()) break;
    int file = current;
    if (!ChooseInput(file)) {
      if (Job.FJoinMode || State.no_packet_count == 0) break;
      std::fill(State.no_packet.begin(), State.no_packet.end(), 0);
      State.no_packet_count = 0;
      FF.av_usleep(10000);
      continue;
    }
    if (Job.Flimit_filesize != 0) {
      AVIOContext* pb = Job.OutputContext(0)->pb;
      if (pb && IOContextPosition(pb) >= Job.Flimit_filesize) break;
    }
    TAVInputFile& in = Job.Finput_files[file];
    AVPacket* pkt = FPacket.get();
    const int ret = FF.av_read_frame(in.ctx.get(), pkt);
    if (ret == AVERROR(EAGAIN)) {
      State.no_packet[file] = 1;
      ++State.no_packet_count;
      continue;
    }
    if (ret < 0) {
      in.eof_reached = 1;
      if (Job.FJoinMode) {
        bool leave = false;
        SwitchJoinedFile(current, leave);
        if (leave) break;
        continue;
      }
      if (Job.Fopt_shortest) break;
      continue;
    }
    std::fill(State.no_packet.begin(), State.no_packet.end(), 0);
    if (Job.Fdo_pkt_dump)
      FF.av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, pkt, Job.Fdo_hex_dump,
                          in.ctx->streams[pkt->stream_index]);
    TInputEvent done;
    done.Kind = ieDone;
    done.File = current;
    if (pkt->stream_index < in.nb_streams) {
      const int index = in.ist_index + pkt->stream_index;
      if (!Job.Finput_streams[index].discard) {
        done.Index = index;
        done.Failed = !ProcessReadPacket(index, file);
      }
    }
    FF.av_packet_unref(pkt);
    Emit(done);
  }
  return current;
}

bool TTranscodeLoop::ProcessReadPacket(int AIndex, int AFile) {
  AVPacket* pkt = FPacket.get();
  TAVInputStream& ist = Job.Finput_streams[AIndex];
  TInputClock& clock = FClocks[AIndex];
  TAVInputFile& in = Job.Finput_files[AFile];
  const AVRational base = ist.st->time_base;
  // Offset and scale of the file's timestamps.
  const std::int64_t offset = FromMicro(Job.Finput_files_ts_offset[AFile], base);
  if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
  if (pkt->stream_index < Job.Fnb_input_files_ts_scale[AFile]) {
    const double scale = Job.Finput_files_ts_scale[AFile][pkt->stream_index];
    if (scale != 0) {
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = std::llrint(scale * pkt->pts);
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = std::llrint(scale * pkt->dts);
    }
  }
  // Discontinuities of demuxers that declare them move the file's offset. Elsewhere a
  // timestamp further from the stream's clock than the file lasts from the stream's start is
  // damage (a flipped bit of a packet header), not a gap to fill with hours of repeated
  // pictures: the packet goes on without timestamps and its stream's clock times it.
  if (!(in.ctx->iformat->flags & AVFMT_TS_DISCONT)) {
    const std::int64_t threshold = std::llrint(1000000.0 * Job.Fdts_delta_threshold);
    const std::int64_t streamStart =
        ist.st->start_time == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : ToMicro(ist.st->start_time, base);
    const std::int64_t length =
        LengthFromStreamStart(in.ctx->start_time, in.ctx->duration, streamStart, AV_NOPTS_VALUE);
    // A stream whose first timestamp lies that far from the input's first was stamped late (the
    // container then counts hours that hold nothing): all its timestamps move back by as much,
    // so that it keeps its own timing and starts with the input.
    const std::int64_t first = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (!clock.started && first != AV_NOPTS_VALUE) {
      clock.started = true;
      const std::int64_t inputStart = in.ctx->start_time == AV_NOPTS_VALUE
                                          ? AV_NOPTS_VALUE
                                          : in.ctx->start_time + Job.Finput_files_ts_offset[AFile];
      const std::int64_t start = ToMicro(first, base);
      if (BeyondTheFile(start, inputStart, length, threshold, AV_NOPTS_VALUE)) {
        clock.late_shift = inputStart - start;
        EmitMessage(llWarning,
                    "Input stream #%d.%d: starts at %0.3f s, %0.3f s after the input's first "
                    "timestamp, further than it lasts from there; it is moved to the input's start",
                    ist.file_index, ist.st->index, start / 1e6, (start - inputStart) / 1e6);
      }
    }
    if (clock.late_shift != 0) {
      const std::int64_t shift = FromMicro(clock.late_shift, base);
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += shift;
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
    }
    const std::int64_t reference = clock.next_pts;
    const auto beyond = [&](std::int64_t ATimestamp) {
      return BeyondTheFile(ATimestamp, reference, length, threshold, AV_NOPTS_VALUE);
    };
    const std::int64_t dts = ToMicro(pkt->dts, base), pts = ToMicro(pkt->pts, base);
    const std::int64_t damaged = beyond(dts) ? dts : beyond(pts) ? pts : AV_NOPTS_VALUE;
    if (damaged != AV_NOPTS_VALUE) {
      EmitMessage(llWarning,
                  "Input stream #%d.%d: timestamp %0.3f s lies %0.3f s from the stream's %0.3f "
                  "s, further than the file lasts; the packet is timed by its stream",
                  ist.file_index, ist.st->index, damaged / 1e6, (damaged - reference) / 1e6,
                  reference / 1e6);
      pkt->dts = pkt->pts = AV_NOPTS_VALUE;
    }
  } else if (pkt->dts != AV_NOPTS_VALUE && clock.next_pts != AV_NOPTS_VALUE) {
    const std::int64_t pkt_dts = ToMicro(pkt->dts, base);
    const std::int64_t delta = pkt_dts - clock.next_pts;
    if ((std::llabs(delta) > 1000000LL * Job.Fdts_delta_threshold || pkt_dts + 1 < clock.pts) &&
        !Job.Fcopy_ts) {
      Job.Finput_files_ts_offset[AFile] -= delta;
      if (Job.Fverbose > 2)
        EmitMessage(llVerbose, "timestamp discontinuity %lld, new offset= %lld",
                    static_cast<long long>(delta),
                    static_cast<long long>(Job.Finput_files_ts_offset[AFile]));
      pkt->dts -= FromMicro(delta, base);
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= FromMicro(delta, base);
    }
  }
  // Recording time.
  if (Job.Frecording_time != NoTimeLimit) {
    const std::int64_t limit = Job.Frecording_time + Job.Fstart_time;
    int past = -1;
    if (pkt->pts != AV_NOPTS_VALUE)
      past = FF.av_compare_ts(pkt->pts, base, limit, AV_TIME_BASE_Q) >= 0;
    else if (clock.pts != AV_NOPTS_VALUE)
      past = clock.pts >= limit;
    else if (pkt->dts != AV_NOPTS_VALUE)
      past = FF.av_compare_ts(pkt->dts, base, limit, AV_TIME_BASE_Q) >= 0;
    else
      EmitMessage(llDebug,
                  "no timestamp information to check whether recording time exhausted or not.");
    if (past == 1) {
      ist.is_past_recording_time = 1;
      return true;
    }
  }
  return process_input_packet(AIndex, pkt) >= 0;
}

int TTranscodeLoop::process_input_packet(int AIndex, const AVPacket* APacket) {
  TAVInputStream& ist = Job.Finput_streams[AIndex];
  TInputClock& clock = FClocks[AIndex];
  if (clock.next_pts == AV_NOPTS_VALUE) clock.next_pts = clock.pts;
  if (APacket) {
    if (APacket->dts != AV_NOPTS_VALUE)
      clock.next_pts = clock.pts = ToMicro(APacket->dts, ist.st->time_base);
    if (APacket->pts != AV_NOPTS_VALUE)
      clock.pending_pts = ToMicro(APacket->pts, ist.st->time_base);
  }
  clock.pts = clock.next_pts;
  if (APacket && !ist.decoding_needed) AdvanceWithoutDecoding(clock, ist, *APacket);
  // The output side copies the packet and decodes subtitles.
  TInputEvent event;
  event.Kind = iePacket;
  event.Index = AIndex;
  event.Pts = clock.pts;
  event.NextPts = clock.next_pts;
  if (APacket) {
    const bool subtitles =
        ist.decoding_needed && ist.st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
    const bool copied =
        std::any_of(State.ost_table.begin(), State.ost_table.end(), [AIndex](const auto* AOst) {
          return AOst->source_index == AIndex && !AOst->encoding_needed;
        });
    if (subtitles || copied) event.Packet = APacket;
  }
  Emit(event);
  if (!ist.decoding_needed) return 0;
  if (ist.st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
    const int ret = DecodeFrames(AIndex, APacket);
    if (ret < 0) return ret;
  }
  if (!APacket) {
    FF.avcodec_flush_buffers(ist.dec_ctx.get());
    TInputEvent drained;
    drained.Kind = ieDrained;
    drained.Index = AIndex;
    Emit(drained);
  }
  return 0;
}

void TTranscodeLoop::AdvanceWithoutDecoding(TInputClock& AClock, const TAVInputStream& AIst,
                                            const AVPacket& APacket) {
  const AVCodecParameters* par = AIst.st->codecpar;
  if (APacket.duration > 0) {
    AClock.next_pts += ToMicro(APacket.duration, AIst.st->time_base);
  } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0) {
    AClock.next_pts += 1000000LL * par->frame_size / par->sample_rate;
  } else if (par->codec_type == AVMEDIA_TYPE_VIDEO && AIst.st->r_frame_rate.num > 0) {
    AClock.next_pts += 1000000LL * AIst.st->r_frame_rate.den / AIst.st->r_frame_rate.num;
  }
}

int TTranscodeLoop::DecodeFrames(int AIndex, const AVPacket* APacket) {
  TAVInputStream& ist = Job.Finput_streams[AIndex];
  TInputClock& clock = FClocks[AIndex];
  AVCodecContext* dec = ist.dec_ctx.get();
  const bool video = dec->codec_type == AVMEDIA_TYPE_VIDEO;
  if (!video && dec->codec_type != AVMEDIA_TYPE_AUDIO) return -1;
  AVPacket* sent = nullptr;
  if (APacket) {
    sent = FSentPacket.get();
    if (FF.av_packet_ref(sent, APacket) < 0) return -1;
    sent->pts = video ? clock.pending_pts : ToMicro(APacket->pts, ist.st->time_base);
    sent->dts = clock.pts;
    sent->duration = ToMicro(APacket->duration, ist.st->time_base);
    if (video) clock.pending_pts = AV_NOPTS_VALUE;
  }
  int frames = 0;
  // Hands over every frame the decoder has ready; AVERROR(EAGAIN) or AVERROR_EOF when it has no
  // more, another negative code when it failed (or >= 0 after a stop request).
  const auto receive = [&] {
    AVFrame* frame = FDecoded.get();
    int ret;
    while ((ret = FF.avcodec_receive_frame(dec, frame)) >= 0) {
      if (++frames == 2 && APacket &&
          ((!ist.showed_multi_packet_warning && Job.Fverbose > 0) || Job.Fverbose > 1)) {
        EmitMessage(llError, "Multiple frames in a packet from stream %d", APacket->stream_index);
        ist.showed_multi_packet_warning = 1;
      }
      const bool timed = frame->best_effort_timestamp != AV_NOPTS_VALUE;
      if (AdvanceClock(AIndex, *frame)) {
        TInputEvent event;
        event.Kind = ieFrame;
        event.Index = AIndex;
        event.Pts = clock.pts;
        event.NextPts = clock.next_pts;
        event.Timed = !video || timed;
        event.Frame = frame;
        Emit(event);
      }
      FF.av_frame_unref(frame);
      if (InputStopped()) break;
    }
    return ret;
  };
  const auto failed = [](int ARet) {
    return ARet < 0 && ARet != AVERROR(EAGAIN) && ARet != AVERROR_EOF;
  };
  // Before the end of the packets is sent, the frames the decoder has ready are taken: while it
  // still holds a packet it answers the end with "try again".
  if (!sent && failed(receive())) return -1;
  int ret = FF.avcodec_send_packet(dec, sent);
  // The decoder may want its frames taken before it takes the packet, or the end of the packets:
  // they are handed over, and the packet or the end is sent again, so that none is lost. A
  // decoder that has none to give cannot take it.
  while (ret == AVERROR(EAGAIN)) {
    const int before = frames;
    if (failed(receive()) || frames == before) break;
    ret = FF.avcodec_send_packet(dec, sent);
  }
  if (sent) FF.av_packet_unref(sent);
  if (failed(ret) || ret == AVERROR(EAGAIN)) return -1;
  return failed(receive()) ? -1 : 0;
}

bool TTranscodeLoop::AdvanceClock(int AIndex, const AVFrame& AFrame) {
  const TAVInputStream& ist = Job.Finput_streams[AIndex];
  TInputClock& clock = FClocks[AIndex];
  const AVCodecContext* dec = ist.dec_ctx.get();
  if (dec->codec_type == AVMEDIA_TYPE_AUDIO) {
    const int size = PackedAudioBytes(AFrame);
    if (size <= 0) return false;
    const int bps = FF.av_get_bytes_per_sample(
        FF.av_get_packed_sample_fmt(static_cast<AVSampleFormat>(AFrame.format)));
    // The samples' own time: a decoder that holds packets back (frame threads) gives them out
    // after later packets have moved the clock on, and one that skips an encoder's priming
    // starts them later than their packet. Samples without a time follow the ones before.
    clock.pts = AFrame.best_effort_timestamp != AV_NOPTS_VALUE ? AFrame.best_effort_timestamp
                                                               : clock.next_pts;
    clock.next_pts +=
        1000000LL / bps * size /
        (static_cast<std::int64_t>(AFrame.sample_rate) * AFrame.ch_layout.nb_channels);
    return true;
  }
  if (AFrame.best_effort_timestamp != AV_NOPTS_VALUE)
    clock.next_pts = clock.pts = AFrame.best_effort_timestamp;
  if (dec->framerate.num != 0 && dec->framerate.den != 0) {
    const AVCodecParserContext* parser = FF.av_stream_get_parser(ist.st);
    const int tpf = std::max(dec->ticks_per_frame, 1);
    const int ticks = parser ? parser->repeat_pict + 1 : tpf;
    clock.next_pts += FF.av_rescale(1000000LL * dec->framerate.den, ticks,
                                    static_cast<std::int64_t>(dec->framerate.num) * tpf);
  }
  return true;
}
