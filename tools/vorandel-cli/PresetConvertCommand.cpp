// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli convert --preset": converts each input the way the window converts a checked list
// row with the preset's default selections, one after the other or --jobs N at once (each on a
// converter of its own, started in the order of the inputs), printing the progress and each
// file's final status in the order of the inputs; with --journal, a line in the journal for each
// input as it ends. With --shard K/N it converts only its share of the inputs.
#include <iostream>
#include <map>
#include <optional>

#include "CliBatch.h"
#include "CliJournal.h"
#include "CliLibraries.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "Commands.h"
#include "ConvertHelp.h"
#include "InputFolders.h"
#include "OutputPath.h"
#include "PresetConvertArgs.h"

namespace {

// Prints each file's result as soon as the inputs before it have theirs: the line on standard
// output (as text "INPUT -> OUTPUT: STATUS", as JSON its result) and the reason of a failure on
// standard error.
class TPresetNotices : public TBatchNotices {
 public:
  TPresetNotices(const TPresetConvertArgs& AArgs, TProgressReport& AProgress, TCliJournal* AJournal)
      : FArgs(AArgs),
        FProgress(AProgress),
        FJournal(AJournal),
        FEnded(AArgs.Inputs.size(), false) {}

  void SetBatch(const TCliBatch* ABatch) { FBatch = ABatch; }
  bool AllDone() const { return FAllDone; }

  void RowBegins(int ARow) override { FProgress.Begin(ARow, FArgs.Inputs[ARow]); }
  void RowStarted(int ARow) override {
    if (FJournal) FJournal->Record(JournalStartOf(FArgs.Inputs[ARow], FBatch->Row(ARow).Output));
  }
  void RowProgress(int ARow, const TProgressInfo& AInfo) override { FProgress.Step(ARow, AInfo); }
  void RowEnded(int ARow) override {
    FEnded[ARow] = true;
    if (FJournal)
      FJournal->Record(JournalRecordOf(FArgs.Inputs[ARow], FBatch->Row(ARow), SteadyNow()));
    for (; FPrinted < static_cast<int>(FEnded.size()) && FEnded[FPrinted]; ++FPrinted)
      Print(FPrinted, FBatch->Row(FPrinted));
  }
  // After the batch: the inputs it did not reach (a stop came first) end "Abort".
  void EndUnreached() {
    TRowRecord aborted;
    aborted.Status = rsAbort;
    aborted.Failure = TFailure{fkStopped, 0, "", ""};
    for (; FPrinted < static_cast<int>(FEnded.size()); ++FPrinted)
      if (FEnded[FPrinted]) {
        Print(FPrinted, FBatch->Row(FPrinted));
      } else {
        FProgress.Begin(FPrinted, FArgs.Inputs[FPrinted]);
        if (FJournal)
          FJournal->Record(JournalRecordOf(FArgs.Inputs[FPrinted], aborted, SteadyNow()));
        Print(FPrinted, aborted);
      }
  }

 private:
  void Print(int ARow, const TRowRecord& row) {
    const TPathFileName& input = FArgs.Inputs[ARow];
    // A row that got no output names the one it would have had.
    const TPathFileName output =
        row.Output.empty()
            ? OutputPathOf(FArgs.OutputFolder, input, OutputExtension(FArgs.Preset->OutFormat),
                           FArgs.IfExists != ieNumber)
            : row.Output;
    FProgress.EndLine();
    FProgress.End(ARow, output, row.Status, row.Failure);
    if (FProgress.Format() == pfText)
      std::cout << PrintableName(input) << " -> " << PrintableName(output) << ": "
                << RowStatusText(row.Status) << "\n"
                << std::flush;
    if (!row.Reason().empty()) CliError() << PrintableText(ReasonLine(input, row.Reason())) << "\n";
    FAllDone = FAllDone && (row.Status == rsDone || row.Status == rsSkipped);
  }

  const TPresetConvertArgs& FArgs;
  TProgressReport& FProgress;
  TCliJournal* FJournal;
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
  if (!ReadFilesFrom(args, error)) {
    CliError() << PrintableText(error) << "\n";
    return ExitFailure;
  }
  std::vector<std::string> emptyFolders;
  const std::map<std::string, std::string> subFolders = ExpandInputFolders(args, emptyFolders);
  for (const std::string& folder : emptyFolders)
    CliError() << PrintableName(folder) << ": no media file is in this folder\n";
  args.Inputs = ShardInputs(args.Inputs, args.Shard);
  if (!DirectoryExists(args.OutputFolder)) {
    CliError() << "The output folder \"" << args.OutputFolder
               << "\" does not exist or has been deleted!\n";
    return ExitFailure;
  }
  std::optional<TCliJournal> journal;
  if (!args.Journal.empty()) {
    for (const std::string& input : args.Inputs)
      if (SameFileOnDisk(input, args.Journal)) {
        CliError() << PrintableName(args.Journal) << ": the journal is one of the inputs\n";
        return ExitFailure;
      }
    if (!journal.emplace().Open(args.Journal, error)) {
      CliError() << PrintableText(error) << "\n";
      return ExitFailure;
    }
  }
  // A task of more tasks than inputs has nothing to do, which is no failure.
  if (args.Inputs.empty()) {
    if (args.Shard.Count > 1)
      std::cerr << "No input is in shard " << args.Shard.Index << "/" << args.Shard.Count << "\n";
    return ExitOK;
  }
  TFFEncoder encoder;
  TFFDecoder probe(nullptr);
  if (!LoadProgramLibraries(probe) || !LoadProgramLibraries(encoder)) return ExitFailure;
  TProgressReport progress(args.Progress);
  TPresetNotices notices(args, progress, journal ? &*journal : nullptr);
  TCliBatch batch(encoder, probe, args.Inputs, notices, args.Sandbox);
  notices.SetBatch(&batch);
  TRequestSource source = FixedPresetSource({DefaultSelectionsOf(*args.Preset), args.OutputFolder,
                                             OutputExtension(args.Preset->OutFormat)},
                                            args.IfExists == ieOverwrite);
  source.OrderOf = [&args, &journal, &subFolders, plain = source.OrderOf](const TRowRecord& ARow) {
    TRowOrder order = plain(ARow);
    if (const auto found = subFolders.find(ARow.Input); args.KeepTree && found != subFolders.end())
      std::get<TPresetOrder>(order.Request).SubFolder = found->second;
    order.SkipExisting = args.IfExists == ieSkip;
    order.KeepStopped = args.KeepStopped;
    if (!journal) return order;
    // The outputs never replace the journal.
    order.ProtectedInputs.push_back(journal->Name());
    if (const TJournalRecord* last = args.Resume ? journal->LastOf(ARow.Input) : nullptr) {
      const TResumePlan plan = ResumePlanOf(*last);
      order.DoneEarlier = plan.DoneEarlier;
      order.OwnEarlier = plan.OwnEarlier;
    }
    return order;
  };
  batch.Run(std::move(source), args.Jobs, true);
  notices.EndUnreached();
  return notices.AllDone() && !(journal && journal->WriteFailed()) ? ExitOK : ExitFailure;
}
