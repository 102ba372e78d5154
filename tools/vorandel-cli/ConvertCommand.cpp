// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert": runs one conversion task of the encoder component from option text,
// printing its progress and log; a stop signal (Ctrl+C, SIGTERM, SIGHUP) stops it cleanly.
#include <iostream>
#include <optional>

#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertArgs.h"
#include "ConvertHelp.h"
#include "FFEncode.h"
#include "FFEncodeText.h"
#include "MainThread.h"
#include "StopSignals.h"

namespace {

std::string TrimLineEnd(std::string AText) {
  while (!AText.empty() && (AText.back() == '\n' || AText.back() == '\r')) AText.pop_back();
  return AText;
}

// The task of the inputs and the output, its option text read as the component reads it
// (new-stream markers, per-stream options, filter chains); false with the reason printed.
bool AddConversion(TFFEncoder& AEncoder, const TConvertArgs& AArgs) {
  const int task = AEncoder.AddTask(AArgs.Inputs.front(), AArgs.InputOptions);
  bool added = task >= 0;
  for (std::size_t i = 1; added && i < AArgs.Inputs.size(); ++i)
    added = AEncoder.AddInputFile(task, AArgs.Inputs[i], AArgs.InputOptions);
  // An existing file of the output's name is replaced only when asked.
  TOutputOptions output = OutputOptionsFromText(AArgs.Options);
  output.OutputPolicy = AArgs.Overwrite ? opReplace : opKeepExisting;
  added = added && AEncoder.SetOutputFile(task, AArgs.Output, &output);
  if (!added) CliError() << AEncoder.LastErrMsg() << "\n";
  return added;
}

}  // namespace

int RunConvertCommand(const TCommandArgs& AArgs) {
  std::string error;
  TConvertArgs args;
  switch (ParseConvertArgs(AArgs, args, error)) {
    case cpHelp:
      return PrintHelp(ConvertHelp());
    case cpError:
      return UsageError(error, "convert");
    case cpArguments:
      break;
  }
  TFFEncoder encoder;
  if (!LoadProgramLibraries(encoder)) return ExitFailure;
  // One task holds every input and the output.
  encoder.SetCustomMaxFiles(static_cast<int>(args.Inputs.size()) + 1);
  TProgressReport progress(args.Progress);
  GetLogger().SetLogLevel(args.LogLevel);
  GetLogger().SetOnLog([&](TObject*, TThreadID, TLogLevel, const std::string& AMsg) {
    progress.EndLine();
    std::cerr << TrimLineEnd(AMsg) << "\n";
  });

  // The component delivers its events on this thread, in order with the log lines.
  std::optional<TTerminateInfo> taskEnd;
  bool allEnded = false;
  encoder.SetOnProgress([&](TObject*, PProgressInfo AInfo) { progress.Step(0, *AInfo); });
  encoder.SetOnTerminate([&](TObject*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex >= 0)
      taskEnd = AInfo;
    else
      allEnded = true;
  });
  const auto finish = [&](int AStatus) {
    encoder.SetOnProgress(nullptr);
    encoder.SetOnTerminate(nullptr);
    GetLogger().SetOnLog(nullptr);
    return AStatus;
  };
  progress.Begin(0, args.Inputs.front());
  if (!AddConversion(encoder, args)) {
    progress.End(0, args.Output, cFail, encoder.LastErrMsg());
    return finish(ExitFailure);
  }
  if (StopSignal()) {  // stopped before the conversion began
    progress.End(0, args.Output, cAbort, "");
    return finish(ExitFailure);
  }

  encoder.Start(1);
  bool stopping = false;
  while (!allEnded) {
    WaitForMainThreadCalls(std::chrono::milliseconds(50));
    if (StopSignal() && !stopping) {
      stopping = true;
      encoder.Stop(false);
    }
  }
  ProcessMainThreadCalls();
  progress.EndLine();
  if (!taskEnd || taskEnd->Exception) {
    const std::string message = taskEnd && !taskEnd->ExceptionMsg().empty()
                                    ? taskEnd->ExceptionMsg()
                                    : encoder.LastErrMsg();
    if (!message.empty()) CliError() << message << "\n";
    progress.End(0, args.Output, cFail, message);
    return finish(ExitFailure);
  }
  progress.End(0, args.Output, taskEnd->Finished ? cDone : cAbort, "");
  return finish(taskEnd->Finished ? ExitOK : ExitFailure);
}
