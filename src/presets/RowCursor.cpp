// The batch's walk over the list rows.
#include "RowCursor.h"

// ListviewItem starts at -1, so the first call moves to row 0. With 3 rows, the call that reaches
// row 2 sets ThisIsTheLastItem, and RowStarting or RowHandedBack then ends the batch.
int AdvanceRow(TBatchRowState& AState, int ARowCount) {
  ++AState.ListviewItem;
  AState.ThisIsTheLastItem = AState.ListviewItem == ARowCount - 1;
  AState.NoMoreFilesToConvert = false;
  AState.ConversionRunning = false;
  return AState.ListviewItem;
}

void RowHandedBack(TBatchRowState& AState) {
  AState.ConversionRunning = false;
  AState.EncoderRow = -1;
  if (AState.ThisIsTheLastItem) AState.NoMoreFilesToConvert = true;
}

void RowStarting(TBatchRowState& AState) {
  AState.ConversionRunning = true;
  AState.EncoderRow = AState.ListviewItem;
  if (AState.ThisIsTheLastItem) AState.NoMoreFilesToConvert = true;
}

// A notice with ATaskIndex >= 0 keeps EncoderRow, so the final notice (ATaskIndex -1) still finds
// the row. Only that final notice forgets the row.
int RowOfTerminateNotice(TBatchRowState& AState, int ATaskIndex) {
  const int row = AState.EncoderRow;
  if (row < 0) return -1;
  AState.ConversionRunning = false;
  if (ATaskIndex >= 0) return row;
  AState.EncoderRow = -1;
  return -1;
}
