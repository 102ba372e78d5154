// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up phase of a transcode: output checks, stream mapping, per-stream parameters, codecs,
// clocks, metadata, headers and the mapping report; and the transcode clean-up.
#include "setup/FFmpegSetup.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "FFLog.h"
#include "SafeDecoders.h"
#include "TextFormat.h"
#include "options/FFmpegValues.h"
#include "setup/EncoderTemplate.h"
#include "setup/FFmpegMapping.h"

namespace {

const char* KindName(const AVCodecContext* ACodec) {
  return MediaKindName(ACodec->codec_type);
}

// True when a program with that id lists the stream index; every program with a matching id is
// searched, and a context without programs gives false.
bool InSelectedProgram(const AVFormatContext* AContext, int AProgram, int AStreamIndex) {
  for (unsigned p = 0; p < AContext->nb_programs; ++p) {
    const AVProgram* program = AContext->programs[p];
    if (program->id != AProgram) continue;
    for (unsigned s = 0; s < program->nb_stream_indexes; ++s)
      if (static_cast<int>(program->stream_index[s]) == AStreamIndex) return true;
  }
  return false;
}

// Builds the records in index order, so mapping.Inputs[i] belongs to Finput_streams[i] and
// mapping.Outputs[o] to ost_table[o]; transcode_setup relies on that order when it copies results
// back.
TStreamMapping MappingOf(const TCustomFFmpeg& AJob, const TTranscodeState& AState) {
  TStreamMapping mapping;
  for (int i = 0; i < AJob.Fnb_input_streams; ++i) {
    const TAVInputStream& ist = AJob.Finput_streams[i];
    TMapInputStream s;
    s.Kind = ist.st->codecpar->codec_type;
    s.FileIndex = ist.file_index;
    s.DiscardAll = ist.st->discard >= AVDISCARD_ALL;
    // With no program selected (id 0), every stream counts as being in the program.
    s.InProgram =
        !AJob.Fopt_programid || InSelectedProgram(AJob.Finput_files[ist.file_index].ctx.get(),
                                                  AJob.Fopt_programid, ist.st->index);
    s.FrameCount = ProbeFrameCount(*ist.st->codecpar);
    s.discard = ist.discard;
    s.used = ist.used;
    mapping.Inputs.push_back(s);
  }
  for (int f = 0; f < AJob.Fnb_input_files; ++f)
    mapping.Files.push_back({AJob.Finput_files[f].ist_index, AJob.Finput_files[f].nb_streams});
  for (const TAVOutputStream* ost : AState.ost_table)
    mapping.Outputs.push_back({ost->file_index, ost->index, ost->enc_ctx->codec_type});
  // Only the first Fnb_stream_maps entries of Fstream_maps are taken.
  mapping.Maps.assign(AJob.Fstream_maps.begin(), AJob.Fstream_maps.begin() + AJob.Fnb_stream_maps);
  mapping.JoinMode = AJob.FJoinMode;
  mapping.ProgramSelected = AJob.Fopt_programid != 0;
  return mapping;
}

// In join mode each slot is dumped under the file name of output 0; the last argument 1 tells
// av_dump_format that the context is an output.
void DumpOutput(TCustomFFmpeg& AJob, int ASlot) {
  // The output's name, not the temporary it is written to.
  const std::string name = FileNameToUTF8(AJob.OutputFileName(AJob.FJoinMode ? 0 : ASlot));
  FF.av_dump_format(AJob.OutputContext(ASlot), ASlot, name.c_str(), 1);
}

// The streams whose encoders are opened: in join mode all blocks share the first block's.
int EncoderCount(const TCustomFFmpeg& AJob, const TTranscodeState& AState) {
  // Example: two slots of three streams each give 3 in join mode and 6 otherwise.
  return AJob.FJoinMode ? AState.block_size : static_cast<int>(AState.ost_table.size());
}

// Logs the message at error level for the job and then throws it, so calls inside the set-up's try
// block still reach ReportMapping.
void Raise(TCustomFFmpeg& AJob, const std::string& AMessage) {
  GetLogger().Log(&AJob, llError, AMessage);
  throw FFmpegException(AMessage);
}

// The instances of a bitstream filter chain for packets of those parameters and time base.
std::vector<TBSFContextPtr> BitstreamFilterChain(const std::vector<std::string>& ANames,
                                                 const AVCodecParameters* AParameters,
                                                 AVRational ATimeBase) {
  std::vector<TBSFContextPtr> chain;
  for (const std::string& name : ANames) {
    const AVBitStreamFilter* filter = FF.av_bsf_get_by_name(name.c_str());
    AVBSFContext* created = nullptr;
    // A name that no filter has and a failed allocation give the same message.
    if (!filter || FF.av_bsf_alloc(filter, &created) < 0)
      throw FFmpegException(Format("Unknown bitstream filter %s", name.c_str()));
    TBSFContextPtr context(created);
    // Each filter takes the previous filter's output parameters and output time base, and the
    // first takes the stream's, so changes made by one filter carry down the chain.
    const AVCodecParameters* in = chain.empty() ? AParameters : chain.back()->par_out;
    if (FF.avcodec_parameters_copy(context->par_in, in) < 0)
      throw FFmpegException("av_malloc failed");
    context->time_base_in = chain.empty() ? ATimeBase : chain.back()->time_base_out;
    if (FF.av_bsf_init(context.get()) < 0)
      throw FFmpegException(Format("Error initializing bitstream filter: %s", name.c_str()));
    chain.push_back(std::move(context));
  }
  return chain;
}

// Bitstream filters of a stream whose parameters are final: the muxer stream gets the parameters
// the last filter puts out and asks for its time base.
void OpenBitstreamFilters(TAVOutputStream& AOst) {
  AOst.bitstream_filter_contexts =
      BitstreamFilterChain(AOst.bitstream_filters, AOst.st->codecpar, AOst.st->time_base);
  if (AOst.bitstream_filter_contexts.empty()) return;
  const AVBSFContext& last = *AOst.bitstream_filter_contexts.back();
  // The muxer stream now describes the filtered packets, so its parameters are replaced by the
  // last filter's output.
  if (FF.avcodec_parameters_copy(AOst.st->codecpar, last.par_out) < 0)
    throw FFmpegException("av_malloc failed");
  AOst.st->time_base = last.time_base_out;
}

// The header may have given the stream another time base (Matroska: milliseconds), the one its
// packets come in: the chain is made again for it, from the parameters it was first made with.
void ReopenBitstreamFilters(TAVOutputStream& AOst) {
  if (AOst.bitstream_filter_contexts.empty()) return;
  // The stream's codecpar now holds the last filter's output, so the chain is rebuilt from the
  // first filter's saved input parameters, using the time base the header chose.
  AOst.bitstream_filter_contexts = BitstreamFilterChain(
      AOst.bitstream_filters, AOst.bitstream_filter_contexts.front()->par_in, AOst.st->time_base);
}

// The decoder's time base of old (one tick per field or frame) against the container's rate.
void ReportCodecFrameRate(TCustomFFmpeg& AJob, const TAVInputStream& AIst) {
  const AVCodecContext* dec = AIst.dec_ctx.get();
  if (dec->codec_type != AVMEDIA_TYPE_VIDEO || dec->framerate.num <= 0 || dec->framerate.den <= 0)
    return;
  // A zero or negative ticks_per_frame counts as 1. Example: framerate 30000/1001 with 2 ticks
  // gives tb 1001/60000; an r_frame_rate of 30000/1001 passes (60000 == 30000*2, 1001 == 1001) and
  // nothing is logged.
  const int ticks = dec->ticks_per_frame > 0 ? dec->ticks_per_frame : 1;
  const AVRational tb{dec->framerate.den, dec->framerate.num * ticks};
  const AVRational rate = AIst.st->r_frame_rate;
  if (tb.den != rate.num * ticks || tb.num != rate.den)
    GetLogger().Log(&AJob, llInfo,
                    "Seems stream %d codec frame rate differs from container frame rate: %2.2f "
                    "(%d/%d) -> %2.2f (%d/%d)",
                    AIst.st->index, static_cast<double>(tb.den) / tb.num, tb.den, tb.num,
                    rate.den ? static_cast<double>(rate.num) / rate.den : 0.0, rate.num, rate.den);
}

}  // namespace

std::string WithLibraryError(const std::string& AMessage) {
  const std::string line = LastLibraryError();
  return line.empty() ? AMessage : AMessage + " " + line;
}

// The steps run in order, and each reads what earlier ones stored in AState and the streams;
// mapping, for example, sets the source_index that per-stream set-up and the encoder loop use. A
// failure in steps 5 to 8 reports the mapping and rethrows, while an earlier failure throws
// without a report.
void TCustomFFmpeg::transcode_setup(TTranscodeState& AState) {
  // Step 1: real-time pacing starts now.
  if (Frate_emu)
    for (int i = 0; i < Fnb_input_streams; ++i) Finput_streams[i].start = FF.av_gettime();

  // Step 2: output checks.
  for (int slot = 0; slot < Fnb_output_files; ++slot) {
    AVFormatContext* oc = OutputContext(slot);
    // A slot counted without a context (only a job filled by hand) has nothing to set up.
    if (!oc) throw FFmpegException(Format("Output file #%d was not created", slot));
    // Slots beyond the end of Fnb_output_streams_for_file count as having no streams.
    const int count = slot < static_cast<int>(Fnb_output_streams_for_file.size())
                          ? Fnb_output_streams_for_file[slot]
                          : 0;
    // A format flagged AVFMT_NOSTREAMS may have no streams; any other empty output is dumped and
    // refused.
    if (count == 0 && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
      DumpOutput(*this, slot);
      throw FFmpegException(Format("Output file #%d does not contain any stream", slot));
    }
    // ost_table lists the streams slot by slot, so in join mode the first block_size entries are
    // those of slot 0.
    for (int i = 0; i < count; ++i)
      AState.ost_table.push_back(Foutput_streams_for_file[slot][i].get());
  }
  AState.block_size = Fnb_output_streams_for_file.empty() ? 0 : Fnb_output_streams_for_file[0];
  // One cleared flag per input file, with the count reset to zero.
  AState.no_packet.assign(Fnb_input_files, 0);
  AState.no_packet_count = 0;

  // Step 3: stream mapping.
  TStreamMapping mapping = MappingOf(*this, AState);
  AState.thresholds = MappingThresholds(mapping);
  const TMappingResult mapped = MapStreams(mapping);
  // MappingOf filled the records in input order, so their discard and used flags go back index for
  // index.
  for (int i = 0; i < Fnb_input_streams; ++i) {
    Finput_streams[i].discard = mapping.Inputs[i].discard;
    Finput_streams[i].used = mapping.Inputs[i].used;
  }
  // Sources and sync streams are stored before the check below, but on failure AState.mapped stays
  // false and no mapping report is given.
  for (std::size_t o = 0; o < mapped.Streams.size(); ++o) {
    TAVOutputStream& ost = *AState.ost_table[o];
    ost.source_index = mapped.Streams[o].Source;
    ost.sync_ist = &Finput_streams[mapped.Streams[o].Sync];
    ost.show_fps = 1;
  }
  if (!mapped.Ok()) {
    if (mapped.DumpSlot >= 0) DumpOutput(*this, mapped.DumpSlot);
    throw FFmpegException(mapped.Error);
  }
  AState.mapped = true;

  // Step 4: per-stream parameters.
  const TDecodedFrameUses uses{static_cast<bool>(FOnAudioHook),
                               FOnInputVideoHook || FOnOutputVideoHook,
                               FOnInputFrameHook || FOnOutputFrameHook, !PostHooks().Empty()};
  // uses holds the hooks and previews that need decoded frames; SetupCopy refuses a stream copy
  // when the matching one is set.
  for (std::size_t o = 0; o < AState.ost_table.size(); ++o) {
    TAVOutputStream& ost = *AState.ost_table[o];
    // The position o in ost_table is the index passed on, and it names the stream's pass log file.
    SetupStreamParameters(*this, ost, Finput_streams[ost.source_index], static_cast<int>(o), uses);
  }

  // The codec failure stage is kept in an optional so that codecs.reset() can end it after the
  // encoders, instead of at the end of this block.
  try {
    // Step 5: decoders, then encoders. A text subtitle encoder needs the script header its
    // decoder makes when it is opened.
    std::optional<TFailureStage> codecs(std::in_place, fkCodec, "set-up");
    for (int i = 0; i < Fnb_input_streams; ++i) {
      TAVInputStream& ist = Finput_streams[i];
      if (!ist.decoding_needed) continue;
      // A decoder given for the input stream wins; streams past Fnb_input_codecs, or with none
      // given, use FindSafeDecoder by codec id.
      const AVCodec* decoder = i < Fnb_input_codecs ? Finput_codecs[i] : nullptr;
      if (!decoder) decoder = FindSafeDecoder(ist.st->codecpar->codec_id);
      const char* kind = MediaKindName(ist.st->codecpar->codec_type);
      if (!decoder)
        Raise(*this, Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                            ist.st->codecpar->codec_id, ist.file_index, ist.st->index, kind));
      // Clearing first makes WithLibraryError attach only a line logged during this open.
      ClearLastLibraryError();
      if (FF.avcodec_open2(ist.dec_ctx.get(), decoder, nullptr) < 0)
        Raise(*this,
              WithLibraryError(Format("Error while opening decoder for input stream #%d.%d (%s)",
                                      ist.file_index, ist.st->index, kind)));
      AVCodecContext* context = ist.dec_ctx.get();
      // Only opened decoders are listed, so CloseAll in transcode_cleanup closes exactly those.
      FDecoderList.Insert(&ist, [context] { FF.avcodec_close(context); });
      if (Fverbose >= 0) ReportCodecFrameRate(*this, ist);
    }

    // Encoders (join mode: the first block only).
    for (int o = 0; o < EncoderCount(*this, AState); ++o) {
      TAVOutputStream& ost = *AState.ost_table[o];
      AVCodecContext* codec = ost.enc_ctx.get();
      if (ost.encoding_needed) {
        const TAVInputStream& ist = Finput_streams[ost.source_index];
        if (!ost.enc)
          Raise(*this, Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                              codec->codec_id, ost.file_index, ost.index, KindName(codec)));
        const AVCodecContext* icodec = ist.dec_ctx.get();
        if (icodec && icodec->subtitle_header) {
          // av_mallocz with one extra byte leaves the copied header followed by a zero byte.
          codec->subtitle_header =
              static_cast<std::uint8_t*>(FF.av_mallocz(icodec->subtitle_header_size + 1));
          if (!codec->subtitle_header) Raise(*this, "av_malloc failed");
          std::memcpy(codec->subtitle_header, icodec->subtitle_header,
                      icodec->subtitle_header_size);
          codec->subtitle_header_size = icodec->subtitle_header_size;
        }
        // The template is taken before avcodec_open2 works on the context.
        if (FJoinMode) ost.enc_template = CopyEncoderSettings(codec, ost.enc);
        ClearLastLibraryError();
        if (FF.avcodec_open2(codec, ost.enc, nullptr) < 0)
          Raise(*this, WithLibraryError(Format(
                           "Error while opening encoder for output stream #%d.%d (%s) - maybe "
                           "incorrect parameters such as bit_rate, rate, width or height. Please "
                           "check error log message to find out more detail information.",
                           ost.file_index, ost.index, KindName(codec))));
        ost.codec_id = codec->codec_id;
        // Besides closing, this action frees stats_in, which open_pass_log fills for pass two.
        FEncoderList.Insert(&ost, [codec] {
          FF.av_freep(&codec->stats_in);
          FF.avcodec_close(codec);
        });
        // Fextra_size sums the extradata of every opened encoder.
        Fextra_size += codec->extradata_size;
        // The muxer stream gets the opened encoder's parameters and time base; writing the header
        // may change the time base again.
        if (FF.avcodec_parameters_from_context(ost.st->codecpar, codec) < 0)
          Raise(*this, "av_malloc failed");
        ost.st->time_base = codec->time_base;
      }
      // This runs for copied streams as well as encoded ones, so both get their bitstream filters.
      OpenBitstreamFilters(ost);
    }

    // Ends the codec failure stage before clocks, metadata and headers.
    codecs.reset();

    // Step 6: input clocks.
    for (int i = 0; i < Fnb_input_streams; ++i) {
      TAVInputStream& ist = Finput_streams[i];
      const AVRational rate = ist.st->avg_frame_rate;
      const int delay = ist.dec_ctx ? ist.dec_ctx->has_b_frames : 0;
      // Input pts starts one decoder delay early: avg_frame_rate 25/1 with has_b_frames 2 gives
      // -llrint(1000000*2/25) = -80000; a rate with a zero part gives 0.
      ist.pts = rate.num && rate.den ? -std::llrint(1000000.0 * delay / av_q2d(rate)) : 0;
      ist.next_pts = AV_NOPTS_VALUE;
      ist.is_start = 1;
    }

    // Step 7: metadata and chapters.
    CopyMetadataAndChapters(*this);

    // Step 8: headers.
    const int outputs = FJoinMode ? 1 : Fnb_output_files;
    bool allRtp = true;
    // Join mode writes a single header, the one for slot 0.
    for (int slot = 0; slot < outputs; ++slot) {
      AVFormatContext* oc = OutputContext(slot);
      ClearLastLibraryError();
      // Each header write has its own write stage, which ends with the iteration.
      const TFailureStage header(fkWrite, "set-up");
      if (const int ret = FF.avformat_write_header(oc, nullptr); ret < 0) {
        const std::string text = Format(
            "Could not write header for output file #%d (incorrect codec parameters ?)", slot);
        GetLogger().Log(this, llError, text);
        RaiseMuxerFailure(fkWrite, WithLibraryError(text), ret);
      }
      // allRtp stays true only when the format of every written header is named "rtp".
      allRtp = allRtp && std::strcmp(oc->oformat->name, "rtp") == 0;
    }
    // This runs after all headers are written, because writing a header can change a stream's time
    // base.
    for (TAVOutputStream* ost : AState.ost_table) ReopenBitstreamFilters(*ost);
    if (allRtp) {
      std::vector<AVFormatContext*> contexts;
      for (int slot = 0; slot < outputs; ++slot) contexts.push_back(OutputContext(slot));
      // When av_sdp_create fails, nothing is logged and set-up goes on.
      char sdp[2048];
      if (FF.av_sdp_create(contexts.data(), outputs, sdp, sizeof(sdp)) >= 0)
        GetLogger().Log(this, llInfo, "SDP:\r\n" + TrimText(sdp));
    }
  } catch (...) {
    // The report is given before the same exception is rethrown, so failures in steps 5 to 8 still
    // show the outputs and the mapping.
    ReportMapping(AState);
    throw;
  }

  // Step 9: report.
  ReportMapping(AState);
}

// Every output is dumped; the mapping lines follow only when verbosity is not negative and mapping
// has finished. In join mode the destination file is shown as 0.
void TCustomFFmpeg::ReportMapping(const TTranscodeState& AState) {
  const int outputs = FJoinMode ? 1 : Fnb_output_files;
  for (int slot = 0; slot < outputs; ++slot) DumpOutput(*this, slot);
  if (Fverbose < 0 || !AState.mapped) return;
  GetLogger().Log(this, llVerbose, "Stream mapping:");
  for (const TAVOutputStream* ost : AState.ost_table) {
    const TAVInputStream& source = Finput_streams[ost->source_index];
    const char* kind = KindName(ost->enc_ctx.get());
    GetLogger().Log(this, llVerbose, "  Stream #%d.%d -> #%d.%d (%s)", source.file_index,
                    source.st->index, FJoinMode ? 0 : ost->file_index, ost->index, kind);
    // A sync line is added only when the stream syncs to an input other than its source.
    if (ost->sync_ist != &source)
      GetLogger().Log(this, llVerbose, " [sync #%d.%d (%s)]", ost->sync_ist->file_index,
                      ost->sync_ist->st->index, kind);
  }
}

// Codecs are closed through their lists first, and then each stream's buffers, filters and
// contexts are released; ost_table is emptied, so a second call finds no streams.
void TCustomFFmpeg::transcode_cleanup(TTranscodeState& AState) {
  FDecoderList.CloseAll();
  FEncoderList.CloseAll();
  for (TAVOutputStream* ost : AState.ost_table) {
    // Pass-two statistics belong to us, also when the encoder never opened.
    if (ost->enc_ctx) FF.av_freep(&ost->enc_ctx->stats_in);
    ost->logfile.Close(FOutputsComplete);  // a complete pass one's log goes in place
    ost->fifo.reset();
    ost->resample_frame.reset();
    ost->forced_kf_pts.clear();
    ost->img_resample_ctx.reset();
    ost->resample.reset();
    ost->reformat_ctx.reset();
    ost->bitstream_filter_contexts.clear();
    ost->graph.reset();
    ost->input_video_filter = ost->output_video_filter = nullptr;
  }
  AState.ost_table.clear();
}
