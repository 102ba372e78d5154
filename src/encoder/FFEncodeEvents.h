// SPDX-License-Identifier: GPL-3.0-or-later
// The events of the encoder component: their handler types and the picture records. They differ
// from the job's events of the same names, hence their own namespace.
#pragma once

#include <cstdint>
#include <functional>

#include "Bitmap.h"
#include "FFEncodeRecords.h"
#include "FFHeaders.h"
#include "FormatConverter.h"
#include "TObject.h"

// A preview picture of a task.
struct TPreviewInfo {
  int TaskIndex = 0;
  TBitmap* Bitmap = nullptr;
  int FrameNumber = 0;
  std::int64_t PTS = 0;
};

// A picture of a video hook: the handler may draw into the bitmap and keep it (Update) and stop
// the hook (StopHook).
struct THookInfo {
  int TaskIndex = 0;
  TBitmap* Bitmap = nullptr;
  int FrameNumber = 0;
  std::int64_t PTS = 0;
  bool Update = true;
  bool StopHook = false;
};
using PHookInfo = THookInfo*;

// A picture of a frame hook, which the handler may change in place.
struct TFrameHookInfo {
  int TaskIndex = 0;
  int FrameNumber = 0;
  TPicture Picture;
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
  int Width = 0;
  int Height = 0;
  std::int64_t PTS = 0;
};
using PFrameHookInfo = TFrameHookInfo*;

namespace FFEncode {

using TProgressEvent = std::function<void(TObject* Sender, PProgressInfo AProgressInfo)>;
using TTerminateEvent = std::function<void(TObject* Sender, const TTerminateInfo& ATerminateInfo)>;
using TPreviewBitmapEvent = std::function<void(TObject* Sender, const TPreviewInfo& APreviewInfo)>;
using TVideoHookEvent = std::function<void(TObject* Sender, PHookInfo AHookInfo)>;
using TFrameHookEvent = std::function<void(TObject* Sender, PFrameHookInfo AHookInfo)>;
using TAudioHookEvent = std::function<void(TObject* Sender, int ATaskIndex, std::int64_t APTS,
                                           const std::uint8_t* ASample, int ASize, int ASampleRate,
                                           int AChannels, AVSampleFormat ASampleFormat)>;
// Sender is the task's job, not the component.
using TBeforeFindStreamInfoEvent =
    std::function<void(TObject* Sender, AVFormatContext* AFormatContext)>;

}  // namespace FFEncode
