// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --preset": converts each input the way the window converts a checked list
// row with the preset's default selections, one after the other or --jobs N at once (each on an
// encoder of its own, started in the order of the inputs), printing the progress and each file's
// final status in the order of the inputs.
#include <iostream>
#include <optional>
#include <vector>

#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertHelp.h"
#include "FFEncode.h"
#include "FFEncodePool.h"
#include "MainThread.h"
#include "OutputPath.h"
#include "PresetConvertArgs.h"
#include "RowCursor.h"
#include "RowRequest.h"
#include "RowStatus.h"
#include "StopSignals.h"

namespace {

// How one file ended: its status text, for a failure why, and the name its output got (empty
// when no output was set).
struct TRowOutcome {
  std::string Status;
  std::string Reason;
  TPathFileName Output = {};
};

// What the batch keeps from file to file.
struct TPresetBatch {
  TPresetBatch(const TheAVCodec& APreset, TProgressFormat AProgress)
      : Selections(DefaultSelectionsOf(APreset)), Progress(AProgress) {}

  TPresetSelections Selections;
  TFFEncoder Encoder;
  TEncoderPool Encoders{Encoder};
  TFFDecoder Probe;
  TProgressReport Progress;
  bool Stopped = false;  // a stop signal stopped the conversions
  // The walk over the inputs, with the inputs converting and the encoders converting them.
  TBatchRowState Rows;
  std::vector<std::optional<TRowOutcome>> Outcomes;  // by input, once it ended
};

// A terminate notification of the encoder AEncoder: the task's own tells how its input ended.
void NoteTermination(TPresetBatch& ABatch, int AEncoder, const TTerminateInfo& AInfo) {
  const auto started = ABatch.Rows.EncoderRows.find(AEncoder);
  const int startedRow = started == ABatch.Rows.EncoderRows.end() ? -1 : started->second;
  const int row = RowOfTerminateNotice(ABatch.Rows, AEncoder, AInfo.TaskIndex);
  TFFEncoder& encoder = ABatch.Encoders.At(AEncoder);
  if (row >= 0) {
    TRowOutcome outcome{cDone, ""};
    if (AInfo.Exception)
      outcome = {cFail, AInfo.ExceptionMsg().empty() ? encoder.LastErrMsg() : AInfo.ExceptionMsg()};
    else if (ABatch.Stopped)
      outcome = {cAbort, ""};
    outcome.Output = encoder.Task(AInfo.TaskIndex).OutputFileName(0);
    ABatch.Outcomes[row] = outcome;
  } else if (AInfo.TaskIndex < 0 && startedRow >= 0 && !ABatch.Outcomes[startedRow]) {
    // The final notification without the task's own: the task never ran.
    ABatch.Outcomes[startedRow] = TRowOutcome{cFail, encoder.LastErrMsg()};
  }
}

// The steps of the window's row on encoder AEncoder: task, probe, request, output, start. How
// the input ended when it ended before its conversion ran; nothing once it converts (its
// notifications tell the rest).
std::optional<TRowOutcome> StartRow(TPresetBatch& ABatch, int AEncoder, const TPathFileName& AInput,
                                    const TPathFileName& AOutput, const TRowOutput& AWhere) {
  TFFEncoder& encoder = ABatch.Encoders.At(AEncoder);
  encoder.ClearTasks();
  TInputOptions inputOptions;
  inputOptions.FileName = AInput;
  const int task = encoder.AddTask(AInput, &inputOptions);
  if (task < 0) return TRowOutcome{cFail, encoder.LastErrMsg()};
  TRowRequest request =
      BuildRowRequest(ABatch.Selections, ProbeFactsOf(ABatch.Probe, AInput), AWhere);
  if (request.Failure)
    return TRowOutcome{RowStatusText(FailedStatus(*request.Failure)), request.Failure->Message};
  if (!encoder.SetOutputFile(task, AOutput, &request.Options)) {
    TRowOutcome outcome{cFail, encoder.LastErrMsg()};
    encoder.RemoveTask(task);
    return outcome;
  }
  RowStarting(ABatch.Rows, AEncoder);
  try {
    encoder.Start(1);
  } catch (const std::exception& e) {
    encoder.Stop(true);
    return TRowOutcome{cFail, e.what(), encoder.Task(task).OutputFileName(0)};
  }
  return std::nullopt;
}

// The file's line on standard output (as text "INPUT -> OUTPUT: STATUS", as JSON its result)
// and the reason of a failure on standard error.
void PrintOutcome(TProgressReport& AProgress, int AFile, const TPathFileName& AInput,
                  const TPathFileName& AOutput, const TRowOutcome& AOutcome) {
  AProgress.End(AFile, AOutput, AOutcome.Status, AOutcome.Reason);
  if (AProgress.Format() == pfText)
    std::cout << AInput << " -> " << AOutput << ": " << AOutcome.Status << "\n" << std::flush;
  // The loader's and the engine's messages may name the file already.
  if (AOutcome.Reason.starts_with(AInput))
    CliError() << AOutcome.Reason << "\n";
  else if (!AOutcome.Reason.empty())
    CliError() << AInput << ": " << AOutcome.Reason << "\n";
}

}  // namespace

int RunPresetConvertCommand(const TCommandArgs& AArgs) {
  std::string error;
  TPresetConvertArgs args;
  switch (ParsePresetConvertArgs(AArgs, args, error)) {
    case cpHelp:
      return PrintHelp(ConvertHelp());
    case cpError:
      return UsageError(error, "convert");
    case cpArguments:
      break;
  }
  if (!DirectoryExists(args.OutputFolder)) {
    CliError() << "The output folder \"" << args.OutputFolder
               << "\" does not exist or has been deleted!\n";
    return ExitFailure;
  }
  TPresetBatch batch(*args.Preset, args.Progress);
  if (!LoadProgramLibraries(batch.Probe) || !LoadProgramLibraries(batch.Encoder))
    return ExitFailure;
  batch.Encoders.SetOnProgress([&batch](TObject* ASender, PProgressInfo AInfo) {
    const int encoder = batch.Encoders.IndexOf(ASender);
    const auto started = batch.Rows.EncoderRows.find(encoder);
    if (started != batch.Rows.EncoderRows.end()) batch.Progress.Step(started->second, *AInfo);
  });
  batch.Encoders.SetOnTerminate([&batch](TObject* ASender, const TTerminateInfo& AInfo) {
    NoteTermination(batch, batch.Encoders.IndexOf(ASender), AInfo);
  });
  const std::vector<std::string>& inputs = args.Inputs;
  const int count = static_cast<int>(inputs.size());
  const std::string extension = OutputExtension(args.Preset->OutFormat);
  batch.Outcomes.resize(inputs.size());
  bool allDone = true;
  int printed = 0;
  // The statuses in the order of the inputs: each as soon as the inputs before it have theirs.
  const auto printEnded = [&] {
    for (; printed < count && batch.Outcomes[printed]; ++printed) {
      const TPathFileName& input = inputs[printed];
      const TRowOutcome& outcome = *batch.Outcomes[printed];
      batch.Progress.EndLine();
      PrintOutcome(batch.Progress, printed, input,
                   outcome.Output.empty()
                       ? OutputPathOf(args.OutputFolder, input, extension, args.Overwrite)
                       : outcome.Output,
                   outcome);
      allDone = allDone && outcome.Status == cDone;
    }
  };
  for (;;) {
    if (!batch.Stopped && StopSignal()) {
      // No further input starts; those converting stop with their files closed and in place.
      batch.Stopped = true;
      batch.Rows.NoMoreFilesToConvert = true;
      batch.Encoders.Stop(true);
    }
    const TBatchStep step = NextBatchStep(batch.Rows, args.Jobs);
    if (step == bsEndBatch) break;
    if (step == bsWait) {
      WaitForMainThreadCalls(std::chrono::milliseconds(50));
      printEnded();
      continue;
    }
    const int row = AdvanceRow(batch.Rows, count);
    const TPathFileName& input = inputs[row];
    // The engine takes the free "-N" name itself, unless overwriting, and never writes over an
    // input still to come or still being read.
    TRowOutput where{args.Overwrite, {inputs.begin() + row + 1, inputs.end()}};
    for (int converting : ConvertingRows(batch.Rows))
      where.PendingInputs.push_back(inputs[converting]);
    batch.Progress.Begin(row, input);
    std::optional<TRowOutcome> outcome;
    try {
      outcome = StartRow(batch, FreeEncoder(batch.Rows, args.Jobs), input,
                         OutputPathOf(args.OutputFolder, input, extension, true), where);
    } catch (const std::exception& e) {
      batch.Progress.EndLine();
      outcome = TRowOutcome{cFail, e.what()};
    }
    if (outcome) {
      batch.Outcomes[row] = *outcome;
      RowHandedBack(batch.Rows);
    }
    printEnded();
  }
  ProcessMainThreadCalls();
  printEnded();
  // The events refer to the batch; none may arrive while it is taken down.
  batch.Encoders.SetOnProgress(nullptr);
  batch.Encoders.SetOnTerminate(nullptr);
  return allDone ? ExitOK : ExitFailure;
}
