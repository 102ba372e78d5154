// SPDX-License-Identifier: GPL-3.0-or-later
// The in-process slots of a batch: slot N converts its row's task on encoder N of a pool, on
// worker threads of this process, each encoder through its own task list; the encoders deliver
// their events on the main thread.
#pragma once

#include <memory>
#include <vector>

#include "FFDecode.h"
#include "FFEncode.h"
#include "FFEncodePool.h"
#include "RowConverter.h"

class TEncoderConverters : public TRowConverters {
 public:
  // AFirst, the caller's, is encoder 0; AProbe reads the inputs' facts for the requests.
  TEncoderConverters(TFFEncoder& AFirst, TFFDecoder& AProbe);
  ~TEncoderConverters() override;

  TRowConverter& At(int ASlot) override;
  void SetEvents(TProgressEvent AProgress, TTerminateEvent ATerminate) override;
  void Pause() override;
  void Resume() override;
  void Stop(bool AWait) override;
  void Clear() override;

  // The encoders, slot by slot.
  TEncoderPool& Encoders() { return FEncoders; }

 private:
  class TSlot;
  TEncoderPool FEncoders;
  TFFDecoder& FProbe;
  std::vector<std::unique_ptr<TSlot>> FSlots;
};
