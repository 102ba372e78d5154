// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window of a converting job: a stay-on-top tool window that shows the pictures
// being encoded. The desktop side installs the implementation; every call runs on the main
// thread.
#pragma once

#include <memory>
#include <string>

#include "Bitmap.h"

class TPreviewWindow {
 public:
  virtual ~TPreviewWindow() = default;
  // Draws the bitmap at the top left corner and shows the caption.
  virtual void Paint(const TBitmap& ABitmap, const std::string& ACaption) = 0;
  // The user closed the window.
  virtual bool Closed() const = 0;
};

class TPreviewWindows {
 public:
  virtual ~TPreviewWindows() = default;
  // A new window, shown centred on the screen with a client area of that size.
  virtual std::unique_ptr<TPreviewWindow> CreatePreviewWindow(int AClientWidth,
                                                              int AClientHeight) = 0;
};

// Installs the process's implementation (null: none); the caller keeps it alive while installed.
void SetPreviewWindows(TPreviewWindows* AWindows);
// The installed implementation, or null where there is no desktop (no preview can be shown).
TPreviewWindows* PreviewWindows();
