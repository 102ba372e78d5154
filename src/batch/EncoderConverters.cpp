// SPDX-License-Identifier: GPL-3.0-or-later
// The in-process slots of a batch: the encoders of a pool.
#include "EncoderConverters.h"

#include "RowSequence.h"

// Binds one encoder of the pool and the shared probe to the slot interface.
class TEncoderConverters::TSlot : public TRowConverter {
 public:
  TSlot(TFFEncoder& AEncoder, TFFDecoder& AProbe) : FEncoder(AEncoder), FProbe(AProbe) {}

  TRowStart Prepare(const TRowOrder& AOrder) override {
    return PrepareRow(FEncoder, FProbe, AOrder);
  }
  void Start() override { FEncoder.Start(1); }
  void Stop(bool AWait) override { FEncoder.Stop(AWait); }
  TFailure LastError() const override { return FEncoder.LastError(); }
  TPathFileName OutputFile() const override {
    // The first task's first output name, or empty while the encoder holds no task, as after
    // Clear.
    return FEncoder.TasksCount() > 0 ? FEncoder.Task(0).OutputFileName(0) : TPathFileName();
  }

 private:
  TFFEncoder& FEncoder;
  TFFDecoder& FProbe;
};

TEncoderConverters::TEncoderConverters(TFFEncoder& AFirst, TFFDecoder& AProbe)
    : FEncoders(AFirst), FProbe(AProbe) {}

TEncoderConverters::~TEncoderConverters() = default;

// Slots are made on demand and in order: asking for slot 3 first makes slots 0 to 3, slot N on
// encoder N. The unique_ptrs keep earlier slots in place as the vector grows.
TRowConverter& TEncoderConverters::At(int ASlot) {
  while (static_cast<int>(FSlots.size()) <= ASlot) {
    TFFEncoder& encoder = FEncoders.At(static_cast<int>(FSlots.size()));
    FSlots.push_back(std::make_unique<TSlot>(encoder, FProbe));
  }
  return *FSlots[ASlot];
}

void TEncoderConverters::SetEvents(TProgressEvent AProgress, TTerminateEvent ATerminate) {
  // The slot number passed on is the pool's index of the encoder that sent the event.
  FEncoders.SetOnProgress([this, AProgress](TObject* ASender, PProgressInfo AInfo) {
    AProgress(FEncoders.IndexOf(ASender), *AInfo);
  });
  FEncoders.SetOnTerminate([this, ATerminate](TObject* ASender, const TTerminateInfo& AInfo) {
    ATerminate(FEncoders.IndexOf(ASender), AInfo);
  });
}

void TEncoderConverters::Pause() {
  FEncoders.Pause();
}

void TEncoderConverters::Resume() {
  FEncoders.Resume();
}

void TEncoderConverters::Stop(bool AWait) {
  FEncoders.Stop(AWait);
}

// Drops every encoder's tasks; the slot objects stay.
void TEncoderConverters::Clear() {
  FEncoders.ClearTasks();
}
