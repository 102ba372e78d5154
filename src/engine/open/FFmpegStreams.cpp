// SPDX-License-Identifier: GPL-3.0-or-later
// The stream creators of an output: video, audio, subtitle and data streams from the pending
// options, and their records.
#include "open/FFmpegStreams.h"

#include <cmath>
#include <cstring>

#include "FFLog.h"
#include "TextFormat.h"
#include "open/FFmpegFormatPick.h"
#include "open/FindCodec.h"
#include "options/FFmpegStreamOptions.h"

namespace {

// The pending per-kind options a stream consumes.
struct TKindOptions {
  // Media kind of the stream; it also picks the kind's option set in avcodec_opts.
  AVMediaType Type;
  // A reference to the job's pending codec name, so that BeginStream can clear it when the stream
  // or its encoder cannot be had.
  std::string& CodecName;
  // A reference to the job's pending copy flag; nonzero means no encoder is looked up and the
  // record is marked stream_copy.
  int& StreamCopy;
  // Zero leaves the context's codec_tag as allocated.
  std::uint32_t Tag;
  std::vector<std::string>* BitstreamFilters;  // null for data
};

// Adds a muxer stream and gives it the id that the streamid map holds for its index. On allocation
// failure, the pending codec name is cleared before raising.
AVStream* NewMuxerStream(TCustomFFmpeg& AJob, AVFormatContext* AOutput, std::string& AName) {
  AVStream* st = FF.avformat_new_stream(AOutput, nullptr);
  if (!st) {
    AName.clear();
    throw FFmpegException("Could not alloc stream");
  }
  // nb_streams already counts the new stream, so the new stream's index is one less. For example,
  // the third stream has n = 2; with a map of two entries, its id is 0.
  const int n = static_cast<int>(AOutput->nb_streams) - 1;
  st->id = n < AJob.Fnb_streamid_map ? AJob.Fstreamid_map[n] : 0;
  return st;
}

// Steps shared by video, audio and subtitle streams: the muxer stream, its record, the encoder
// and the context defaults for it.
TAVOutputStream& BeginStream(TCustomFFmpeg& AJob, AVFormatContext* AOutput, int ASlot,
                             TKindOptions AKind) {
  // The muxer stream must exist before the record, because alloc_output_stream takes the record
  // index from nb_streams - 1. That keeps the record index equal to the muxer stream index.
  AVStream* st = NewMuxerStream(AJob, AOutput, AKind.CodecName);
  TAVOutputStream& ost = AJob.alloc_output_stream(AOutput, ASlot);
  ost.st = st;
  // The job's generic option set for this media kind. Its strictness governs encoder lookup, and
  // it gets the global-header flag below.
  AVCodecContext* set = AJob.FOptions.avcodec_opts[AKind.Type].get();
  AVCodecID id = AV_CODEC_ID_NONE;
  // With stream copy, no encoder is looked up and the codec id stays AV_CODEC_ID_NONE.
  if (!AKind.StreamCopy) {
    if (!AKind.CodecName.empty()) {
      // An experimental encoder is accepted only if the kind's option set has
      // strict_std_compliance at or below FF_COMPLIANCE_EXPERIMENTAL.
      const TFoundCodec found =
          AJob.find_codec(AKind.CodecName, AKind.Type, true, set->strict_std_compliance);
      // The pending name is cleared so that a later stream does not retry it. The message is the
      // one the job kept from the failed lookup.
      if (!found.Found) {
        AKind.CodecName.clear();
        throw FFmpegException(AJob.LastError());
      }
      ost.enc = found.Codec;
      id = found.Id;
    } else {
      // Without a name, the codec is guessed from the output format and URL for this kind.
      // avcodec_find_encoder gives null when no encoder of that id exists.
      id = FF.av_guess_codec(AOutput->oformat, nullptr, AOutput->url, nullptr, AKind.Type);
      ost.enc = FF.avcodec_find_encoder(id);
    }
  }
  // A context is allocated for copy streams too, where it carries only the type, id, tag and flags
  // set here.
  ost.enc_ctx = NewCodecContext(ost.enc);
  AVCodecContext* codec = ost.enc_ctx.get();
  codec->codec_type = AKind.Type;
  codec->codec_id = id;
  // The filters are moved onto the record, and the moved-from vector is cleared so the next stream
  // of this kind starts with no filters. Data streams pass null and skip this step.
  if (AKind.BitstreamFilters) {
    ost.bitstream_filters = std::move(*AKind.BitstreamFilters);
    AKind.BitstreamFilters->clear();
  }
  // Thread count comes from the job's "threads" option.
  codec->thread_count = AJob.Fthread_count;
  if (AKind.Tag) codec->codec_tag = AKind.Tag;
  // Muxers that want global headers get the flag on this context and on the kind's option set,
  // which is the set later handed to apply_option_sets for this stream.
  if (AOutput->oformat->flags & AVFMT_GLOBALHEADER) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    set->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  // stream_copy is set only here; callers branch on ost.stream_copy after BeginStream returns.
  if (AKind.StreamCopy) ost.stream_copy = 1;
  return ost;
}

// An empty language writes no metadata. The pending language is cleared either way, so it applies
// to one stream only.
void SetLanguage(AVStream* ASt, std::string& ALanguage) {
  if (!ALanguage.empty()) FF.av_dict_set(&ASt->metadata, "language", ALanguage.c_str(), 0);
  ALanguage.clear();
}

// The encoder's own copy of a quantiser matrix: the encoder frees it with its context.
std::uint16_t* MatrixCopy(const std::vector<std::uint16_t>& AMatrix) {
  // Callers pass exactly 64 entries; they check the size before calling.
  auto* copy = static_cast<std::uint16_t*>(FF.av_malloc(64 * sizeof(std::uint16_t)));
  if (!copy) throw FFmpegException("av_malloc failed");
  std::memcpy(copy, AMatrix.data(), 64 * sizeof(std::uint16_t));
  return copy;
}

// With no overrides, rc_override and its count are left as they are.
void SetRcOverride(AVCodecContext* ACodec, const std::vector<RcOverride>& AOverrides) {
  if (AOverrides.empty()) return;
  // The overrides are copied into av_malloc memory because the context keeps a raw pointer and
  // count to them.
  auto* table = static_cast<RcOverride*>(FF.av_malloc(AOverrides.size() * sizeof(RcOverride)));
  if (!table) throw FFmpegException("av_malloc failed");
  std::memcpy(table, AOverrides.data(), AOverrides.size() * sizeof(RcOverride));
  ACodec->rc_override = table;
  ACodec->rc_override_count = static_cast<int>(AOverrides.size());
}

// Any previous layout is released first, so either branch starts from an empty layout.
void SetChannels(AVCodecContext* ACodec, int AChannels, std::int64_t ALayout) {
  FF.av_channel_layout_uninit(&ACodec->ch_layout);
  // The mask is used only if its number of set bits equals the channel count. For example, mask
  // 0x3 with 2 channels is taken as given; the same mask with 6 channels, or a zero mask, gives
  // the default layout for the channel count.
  if (ALayout && __builtin_popcountll(static_cast<unsigned long long>(ALayout)) == AChannels)
    FF.av_channel_layout_from_mask(&ACodec->ch_layout, static_cast<std::uint64_t>(ALayout));
  else
    FF.av_channel_layout_default(&ACodec->ch_layout, AChannels);
}

}  // namespace

// ACodec may be null; data streams pass null. A null allocation raises instead of returning an
// empty pointer.
TSharedCodecContext NewCodecContext(const AVCodec* ACodec) {
  TSharedCodecContext context(FF.avcodec_alloc_context3(ACodec), TCodecContextDeleter());
  if (!context) throw FFmpegException("avcodec_alloc_context failed");
  return context;
}

// The per-slot tables are resized to MaxFiles only when smaller, so existing slots are kept.
TAVOutputStream& NewOutputRecord(TCustomFFmpeg& AJob, int ASlot, int AIndex) {
  const auto slots = static_cast<std::size_t>(AJob.MaxFiles());
  if (AJob.Foutput_streams_for_file.size() < slots) {
    AJob.Foutput_streams_for_file.resize(slots);
    AJob.Fnb_output_streams_for_file.resize(slots);
  }
  // grow_table makes the slot's table hold at least AIndex + 1 entries.
  grow_table(AJob.Foutput_streams_for_file[ASlot], AJob.Fnb_output_streams_for_file[ASlot],
             AIndex + 1);
  auto record = std::make_shared<TAVOutputStream>();
  record->file_index = ASlot;
  record->index = AIndex;
  std::int64_t flags = 0;
  // Without a scaler option set, the flags stay 0.
  if (AJob.FOptions.sws_opts)
    FF.av_opt_get_int(AJob.FOptions.sws_opts.get(), "sws_flags", 0, &flags);
  record->sws_flags = static_cast<int>(flags);
  // Any earlier record at this index is replaced.
  AJob.Foutput_streams_for_file[ASlot][AIndex] = record;
  return *record;
}

// Must be called after the muxer stream is added, because the index is derived from nb_streams. An
// out-of-memory failure is turned into an Exception with its own message.
TAVOutputStream& TCustomFFmpeg::alloc_output_stream(AVFormatContext* AOutput, int ASlot) {
  try {
    return NewOutputRecord(*this, ASlot, static_cast<int>(AOutput->nb_streams) - 1);
  } catch (const std::bad_alloc&) {
    throw Exception("Could not alloc output stream");
  }
}

void TCustomFFmpeg::new_video_stream(AVFormatContext* AOutput, int ASlot) {
  TAVOutputStream& ost = BeginStream(*this, AOutput, ASlot,
                                     {AVMEDIA_TYPE_VIDEO, Fvideo_codec_name, Fvideo_stream_copy,
                                      Fvideo_codec_tag, &Fvideo_bitstream_filters});
  AVCodecContext* codec = ost.enc_ctx.get();
  if (ost.stream_copy) {
    // With copy and a known size, the frame aspect ratio is turned into a sample aspect ratio. For
    // example, 16/9 at 720x576 gives 1.4222, which av_d2q makes 64/45. Without a size, 4:3 framing
    // is assumed: 16/9 * 3/4 = 4/3. A zero pending ratio gives 0.
    const double aspect = Fframe_width != 0 && Fframe_height != 0
                              ? Fframe_aspect_ratio * Fframe_height / Fframe_width
                              : Fframe_aspect_ratio * 3.0 / 4.0;
    codec->sample_aspect_ratio = FF.av_d2q(aspect, 255);
    ost.st->sample_aspect_ratio = codec->sample_aspect_ratio;
  } else {
    // The encoder branch moves the pending ratio and filter string onto the record and resets them
    // for the next video stream.
    ost.frame_aspect_ratio = Fframe_aspect_ratio;
    Fframe_aspect_ratio = 0.0f;
    ost.avfilter = Fvfilters;
    Fvfilters.clear();
    // A zero numerator means no "-r" was given, so the record's rate is left alone.
    if (Fframe_rate.num) ost.frame_rate = Fframe_rate;
    // The option sets are applied first, so the explicit size, pixel format and bit depth assigned
    // after them take precedence.
    FOptions.apply_option_sets(codec, FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO].get(),
                               AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, ost.enc);
    codec->width = Fframe_width;
    codec->height = Fframe_height;
    codec->pix_fmt = Fframe_pix_fmt;
    codec->bits_per_raw_sample = Fframe_bits_per_raw_sample;
    // The stream's sample aspect ratio follows whatever the option sets left in the context.
    ost.st->sample_aspect_ratio = codec->sample_aspect_ratio;
    if (Fintra_only) codec->gop_size = 0;
    // "-sameq" alone sets the qscale flag with global_quality 0. "-qscale 2" gives 2 *
    // FF_QP2LAMBDA = 236.
    if (Fvideo_qscale != 0.0f || Fsame_quality) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = static_cast<int>(FF_QP2LAMBDA * Fvideo_qscale);
    }
    // A matrix of any size other than 64 is ignored.
    if (Fintra_matrix.size() == 64) codec->intra_matrix = MatrixCopy(Fintra_matrix);
    if (Finter_matrix.size() == 64) codec->inter_matrix = MatrixCopy(Finter_matrix);
    // A parse failure clears the pending video codec name before the exception goes on.
    if (!Fvideo_rc_override_string.empty()) {
      try {
        SetRcOverride(codec, ParseRcOverride(Fvideo_rc_override_string));
      } catch (...) {
        Fvideo_codec_name.clear();
        throw;
      }
    }
    // A zero initial occupancy defaults to three quarters of the buffer. For example, a buffer of
    // 1835008 gives 1376256.
    if (!codec->rc_initial_buffer_occupancy)
      codec->rc_initial_buffer_occupancy = codec->rc_buffer_size * 3 / 4;
    // The context stores the precision minus 8, so "-dc 9" gives 1.
    codec->intra_dc_precision = Fintra_dc_precision - 8;
    if (Fdo_psnr) codec->flags |= AV_CODEC_FLAG_PSNR;
    // A pass number of 0 sets neither pass flag.
    if (Fdo_pass == 1) codec->flags |= AV_CODEC_FLAG_PASS1;
    if (Fdo_pass == 2) codec->flags |= AV_CODEC_FLAG_PASS2;
    // The key-frame times are parsed once per stream; forced_kf_index starts at the first time.
    if (!Fforced_key_frames.empty()) {
      ost.forced_kf_times = parse_key_frame_times(Fforced_key_frames);
      ost.forced_kf_count = static_cast<int>(ost.forced_kf_times.size());
      ost.forced_kf_index = 0;
    }
  }
  // Both branches end by resetting the pending per-stream values. Frame size, frame rate and
  // quantiser settings are not reset and carry over to the next video stream.
  SetLanguage(ost.st, Fvideo_language);
  Fvideo_disable = false;
  Fvideo_codec_name.clear();
  Fforced_key_frames.clear();
  Fvideo_stream_copy = 0;
  Fframe_pix_fmt = AV_PIX_FMT_NONE;
}

void TCustomFFmpeg::new_audio_stream(AVFormatContext* AOutput, int ASlot) {
  TAVOutputStream* created = nullptr;
  // Audio wraps BeginStream so that a failure also drops the pending name and language before the
  // exception goes on.
  try {
    created = &BeginStream(*this, AOutput, ASlot,
                           {AVMEDIA_TYPE_AUDIO, Faudio_codec_name, Faudio_stream_copy,
                            Faudio_codec_tag, &Faudio_bitstream_filters});
  } catch (...) {
    Faudio_codec_name.clear();
    Faudio_language.clear();
    throw;
  }
  TAVOutputStream& ost = *created;
  AVCodecContext* codec = ost.enc_ctx.get();
  if (!ost.stream_copy) {
    FOptions.apply_option_sets(codec, FOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO].get(),
                               AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM, ost.enc);
    // Values above -99999.0 switch the encoder to fixed-quality mode.
    if (Faudio_qscale > -99999.0f) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = static_cast<int>(FF_QP2LAMBDA * Faudio_qscale);
    }
    // A zero channel count leaves the context's layout untouched.
    if (Faudio_channels) SetChannels(codec, Faudio_channels, Fchannel_layout);
    // The pending sample format is always assigned. pick_sample_format then sees it together with
    // the encoder.
    codec->sample_fmt = Faudio_sample_fmt;
    if (Faudio_sample_rate) codec->sample_rate = Faudio_sample_rate;
    pick_sample_format(this, codec, ost.enc);
  }
  // The pending sample rate, channels and quality are not reset and carry over to the next audio
  // stream.
  SetLanguage(ost.st, Faudio_language);
  Faudio_disable = false;
  Faudio_codec_name.clear();
  Faudio_stream_copy = 0;
}

void TCustomFFmpeg::new_subtitle_stream(AVFormatContext* AOutput, int ASlot) {
  TAVOutputStream& ost =
      BeginStream(*this, AOutput, ASlot,
                  {AVMEDIA_TYPE_SUBTITLE, Fsubtitle_codec_name, Fsubtitle_stream_copy,
                   Fsubtitle_codec_tag, &Fsubtitle_bitstream_filters});
  // A subtitle encoder only receives the subtitle option set; nothing else is pending for it.
  if (!ost.stream_copy)
    FOptions.apply_option_sets(ost.enc_ctx.get(),
                               FOptions.avcodec_opts[AVMEDIA_TYPE_SUBTITLE].get(),
                               AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM, ost.enc);
  SetLanguage(ost.st, Fsubtitle_language);
  Fsubtitle_disable = false;
  Fsubtitle_codec_name.clear();
  Fsubtitle_stream_copy = 0;
}

void TCustomFFmpeg::new_data_stream(AVFormatContext* AOutput, int ASlot) {
  // Data streams skip BeginStream because they take no encoder lookup and no bitstream filters.
  AVStream* st = NewMuxerStream(*this, AOutput, Fdata_codec_name);
  TAVOutputStream& ost = alloc_output_stream(AOutput, ASlot);
  ost.st = st;
  // Encoding is refused after the muxer stream and its record already exist.
  if (!Fdata_stream_copy) {
    GetLogger().Log(this, llError, "Data stream encoding not supported yet (only streamcopy)");
    throw FFmpegException("Data stream encoding not supported yet (only streamcopy)");
  }
  // The context has no codec; it carries only the data type, tag and global-header flag.
  ost.enc_ctx = NewCodecContext(nullptr);
  AVCodecContext* codec = ost.enc_ctx.get();
  codec->codec_type = AVMEDIA_TYPE_DATA;
  if (Fdata_codec_tag) codec->codec_tag = Fdata_codec_tag;
  if (AOutput->oformat->flags & AVFMT_GLOBALHEADER) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    FOptions.avcodec_opts[AVMEDIA_TYPE_DATA]->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  // Data streams are always copies.
  ost.stream_copy = 1;
  Fdata_disable = false;
  Fdata_codec_name.clear();
  Fdata_stream_copy = 0;
}
