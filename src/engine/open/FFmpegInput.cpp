// SPDX-License-Identifier: GPL-3.0-or-later
// add_input_file: opening an input, probing, the start seek, its streams and their decoders.
#include <climits>
#include <optional>

#include "FFLog.h"
#include "LibraryURL.h"
#include "SafeDecoders.h"
#include "TextFormat.h"
#include "UnicodeProtocol.h"
#include "job/FFmpegJob.h"
#include "open/FindCodec.h"

namespace {

// The demuxer parameters of raw and device inputs, from the pending options.
TDictionaryPtr DemuxerParameters(const TCustomFFmpeg& AJob) {
  TDictionaryPtr dict = AJob.FOptions.input_open_options();
  // The dictionary is released to a raw pointer so that av_dict_set can reallocate it. It goes
  // back into a TDictionaryPtr on return, so the caller owns it again.
  AVDictionary* d = dict.release();
  const auto set = [&d](const char* AKey, const std::string& AValue) {
    FF.av_dict_set(&d, AKey, AValue.c_str(), 0);
  };
  if (AJob.Faudio_sample_rate) set("sample_rate", std::to_string(AJob.Faudio_sample_rate));
  // A channel count becomes that count's default layout, passed as text. The key is set only when
  // describing succeeds (returns more than 0). The layout is uninitialised either way.
  if (AJob.Faudio_channels) {
    AVChannelLayout layout{};
    FF.av_channel_layout_default(&layout, AJob.Faudio_channels);
    char text[128];
    if (FF.av_channel_layout_describe(&layout, text, sizeof(text)) > 0) set("ch_layout", text);
    FF.av_channel_layout_uninit(&layout);
  }
  // A zero numerator means no rate was asked for; 30000/1001 is passed as "30000/1001".
  if (AJob.Fframe_rate.num)
    set("framerate", Format("%d/%d", AJob.Fframe_rate.num, AJob.Fframe_rate.den));
  // The size is passed only when both sides are set, for example 640 and 480 as "640x480".
  if (AJob.Fframe_width && AJob.Fframe_height)
    set("video_size", Format("%dx%d", AJob.Fframe_width, AJob.Fframe_height));
  if (AJob.Fframe_pix_fmt != AV_PIX_FMT_NONE)
    if (const char* name = FF.av_get_pix_fmt_name(AJob.Fframe_pix_fmt)) set("pixel_format", name);
  if (AJob.Fvideo_channel) set("channel", std::to_string(AJob.Fvideo_channel));
  if (!AJob.Fvideo_standard.empty()) set("standard", AJob.Fvideo_standard);
  // The input loop is the image sequence demuxer's private "loop" now.
  if (AJob.Floop_input) set("loop", "1");
  return TDictionaryPtr(d);
}

// Leaves only the streams of the program with id AProgram selectable; false when there is none.
bool SelectProgram(AVFormatContext* AContext, int AProgram) {
  // Every stream is discarded first; only streams of a matching program are re-enabled. If no
  // program matches, all streams stay discarded and the caller gets false.
  for (unsigned i = 0; i < AContext->nb_streams; ++i) AContext->streams[i]->discard = AVDISCARD_ALL;
  bool found = false;
  for (unsigned p = 0; p < AContext->nb_programs; ++p) {
    AVProgram* program = AContext->programs[p];
    if (program->id != AProgram) {
      program->discard = AVDISCARD_ALL;
      continue;
    }
    found = true;
    for (unsigned s = 0; s < program->nb_stream_indexes; ++s)
      AContext->streams[program->stream_index[s]]->discard = AVDISCARD_DEFAULT;
  }
  return found;
}

// The stream records a file adds point into it: unless the file is kept, they go again before it
// closes.
class TInputStreamsGuard {
 public:
  // Records the table sizes at construction. The destructor shrinks both tables back to them
  // unless Keep was called, which drops every record added since.
  explicit TInputStreamsGuard(TCustomFFmpeg& AJob)
      : FJob(AJob), FStreams(AJob.Fnb_input_streams), FCodecs(AJob.Fnb_input_codecs) {}
  ~TInputStreamsGuard() {
    if (FKept) return;
    FJob.Finput_streams.resize(FStreams);
    FJob.Fnb_input_streams = FStreams;
    FJob.Finput_codecs.resize(FCodecs);
    FJob.Fnb_input_codecs = FCodecs;
  }
  TInputStreamsGuard(const TInputStreamsGuard&) = delete;
  TInputStreamsGuard& operator=(const TInputStreamsGuard&) = delete;
  void Keep() { FKept = true; }

 private:
  TCustomFFmpeg& FJob;
  const int FStreams;
  const int FCodecs;
  bool FKept = false;
};

}  // namespace

bool TCustomFFmpeg::add_input_file(const TPathFileName& AFileName) {
  const TFailureStage stage(fkOpenInput, "open input");
  // The per-file tables have FMaxFiles slots; the task list refuses more files before this.
  if (Fnb_input_files >= FMaxFiles)
    throw FFmpegException(Format("max input files %d reached", FMaxFiles));
  // The asked format is used for this file only. An unknown name throws before the clear, so the
  // name stays pending.
  const AVInputFormat* format = nullptr;
  if (!Flast_asked_format.empty()) {
    format = FF.av_find_input_format(Flast_asked_format.c_str());
    if (!format)
      throw FFmpegException(Format("Unknown input format: \"%s\"", Flast_asked_format.c_str()));
  }
  Flast_asked_format.clear();

  // The context stays owned here until avformat_open_input takes it.
  TFormatContextPtr unopened(FF.avformat_alloc_context());
  if (!unopened) throw FFmpegException("avformat_alloc_context failed");
  unopened->interrupt_callback = LibraryInterruptCB();
  ServeUnicodeOpens(unopened.get());
  FOptions.apply_option_sets(unopened.get(), AV_OPT_FLAG_DECODING_PARAM);

  // On any failure the pending codec names and video channel are cleared, so the next file does
  // not inherit them.
  const auto failure = [this] {
    Fvideo_codec_name.clear();
    Faudio_codec_name.clear();
    Fsubtitle_codec_name.clear();
    Fvideo_channel = 0;
    return false;
  };

  // Each entry refers to the context's forced codec id for its kind. A found codec is written
  // straight into that id, and one lookup failure ends the open.
  const struct {
    const std::string& Name;
    AVMediaType Type;
    AVCodecID& Id;
  } forced[] = {{Fvideo_codec_name, AVMEDIA_TYPE_VIDEO, unopened->video_codec_id},
                {Faudio_codec_name, AVMEDIA_TYPE_AUDIO, unopened->audio_codec_id},
                {Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE, unopened->subtitle_codec_id}};
  for (const auto& f : forced) {
    const TFoundCodec codec =
        find_codec(f.Name, f.Type, false, FOptions.avcodec_opts[f.Type]->strict_std_compliance);
    if (!codec.Found) return failure();
    f.Id = codec.Id;
  }
  unopened->flags |= AVFMT_FLAG_NONBLOCK;

  TAVInputFile file;
  const std::string url = LibraryURL(AFileName, false, format && (format->flags & AVFMT_NOFILE));
  file.file_name = LocalFileOfURL(url);
  // A file an output will replace when the job ends is no input: it would be lost.
  for (int slot = 0; slot < Fnb_output_files && !file.file_name.empty(); ++slot) {
    if (SameFileOnDisk(file.file_name, OutputFileName(slot))) {
      SetLastError(OutputIsInputMessage(OutputFileName(slot), AFileName));
      return failure();
    }
  }
  // Held in an optional so it can be restarted per step and ended at a set point before stream
  // setup.
  std::optional<TReadTimeoutScope> timeout(std::in_place, *this);
  if (IsUnicodeURL(url)) {
    if (int ret = OpenUnicodeIO(url, AVIO_FLAG_READ, file.unicode_io); ret < 0) {
      SetLastError(ffmpeg_error_text(AFileName, ret), ret);
      return failure();
    }
    // The context reads through IO owned by file, which is then kept with the file's record.
    unopened->pb = file.unicode_io.get();
  }
  TDictionaryPtr parameters = DemuxerParameters(*this);
  // The call may replace the options with the entries it did not use. Re-wrapping the pointer
  // afterwards frees them whether the open succeeds or fails.
  AVDictionary* params = parameters.release();
  AVFormatContext* ic = unopened.release();
  // The library frees the context itself when the open fails.
  const int ret = FF.avformat_open_input(&ic, url.c_str(), format, &params);
  parameters.reset(params);
  if (ret < 0) {
    SetLastError(ffmpeg_error_text(AFileName, ret), ret);
    return failure();
  }
  // Only after a successful open does the context become owned by the file record.
  file.ctx.reset(ic);
  // The dump and the messages name the file, not its "file:" URL.
  if (url != FileNameToUTF8(AFileName)) {
    FF.av_freep(&ic->url);
    ic->url = FF.av_strdup(FileNameToUTF8(AFileName).c_str());
  }
  FOptions.apply_option_sets(ic, AV_OPT_FLAG_DECODING_PARAM);

  // The program id is consumed by this file; any matching program passes.
  if (Fopt_programid) {
    if (!SelectProgram(ic, Fopt_programid)) {
      SetLastError("Specified program id not found");
      return failure();
    }
    Fopt_programid = 0;
  }

  if (FOnBeforeFindStreamInfo) FOnBeforeFindStreamInfo(this, ic);

  // Probing gets a fresh timeout, not what is left over from the open.
  timeout->Restart();
  AllowOnlySafeDecoders(ic);
  // A probe failure ends the open only when Fverbose is 0 or more. With negative verbosity,
  // opening carries on with whatever was found.
  if (FF.avformat_find_stream_info(ic, nullptr) < 0 && Fverbose >= 0) {
    SetLastError(Format("%s: could not find codec parameters", AFileName.c_str()));
    GetLogger().Log(this, llVerbose, LastErrMsg());
    return failure();
  }

  // The seek target is the requested start plus the file's own start. For example, 5000000 plus
  // 1400000 seeks to 6400000 in microseconds, logged as 6.400. A failed seek is not fatal, and the
  // start time is consumed either way.
  std::int64_t timestamp = Fstart_time;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (Fstart_time != 0) {
    timeout->Restart();
    if (FF.avformat_seek_file(ic, -1, INT64_MIN, timestamp, INT64_MAX, 0) < 0 && Fverbose > 0)
      GetLogger().Log(this, llVerbose, "%s: could not seek to position %0.3f", AFileName.c_str(),
                      static_cast<double>(timestamp) / 1000000.0);
    Fstart_time = 0;
  }
  timeout.reset();

  const int file_index = Fnb_input_files;
  const int first_stream = Fnb_input_streams;
  // Declared after file, so it is destroyed first. The records pointing into ic are trimmed before
  // the context closes.
  TInputStreamsGuard streams(*this);  // after file: gone before it closes
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream* st = ic->streams[i];
    // Both tables grow by one for every stream, including skipped ones. The input's streams
    // therefore sit at first_stream plus their index in ic.
    grow_table(Finput_codecs, Fnb_input_codecs, Fnb_input_codecs + 1);
    grow_table(Finput_streams, Fnb_input_streams, Fnb_input_streams + 1);
    TAVInputStream& ist = Finput_streams[Fnb_input_streams - 1];
    ist.st = st;
    ist.file_index = file_index;
    ist.discard = 1;
    const AVMediaType type = st->codecpar->codec_type;
    const std::string* name = nullptr;
    bool disabled = false;
    switch (type) {
      case AVMEDIA_TYPE_VIDEO:
        name = &Fvideo_codec_name;
        disabled = Fvideo_disable;
        break;
      case AVMEDIA_TYPE_AUDIO:
        name = &Faudio_codec_name;
        disabled = Faudio_disable;
        // Only a native-order layout has a mask; any other order records 0. With several audio
        // streams, the last one's values remain.
        Fchannel_layout = st->codecpar->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                              ? static_cast<std::int64_t>(st->codecpar->ch_layout.u.mask)
                              : 0;
        Faudio_sample_fmt = static_cast<AVSampleFormat>(st->codecpar->format);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        name = &Fsubtitle_codec_name;
        disabled = Fsubtitle_disable;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
      case AVMEDIA_TYPE_UNKNOWN:
        // These kinds keep their record but get no decoder context.
        continue;
      default:
        // Throwing here lets the guard remove this file's records.
        throw FFmpegException("invalid codec_type");
    }
    // With no name asked for, the decoder comes from the codec id. A named or found decoder that
    // UnsafeDecoder rejects becomes null, and the context is allocated for no codec.
    const AVCodec* decoder = name->empty() ? FindSafeDecoder(st->codecpar->codec_id)
                                           : FF.avcodec_find_decoder_by_name(name->c_str());
    if (UnsafeDecoder(decoder)) decoder = nullptr;
    Finput_codecs[Fnb_input_codecs - 1] = decoder;
    ist.dec_ctx.reset(FF.avcodec_alloc_context3(decoder));
    if (!ist.dec_ctx || FF.avcodec_parameters_to_context(ist.dec_ctx.get(), st->codecpar) < 0)
      throw FFmpegException("avcodec_alloc_context failed");
    ist.dec_ctx->thread_count = Fthread_count;
    ist.dec_ctx->pkt_timebase = st->time_base;
    // Subtitle decoders get no option sets.
    if (type != AVMEDIA_TYPE_SUBTITLE) {
      const int flags =
          (type == AVMEDIA_TYPE_VIDEO ? AV_OPT_FLAG_VIDEO_PARAM : AV_OPT_FLAG_AUDIO_PARAM) |
          AV_OPT_FLAG_DECODING_PARAM;
      FOptions.apply_option_sets(ist.dec_ctx.get(), FOptions.avcodec_opts[type].get(), flags,
                                 decoder);
    }
    // A disabled kind discards the whole stream. Otherwise a non-zero video discard level is
    // applied to video streams.
    if (disabled)
      st->discard = AVDISCARD_ALL;
    else if (type == AVMEDIA_TYPE_VIDEO && Fvideo_discard != 0)
      st->discard = static_cast<AVDiscard>(Fvideo_discard);
  }

  // The total duration tracks the longest input.
  if (ic->duration != AV_NOPTS_VALUE && ic->duration > FTotalOutputDuration)
    FTotalOutputDuration = ic->duration;
  if (ic->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) FInputDurationEstimated = true;
  // Unless timestamps are copied, the seek target is subtracted from the offset. With offset 0 and
  // a target of 6400000, the result is -6400000.
  Finput_files_ts_offset[file_index] = Fcopy_ts ? Finput_ts_offset : Finput_ts_offset - timestamp;
  if (Fverbose >= 0) FF.av_dump_format(ic, file_index, ic->url, 0);

  // The file records where its streams start and how many it has. Keep then makes the added
  // records permanent.
  file.ist_index = first_stream;
  file.nb_streams = static_cast<int>(ic->nb_streams);
  Finput_files.push_back(std::move(file));
  ++Fnb_input_files;
  streams.Keep();

  // Per-file settings are reset so they apply only to the input just opened.
  Ftop_field_first = -1;
  Fvideo_channel = 0;
  Fframe_rate = {0, 0};
  Fframe_pix_fmt = AV_PIX_FMT_NONE;
  Fframe_width = Fframe_height = 0;
  Faudio_sample_rate = Faudio_channels = 0;
  Fvideo_codec_name.clear();
  Faudio_codec_name.clear();
  Fsubtitle_codec_name.clear();
  FOptions.init_option_sets(SWS_BICUBIC);
  return true;
}
