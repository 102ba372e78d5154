// SPDX-License-Identifier: GPL-3.0-or-later
// TPreviewer: the preview window of one job. The job's thread paints through it; the window
// itself lives on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Bitmap.h"
#include "PreviewWindow.h"

class TPreviewer {
 public:
  TPreviewer() = default;
  // Frees the window on the main thread.
  ~TPreviewer();
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // Shows the bitmap with the time as caption, creating the window on the first paint (sized to
  // this bitmap), and waits until it is painted. False once the user has closed the window, or
  // when no window can be shown; a closed window is not shown again.
  bool PaintFrame(TBitmap& ABitmap, int AFrameNumber, std::int64_t APTS);

 private:
  void Paint();  // main thread

  std::unique_ptr<TPreviewWindow> FForm;
  std::atomic<bool> FClosed{false};
  TBitmap* FBitmap = nullptr;
  int FFrameNumber = 0;
  std::int64_t FPTS = 0;
};
