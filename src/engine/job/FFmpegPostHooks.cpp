// SPDX-License-Identifier: GPL-3.0-or-later
// The job's post-hook set and its preview window.
#include "job/FFmpegJob.h"

void TCustomFFmpeg::SetPostHooks(TPostHooks AValue) {
  std::shared_ptr<TPreviewer> closing;
  {
    std::lock_guard lock(PreviewLock());
    if (!(AValue == FPostHooks)) {
      if (FPostHooks.Contains(phPreview) && !AValue.Contains(phPreview))
        closing = std::move(FOutputVideoHook.Previewer);
      FPostHooks = AValue;
    }
    FPostHooksChanged = true;
  }
  // The window goes on the main thread, which may be this one: not under the lock.
  closing.reset();
}

TPostHooks TCustomFFmpeg::PostHooks() const {
  std::lock_guard lock(PreviewLock());
  return FPostHooks;
}

void TCustomFFmpeg::ResetPreview() {
  std::shared_ptr<TPreviewer> closing;
  {
    std::lock_guard lock(PreviewLock());
    closing = std::move(FOutputVideoHook.Previewer);
  }
  FOutputVideoHook.preview_last_time = 0;
  FOutputVideoHook.preview_cur_time = 0;
}
