// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's previews in a long-lived worker process: each file's streams and picture are
// made there, so that a file that ends a decoder costs that file's picture alone (its error says
// why) and the worker is started again for the next one. It is started when first needed. Its
// calls come from one thread other than the main thread (the list's picture thread); the worker's
// messages are taken on the link's reader thread, never through the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "FilePicture.h"
#include "WorkerLink.h"

class TCustomEncoder;

// The start of a preview's error when its worker ended on the file.
inline constexpr const char* cPictureNotMade = "The picture could not be made: ";

class TPreviewWorker {
 public:
  // AEncoder gives the worker its settings.
  explicit TPreviewWorker(const TCustomEncoder& AEncoder);
  // Ends a worker still running.
  ~TPreviewWorker();
  TPreviewWorker(const TPreviewWorker&) = delete;
  TPreviewWorker& operator=(const TPreviewWorker&) = delete;

  // MakeFilePreview in the worker: ALinesKnown, when given, gets the lines before the picture
  // comes. While it waits, AGoOn turning false ends the wait and the worker (APreview keeps what
  // came). A file on which the worker ended, or for which none could be started, has the error.
  void Make(const TPathFileName& AFile, int ABox, const std::function<bool()>& AGoOn,
            TFilePreview& APreview, const TPreviewLinesKnown& ALinesKnown = nullptr);

  void SetSandbox(bool ASandbox) { FSandbox = ASandbox; }
  void SetWatchdog(std::chrono::milliseconds ATime) { FWatchdog = ATime; }
  // The id of the worker process; -1 while none runs. On the thread that calls Make.
  long Pid() const { return FLink ? static_cast<long>(FLink->Pid()) : -1; }

 private:
  void StartWorker();

  const TCustomEncoder& FEncoder;
  bool FSandbox;
  std::chrono::milliseconds FWatchdog;
  // What the reader thread received, for the calling thread.
  std::mutex FLock;
  std::condition_variable FCame;
  std::deque<TFrame> FFrames;
  std::optional<TWorkerExit> FExit;
  // Last: ended first, while what its reader thread hands on still exists.
  std::unique_ptr<TWorkerLink> FLink;
};
