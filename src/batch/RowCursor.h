// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's walk over the list rows: the row counter, the flags that tell the batch controller
// whether a conversion runs and whether the batch is over, and the rows converting at the time,
// each on an encoder of its own.
#pragma once

#include <map>
#include <vector>

// The batch's walk fields, which the runner keeps.
struct TBatchRowState {
  int ListviewItem = -1;  // the row last handled; -1 before the first
  bool ThisIsTheLastItem = false;
  bool NoMoreFilesToConvert = false;  // once no row converts, the next timer tick ends the batch
  bool ConversionRunning = false;     // a row is being started, or a row converts
  // The rows whose encoder task was started and whose final notification has not come yet, by
  // the encoder that converts each (its number among the batch's encoders, from 0). An encoder's
  // notifications belong to its row, whichever row the batch is at.
  std::map<int, int> EncoderRows;
};

// Moves to the next of ARowCount rows (exactly one per call, whatever becomes of the row) and
// returns its index. Nothing is being started yet; rows of other encoders go on converting.
int AdvanceRow(TBatchRowState& AState, int ARowCount);

// The row at ListviewItem was skipped, or failed before or while its conversion was started: no
// notification of its own will come, and the batch ends after the last row.
void RowHandedBack(TBatchRowState& AState);

// Just before encoder AEncoder starts the row at ListviewItem: the row converts until that
// encoder's final notification, and the batch ends after the last row.
void RowStarting(TBatchRowState& AState, int AEncoder);

// A terminate notification of encoder AEncoder (ATaskIndex -1: the final one): the row whose
// Status it sets, -1 for none. A notification of an encoder with a started row ends that row's
// conversion (ConversionRunning stays true only while other rows convert), the final one also
// forgets the row; a notification of an encoder without a started row changes nothing. The
// notices of several encoders may come in any mix.
int RowOfTerminateNotice(TBatchRowState& AState, int AEncoder, int ATaskIndex);

// The row a progress notification of encoder AEncoder is about: its started row, else the row at
// ListviewItem.
int RowOfProgressNotice(const TBatchRowState& AState, int AEncoder);

// The rows converting, in list order.
std::vector<int> ConvertingRows(const TBatchRowState& AState);

// What a tick of the next-row timer does when up to AAtOnce rows (1 or more) may convert at once.
enum TBatchStep {
  bsWait,      // as many rows convert as may
  bsNextRow,   // an encoder is free: the next row
  bsEndBatch,  // the last row was handled and no row converts any more
};
TBatchStep NextBatchStep(const TBatchRowState& AState, int AAtOnce);

// The lowest-numbered of AAtOnce encoders (at least one) without a started row; -1 when all have
// one.
int FreeEncoder(const TBatchRowState& AState, int AAtOnce);
