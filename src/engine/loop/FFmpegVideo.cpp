// SPDX-License-Identifier: GPL-3.0-or-later
// Video output: the decoded picture's preparation (deinterlacing), frame-rate sync by dropping
// and duplicating, scaling, interlacing, quality and forced key frames, the statistics lines,
// and subtitle encoding.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "Deinterlace.h"
#include "FFLog.h"
#include "TextFormat.h"
#include "loop/FFmpegLoop.h"
#include "loop/VideoSync.h"

namespace {

// Size in bytes (2^20) of the shared subtitle buffer, and the size limit avcodec_encode_subtitle
// is given at the encode call below.
constexpr int SubtitleBufferSize = 1048576;

// av_get_pix_fmt_name returns null for a format it does not know (AV_PIX_FMT_NONE among them), and
// the log's %s needs a string.
const char* PixelFormatName(AVPixelFormat AFormat) {
  const char* name = FF.av_get_pix_fmt_name(AFormat);
  return name ? name : "none";
}

}  // namespace

// On success APicture points at FInputPicture, which holds a deinterlaced or plain copy with the
// source's properties. On any failure APicture keeps the decoder's frame and no hooks run.
// frame_number counts every call, including those that return early.
void TTranscodeLoop::prepare_decoded_picture(TAVInputStream& AIst, AVFrame*& APicture) {
  ++AIst.frame_number;
  const bool hooks = Job.FOnInputFrameHook || Job.FOnInputVideoHook || Job.Fusing_vhook;
  if (!AIst.deinterlace && !hooks) return;
  // The decoder may keep the decoded picture as a reference: hooks work on a copy of their own.
  AVFrame* work = FInputPicture.get();
  // On failure the caller goes on with the decoder's own frame.
  if (!MakeWritablePicture(work, APicture->width, APicture->height, APicture->format)) {
    GetLogger().Log(&Job, llError, "hook buf malloc error.");
    return;
  }
  bool deinterlaced = false;
  if (AIst.deinterlace) {
    deinterlaced = DeinterlacePicture(APicture->data, APicture->linesize, work->data,
                                      work->linesize, static_cast<AVPixelFormat>(APicture->format),
                                      APicture->width, APicture->height);
    if (!deinterlaced) GetLogger().Log(&Job, llError, "Deinterlacing failed.");
  }
  // If deinterlacing was off or failed, there is nothing to hand on without hooks; with hooks, a
  // plain copy takes the deinterlaced picture's place.
  if (!deinterlaced) {
    if (!hooks) return;
    if (FF.av_frame_copy(work, APicture) < 0) {
      GetLogger().Log(&Job, llError, "hook buf malloc error.");
      return;
    }
  }
  // av_frame_copy and DeinterlacePicture move only the pixels, so timestamps and the other frame
  // properties are copied here.
  FF.av_frame_copy_props(work, APicture);
  // The copy is now progressive even though the source's properties said otherwise.
  if (deinterlaced) work->interlaced_frame = 0;
  APicture = work;
  if (hooks) InputHooks(AIst, work);
}

// Returns the input unchanged when it already has the encoder's size and format. Otherwise it
// scales into resample_frame, which is kept across calls. The resample_* fields remember the last
// input geometry, so a change is logged once and rebuilds the scaler.
const AVFrame* TTranscodeLoop::ScaledPicture(TAVOutputStream& AOst, TAVInputStream& AIst,
                                             const AVFrame* APicture) {
  AVCodecContext* enc = AOst.enc_ctx.get();
  const AVPixelFormat format = static_cast<AVPixelFormat>(APicture->format);
  const bool changed = APicture->width != AOst.resample_width ||
                       APicture->height != AOst.resample_height || format != AOst.resample_pix_fmt;
  if (changed) {
    GetLogger().Log(&Job, llInfo,
                    "Input stream #%d.%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s",
                    AIst.file_index, AIst.st->index, AOst.resample_width, AOst.resample_height,
                    PixelFormatName(AOst.resample_pix_fmt), APicture->width, APicture->height,
                    PixelFormatName(format));
    AOst.resample_width = APicture->width;
    AOst.resample_height = APicture->height;
    AOst.resample_pix_fmt = format;
  }
  // The test is against the encoder, not the previous picture: a frame can change geometry and
  // still need no scaling.
  AOst.video_resample =
      APicture->width != enc->width || APicture->height != enc->height || format != enc->pix_fmt;
  if (!AOst.video_resample) return APicture;
  if (!AOst.resample_frame) {
    AOst.resample_frame.reset(FF.av_frame_alloc());
    AVFrame* frame = AOst.resample_frame.get();
    if (frame) {
      frame->width = enc->width;
      frame->height = enc->height;
      frame->format = enc->pix_fmt;
    }
    if (!frame || FF.av_frame_get_buffer(frame, 0) < 0)
      throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  }
  // A swscale context is bound to its source size and format, so any change needs a new one.
  if (!AOst.img_resample_ctx || changed) {
    AOst.img_resample_ctx.reset(FF.sws_getContext(APicture->width, APicture->height, format,
                                                  enc->width, enc->height, enc->pix_fmt,
                                                  AOst.sws_flags, nullptr, nullptr, nullptr));
    if (!AOst.img_resample_ctx) throw FFmpegException("Cannot get resampling context");
  }
  AVFrame* frame = AOst.resample_frame.get();
  // The encoder may still hold the previous picture.
  if (FF.av_frame_make_writable(frame) < 0)
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  // resample_height equals APicture->height here, because the lines above sync it on every change.
  FF.sws_scale(AOst.img_resample_ctx.get(), APicture->data, APicture->linesize, 0,
               AOst.resample_height, frame->data, frame->linesize);
  FF.av_frame_copy_props(frame, APicture);
  return frame;
}

// Returns the size of the last encode that produced data, or 0 when the frame is dropped, the
// frame limit is reached or the encoder buffered everything.
int TTranscodeLoop::encode_video_frame(TAVOutputStream& AOst, TAVInputStream& AIst,
                                       const AVFrame* APicture) {
  AVCodecContext* enc = AOst.enc_ctx.get();
  AVFormatContext* oc = Job.OutputContext(AOst.file_index);
  // The sync stream's pts is taken from the start time in microseconds and expressed in encoder
  // ticks. For example, 2,000,000 µs at a 1/25 time base gives 2.0 / 0.04 = 50.
  const double sync_ipts = static_cast<double>(AOst.sync_ist->pts - Job.Fstart_time) / 1000000.0 /
                           av_q2d(enc->time_base);
  const TVideoSyncResult sync = VideoSyncFrames(
      Job.Fvideo_sync_method, oc->oformat->flags & AVFMT_VARIABLE_FPS, sync_ipts, AOst.sync_opts);
  AOst.sync_opts = sync.sync_opts;
  int nb_frames = sync.nb_frames;
  // Drops and duplicates are counted only when a sync method is on. With method 0 a result of 0 or
  // more than 1 is still applied, just not reported.
  if (Job.Fvideo_sync_method != 0) {
    if (nb_frames == 0) {
      ++Job.Fnb_frames_drop;
      Job.FShowDupOrDrop = true;
      if (Job.Fverbose > 2) GetLogger().Log(&Job, llVerbose, "*** drop!");
    } else if (nb_frames > 1) {
      Job.Fnb_frames_dup += nb_frames - 1;
      Job.FShowDupOrDrop = true;
      if (Job.Fverbose > 2) GetLogger().Log(&Job, llVerbose, "*** %d dup!", nb_frames - 1);
    }
  }
  // Caps the output at the video frame limit. With a limit of 100, frame_number 99 and 3 frames
  // wanted, only 1 is encoded; at the limit it returns before scaling.
  nb_frames = std::min(nb_frames, Job.Fmax_frames[mfVideo] - AOst.frame_number);
  if (nb_frames <= 0) return 0;
  const AVFrame* picture = Job.FEnableFilter ? APicture : ScaledPicture(AOst, AIst, APicture);

  int frame_size = 0;
  AVFrame* work = RunOf(AOst).work.get();
  // Each duplicate becomes a separate frame with its own pts, because sync_opts rises each pass. A
  // broken job stops the run part way.
  for (int i = 0; i < nb_frames && !Job.Broken(); ++i) {
    Job.CheckPaused();
    const int hookFrame = AOst.frame_number + 1;
    // Hooks and the preview get a 1-based frame number and a pts in microseconds.
    const std::int64_t hookPts = FF.av_rescale_q(AOst.sync_opts, enc->time_base, AV_TIME_BASE_Q);
    bool converted = false;
    const AVFrame* source = OutputHooks(picture, hookFrame, hookPts, converted);
    Preview(source, hookFrame, hookPts, converted);
    // av_frame_ref needs a clean destination; the unref after encoding leaves work empty for the
    // next pass.
    if (FF.av_frame_ref(work, source) < 0) throw FFmpegException("Video encoding failed");
    // The interlacing flags come from the picture as it arrived here, not from the scaled or
    // hooked copy.
    work->interlaced_frame = APicture->interlaced_frame;
    // Field order matters only to interlaced coding. Ftop_field_first -1 means the input's own
    // order is followed.
    if (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME))
      work->top_field_first =
          Job.Ftop_field_first == -1 ? APicture->top_field_first : Job.Ftop_field_first;
    work->quality =
        static_cast<int>(std::lrint(Job.Fsame_quality ? RunOf(AIst).quality : enc->global_quality));
    // AV_PICTURE_TYPE_NONE lets the encoder choose. Otherwise the source's picture type passes
    // through to it.
    if (Job.Fme_threshold == 0) work->pict_type = AV_PICTURE_TYPE_NONE;
    work->pts = AOst.sync_opts;
    work->key_frame = 0;
    // One forced time is used per frame. If several forced times have passed at once, the frames
    // that follow are each forced in turn until the index catches up.
    if (AOst.forced_kf_index < static_cast<int>(AOst.forced_kf_pts.size()) &&
        work->pts >= AOst.forced_kf_pts[AOst.forced_kf_index]) {
      work->pict_type = AV_PICTURE_TYPE_I;
      work->key_frame = 1;
      ++AOst.forced_kf_index;
    }
    const int size = encode_frame(AOst, work);
    FF.av_frame_unref(work);
    // A 0 from a buffering encoder does not overwrite the size of an earlier frame.
    if (size) frame_size = size;
    ++AOst.sync_opts;
    ++AOst.frame_number;
  }
  return frame_size;
}

void TTranscodeLoop::write_video_stats(TAVOutputStream& AOst, int AFrameSize) {
  AVCodecContext* enc = AOst.enc_ctx.get();
  // Opens the stats file on the first call and keeps it open for later lines.
  if (!Job.Fvstats_file && !Job.Fvstats_file.Open(Job.Fvstats_filename))
    throw FFmpegException("fopen fail: " + Job.Fvstats_filename);
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
  const TOutputRun& run = RunOf(AOst);
  std::FILE* f = Job.Fvstats_file.get();
  // Quality is stored as lambda; dividing by FF_QP2LAMBDA gives a qp. A negative value means none
  // is known and prints as -1.
  std::fprintf(f, "frame= %5d q= %2.1f ", AOst.frame_number,
               run.quality < 0 ? -1.0 : run.quality / static_cast<double>(FF_QP2LAMBDA));
  // error[0] is taken as the summed squared error over width*height pixels with a peak of 255. An
  // error of w*h*255²/1000 gives 30 dB.
  if (enc->flags & AV_CODEC_FLAG_PSNR)
    std::fprintf(f, "PSNR= %6.2f ",
                 -10.0 * std::log10(static_cast<double>(run.error[0]) /
                                    (enc->width * enc->height * 255.0 * 255.0)));
  std::fprintf(f, "f_size= %6d ", AFrameSize);
  // Output time in seconds, kept at 0.01 or more so the average rate never divides by 0.
  const double ti = std::max(AOst.sync_opts * av_q2d(enc->time_base), 0.01);
  // Treats the frame's bytes as one tick's worth. For example, 5000 bytes at 1/25 gives
  // 5000*8*25/1000 = 1000 kbit/s.
  const double bitrate = AFrameSize * 8 / av_q2d(enc->time_base) / 1000.0;
  const double avg = Job.Fvideo_size * 8 / ti / 1000.0;
  std::fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               Job.Fvideo_size / 1024.0, ti, bitrate, avg);
  std::fprintf(f, "type= %c\n", run.pict_type ? run.pict_type : '?');
}

// A DVB subtitle is encoded twice, once for the packet that shows it and once for the packet that
// clears it. Other codecs are encoded once.
void TTranscodeLoop::encode_subtitle(TAVOutputStream& AOst, TAVInputStream& AIst, AVSubtitle& ASub,
                                     std::int64_t APts) {
  if (APts == AV_NOPTS_VALUE) {
    if (Job.Fexit_on_error) throw FFmpegException("Subtitle packets must have a pts");
    GetLogger().Log(&Job, llError, "Subtitle packets must have a pts");
    return;
  }
  // One buffer for every job of the process.
  static std::vector<std::uint8_t> buffer(SubtitleBufferSize);
  static std::mutex bufferLock;
  // The lock makes concurrent jobs take turns with the static buffer. Each encode's bytes are
  // copied out before it is released.
  std::lock_guard lock(bufferLock);
  AVCodecContext* enc = AOst.enc_ctx.get();
  const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  for (int i = 0; i < (dvb ? 2 : 1); ++i) {
    // From the start time on, like the packets of every other stream.
    ASub.pts = FF.av_rescale_q(APts, AIst.st->time_base, AV_TIME_BASE_Q) - Job.Fstart_time +
               FF.av_rescale_q(ASub.start_display_time, {1, 1000}, AV_TIME_BASE_Q);
    // The end becomes a length from the new pts. For example, start 500 and end 3500 become 0 and
    // 3000, with the pts moved 500 ms later.
    ASub.end_display_time -= ASub.start_display_time;
    ASub.start_display_time = 0;
    // An event on screen at the start time: from the start, for what remains of it (a DVB
    // event's second packet has its end already).
    if (ASub.pts < 0) {
      // Rounds up to whole milliseconds: -1500 µs gives 2 ms.
      const std::int64_t before = (-ASub.pts + 999) / 1000;  // milliseconds
      // With 3000 ms left and 2 ms before the start, 2998 ms remain; this is clamped at 0.
      // UINT32_MAX stays open-ended.
      if (i == 0 && ASub.end_display_time != UINT32_MAX)
        ASub.end_display_time =
            static_cast<std::uint32_t>(std::max<std::int64_t>(ASub.end_display_time - before, 0));
      ASub.pts = 0;
    }
    // Returns the number of bytes written into the buffer, or a negative error.
    const int size = FF.avcodec_encode_subtitle(enc, buffer.data(), SubtitleBufferSize, &ASub);
    if (size < 0) throw FFmpegException("Subtitle encoding failed");
    AVPacket* pkt = FEncoded.get();
    // The packet gets its own copy because the shared buffer is reused by the next encode.
    if (FF.av_new_packet(pkt, size) < 0) throw FFmpegException("Subtitle encoding failed");
    std::memcpy(pkt->data, buffer.data(), size);
    pkt->pts = FF.av_rescale_q(ASub.pts, AV_TIME_BASE_Q, AOst.st->time_base);
    // The event lasts until its end display time (milliseconds after its pts): muxers keep the
    // end only as the packet's duration. UINT32_MAX: until the next event.
    if (ASub.end_display_time != UINT32_MAX)
      pkt->duration = FF.av_rescale_q(ASub.end_display_time, {1, 1000}, AOst.st->time_base);
    // start_display_time is always 0 here, so only the second DVB packet moves, by its end time at
    // 90 per millisecond.
    if (dvb) pkt->pts += 90 * (i == 0 ? ASub.start_display_time : ASub.end_display_time);
    // dts is set equal to pts, and nothing reorders them.
    pkt->dts = pkt->pts;
    FWriter.write_output_packet(AOst, pkt);
    FF.av_packet_unref(pkt);
  }
}
