// SPDX-License-Identifier: GPL-3.0-or-later
// The batch runner: the walk, the row sequence on a slot, the outcome rule, the stop path.
#include "BatchRunner.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "ConversionProgress.h"
#include "DiskSpace.h"
#include "RowOutcome.h"
#include "records/FFmpegFailure.h"

namespace {

// The row's conversion has ended: its clock stops at how long it took, and the batch's working
// time ABatchTime is its end.
void EndConverting(TRowRecord& ARecord, std::int64_t ABatchTime) {
  ARecord.Converting = false;
  ARecord.Clock.Pause(SteadyNow());
  ARecord.BatchEnd = ABatchTime;
}

}  // namespace

TBatchRunner::TBatchRunner(TRowConverters& AConverters, TFFDecoder& AProbe, TBatchNotices& ANotices)
    : FConverters(AConverters), FProbe(AProbe), FNotices(ANotices) {
  FConverters.SetEvents(
      [this](int ASlot, const TProgressInfo& AInfo) { VextorProgress(ASlot, AInfo); },
      [this](int ASlot, const TTerminateInfo& AInfo) { VextorTerminate(ASlot, AInfo); });
  FConverters.SetPreparedEvent(
      [this](int ASlot, const TRowStart& AStart) { VextorPrepared(ASlot, AStart); });
}

TBatchRunner::~TBatchRunner() {
  // The events refer to the runner; none may arrive while it is taken down.
  FConverters.SetEvents(nullptr, nullptr);
  FConverters.SetPreparedEvent(nullptr);
}

// ---- Starting, stepping and ending ------------------------------------------------------------

void TBatchRunner::Start(TRequestSource ASource, int AAtOnce, bool ACheckOutputs) {
  FConverters.Clear();
  FConverters.BatchStarts();
  FState = TBatchRowState();
  FStopRequested = false;
  FSource = std::move(ASource);
  FAtOnce = std::max(AAtOnce, 1);
  FCheckOutputs = ACheckOutputs;
  FActive = true;
  FHalted = false;
  FNoSpace = false;
  FPendingSlot = -1;
  FStartedRows.clear();
  FReservedOutputs.clear();
  FBatchClock.Start(SteadyNow());
}

TBatchStep TBatchRunner::Step() {
  // A row being prepared elsewhere starts before the walk goes on.
  if (!FActive || FHalted || FPendingSlot >= 0) return bsWait;
  // A slot delivers a row's notice and its final one together, so once it has no row any more
  // it is done with it and free for the next.
  const TBatchStep step = NextBatchStep(FState, FAtOnce);
  // A paused batch starts no row: the converters would run it while the others wait.
  if (step == bsNextRow && Paused()) return bsWait;
  switch (step) {
    case bsWait:
      break;
    case bsEndBatch:
      FConverters.Stop(true);
      FConverters.Clear();
      FActive = false;
      FState.ConversionRunning = false;
      FNotices.BatchEnded(!FNoSpace);
      break;
    case bsNextRow:
      ConvertNextRows();
      break;
  }
  return step;
}

void TBatchRunner::ConvertNextRows() {
  // One row, as one at a time always did; with several at once the rows after it too while a
  // slot is free, so that short files do not wait a step each.
  do {
    FState.ConversionRunning = true;
    ConvertListRow();
  } while (FAtOnce > 1 && !FHalted && FPendingSlot < 0 &&
           NextBatchStep(FState, FAtOnce) == bsNextRow);
}

void TBatchRunner::Pause() {
  FConverters.Pause();
  const std::int64_t now = SteadyNow();
  FBatchClock.Pause(now);
  for (TRowRecord& row : FRows)
    if (row.Converting) row.Clock.Pause(now);
}

void TBatchRunner::Resume() {
  const std::int64_t now = SteadyNow();
  FBatchClock.Resume(now);
  for (TRowRecord& row : FRows)
    if (row.Converting) row.Clock.Resume(now);
  FConverters.Resume();
}

void TBatchRunner::Stop() {
  if (FState.ConversionRunning) FStopRequested = true;
  FState.NoMoreFilesToConvert = true;
  FHalted = false;
  // The stopped rows' notices arrive while this waits and mark them "Abort".
  FConverters.Stop(true);
  FState.ConversionRunning = false;
  if (!FActive) return;
  FActive = false;
  FNotices.BatchEnded(false);
}

// ---- One row ------------------------------------------------------------------------------------

std::vector<TPathFileName> TBatchRunner::BatchInputs() const {
  // Converted, refused, to come or passed over: each is the user's file.
  std::vector<TPathFileName> inputs;
  for (const TRowRecord& row : FRows) inputs.push_back(FSource.InputOf(row));
  return inputs;
}

void TBatchRunner::ConvertListRow() {
  const int row = AdvanceRow(FState, RowCount());
  if (row >= RowCount()) {
    RowHandedBack(FState);
    return;
  }
  FNotices.RowReached(row);
  if (!FRows[row].Checked) {
    RowHandedBack(FState);
    return;
  }
  FRows[row].Failure.reset();
  // Its conversion in an earlier batch says nothing of this one's.
  FRows[row].BatchStart = FRows[row].BatchEnd = -1;
  FNotices.RowBegins(row);

  TRowOrder order = FSource.OrderOf(FRows[row]);
  const std::vector<TPathFileName> inputs = BatchInputs();
  order.ProtectedInputs.insert(order.ProtectedInputs.end(), inputs.begin(), inputs.end());
  order.ReservedOutputs = FReservedOutputs;
  if (const std::optional<TPathFileName> skipped = SkippedOutputOf(order)) {
    // Its output is there already: no slot is asked.
    RowHandedBack(FState);
    EndRow(row, rsSkipped, std::nullopt, *skipped);
    return;
  }
  // The walk moves to a row only while a slot is free.
  const int slot = FreeEncoder(FState, FAtOnce);
  TRowConverter& converter = FConverters.At(slot);
  TRowStart start;
  try {
    start = converter.Prepare(order);
  } catch (const std::exception&) {
    start.Kind = TRowStart::rkFailed;
    start.Failure = FailureOf(std::current_exception(), fkInternal);
  }
  if (start.Kind == TRowStart::rkPending) {
    // The slot's answer goes on with the start (VextorPrepared). Until then the row has the slot,
    // so that a stop, or the end of the slot's worker, ends the row through the slot's notices.
    RowStarting(FState, slot);
    FPendingSlot = slot;
    NoteStarted(row);
    FNotices.RowPreparing(row);
    return;
  }
  StartPreparedRow(row, slot, start);
}

void TBatchRunner::StartPreparedRow(int ARow, int ASlot, const TRowStart& AStart) {
  TRowConverter& converter = FConverters.At(ASlot);
  if (AStart.Kind == TRowStart::rkHalted) {
    // The batch waits, with nothing more started, until it is stopped.
    FState.EncoderRows.erase(ASlot);
    FHalted = true;
    FNotices.LibrariesMissing();
    return;
  }
  if (AStart.Kind != TRowStart::rkReady) {
    FailRow(ARow, AStart.Failure.value_or(TFailure()));
    return;
  }
  if (std::optional<TFailure> noSpace =
          SpaceShortfall(converter.OutputFile(), AStart.Expected.Bytes)) {
    // Nothing of it was written. The prepared task goes with the slot's next row or the batch.
    FailRow(ARow, *noSpace);
    return;
  }
  TRowRecord& record = FRows[ARow];
  record.Expected = AStart.Expected;
  // Its name is the row's from now on, whichever row ends first.
  record.Output = converter.OutputFile();
  if (!record.Output.empty()) FReservedOutputs.push_back(record.Output);
  RowStarting(FState, ASlot);
  record.Converting = true;
  record.Current = record.Total = 0;
  record.ProgressAt = 0;
  record.Started = std::time(nullptr);
  record.Clock.Start(SteadyNow());
  record.BatchStart = FBatchClock.Elapsed(SteadyNow());
  record.BatchEnd = -1;
  // A row prepared elsewhere may start while the batch is paused: its time starts paused too.
  if (Paused()) record.Clock.Pause(SteadyNow());
  NoteStarted(ARow);
  FNotices.RowStarted(ARow);
  try {
    converter.Start();
  } catch (const std::exception& e) {
    // No notice of the slot reaches the row any more; it fails here.
    RowHandedBack(FState);
    converter.Stop(true);
    EndConverting(FRows[ARow], FBatchClock.Elapsed(SteadyNow()));
    EndRow(ARow, rsFail, TFailure{fkInternal, 0, "start", e.what()}, converter.OutputFile());
  }
}

void TBatchRunner::VextorPrepared(int ASlot, const TRowStart& AStart) {
  if (ASlot != FPendingSlot || !FActive) return;
  FPendingSlot = -1;
  // The walk waited at the row.
  StartPreparedRow(FState.ListviewItem, ASlot, AStart);
  // With several at once, the rows after it start while a slot is free, as the walk would have
  // gone on had the row been prepared at once.
  if (FAtOnce > 1 && !FHalted && !Paused() && NextBatchStep(FState, FAtOnce) == bsNextRow)
    ConvertNextRows();
}

int TBatchRunner::PreparingRow() const {
  const auto found = FState.EncoderRows.find(FPendingSlot);
  return found == FState.EncoderRows.end() ? -1 : found->second;
}

void TBatchRunner::NoteStarted(int ARow) {
  if (std::find(FStartedRows.begin(), FStartedRows.end(), ARow) == FStartedRows.end())
    FStartedRows.push_back(ARow);
}

void TBatchRunner::FailRow(int ARow, const TFailure& AFailure) {
  // A row whose request failed was never started; it is one of the batch's files all the same,
  // of which nothing was converted.
  RowHandedBack(FState);
  FRows[ARow].Current = FRows[ARow].Total = 0;
  EndRow(ARow, FailedStatus(AFailure), AFailure, {});
}

void TBatchRunner::EndRow(int ARow, TRowStatus AStatus, const std::optional<TFailure>& AFailure,
                          const TPathFileName& AOutput, const TConvertedInput& AConverted) {
  TRowRecord& record = FRows[ARow];
  record.Status = AStatus;
  record.Failure = AFailure;
  record.Output = AOutput;
  // What an earlier session left was for this conversion only.
  record.DoneEarlier.clear();
  record.OwnEarlier.clear();
  if (AFailure && IsNoSpace(*AFailure)) {
    // A full disk fails every later row too: the batch stops here, its converting rows end as
    // they will, and the reason tells the space.
    if (AFailure->Kind != fkNoSpace)
      record.Failure = NoSpaceFailure(AOutput, record.Expected.Bytes);
    FNoSpace = true;
    FState.NoMoreFilesToConvert = true;
  }
  if (!AOutput.empty()) FReservedOutputs.push_back(AOutput);
  if (FCheckOutputs && record.Expected.Probed && AStatus == rsDone && !AOutput.empty()) {
    // The one case where the batch changes a row's final status: a broken output must not read
    // "Done".
    if (const std::optional<std::string> failure =
            OutputCheckFailure(record.Expected, AConverted, ProbeFactsOf(FProbe, AOutput))) {
      record.Status = rsFail;
      record.Failure = TFailure{fkOutputCheck, 0, "output check", *failure};
    }
  }
  NoteStarted(ARow);
  FNotices.RowEnded(ARow);
}

// ---- The converters' events -------------------------------------------------------------------

void TBatchRunner::VextorProgress(int ASlot, const TProgressInfo& AInfo) {
  const int row = RowOfProgressNotice(FState, ASlot);
  if (row < 0 || row >= RowCount()) return;
  TRowRecord& record = FRows[row];
  // 0 % while the expected duration is unknown.
  record.Status = rsConverting;
  record.Percent = PercentDone(AInfo.CurrentDuration, AInfo.TotalDuration).value_or(0);
  record.FrameNumber = AInfo.FrameNumber;
  if (record.Converting) {
    if (AInfo.CurrentDuration != record.Current)
      record.ProgressAt = record.Clock.Elapsed(SteadyNow());
    record.Current = AInfo.CurrentDuration;
    record.Total = AInfo.TotalDuration;
  }
  FNotices.RowProgress(row, AInfo);
}

void TBatchRunner::VextorTerminate(int ASlot, const TTerminateInfo& AInfo) {
  const auto started = FState.EncoderRows.find(ASlot);
  const int startedRow = started == FState.EncoderRows.end() ? -1 : started->second;
  const int row = RowOfTerminateNotice(FState, ASlot, AInfo.TaskIndex);
  if (row < 0 && (AInfo.TaskIndex >= 0 || startedRow < 0 || !FRows[startedRow].Converting)) return;
  // A row whose slot ended it before its prepared event: the event does not come any more.
  if (ASlot == FPendingSlot) FPendingSlot = -1;
  TRowConverter& converter = FConverters.At(ASlot);
  const int ending = row >= 0 ? row : startedRow;
  EndConverting(FRows[ending], FBatchClock.Elapsed(SteadyNow()));
  if (row < 0) {
    // The final notice without the task's own: the task never ran.
    EndRow(ending, rsFail, converter.LastError(), converter.OutputFile());
    return;
  }
  const TRowOutcome outcome = RowOutcomeOf(AInfo, FStopRequested, converter.LastError());
  EndRow(row, outcome.Status, outcome.Failure, converter.OutputFile(), ConvertedInputOf(AInfo));
}
