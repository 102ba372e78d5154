// "vorandel-cli convert --preset": converts each input the way the window converts a checked list
// row with the preset's default selections, one after the other, printing the progress and each
// file's final status.
#include <iostream>
#include <optional>

#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertHelp.h"
#include "FFEncode.h"
#include "MainThread.h"
#include "OutputPath.h"
#include "PresetConvertArgs.h"
#include "RowRequest.h"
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
  TFFDecoder Probe;
  TProgressReport Progress;
  bool Stopped = false;  // a stop signal stopped a conversion
  // The notifications of the running row: its task's, then the encoder's final one.
  std::optional<TTerminateInfo> TaskEnd;
  bool AllEnded = false;
};

// Runs the task that was set up and waits for the encoder's final notification; the task's own
// notification tells how it ended. A stop signal stops it, waiting until the output is closed.
TRowOutcome RunTask(TPresetBatch& ABatch) {
  ABatch.TaskEnd.reset();
  ABatch.AllEnded = false;
  try {
    ABatch.Encoder.Start(1);
  } catch (const std::exception& e) {
    ABatch.Encoder.Stop(true);
    return {cFail, e.what()};
  }
  while (!ABatch.AllEnded) {
    WaitForMainThreadCalls(std::chrono::milliseconds(50));
    if (!ABatch.Stopped && StopSignal()) {
      ABatch.Stopped = true;
      ABatch.Encoder.Stop(true);
    }
  }
  ABatch.Progress.EndLine();
  const std::optional<TTerminateInfo>& taskEnd = ABatch.TaskEnd;
  if (!taskEnd) return {cFail, ABatch.Encoder.LastErrMsg()};
  if (taskEnd->Exception)
    return {cFail,
            taskEnd->ExceptionMsg.empty() ? ABatch.Encoder.LastErrMsg() : taskEnd->ExceptionMsg};
  if (ABatch.Stopped) return {cAbort, ""};
  return {cDone, ""};
}

// The steps of the window's row: task, probe, request, output, start.
TRowOutcome ConvertRow(TPresetBatch& ABatch, const TPathFileName& AInput,
                       const TPathFileName& AOutput, const TRowOutput& AWhere) {
  TFFEncoder& encoder = ABatch.Encoder;
  encoder.ClearTasks();
  TInputOptions inputOptions;
  inputOptions.FileName = AInput;
  const int task = encoder.AddTask(AInput, &inputOptions);
  if (task < 0) return {std::string(RowFailureStatus(rfAddTask)), encoder.LastErrMsg()};
  TRowRequest request =
      BuildRowRequest(ABatch.Selections, ProbeFactsOf(ABatch.Probe, AInput), AWhere);
  if (request.Failure)
    return {std::string(RowFailureStatus(*request.Failure)), request.FailureReason};
  if (!encoder.SetOutputFile(task, AOutput, &request.Options)) {
    TRowOutcome outcome{std::string(RowFailureStatus(rfSetOutputFile)), encoder.LastErrMsg()};
    encoder.RemoveTask(task);
    return outcome;
  }
  TRowOutcome outcome = RunTask(ABatch);
  outcome.Output = encoder.Task(task).OutputFileName(0);
  return outcome;
}

// The file's line on standard output (as text "INPUT -> OUTPUT: STATUS") and the reason of a
// failure on standard error.
void PrintOutcome(TProgressReport& AProgress, const TPathFileName& AInput,
                  const TPathFileName& AOutput, const TRowOutcome& AOutcome) {
  if (AProgress.Format() == pfJson)
    AProgress.End(AOutput, AOutcome.Status, AOutcome.Reason);
  else
    std::cout << AInput << " -> " << AOutput << ": " << AOutcome.Status << "\n" << std::flush;
  // The loader's and the engine's messages may name the file already.
  if (AOutcome.Reason.starts_with(AInput))
    std::cerr << AOutcome.Reason << "\n";
  else if (!AOutcome.Reason.empty())
    std::cerr << AInput << ": " << AOutcome.Reason << "\n";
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
    std::cerr << "The output folder \"" << args.OutputFolder
              << "\" does not exist or has been deleted!\n";
    return ExitFailure;
  }
  TPresetBatch batch(*args.Preset, args.Progress);
  if (!LoadProgramLibraries(batch.Probe) || !LoadProgramLibraries(batch.Encoder))
    return ExitFailure;
  batch.Encoder.SetOnProgress(
      [&batch](TObject*, PProgressInfo AInfo) { batch.Progress.Step(*AInfo); });
  batch.Encoder.SetOnTerminate([&batch](TObject*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex >= 0)
      batch.TaskEnd = AInfo;
    else
      batch.AllEnded = true;
  });
  const std::string extension = OutputExtension(args.Preset->OutFormat);
  bool allDone = true;
  for (std::size_t i = 0; i < args.Inputs.size() && !StopSignal(); ++i) {
    const TPathFileName& input = args.Inputs[i];
    // The engine takes the free "-N" name itself, unless overwriting, and never writes over an
    // input still to come.
    const TRowOutput where{args.Overwrite, {args.Inputs.begin() + i + 1, args.Inputs.end()}};
    TRowOutcome outcome;
    batch.Progress.Begin(input);
    try {
      outcome =
          ConvertRow(batch, input, OutputPathOf(args.OutputFolder, input, extension, true), where);
    } catch (const std::exception& e) {
      batch.Progress.EndLine();
      outcome = {cFail, e.what()};
    }
    PrintOutcome(batch.Progress, input,
                 outcome.Output.empty()
                     ? OutputPathOf(args.OutputFolder, input, extension, args.Overwrite)
                     : outcome.Output,
                 outcome);
    allDone = allDone && outcome.Status == cDone;
  }
  // The events refer to the batch; none may arrive while it is taken down.
  batch.Encoder.SetOnProgress(nullptr);
  batch.Encoder.SetOnTerminate(nullptr);
  return allDone ? ExitOK : ExitFailure;
}
