// SPDX-License-Identifier: GPL-3.0-or-later
// One task of the encoder component and the task list.
#include "FFEncodeTask.h"

#include <algorithm>
#include <utility>

#include "TextFormat.h"
#include "options/FFmpegOptionText.h"

// Each per-slot vector holds AMaxFiles empty entries. Slots are used through at(), so a slot
// outside 0 to AMaxFiles - 1 throws std::out_of_range.
TFFmpeg::TFFmpeg(int AMaxFiles, TObject* AParent)
    : TCustomFFmpeg(AMaxFiles),
      FDecoders(AMaxFiles),
      FInputOptions(AMaxFiles),
      FOutputOptions(AMaxFiles),
      FParent(AParent) {}

TFFmpeg::~TFFmpeg() {
  // Detach comes before Stop, so Attached() is already false while Stop(true) waits for the
  // conversion to end.
  Detach();
  // The job stops before the probes go: a running conversion still reads their containers.
  Stop(true);
}

// Each name and value parsed from the text is passed to the job's SetExtOption, in the order of
// the text.
void TFFmpeg::ApplyOptionLines(const std::string& AText, bool AWithStreamOptions) {
  ::ApplyOptionLines(
      AText, AWithStreamOptions,
      [this](const std::string& AName, const std::string& AValue) { SetExtOption(AName, AValue); });
}

TFFDecoder& TFFmpeg::Decoder(int ASlot) {
  std::unique_ptr<TFFDecoder>& decoder = FDecoders.at(ASlot);
  // The probe gets FParent as it is at its creation. SetParent afterwards leaves probes that
  // already exist as they are.
  if (!decoder) decoder = std::make_unique<TFFDecoder>(FParent);
  return *decoder;
}

void TFFmpeg::ReleaseDecoders() {
  // Only probes already made are closed. Empty slots are not filled, so a slot never used keeps no
  // probe.
  for (auto& decoder : FDecoders)
    if (decoder) decoder->CloseFile();
}

const std::optional<TInputOptions>& TFFmpeg::InputOptions(int ASlot) const {
  return FInputOptions.at(ASlot);
}

const std::optional<TOutputOptions>& TFFmpeg::OutputOptions(int ASlot) const {
  return FOutputOptions.at(ASlot);
}

void TFFmpeg::SetInputOptions(int ASlot, const TInputOptions& AOptions) {
  // Stores a copy, replacing any record stored before for the slot.
  FInputOptions.at(ASlot) = AOptions;
}

void TFFmpeg::SetOutputOptions(int ASlot, const TOutputOptions& AOptions) {
  FOutputOptions.at(ASlot) = AOptions;
}

void TFFmpeg::ResetInputOptions(int ASlot) {
  // A reset stores a default record, not nullopt, so InputOptions then gives that record rather
  // than nullopt.
  FInputOptions.at(ASlot) = TInputOptions{};
}

void TFFmpeg::ResetOutputOptions(int ASlot) {
  FOutputOptions.at(ASlot) = TOutputOptions{};
}

// ---- task list -------------------------------------------------------------------------------

void TFFmpegList::CheckIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count())
    throw EListError(Format("List index out of bounds (%d)", AIndex));
}

void TFFmpegList::Add(std::unique_ptr<TFFmpeg> ATask) {
  FList.push_back(std::move(ATask));
}

void TFFmpegList::Delete(int AIndex) {
  CheckIndex(AIndex);
  // The task is moved out before the erase and freed when Delete returns. Its destructor, which
  // stops and waits, therefore runs after the list no longer holds it.
  std::unique_ptr<TFFmpeg> task = std::move(FList[AIndex]);
  FList.erase(FList.begin() + AIndex);
}

void TFFmpegList::Clear() {
  // Each task is freed outside the list, so that the list never holds a task being destroyed.
  while (!FList.empty()) Delete(Count() - 1);
}

void TFFmpegList::Exchange(int AIndex1, int AIndex2) {
  CheckIndex(AIndex1);
  CheckIndex(AIndex2);
  // Swaps the owning pointers only, so each task object and any reference to it stays valid.
  std::swap(FList[AIndex1], FList[AIndex2]);
}

TFFmpeg& TFFmpegList::Items(int AIndex) const {
  CheckIndex(AIndex);
  return *FList[AIndex];
}

int TFFmpegList::IndexOf(const TObject* ATask) const {
  const auto found = std::find_if(FList.begin(), FList.end(), [&](const auto& t) {
    // Compares addresses through the TObject base, so only the very same task object matches.
    return static_cast<const TObject*>(t.get()) == ATask;
  });
  return found == FList.end() ? -1 : static_cast<int>(found - FList.begin());
}

void TFFmpegList::Pause() {
  for (auto& task : FList) task->Pause();
}

void TFFmpegList::Resume() {
  for (auto& task : FList) task->Resume();
}

void TFFmpegList::StopOrNotify(bool AWaitForStop) {
  for (auto& task : FList) task->StopOrNotify(AWaitForStop);
}

void TFFmpegList::SwitchPostHook(TPostHook AHook, bool AOn) {
  for (auto& task : FList) {
    // The hook set is read, changed and written back for each task. Hooks already on or off stay
    // so.
    TPostHooks hooks = task->PostHooks();
    if (AOn)
      hooks.Include(AHook);
    else
      hooks.Exclude(AHook);
    task->SetPostHooks(hooks);
  }
}
