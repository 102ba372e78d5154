// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --preset": converts each input the way the window converts a checked list
// row with the preset's default selections, one after the other or --jobs N at once (each on a
// converter of its own, started in the order of the inputs), printing the progress and each
// file's final status in the order of the inputs.
#include <iostream>

#include "CliBatch.h"
#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertHelp.h"
#include "OutputPath.h"
#include "PresetConvertArgs.h"

namespace {

// Prints each file's result as soon as the inputs before it have theirs: the line on standard
// output (as text "INPUT -> OUTPUT: STATUS", as JSON its result) and the reason of a failure on
// standard error.
class TPresetNotices : public TBatchNotices {
 public:
  TPresetNotices(const TPresetConvertArgs& AArgs, TProgressReport& AProgress)
      : FArgs(AArgs), FProgress(AProgress), FEnded(AArgs.Inputs.size(), false) {}

  void SetBatch(const TCliBatch* ABatch) { FBatch = ABatch; }
  bool AllDone() const { return FAllDone; }

  void RowBegins(int ARow) override { FProgress.Begin(ARow, FArgs.Inputs[ARow]); }
  void RowProgress(int ARow, const TProgressInfo& AInfo) override { FProgress.Step(ARow, AInfo); }
  void RowEnded(int ARow) override {
    FEnded[ARow] = true;
    for (; FPrinted < static_cast<int>(FEnded.size()) && FEnded[FPrinted]; ++FPrinted)
      Print(FPrinted);
  }

 private:
  void Print(int ARow) {
    const TRowRecord& row = FBatch->Row(ARow);
    const TPathFileName& input = FArgs.Inputs[ARow];
    // A row that got no output names the one it would have had.
    const TPathFileName output =
        row.Output.empty() ? OutputPathOf(FArgs.OutputFolder, input,
                                          OutputExtension(FArgs.Preset->OutFormat), FArgs.Overwrite)
                           : row.Output;
    FProgress.EndLine();
    FProgress.End(ARow, output, row.Status, row.Failure);
    if (FProgress.Format() == pfText)
      std::cout << input << " -> " << output << ": " << RowStatusText(row.Status) << "\n"
                << std::flush;
    // The loader's and the engine's messages may name the file already.
    const std::string reason = row.Reason();
    if (reason.starts_with(input))
      std::cerr << reason << "\n";
    else if (!reason.empty())
      std::cerr << input << ": " << reason << "\n";
    FAllDone = FAllDone && row.Status == rsDone;
  }

  const TPresetConvertArgs& FArgs;
  TProgressReport& FProgress;
  const TCliBatch* FBatch = nullptr;
  std::vector<bool> FEnded;  // by input
  int FPrinted = 0;          // the inputs whose results were printed, from the first
  bool FAllDone = true;
};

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
  TFFEncoder encoder;
  TFFDecoder probe(nullptr);
  if (!LoadProgramLibraries(probe) || !LoadProgramLibraries(encoder)) return ExitFailure;
  TProgressReport progress(args.Progress);
  TPresetNotices notices(args, progress);
  TCliBatch batch(encoder, probe, args.Inputs, notices);
  notices.SetBatch(&batch);
  batch.Run(FixedPresetSource({DefaultSelectionsOf(*args.Preset), args.OutputFolder,
                               OutputExtension(args.Preset->OutFormat)},
                              args.Overwrite),
            args.Jobs);
  return notices.AllDone() ? ExitOK : ExitFailure;
}
