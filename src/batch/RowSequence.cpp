// SPDX-License-Identifier: GPL-3.0-or-later
// The row sequence on an encoder: task, probe facts, request, output.
#include "RowSequence.h"

#include <cstring>

#include "FFEncodeText.h"
#include "OutputPath.h"

namespace {

TRowStart Failed(TFailure AFailure) {
  TRowStart start;
  start.Kind = TRowStart::rkFailed;
  start.Failure = std::move(AFailure);
  return start;
}

// Sets the task's output; a refusal removes the task.
TRowStart WithOutput(TFFEncoder& AEncoder, const TPathFileName& AOutput, TOutputOptions& AOptions) {
  if (AEncoder.SetOutputFile(0, AOutput, &AOptions)) return {};
  TRowStart failed = Failed(AEncoder.LastError());
  AEncoder.RemoveTask(0);
  return failed;
}

TRowStart PreparePreset(TFFEncoder& AEncoder, TFFDecoder& AProbe, const TRowOrder& AOrder,
                        const TPresetOrder& APreset) {
  const TPathFileName& input = AOrder.Inputs.front();
  // The policy is chosen now, in row order; the engine takes a free name that is none of the
  // batch's other outputs, and the next such one should it be taken when the file goes in place.
  const TOutputName output =
      RowOutputName(OutputPathOf(OutputFolderOf(APreset), input, APreset.Extension, true),
                    AOrder.Overwrite, AOrder.ReservedOutputs, AOrder.OwnEarlier);
  TInputOptions inputOptions;
  inputOptions.FileName = input;
  if (AEncoder.AddTask(input, &inputOptions) < 0) return Failed(AEncoder.LastError());
  if (!AProbe.AVLibLoaded() && !AProbe.LoadAVLib(ProgramFolder())) {
    TRowStart halted;
    halted.Kind = TRowStart::rkHalted;
    return halted;
  }
  const TProbeFacts facts = ProbeFactsOf(AProbe, input);
  TRowRequest request = BuildRowRequest(
      APreset.Selections, facts, {output.Policy, AOrder.ProtectedInputs, AOrder.ReservedOutputs});
  if (request.Failure) {
    // The unused task goes now, so that no later Stop reports it as this row's end.
    AEncoder.RemoveTask(0);
    return Failed(*request.Failure);
  }
  request.Options.KeepStopped = AOrder.KeepStopped;
  // The folder of a kept tree is made once the row is sure to write into it.
  if (!APreset.SubFolder.empty())
    if (const int error = CreateFolders(OutputFolderOf(APreset))) {
      AEncoder.RemoveTask(0);
      return Failed({fkOpenOutput, 0, "output folder",
                     OutputFolderOf(APreset) + ": " + std::strerror(error)});
    }
  TRowStart start = WithOutput(AEncoder, output.Name, request.Options);
  if (start.Kind == TRowStart::rkReady) {
    start.Expected = ExpectationOf(request.Options, facts);
    start.Expected.Bytes = EstimatedBytes(request.Options, start.Expected);
  }
  return start;
}

TRowStart PrepareOptionText(TFFEncoder& AEncoder, const TRowOrder& AOrder,
                            const TOptionTextOrder& AText) {
  // One task holds every input and the output.
  AEncoder.SetCustomMaxFiles(static_cast<int>(AOrder.Inputs.size()) + 1);
  bool added = AEncoder.AddTask(AOrder.Inputs.front(), AText.InputOptions) >= 0;
  for (std::size_t i = 1; added && i < AOrder.Inputs.size(); ++i)
    added = AEncoder.AddInputFile(0, AOrder.Inputs[i], AText.InputOptions);
  if (!added) {
    TRowStart failed = Failed(AEncoder.LastError());
    if (AEncoder.TasksCount() > 0) AEncoder.RemoveTask(0);
    return failed;
  }
  // An existing file of the output's name is replaced only when asked.
  TOutputOptions options = OutputOptionsFromText(AText.OutputOptions);
  options.OutputPolicy = AOrder.Overwrite ? opReplace : opKeepExisting;
  options.ProtectedFiles = AOrder.ProtectedInputs;
  options.DeviceOutput = true;  // the user named the output, a device or FIFO too
  options.KeepStopped = AOrder.KeepStopped;
  return WithOutput(AEncoder, AText.Output, options);
}

}  // namespace

TRowStart PrepareRow(TFFEncoder& AEncoder, TFFDecoder& AProbe, const TRowOrder& AOrder) {
  AEncoder.ClearTasks();
  if (const auto* preset = std::get_if<TPresetOrder>(&AOrder.Request))
    return PreparePreset(AEncoder, AProbe, AOrder, *preset);
  return PrepareOptionText(AEncoder, AOrder, std::get<TOptionTextOrder>(AOrder.Request));
}
