// SPDX-License-Identifier: GPL-3.0-or-later
// Set-up of one output stream from its source: stream copy or encoding parameters.
#include <climits>
#include <cmath>

#include "FFLog.h"
#include "TextFormat.h"
#include "open/FFmpegFormatPick.h"
#include "options/FFmpegStreamOptions.h"
#include "setup/FFmpegSetup.h"
#include "setup/FFmpegVideoFilter.h"
#include "setup/PixelAspect.h"

namespace {

// The codec tag of a copied stream, when none was asked for: the input's, as far as the muxer
// agrees with it.
unsigned CopiedCodecTag(const AVOutputFormat* AMuxer, const AVCodecParameters* AInput) {
  // A muxer without a tag table keeps whatever tag the input had.
  if (!AMuxer->codec_tag) return AInput->codec_tag;
  // The input tag is kept when the muxer's table maps it back to the same codec id.
  if (FF.av_codec_get_id(AMuxer->codec_tag, AInput->codec_tag) == AInput->codec_id)
    return AInput->codec_tag;
  unsigned tag = 0;
  // When the muxer has no tag for this codec id the input's tag is kept; when it has one, the
  // result is 0 and no tag is set here.
  if (!FF.av_codec_get_tag2(AMuxer->codec_tag, AInput->codec_id, &tag)) return AInput->codec_tag;
  return 0;
}

// Checks that nothing needs decoded frames, copies the input parameters to the muxer stream, then
// sets the tag, time base and audio block alignment or video aspect; it sets neither
// encoding_needed nor decoding_needed.
void SetupCopy(TCustomFFmpeg& AJob, TAVOutputStream& AOst, TAVInputStream& AIst,
               const TDecodedFrameUses& AUses) {
  const AVCodecParameters* in = AIst.st->codecpar;
  AVCodecContext* codec = AOst.enc_ctx.get();
  AVFormatContext* oc = AJob.OutputContext(AOst.file_index);
  // The extradata plus its padding must fit in an int.
  if (static_cast<std::int64_t>(in->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE > INT_MAX)
    throw FFmpegException("icodec.extradata_size is invalid (too large)");
  switch (in->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // A volume other than 256, or any hook or preview that needs decoded frames, rules out a
      // copy of that kind.
      if (AJob.Faudio_volume != 256)
        throw FFmpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      if (AUses.AudioHook)
        throw FFmpegException(
            "-acodec copy and AudioHook are incompatible (frames are not decoded)");
      break;
    case AVMEDIA_TYPE_VIDEO:
      if (AUses.VideoHook)
        throw FFmpegException(
            "-vcodec copy and VideoHook are incompatible (frames are not decoded)");
      if (AUses.FrameHook)
        throw FFmpegException(
            "-vcodec copy and FrameHook are incompatible (frames are not decoded)");
      if (AJob.Fusing_vhook)
        throw FFmpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      if (AUses.PostHooks)
        throw FFmpegException(
            "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
      break;
    // Subtitles and data are copied without checks; other kinds are refused.
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_DATA:
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
  // A tag and an aspect asked for on the encoder context win over the copied ones.
  const unsigned askedTag = codec->codec_tag;
  const AVRational askedAspect = codec->sample_aspect_ratio;
  AVCodecParameters* out = AOst.st->codecpar;
  if (FF.avcodec_parameters_copy(out, in) < 0) throw FFmpegException("av_mallocz fail");
  out->codec_tag = askedTag ? askedTag : CopiedCodecTag(oc->oformat, in);
  codec->codec_id = in->codec_id;
  codec->codec_type = in->codec_type;

  // The copy keeps the stream's time base unless the frame rate gives a coarser one.
  const AVRational frameBase = av_inv_q(AIst.st->r_frame_rate);
  const AVRational streamBase = AIst.st->time_base;
  AVRational base = streamBase;
  // Example: a stream base of 1/90000 with r_frame_rate 25/1 gives frameBase 1/25, which is
  // coarser, and 1/90000 < 1/500, so the base becomes 1/25. A stream base of 1/25 is kept, and
  // Fcopy_tb or a frame rate with den 0 also keeps it.
  if (!AJob.Fcopy_tb && frameBase.den && av_q2d(frameBase) > av_q2d(streamBase) &&
      av_q2d(streamBase) < 1.0 / 500)
    FF.av_reduce(&base.num, &base.den, frameBase.num, frameBase.den, INT_MAX);
  codec->time_base = base;
  AOst.st->time_base = base;

  if (in->codec_type == AVMEDIA_TYPE_AUDIO) {
    // block_align is cleared for MP3 when it is 1, and for AC3 always.
    if ((out->block_align == 1 && in->codec_id == AV_CODEC_ID_MP3) ||
        in->codec_id == AV_CODEC_ID_AC3)
      out->block_align = 0;
  } else if (in->codec_type == AVMEDIA_TYPE_VIDEO) {
    AVRational aspect = askedAspect;
    // With no aspect asked, the stream's sample aspect is used, then the codec parameters', then
    // 0/1; the result goes to all three places.
    if (aspect.num == 0) {
      if (AIst.st->sample_aspect_ratio.num)
        aspect = AIst.st->sample_aspect_ratio;
      else if (in->sample_aspect_ratio.num)
        aspect = in->sample_aspect_ratio;
      else
        aspect = {0, 1};
    }
    out->sample_aspect_ratio = aspect;
    codec->sample_aspect_ratio = aspect;
    AOst.st->sample_aspect_ratio = aspect;
  }
}

// No aspect asked: the output keeps the source's display shape by its sample aspect. An output
// that keeps none shows the pixels of an anamorphic source square, at its display width.
void KeepDisplayShape(const AVFormatContext* AOutput, TAVOutputStream& AOst,
                      const TAVInputStream& AIst) {
  AVCodecContext* codec = AOst.enc_ctx.get();
  const AVCodecContext* icodec = AIst.dec_ctx.get();
  const AVRational source = SourceSampleAspect(AIst);
  // The width is recomputed only for an output that does not keep pixel aspect and a non-square
  // source aspect; the sample aspect is then derived from the source and both sizes.
  if (source.num && !KeepsPixelAspect(AOutput->oformat->name, codec->codec_id) &&
      source.num != source.den)
    codec->width = DisplayWidth(source, icodec->width, icodec->height, codec->height);
  codec->sample_aspect_ratio =
      KeptSampleAspect(source, icodec->width, icodec->height, codec->width, codec->height);
  AOst.st->sample_aspect_ratio = codec->sample_aspect_ratio;
}

// Pictures of fields from two moments (an interlaced source) are deinterlaced for an output of
// whole pictures, unless "deinterlace" was given; "deinterlace" deinterlaces every source.
void ChooseDeinterlacing(TCustomFFmpeg& AJob, const TAVOutputStream& AOst, TAVInputStream& AIst) {
  // The "deinterlace" option wins outright and deinterlaces whatever the field order.
  if (AJob.Fdo_deinterlace) {
    AIst.deinterlace = 1;
    return;
  }
  const AVFieldOrder order = AIst.st->codecpar->field_order;
  const bool interlaced =
      order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
  const bool fieldsOut =
      AOst.enc_ctx->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME);
  // A given deinterlace option, a progressive or unknown field order, an encoder set to interlaced
  // DCT or motion estimation, or an earlier choice leave the stream as it is.
  if (AJob.Fdeinterlace_given || !interlaced || fieldsOut || AIst.deinterlace) return;
  AIst.deinterlace = 1;
  GetLogger().Log(&AJob, llInfo,
                  "Input stream #%d.%d is interlaced: its pictures are deinterlaced for output "
                  "stream #%d.%d, which is progressive (\"deinterlace=0\" keeps the fields)",
                  AIst.file_index, AIst.st->index, AOst.file_index, AOst.index);
}

void SetupVideoEncoding(TCustomFFmpeg& AJob, TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext* codec = AOst.enc_ctx.get();
  const AVCodecContext* icodec = AIst.dec_ctx.get();
  AVFormatContext* oc = AJob.OutputContext(AOst.file_index);
  // Only an unset format takes the decoder's, which pick_pixel_format may change to suit the
  // encoder; a format that is still none is refused.
  if (codec->pix_fmt == AV_PIX_FMT_NONE) {
    codec->pix_fmt = icodec->pix_fmt;
    pick_pixel_format(&AJob, codec, AOst.enc);
  }
  if (codec->pix_fmt == AV_PIX_FMT_NONE)
    throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
  // If either dimension is zero, both are replaced with the decoder's.
  if (codec->width == 0 || codec->height == 0) {
    codec->width = icodec->width;
    codec->height = icodec->height;
  }
  // A frame_aspect_ratio of 0 means no aspect was asked for.
  if (AOst.frame_aspect_ratio == 0.0f) KeepDisplayShape(oc, AOst, AIst);
  ChooseDeinterlacing(AJob, AOst, AIst);
  // Any change of width, height or pixel format from the decoder's needs resampling.
  AOst.video_resample = codec->width != icodec->width || codec->height != icodec->height ||
                        codec->pix_fmt != icodec->pix_fmt;
  if (AOst.video_resample) codec->bits_per_raw_sample = AJob.Fframe_bits_per_raw_sample;
  AOst.resample_height = icodec->height;
  AOst.resample_width = icodec->width;
  AOst.resample_pix_fmt = icodec->pix_fmt;
  AOst.encoding_needed = 1;
  AIst.decoding_needed = 1;

  // With no rate asked, the container's r_frame_rate is used, or 25/1 when it has a zero part.
  if (AOst.frame_rate.num == 0) {
    AOst.frame_rate = AIst.st->r_frame_rate;
    if (AOst.frame_rate.num == 0 || AOst.frame_rate.den == 0) AOst.frame_rate = {25, 1};
  }
  // Also an asked-for rate snaps to the encoder's list: "29.97" must become 30000/1001 for the
  // MPEG-1/2 encoders, which refuse any rate they do not list.
  if (AOst.enc && AOst.enc->supported_framerates && !AJob.Fforce_fps)
    AOst.frame_rate = AOst.enc->supported_framerates[FF.av_find_nearest_q_idx(
        AOst.frame_rate, AOst.enc->supported_framerates)];
  // The time base is the inverse of the rate: 30000/1001 gives 1001/30000.
  codec->time_base = {AOst.frame_rate.den, AOst.frame_rate.num};
  codec->framerate = AOst.frame_rate;
  // The warning is given only for a time base under 1/1000 s (over 1000 frames per second) with
  // Fvideo_sync_method 1, or with a negative one and a muxer without AVFMT_VARIABLE_FPS.
  if (av_q2d(codec->time_base) < 0.001 &&
      (AJob.Fvideo_sync_method == 1 ||
       (AJob.Fvideo_sync_method < 0 && !(oc->oformat->flags & AVFMT_VARIABLE_FPS))))
    FF.av_log(oc, AV_LOG_WARNING,
              "Frame rate very high for a muxer not effciciently supporting it.\nPlease consider "
              "specifiying a lower framerate, a different muxer or -vsync 2\n");
  // Without filters, the sample aspect is the display aspect times height over width: 16/9 on
  // 720x576 gives 1.7778 * 576 / 720 = 1.4222, which av_d2q with limit 255 turns into 64/45.
  if (AJob.FEnableFilter) {
    if (build_video_filter_graph(&AJob, AOst, AIst) != 0)
      throw FFmpegException("Error opening filters!");
  } else if (AOst.frame_aspect_ratio != 0.0f) {
    // Without a filter graph the requested display aspect still reaches the encoder.
    codec->sample_aspect_ratio =
        FF.av_d2q(AOst.frame_aspect_ratio * codec->height / codec->width, 255);
    AOst.st->sample_aspect_ratio = codec->sample_aspect_ratio;
  }
  // Forced key frame times become pts in the encoder's time base, so this has to come after
  // time_base is set.
  AOst.forced_kf_pts = KeyFramePts(AOst.forced_kf_times, codec->time_base);
}

void SetupAudioEncoding(TCustomFFmpeg& AJob, TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext* codec = AOst.enc_ctx.get();
  const AVCodecContext* icodec = AIst.dec_ctx.get();
  // An unset rate takes the decoder's before pick_sample_rate checks it against the encoder; the
  // time base is one sample, for example 1/48000.
  if (codec->sample_rate == 0) codec->sample_rate = icodec->sample_rate;
  pick_sample_rate(&AJob, codec, AOst.enc);
  codec->time_base = {1, codec->sample_rate};
  // A layout of unknown order becomes the default one of its channel count: encoders check the
  // layout against the ones they support.
  const int channels =
      codec->ch_layout.nb_channels ? codec->ch_layout.nb_channels : icodec->ch_layout.nb_channels;
  // An encoder without channels copies a decoder layout of known order; otherwise a layout of
  // unspecified order is replaced by the default layout for the counted channels.
  if (codec->ch_layout.nb_channels == 0 && icodec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
    if (FF.av_channel_layout_copy(&codec->ch_layout, &icodec->ch_layout) < 0)
      throw FFmpegException("av_malloc failed");
  } else if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    FF.av_channel_layout_uninit(&codec->ch_layout);
    FF.av_channel_layout_default(&codec->ch_layout, channels);
  }
  if (codec->sample_fmt == AV_SAMPLE_FMT_NONE) {
    codec->sample_fmt = icodec->sample_fmt;
    pick_sample_format(&AJob, codec, AOst.enc);
  }
  // The FIFO holds samples in the encoder's format and channel count, starting with room for 1024.
  AOst.fifo.reset(FF.av_audio_fifo_alloc(codec->sample_fmt, codec->ch_layout.nb_channels, 1024));
  if (!AOst.fifo) throw FFmpegException("av_fifo_alloc fail");
  AOst.reformat_pair = -6;
  // Resampling is needed for a different sample rate, or for an audio_sync_method above 1.
  AOst.audio_resample = codec->sample_rate != icodec->sample_rate || AJob.Faudio_sync_method > 1;
  AOst.encoding_needed = 1;
  AIst.decoding_needed = 1;
  AOst.resample_sample_fmt = icodec->sample_fmt;
  AOst.resample_sample_rate = icodec->sample_rate;
  AOst.resample_channels = icodec->ch_layout.nb_channels;
}

}  // namespace

// Metadata, disposition, raw sample bits and chroma location are set for every stream before the
// copy or encode branch; the pass log comes last and only on the encode path.
void SetupStreamParameters(TCustomFFmpeg& AJob, TAVOutputStream& AOst, TAVInputStream& AIst,
                           int AIndex, const TDecodedFrameUses& AUses) {
  AVCodecContext* codec = AOst.enc_ctx.get();
  const AVCodecParameters* in = AIst.st->codecpar;
  // Metadata already on the output stream keeps its value under AV_DICT_DONT_OVERWRITE.
  if (AJob.Fmetadata_streams_autocopy)
    FF.av_dict_copy(&AOst.st->metadata, AIst.st->metadata, AV_DICT_DONT_OVERWRITE);
  AOst.st->disposition = AIst.st->disposition;
  codec->bits_per_raw_sample = in->bits_per_raw_sample;
  codec->chroma_sample_location = in->chroma_location;

  if (AOst.stream_copy) {
    SetupCopy(AJob, AOst, AIst, AUses);
    return;
  }
  // An encoder not chosen earlier is looked up by the codec id.
  if (!AOst.enc) AOst.enc = FF.avcodec_find_encoder(codec->codec_id);
  switch (codec->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      SetupVideoEncoding(AJob, AOst, AIst);
      break;
    case AVMEDIA_TYPE_AUDIO:
      SetupAudioEncoding(AJob, AOst, AIst);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      // Subtitles are encoded with a microsecond time base.
      codec->time_base = AV_TIME_BASE_Q;
      AOst.encoding_needed = 1;
      AIst.decoding_needed = 1;
      break;
    default:
      throw FFmpegException("invalid codec_type of output stream");
  }
  // Only encoded streams with a pass flag open a pass log, and H.264 encoders are left out.
  if (AOst.encoding_needed && codec->codec_id != AV_CODEC_ID_H264 &&
      (codec->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
    open_pass_log(AJob, AIndex, AOst, codec);
}
