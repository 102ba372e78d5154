// SPDX-License-Identifier: GPL-3.0-or-later
// Encoders that convert side by side, each through its own task list.
#include "FFEncodePool.h"

// The pool only refers to AFirst and never frees it. FMore starts empty, so Count is 1 until At
// asks for a higher index.
TEncoderPool::TEncoderPool(TFFEncoder& AFirst) : FFirst(AFirst) {}

TFFEncoder& TEncoderPool::At(int AIndex) {
  // Zero and any negative index both give the first encoder, so no index below 1 ever creates an
  // encoder or throws.
  if (AIndex <= 0) return FFirst;
  // Grows FMore up to the index. For example, At(3) on a pool of Count 1 makes encoders 1, 2 and 3
  // and then returns FMore[2]. Each new encoder copies the first's settings as they are now, and
  // later changes to the first do not reach it.
  while (Count() <= AIndex) {
    auto encoder = std::make_unique<TFFEncoder>(FFirst.Owner());
    encoder->SetCustomMaxFiles(FFirst.CustomMaxFiles());
    encoder->SetHaltOnInvalidOption(FFirst.HaltOnInvalidOption());
    encoder->SetProgressInterval(FFirst.ProgressInterval());
    encoder->SetReadTimeout(FFirst.ReadTimeout());
    encoder->SetThreadPriority(FFirst.ThreadPriority());
    encoder->SetTriggerEventInMainThread(FFirst.TriggerEventInMainThread());
    encoder->SetVerbose(FFirst.Verbose());
    // The pool keeps its own copies of the handlers so that encoders made after SetOnProgress or
    // SetOnTerminate still get them.
    encoder->SetOnProgress(FOnProgress);
    encoder->SetOnTerminate(FOnTerminate);
    FMore.push_back(std::move(encoder));
  }
  // Encoder 0 is FFirst, so encoder AIndex is stored at FMore[AIndex - 1].
  return *FMore[AIndex - 1];
}

// Matches by address against the first encoder and then each made encoder, in index order.
int TEncoderPool::IndexOf(const TObject* ASender) const {
  if (ASender == nullptr) return -1;
  if (ASender == &FFirst) return 0;
  for (std::size_t i = 0; i < FMore.size(); ++i)
    if (ASender == FMore[i].get()) return static_cast<int>(i) + 1;
  return -1;
}

void TEncoderPool::SetOnProgress(const FFEncode::TProgressEvent& AValue) {
  FOnProgress = AValue;
  // At(i) with i below Count() never creates an encoder, so this loop only updates the existing
  // ones.
  for (int i = 0; i < Count(); ++i) At(i).SetOnProgress(AValue);
}

void TEncoderPool::SetOnTerminate(const FFEncode::TTerminateEvent& AValue) {
  FOnTerminate = AValue;
  for (int i = 0; i < Count(); ++i) At(i).SetOnTerminate(AValue);
}

void TEncoderPool::Pause() {
  for (int i = 0; i < Count(); ++i) At(i).Pause();
}

void TEncoderPool::Resume() {
  for (int i = 0; i < Count(); ++i) At(i).Resume();
}

void TEncoderPool::Stop(bool AWaitForStop) {
  for (int i = 0; i < Count(); ++i) At(i).Stop(false);
  if (AWaitForStop)
    for (int i = 0; i < Count(); ++i) At(i).Stop(true);
}

void TEncoderPool::ClearTasks() {
  for (int i = 0; i < Count(); ++i) At(i).ClearTasks();
}
