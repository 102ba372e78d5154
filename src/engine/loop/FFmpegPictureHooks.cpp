// SPDX-License-Identifier: GPL-3.0-or-later
// The picture hooks of the video path: input and output video hooks (bitmaps), frame hooks (raw
// pictures), the loadable hooks, and the preview step.
#include <exception>
#include <mutex>

#include "FFLog.h"
#include "loop/FFmpegLoop.h"

// Gives the video path its picture hooks: raw frame hooks see the planes through PictureOf, while
// video hooks and the preview see an RGB bitmap built by a TFormatConverter and written back into
// the picture. InputHooks works in place on the decoded picture. OutputHooks first copies the
// picture into FOutputPicture, so the hooks change only the copy that gets encoded. VideoHookCall
// tells OutputHooks, and through it Preview, whether the converter's bitmap still matches the
// picture, so Preview can skip a second conversion. Preview reads and clears the job's post-hook
// set only under PreviewLock, because a setter on another thread may change it at the same time.
bool MakeWritablePicture(AVFrame* AFrame, int AWidth, int AHeight, int AFormat) {
  if (AFrame->buf[0] && AFrame->width == AWidth && AFrame->height == AHeight &&
      AFrame->format == AFormat)
    return FF.av_frame_make_writable(AFrame) >= 0;
  // av_frame_get_buffer needs a frame without buffers, so the old one is released first; a buffer
  // another holder still references stays with that holder.
  FF.av_frame_unref(AFrame);
  AFrame->width = AWidth;
  AFrame->height = AHeight;
  AFrame->format = AFormat;
  return FF.av_frame_get_buffer(AFrame, 0) >= 0;
}

TPicture PictureOf(const AVFrame* AFrame) {
  TPicture picture;
  // Only the plane pointers and line sizes are copied, not the pixels, so writing through the
  // picture changes the frame itself.
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = AFrame->data[i];
    picture.linesize[i] = AFrame->linesize[i];
  }
  return picture;
}

bool TTranscodeLoop::VideoHookCall(TFormatConverter& AConverter, TVideoHookEvent& AEvent,
                                   AVFrame* APicture, int AFrameNumber, std::int64_t APTS) {
  TPicture picture = PictureOf(APicture);
  const auto format = static_cast<AVPixelFormat>(APicture->format);
  const int width = APicture->width;
  const int height = APicture->height;
  // A failed conversion clears the hook, so later frames do not call it again.
  if (!AConverter.PictureToRGB(picture, format, true, height, width)) {
    GetLogger().Log(&Job, llError, AConverter.LastErrMsg());
    AEvent = nullptr;
    return false;
  }
  // The hook may clear update to leave the picture as it was; an exception is treated as no
  // update.
  bool update = true;
  bool stopHook = false;
  try {
    AEvent(&Job, &AConverter.Bitmap(), AFrameNumber, APTS, update, stopHook);
  } catch (const std::exception& e) {
    GetLogger().Log(&Job, llError, std::string("Error occurs VideoHook event: ") + e.what());
    update = false;
  }
  bool converted = true;
  if (update) {
    // A picture used in place receives the bitmap's rows directly.
    AConverter.BitmapToRGB();
    if (!AConverter.UsesCallerPicture() &&
        !AConverter.RGBToPicture(picture, format, height, width)) {
      GetLogger().Log(&Job, llError, AConverter.LastErrMsg());
      AEvent = nullptr;
    }
  } else if (!Job.PostHooks().Empty()) {
    // The hook left the picture unchanged, so Preview converts the picture again instead of
    // reusing this bitmap.
    converted = false;
  }
  // A stop request is honoured only after the write-back, so the hook's last change still reaches
  // the picture.
  if (stopHook) AEvent = nullptr;
  return converted;
}

void TTranscodeLoop::InputHooks(const TAVInputStream& AIst, AVFrame* APicture) {
  const auto format = static_cast<AVPixelFormat>(APicture->format);
  if (Job.FOnInputFrameHook) {
    TPicture picture = PictureOf(APicture);
    // The frame hook runs first on the raw planes, so the video hook or the loadable hooks see its
    // changes.
    Job.FOnInputFrameHook(&Job, &picture, format, AIst.frame_number, APicture->width,
                          APicture->height, AIst.pts);
  }
  if (Job.FOnInputVideoHook) {
    VideoHookCall(Job.FInputVideoHook, Job.FOnInputVideoHook, APicture, AIst.frame_number,
                  AIst.pts);
  } else if (Job.Fusing_vhook) {
    TPicture picture = PictureOf(APicture);
    process_frame_hooks(Job.FFirstHook, picture, format, APicture->width, APicture->height,
                        AIst.pts);
  }
}

const AVFrame* TTranscodeLoop::OutputHooks(const AVFrame* APicture, int AFrameNumber,
                                           std::int64_t APTS, bool& AConverted) {
  AConverted = false;
  if (!Job.FOnOutputVideoHook && !Job.FOnOutputFrameHook) return APicture;
  // The encoder may still hold the previous copy: MakeWritablePicture then gives a new buffer.
  AVFrame* copy = FOutputPicture.get();
  if (!MakeWritablePicture(copy, APicture->width, APicture->height, APicture->format) ||
      FF.av_frame_copy(copy, APicture) < 0) {
    GetLogger().Log(&Job, llError, "hook buf malloc error.");
    // When the copy cannot be made, the picture goes to the encoder without output hooks.
    return APicture;
  }
  // The copy takes over the picture's properties, such as its timestamps, which the encoder reads.
  FF.av_frame_copy_props(copy, APicture);
  if (Job.FOnOutputVideoHook)
    AConverted = VideoHookCall(Job.FOutputVideoHook.Converter, Job.FOnOutputVideoHook, copy,
                               AFrameNumber, APTS);
  // The frame hook runs after the video hook and works on the same copy, so it sees the video
  // hook's changes.
  if (Job.FOnOutputFrameHook) {
    TPicture picture = PictureOf(copy);
    Job.FOnOutputFrameHook(&Job, &picture, static_cast<AVPixelFormat>(copy->format), AFrameNumber,
                           copy->width, copy->height, APTS);
  }
  return copy;
}

void TTranscodeLoop::Preview(const AVFrame* APicture, int AFrameNumber, std::int64_t APTS,
                             bool AConverted) {
  // The hook set and its changed flag are snapshotted under the lock, so the rest of the call runs
  // without holding it.
  TPostHooks hooks;
  bool changed;
  {
    std::lock_guard lock(PreviewLock());
    hooks = Job.FPostHooks;
    changed = Job.FPostHooksChanged;
  }
  if (hooks.Empty()) return;
  TPostHookContext& context = Job.FOutputVideoHook;
  TFormatConverter& converter = context.Converter;
  const auto toBitmap = [&]() {
    // The bitmap is reused only when the output video hook has just filled it from this picture
    // and the hook set has not changed since then.
    if (AConverted && !changed) return true;
    if (converter.PictureToRGB(PictureOf(APicture), static_cast<AVPixelFormat>(APicture->format),
                               true, APicture->height, APicture->width))
      return true;
    GetLogger().Log(&Job, llError, converter.LastErrMsg());
    return false;
  };
  const std::int64_t now = FF.av_gettime();
  // Both sides are in av_gettime units (microseconds); with an interval of 500000, a frame that
  // comes 400000 after the last shown one is skipped.
  const bool due = now - context.preview_last_time > Job.PreviewInterval;
  TPostHooks failed;
  // The bitmap event takes precedence: in one call, at most one of the two previews runs.
  if (hooks.Contains(phBitmap) && Job.FOnPreviewBitmap) {
    if (!due) return;
    if (toBitmap())
      Job.FOnPreviewBitmap(&Job, &converter.Bitmap(), AFrameNumber, APTS);
    else
      failed.Include(phBitmap);
    // The time is stamped even after a failure, so the next attempt waits a full interval.
    context.preview_last_time = now;
  } else if (hooks.Contains(phPreview)) {
    if (!due) return;
    bool shown = toBitmap();
    if (shown) {
      std::shared_ptr<TPreviewer> previewer;
      {
        std::lock_guard lock(PreviewLock());
        if (!context.Previewer) context.Previewer = std::make_shared<TPreviewer>();
        previewer = context.Previewer;
      }
      // Painting waits for the main thread: not under the lock.
      shown = previewer->PaintFrame(converter.Bitmap(), AFrameNumber, APTS);
    }
    if (!shown) failed.Include(phPreview);
    context.preview_last_time = now;
  }
  // What the setter changed meanwhile is kept; only the failed hooks are taken away.
  std::shared_ptr<TPreviewer> closing;
  {
    std::lock_guard lock(PreviewLock());
    // Compared before the exclusions: the changed flag is reset only when the setter left the set
    // alone meanwhile, so a change it made during this call is seen next time.
    const bool unchanged = Job.FPostHooks == hooks;
    if (failed.Contains(phBitmap)) Job.FPostHooks.Exclude(phBitmap);
    if (failed.Contains(phPreview)) Job.FPostHooks.Exclude(phPreview);
    // The previewer is moved out under the lock and released only after the lock is gone, since
    // closing outlives the block.
    if (!Job.FPostHooks.Contains(phPreview)) closing = std::move(context.Previewer);
    if (unchanged) Job.FPostHooksChanged = false;
  }
}
