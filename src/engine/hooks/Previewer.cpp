// SPDX-License-Identifier: GPL-3.0-or-later
#include "hooks/Previewer.h"

#include "MainThread.h"
#include "ProbeText.h"

TPreviewer::~TPreviewer() {
  // The window lives on the main thread, so it is freed there.
  if (FForm) CallInMainThread([this] { FForm.reset(); });
}

bool TPreviewer::PaintFrame(TBitmap& ABitmap, int AFrameNumber, std::int64_t APTS) {
  if (!FClosed) {
    // Paint reads these fields on the main thread while this call waits for it, so the bitmap
    // stays valid throughout.
    FBitmap = &ABitmap;
    FFrameNumber = AFrameNumber;
    FPTS = APTS;
    CallInMainThread([this] { Paint(); });
  }
  return !FClosed;
}

void TPreviewer::Paint() {
  if (FClosed) return;
  if (FForm && FForm->Closed()) {
    FClosed = true;
    return;
  }
  if (!FForm) {
    // With no preview windows, or a failed creation, FClosed is set and every later frame is
    // refused.
    TPreviewWindows* windows = PreviewWindows();
    if (windows) FForm = windows->CreatePreviewWindow(FBitmap->Width(), FBitmap->Height());
    if (!FForm) {
      FClosed = true;
      return;
    }
  }
  FForm->Paint(*FBitmap, FormatTimeText(FPTS));
}
