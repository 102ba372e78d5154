// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's preview worker, and a preview's records on the wire.
#include "PreviewWorker.h"

#include <cstring>

namespace {

constexpr std::chrono::milliseconds cGoOnSlice{100};

}  // namespace

TWorkerPicture WorkerPictureOf(const TBitmap& ABitmap) {
  TWorkerPicture picture{ABitmap.Width(), ABitmap.Height(), ABitmap.PixelFormat(), {}};
  picture.Bits.assign(reinterpret_cast<const char*>(ABitmap.Bits()),
                      static_cast<std::size_t>(ABitmap.Height()) * ABitmap.RowSize());
  return picture;
}

bool BitmapOf(const TWorkerPicture& APicture, TBitmap& ABitmap) {
  if (APicture.Format < pf8bit || APicture.Width < 0 || APicture.Height < 0) return false;
  TBitmap format;
  format.SetPixelFormat(APicture.Format);
  // The row size as TBitmap computes it, without its int overflowing for a false width.
  const std::uint64_t rowSize =
      (static_cast<std::uint64_t>(APicture.Width) * format.BitsPerPixel() + 31) / 32 * 4;
  if (rowSize * static_cast<std::uint64_t>(APicture.Height) != APicture.Bits.size()) return false;
  ABitmap.SetPixelFormat(APicture.Format);
  ABitmap.SetSize(APicture.Width, APicture.Height);
  // The bottom row is the start of the pixel memory.
  if (!APicture.Bits.empty())
    std::memcpy(ABitmap.ScanLine(APicture.Height - 1), APicture.Bits.data(), APicture.Bits.size());
  return true;
}

TWorkerPreview WorkerPreviewOf(const TFilePreview& APreview) {
  TWorkerPreview sent{APreview.Opened, APreview.Lines, APreview.HasPicture, {}, APreview.Error};
  if (APreview.HasPicture) sent.Picture = WorkerPictureOf(APreview.Picture);
  return sent;
}

bool FilePreviewOf(const TWorkerPreview& AReceived, TFilePreview& APreview) {
  APreview.Opened = AReceived.Opened;
  APreview.Lines = AReceived.Lines;
  APreview.Error = AReceived.Error;
  APreview.HasPicture = AReceived.HasPicture && BitmapOf(AReceived.Picture, APreview.Picture);
  return APreview.HasPicture == AReceived.HasPicture;
}

TPreviewWorker::TPreviewWorker(const TCustomEncoder& AEncoder)
    : FEncoder(AEncoder), FSandbox(WorkerSandboxWanted()), FWatchdog(WorkerWatchdogTime()) {}

TPreviewWorker::~TPreviewWorker() {
  FLink.reset();
}

void TPreviewWorker::StartWorker() {
  {
    std::lock_guard lock(FLock);
    FFrames.clear();
    FExit.reset();
  }
  FLink = std::make_unique<TWorkerLink>(
      WorkerSetupOf(FEncoder, FSandbox), FWatchdog,
      [this](const TFrame& AFrame) {
        std::lock_guard lock(FLock);
        FFrames.push_back(AFrame);
        FCame.notify_all();
      },
      [this](const TWorkerExit& AExit) {
        std::lock_guard lock(FLock);
        FExit = AExit;
        FCame.notify_all();
      },
      ldReaderThread);
}

void TPreviewWorker::Make(const TPathFileName& AFile, int ABox, const std::function<bool()>& AGoOn,
                          TFilePreview& APreview, const TPreviewLinesKnown& ALinesKnown) {
  bool ended;
  {
    std::lock_guard lock(FLock);
    ended = FExit.has_value();
  }
  // A worker that ended after its last preview ended on no file: this one starts another.
  if (ended) FLink.reset();
  if (!FLink) {
    try {
      StartWorker();
    } catch (const std::exception& e) {
      // Without a worker there is no preview; the next file tries again.
      APreview.Error = std::string(cPictureNotMade) + e.what();
      return;
    }
  }
  FLink->Send(MessageFrame(wmPreview, TPreviewOrder{AFile, ABox}));
  for (;;) {
    std::unique_lock lock(FLock);
    FCame.wait_for(lock, cGoOnSlice, [this] { return !FFrames.empty() || FExit; });
    if (FFrames.empty()) {
      if (FExit) {
        APreview.Error = cPictureNotMade + WorkerEndReason("preview", *FExit);
        lock.unlock();
        // The next file starts a new worker.
        FLink.reset();
        return;
      }
      lock.unlock();
      if (!AGoOn()) {
        // Nobody waits for this preview: its worker ends, the next file starts another.
        FLink.reset();
        return;
      }
      continue;
    }
    const TFrame frame = std::move(FFrames.front());
    FFrames.pop_front();
    lock.unlock();
    if (frame.Type == wmHello) {
      if (const auto report = FromWireBytes<TSandboxReport>(frame.Payload)) NoteSandbox(*report);
    } else if (frame.Type == wmLog) {
      LogWorkerLine(frame);
    } else if (frame.Type == wmPreviewLines || frame.Type == wmPreviewMade) {
      const std::optional<TWorkerPreview> sent = FromWireBytes<TWorkerPreview>(frame.Payload);
      if (!sent || !FilePreviewOf(*sent, APreview)) {
        APreview.Error = cPictureNotMade + WorkerEndReason("preview", TWorkerExit{0, false, true});
        FLink.reset();
        return;
      }
      if (frame.Type == wmPreviewMade) return;
      if (ALinesKnown) ALinesKnown(APreview);
    }
  }
}
