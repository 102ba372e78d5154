// SPDX-License-Identifier: GPL-3.0-or-later
// One end of the anonymous socket pair between a program and a worker: whole frames out, whole
// frames in, with a time limit for waiting.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "WireFormat.h"

enum TReceive {
  rcFrame,    // a frame came
  rcTimeout,  // none within the time limit
  rcClosed,   // the other end is gone
  rcBroken,   // what came is no frame of this version: nothing more is read
};

class TWorkerChannel {
 public:
  // Owns AFile (a connected stream socket, close-on-exec).
  explicit TWorkerChannel(int AFile = -1) : FFile(AFile) {}
  ~TWorkerChannel();
  TWorkerChannel(const TWorkerChannel&) = delete;
  TWorkerChannel& operator=(const TWorkerChannel&) = delete;

  int File() const { return FFile; }
  // Sends a whole frame (from any thread, one after the other); false once the other end is gone.
  bool Send(const std::string& AFrame);
  // Waits up to ATimeout (negative: without limit) for the next frame. Only one thread receives.
  TReceive Receive(TFrame& AFrame, std::chrono::milliseconds ATimeout);
  // Ends both directions: a thread waiting in Receive on either end sees rcClosed.
  void Shutdown();

 private:
  int FFile;
  std::mutex FSendLock;
  std::string FBuffer;  // bytes received that are not a whole frame yet
  bool FBroken = false;
};
