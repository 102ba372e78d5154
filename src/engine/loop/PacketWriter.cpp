// SPDX-License-Identifier: GPL-3.0-or-later
// Packet writing: bitstream filters in chain order, the DTS guard, the muxer.
#include "loop/PacketWriter.h"

#include <algorithm>

#include "FFLog.h"
#include "FFUtils.h"
#include "TextFormat.h"
#include "loop/DtsGuard.h"

TPacketWriter::TPacketWriter(TCustomFFmpeg& AJob) : Job(AJob) {}

std::int64_t TPacketWriter::OutputTime(const TAVOutputStream& AOst) {
  return FF.av_rescale_q(FClocks[AOst.st].end_ts, AOst.st->time_base, AV_TIME_BASE_Q);
}

std::int64_t TPacketWriter::LastDts(const TAVOutputStream& AOst) {
  return FClocks[AOst.st].last_dts;
}

void TPacketWriter::write_output_packet(TAVOutputStream& AOst, AVPacket* APacket) {
  WriteThrough(AOst, APacket, 0);
}

void TPacketWriter::WriteThrough(TAVOutputStream& AOst, AVPacket* APacket, std::size_t AFilter) {
  if (AFilter == AOst.bitstream_filter_contexts.size()) {
    // A filter may put its packets out in a time base of its own (pcm_rechunk: the sample rate).
    if (AFilter > 0)
      FF.av_packet_rescale_ts(APacket, AOst.bitstream_filter_contexts.back()->time_base_out,
                              AOst.st->time_base);
    Mux(AOst, APacket);
    return;
  }
  AVBSFContext* bsf = AOst.bitstream_filter_contexts[AFilter].get();
  TPacketPtr input(FF.av_packet_clone(APacket));
  int ret = input ? FF.av_bsf_send_packet(bsf, input.get()) : AVERROR(ENOMEM);
  if (ret < 0) {
    const std::string message = ffmpeg_error_text(
        Format("%s failed for stream %d, codec %s", bsf->filter->name, APacket->stream_index,
               AOst.encoding_needed && AOst.enc ? AOst.enc->name : "copy"),
        ret);
    if (Job.Fexit_on_error) throw FFmpegException(message);
    GetLogger().Log(&Job, llError, message);
    WriteThrough(AOst, APacket, AFilter + 1);  // the packet goes on unfiltered
    return;
  }
  TPacketPtr output(FF.av_packet_alloc());
  if (!output) throw FFmpegException("Out of memory");
  while (FF.av_bsf_receive_packet(bsf, output.get()) >= 0) {
    WriteThrough(AOst, output.get(), AFilter + 1);
    FF.av_packet_unref(output.get());
  }
}

void TPacketWriter::Mux(TAVOutputStream& AOst, AVPacket* APacket) {
  TStreamClock& run = FClocks[AOst.st];
  APacket->stream_index = AOst.index;
  // The muxer refuses a DTS that does not rise; such a packet (a discontinuous copy, joined
  // inputs) is moved just behind the previous one.
  const TGuardedTimestamps guarded =
      GuardDts(run.last_dts, APacket->dts, APacket->pts, AV_NOPTS_VALUE);
  if (guarded.moved)
    GetLogger().Log(&Job, llWarning,
                    "Output stream #%d.%d: DTS %lld does not rise above %lld, written as %lld",
                    AOst.file_index, AOst.index, static_cast<long long>(APacket->dts),
                    static_cast<long long>(run.last_dts), static_cast<long long>(guarded.dts));
  APacket->dts = guarded.dts;
  APacket->pts = guarded.pts;
  if (APacket->dts != AV_NOPTS_VALUE) run.last_dts = APacket->dts;
  const std::int64_t at = APacket->dts != AV_NOPTS_VALUE ? APacket->dts : APacket->pts;
  if (at != AV_NOPTS_VALUE)
    run.end_ts = std::max(run.end_ts, at + std::max<std::int64_t>(APacket->duration, 0));
  int ret = 0;
  {
    const TCustomFFmpeg::TOutputWriteScope writing;
    ret = FF.av_interleaved_write_frame(Job.OutputContext(AOst.file_index), APacket);
  }
  if (ret < 0)
    Job.RaiseMuxerFailure(fkWrite, ffmpeg_error_text("av_interleaved_write_frame()", ret), ret);
}
