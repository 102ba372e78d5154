// SPDX-License-Identifier: GPL-3.0-or-later
// The batch runner: the rows as records, the walk over them, each row's sequence on a converter
// slot, the outcome of each row, and the one stop path. The window's timer and the command
// line's loop drive it the same way: Start, then Step until the batch ends; Pause and Resume;
// Stop. It reports through TBatchNotices. Every call, and every notice, is on the thread that
// drives it (the window's GUI thread, the command line's main thread).
#pragma once

#include <vector>

#include "ActiveClock.h"
#include "FFDecode.h"
#include "FFEncodeRecords.h"
#include "RequestSource.h"
#include "RowConverter.h"
#include "RowCursor.h"
#include "RowRecord.h"

// What the runner tells as it goes. Every notice carries the row's index; its record holds the
// rest (input, status, reason, failure, output, timing).
class TBatchNotices {
 public:
  virtual ~TBatchNotices() = default;
  // The walk reached the row; an unchecked row is passed over after this.
  virtual void RowReached(int /*ARow*/) {}
  // A checked row's request is being made now; its reason was cleared.
  virtual void RowBegins(int /*ARow*/) {}
  // Its slot prepares it elsewhere meanwhile (a worker process): it is one of the batch's files
  // in work from now on, and starts or ends later.
  virtual void RowPreparing(int /*ARow*/) {}
  // Its conversion starts now.
  virtual void RowStarted(int /*ARow*/) {}
  // The engine's progress of a converting row (its status, percentage and frame are updated).
  virtual void RowProgress(int /*ARow*/, const TProgressInfo& /*AInfo*/) {}
  // The row ended: its status, failure and output are final. Also for a row that failed before
  // its conversion ran.
  virtual void RowEnded(int /*ARow*/) {}
  // The probe cannot load the libraries: no further row starts until the batch is stopped.
  virtual void LibrariesMissing() {}
  // The batch ended: ACompleted after its last row, else stopped (also by a full disk).
  virtual void BatchEnded(bool /*ACompleted*/) {}
};

class TBatchRunner {
 public:
  // The converters' events reach the runner from now on.
  TBatchRunner(TRowConverters& AConverters, TFFDecoder& AProbe, TBatchNotices& ANotices);
  ~TBatchRunner();
  TBatchRunner(const TBatchRunner&) = delete;
  TBatchRunner& operator=(const TBatchRunner&) = delete;

  // The rows. Added, removed and changed between batches; during one only their checks change.
  std::vector<TRowRecord>& Rows() { return FRows; }
  const std::vector<TRowRecord>& Rows() const { return FRows; }
  int RowCount() const { return static_cast<int>(FRows.size()); }

  // A batch over the rows, top to bottom, up to AAtOnce at once (each on a slot of its own,
  // started in row order), each with the request ASource gives as it starts. With
  // ACheckOutputs, a "Done" output is probed and fails when it falls short of its request. The
  // first Step starts the first row.
  void Start(TRequestSource ASource, int AAtOnce, bool ACheckOutputs);
  // What a tick of the window's timer, or a turn of the command line's loop, does: nothing while
  // as many rows convert as may (or the batch waits for Stop, or is paused), the next rows while
  // a slot is free, or the end of the batch once the last row was handled and none converts.
  TBatchStep Step();
  // The converting rows wait (the stop question is open, or the user paused the batch) and no
  // further row starts; their time does not count.
  void Pause();
  void Resume();
  bool Paused() const { return FActive && FBatchClock.Paused(); }
  // The one stop path: no further row starts, the converting rows stop, each ending "Abort"
  // before this returns, and the batch ends.
  void Stop();

  // The converters' events, each with the slot that raised it: progress of a row, and the
  // terminate notices (the task's, then the final one).
  void VextorProgress(int ASlot, const TProgressInfo& AInfo);
  void VextorTerminate(int ASlot, const TTerminateInfo& AInfo);
  // The answer of a slot that prepares its row elsewhere: the row's start goes on from there.
  void VextorPrepared(int ASlot, const TRowStart& AStart);

  // From Start until the batch ended or was stopped.
  bool Active() const { return FActive; }
  // A row is being started, or rows convert.
  bool ConversionRunning() const { return FState.ConversionRunning; }
  // The batch was stopped while rows converted.
  bool StopRequested() const { return FStopRequested; }
  // The row the walk is at; -1 before the first. Kept after a batch.
  int ListviewItem() const { return FState.ListviewItem; }
  bool NoMoreFilesToConvert() const { return FState.NoMoreFilesToConvert; }
  // The walk's state; restored as a whole (a saved batch, a test).
  const TBatchRowState& RowState() const { return FState; }
  void RestoreRowState(const TBatchRowState& AState) { FState = AState; }
  // How many rows the batch converts at once.
  int AtOnce() const { return FAtOnce; }
  // The row whose slot prepares it elsewhere (RowPreparing until it starts or ends); -1 for none.
  int PreparingRow() const;
  // The rows the batch started or failed, in order.
  const std::vector<int>& StartedRows() const { return FStartedRows; }
  // The batch's working time.
  const TActiveClock& BatchClock() const { return FBatchClock; }

 private:
  // ConvertListRow for the next row, and while several may convert at once, for the rows after
  // it while a slot is free.
  void ConvertNextRows();
  // Moves to the next row and starts its conversion, or passes it over, or fails it.
  void ConvertListRow();
  // The rest of the start of the walk's row on slot ASlot once the slot prepared it: the row
  // fails, halts the batch, or starts converting.
  void StartPreparedRow(int ARow, int ASlot, const TRowStart& AStart);
  // The inputs of every row: no output may replace one of them.
  std::vector<TPathFileName> BatchInputs() const;
  void FailRow(int ARow, const TFailure& AFailure);
  // The row's end: its outcome, its output, the output's check.
  void EndRow(int ARow, TRowStatus AStatus, const std::optional<TFailure>& AFailure,
              const TPathFileName& AOutput, const TConvertedInput& AConverted = {});
  void NoteStarted(int ARow);

  TRowConverters& FConverters;
  TFFDecoder& FProbe;
  TBatchNotices& FNotices;
  std::vector<TRowRecord> FRows;
  TRequestSource FSource;
  TBatchRowState FState;
  bool FStopRequested = false;
  bool FActive = false;
  bool FHalted = false;   // the probe's libraries are missing: the batch waits for Stop
  bool FNoSpace = false;  // a row ran out of disk space: no further row starts
  // The slot whose row waits for its prepared event; -1 for none. The walk waits for it, so that
  // rows start one at a time in list order, each with the outputs of those before it reserved.
  int FPendingSlot = -1;
  bool FCheckOutputs = false;
  int FAtOnce = 1;
  TActiveClock FBatchClock;
  std::vector<int> FStartedRows;
  // The outputs this batch's rows wrote or are writing: no later row takes their names.
  std::vector<TPathFileName> FReservedOutputs;
};
