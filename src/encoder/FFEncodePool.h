// SPDX-License-Identifier: GPL-3.0-or-later
// Encoders that convert side by side, each through its own task list: a batch that converts up to
// N files at once gives each running file an encoder of its own, so that a file's task is added,
// started and cleared as when one file converts at a time.
#pragma once

#include <memory>
#include <vector>

#include "FFEncode.h"

class TEncoderPool {
 public:
  // AFirst, which stays the caller's, is the pool's encoder 0.
  explicit TEncoderPool(TFFEncoder& AFirst);
  TEncoderPool(const TEncoderPool&) = delete;
  TEncoderPool& operator=(const TEncoderPool&) = delete;

  // Encoder AIndex (from 0); the encoders up to it are made when first asked for, with the
  // settings the first has then and the pool's handlers.
  TFFEncoder& At(int AIndex);
  int Count() const { return 1 + static_cast<int>(FMore.size()); }
  // The number of the encoder that raised an event; -1 when the sender is none of the pool's.
  int IndexOf(const TObject* ASender) const;

  // Every encoder of the pool delivers its events to these, also those made later.
  void SetOnProgress(const FFEncode::TProgressEvent& AValue);
  void SetOnTerminate(const FFEncode::TTerminateEvent& AValue);

  void Pause();
  void Resume();
  // Every encoder stops. All are told before any is waited for, so that their tasks end
  // together rather than one after the other.
  void Stop(bool AWaitForStop);
  // Frees every encoder's tasks (each raises while its tasks have not all terminated).
  void ClearTasks();

 private:
  TFFEncoder& FFirst;
  std::vector<std::unique_ptr<TFFEncoder>> FMore;
  FFEncode::TProgressEvent FOnProgress;
  FFEncode::TTerminateEvent FOnTerminate;
};
