// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of "vorandel-cli convert --preset" or "watch": its inputs converted by the batch runner
// with the preset, their results printed in the order of the inputs and written to the journal.
#include "PresetBatch.h"

#include <iostream>

#include "CliBatch.h"
#include "CliProgress.h"
#include "CliUsage.h"
#include "OutputPath.h"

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

bool ConvertPresetBatch(const TPresetConvertArgs& AArgs, TFFEncoder& AEncoder, TFFDecoder& AProbe,
                        TCliJournal* AJournal,
                        const std::map<std::string, std::string>& ASubFolders,
                        std::vector<TPathFileName>* AOutputs, TWorkerZygote& AZygote) {
  TProgressReport progress(AArgs.Progress);
  TPresetNotices notices(AArgs, progress, AJournal);
  TCliBatch batch(AEncoder, AProbe, AArgs.Inputs, notices, AArgs.Sandbox, AZygote);
  notices.SetBatch(&batch);
  TRequestSource source = FixedPresetSource({DefaultSelectionsOf(*AArgs.Preset), AArgs.OutputFolder,
                                             OutputExtension(AArgs.Preset->OutFormat)},
                                            AArgs.IfExists == ieOverwrite);
  source.OrderOf = [&AArgs, AJournal, &ASubFolders,
                    plain = source.OrderOf](const TRowRecord& ARow) {
    TRowOrder order = plain(ARow);
    if (const auto found = ASubFolders.find(ARow.Input);
        AArgs.KeepTree && found != ASubFolders.end())
      std::get<TPresetOrder>(order.Request).SubFolder = found->second;
    order.SkipExisting = AArgs.IfExists == ieSkip;
    order.KeepStopped = AArgs.KeepStopped;
    if (!AJournal) return order;
    // The outputs never replace the journal.
    order.ProtectedInputs.push_back(AJournal->Name());
    if (const TJournalRecord* last = AArgs.Resume ? AJournal->LastOf(ARow.Input) : nullptr) {
      const TResumePlan plan = ResumePlanOf(*last);
      order.DoneEarlier = plan.DoneEarlier;
      order.OwnEarlier = plan.OwnEarlier;
    }
    return order;
  };
  batch.Run(std::move(source), AArgs.Jobs, true);
  notices.EndUnreached();
  if (AOutputs)
    for (std::size_t row = 0; row < AArgs.Inputs.size(); ++row)
      if (!batch.Row(static_cast<int>(row)).Output.empty())
        AOutputs->push_back(batch.Row(static_cast<int>(row)).Output);
  return notices.AllDone();
}
