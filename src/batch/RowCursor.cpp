// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's walk over the list rows.
#include "RowCursor.h"

#include <algorithm>

int AdvanceRow(TBatchRowState& AState, int ARowCount) {
  ++AState.ListviewItem;
  AState.ThisIsTheLastItem = AState.ListviewItem == ARowCount - 1;
  AState.NoMoreFilesToConvert = false;
  AState.ConversionRunning = !AState.EncoderRows.empty();
  return AState.ListviewItem;
}

void RowHandedBack(TBatchRowState& AState) {
  // A row whose start raised has no notification to come.
  std::erase_if(AState.EncoderRows,
                [&AState](const auto& AEntry) { return AEntry.second == AState.ListviewItem; });
  AState.ConversionRunning = !AState.EncoderRows.empty();
  if (AState.ThisIsTheLastItem) AState.NoMoreFilesToConvert = true;
}

void RowStarting(TBatchRowState& AState, int AEncoder) {
  AState.ConversionRunning = true;
  AState.EncoderRows[AEncoder] = AState.ListviewItem;
  if (AState.ThisIsTheLastItem) AState.NoMoreFilesToConvert = true;
}

int RowOfTerminateNotice(TBatchRowState& AState, int AEncoder, int ATaskIndex) {
  const auto found = AState.EncoderRows.find(AEncoder);
  if (found == AState.EncoderRows.end()) return -1;
  const int row = found->second;
  // Counted before the final notice forgets the row: each encoder delivers on a thread of its
  // own, so another encoder's notices may have come in between.
  AState.ConversionRunning = AState.EncoderRows.size() > 1;
  if (ATaskIndex >= 0) return row;
  AState.EncoderRows.erase(found);
  return -1;
}

int RowOfProgressNotice(const TBatchRowState& AState, int AEncoder) {
  const auto found = AState.EncoderRows.find(AEncoder);
  return found == AState.EncoderRows.end() ? AState.ListviewItem : found->second;
}

std::vector<int> ConvertingRows(const TBatchRowState& AState) {
  std::vector<int> rows;
  for (const auto& [encoder, row] : AState.EncoderRows) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  return rows;
}

TBatchStep NextBatchStep(const TBatchRowState& AState, int AAtOnce) {
  // A row being started counts as converting.
  const int busy =
      std::max(static_cast<int>(AState.EncoderRows.size()), AState.ConversionRunning ? 1 : 0);
  if (AState.NoMoreFilesToConvert) return busy == 0 ? bsEndBatch : bsWait;
  return busy < std::max(AAtOnce, 1) ? bsNextRow : bsWait;
}

int FreeEncoder(const TBatchRowState& AState, int AAtOnce) {
  for (int encoder = 0; encoder < std::max(AAtOnce, 1); ++encoder)
    if (!AState.EncoderRows.contains(encoder)) return encoder;
  return -1;
}
