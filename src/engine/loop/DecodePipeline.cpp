// SPDX-License-Identifier: GPL-3.0-or-later
// TDecodePipeline: the decoding thread and the ring of events between it and the loop's thread.
#include "loop/DecodePipeline.h"

#include <chrono>

#include "MainThread.h"
#include "job/FFmpegJob.h"

namespace {

// Identity of the pipeline's procedure in the interrupt registry.
const char PipelineInterruptCode = 0;

}  // namespace

// Each slot's frame and packet are allocated once here and kept for the pipeline's life; Push only
// moves references into them, so nothing is allocated per event.
TDecodePipeline::TDecodePipeline(TCustomFFmpeg& AJob) : Job(AJob), FSlots(Slots) {
  for (TSlot& slot : FSlots) {
    slot.Frame.reset(FF.av_frame_alloc());
    slot.Packet.reset(FF.av_packet_alloc());
    if (!slot.Frame || !slot.Packet) throw FFmpegException("Out of memory");
  }
}

TDecodePipeline::~TDecodePipeline() {
  Finish();
}

void TDecodePipeline::Start(std::function<void()> AInputSide) {
  // Decided on the calling thread (the loop's), before the decoding thread exists.
  const bool jobThread = !IsMainThread();
  FThread = std::thread(
      [this, inputSide = std::move(AInputSide), jobThread] { Run(inputSide, jobThread); });
}

void TDecodePipeline::Run(const std::function<void()>& AInputSide, bool AJobThread) {
  const TThreadID self = GetCurrentThreadID();
  if (AJobThread) RegisterJobThread(self);
  // A stop, or the end of the pipeline, aborts a blocking read of this thread.
  InterruptCB().Add(self, &Job, &PipelineInterruptCode, [this](TObject* ASender) {
    return ASender == &Job && (Job.Broken() || FFinishing);
  });
  TInputEvent last;
  try {
    const TFailureStage stage(fkTranscode, "transcode");
    AInputSide();
    last.Kind = ieEnd;
  } catch (...) {
    last.Kind = ieFailed;
    last.Failure = std::current_exception();
  }
  // After Finish has begun, Push drops this last event, which the loop's thread no longer reads.
  Push(last);
  InterruptCB().Remove(self, &Job, &PipelineInterruptCode);
  if (AJobThread) UnregisterJobThread(self);
}

bool TDecodePipeline::IsPicture(const TInputEvent& AEvent) {
  // Sound frames carry samples; a picture has nb_samples 0.
  return AEvent.Kind == ieFrame && AEvent.Frame->nb_samples == 0;
}

bool TDecodePipeline::BatchReady() const {
  // With Slots 64 and Frames 6, a waiting taker wakes at 32 events or 3 pictures, or when the
  // input side has ended or waits itself.
  return FCount > 0 && (FCount >= Slots / 2 || FFrameCount >= Frames / 2 || FEnded || FGiverWaits);
}

bool TDecodePipeline::HalfFree() const {
  return FCount <= Slots / 2 && FFrameCount <= Frames / 2;
}

void TDecodePipeline::Push(const TInputEvent& AEvent) {
  const bool frame = IsPicture(AEvent);
  std::unique_lock lock(FLock);
  // A full ring with no taker waiting still blocks here until HalfFree, so the giver resumes in
  // batches rather than per freed slot.
  if (!FFinishing && (FCount == Slots || (frame && FFrameCount == Frames))) {
    // Full: the taker gets what there is, and this thread waits until half the ring is free.
    FGiverWaits = true;
    if (FTakerWaits) FReadable.notify_one();
    FWritable.wait(lock, [this] { return FFinishing || HalfFree(); });
    FGiverWaits = false;
  }
  if (FFinishing) return;
  // The tail slot: head 60 with 10 events gives slot 6.
  TSlot& slot = FSlots[(FHead + FCount) % Slots];
  slot.Event = AEvent;
  if (AEvent.Packet) {
    if (FF.av_packet_ref(slot.Packet.get(), AEvent.Packet) < 0)
      throw FFmpegException("Out of memory");
    slot.Event.Packet = slot.Packet.get();
  }
  if (AEvent.Frame) {
    // Moving empties the caller's frame, so the input side can decode into it again.
    FF.av_frame_move_ref(slot.Frame.get(), AEvent.Frame);
    slot.Event.Frame = slot.Frame.get();
  }
  ++FCount;
  if (frame) ++FFrameCount;
  if (AEvent.Kind == ieEnd || AEvent.Kind == ieFailed) FEnded = true;
  // Waking only for a batch keeps the taker asleep through single events.
  const bool wake = FTakerWaits && BatchReady();
  lock.unlock();
  if (wake) FReadable.notify_one();
}

const TInputEvent& TDecodePipeline::Front() {
  std::unique_lock lock(FLock);
  // After BatchWaitMs the taker returns whatever one event is there; only an empty ring makes it
  // wait again.
  while (FCount == 0) {
    FTakerWaits = true;
    FReadable.wait_for(lock, std::chrono::milliseconds(BatchWaitMs),
                       [this] { return BatchReady(); });
    FTakerWaits = false;
  }
  return FSlots[FHead].Event;
}

void TDecodePipeline::Next() {
  TSlot* slot;
  {
    std::lock_guard lock(FLock);
    if (FCount == 0) return;
    slot = &FSlots[FHead];
  }
  // The slot stays this thread's until it is given back below.
  const bool frame = IsPicture(slot->Event);
  // Cleared outside the lock: the giver never writes the head slot while FCount still counts it.
  Clear(*slot);
  bool wake;
  {
    std::lock_guard lock(FLock);
    FHead = (FHead + 1) % Slots;
    --FCount;
    if (frame) --FFrameCount;
    wake = FGiverWaits && HalfFree();
    if (wake) FGiverWaits = false;
  }
  if (wake) FWritable.notify_one();
}

void TDecodePipeline::Finish() {
  {
    std::lock_guard lock(FLock);
    FFinishing = true;
  }
  FWritable.notify_all();
  FReadable.notify_all();
  if (FThread.joinable()) FThread.join();
  // The thread is joined, so the slots are cleared without the lock; a second Finish, as from the
  // destructor, finds nothing left to join.
  for (TSlot& slot : FSlots) Clear(slot);
  FCount = 0;
  FFrameCount = 0;
  FEnded = false;
}

void TDecodePipeline::Clear(TSlot& ASlot) {
  FF.av_frame_unref(ASlot.Frame.get());
  FF.av_packet_unref(ASlot.Packet.get());
  ASlot.Event = TInputEvent{};
}
