// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's list kept across sessions: the restore question at start-up and the writes of the
// queue file (QueueFile.h holds its format and rules).
#include <QComboBox>

#include "Dialogs.h"
#include "FFLog.h"
#include "FileListModel.h"
#include "QueueFile.h"
#include "Unit1.h"

namespace {

std::string RestoreQuestion(std::size_t ACount) {
  return "Restore the " + std::to_string(ACount) + (ACount == 1 ? " file" : " files") +
         " of the last session?";
}

}  // namespace

void TForm1::RestoreLastSession() {
  const TPathFileName name = QueueFileName();
  if (name.empty()) return;
  TQueueLoad load = LoadQueueFile(name);
  if (!load.LogLine.empty()) AddLogLine(llWarning, load.LogLine);
  if (!load.Writable) return;
  FQueueFile = name;
  std::vector<TRowRecord> queued;
  queued.reserve(load.Rows.size());
  for (const TQueueRow& row : load.Rows) queued.push_back(row.Row);
  // A session that ended with its list empty or converted starts empty.
  if (HasUnconvertedRows(queued) && Dialogs().AskConfirmation(RestoreQuestion(load.Rows.size()))) {
    std::vector<TRowRecord> rows = RestoredRows(load.Rows);
    // The Output column follows the output format chosen now.
    const std::string code = OutputFormatCode(ComboOutputFormat->currentText().toStdString());
    for (TRowRecord& row : rows) row.OutputCode = code;
    FFileList->AppendRows(std::move(rows));
  }
  SaveQueue();
}

void TForm1::SaveQueue() {
  if (FQueueFile.empty()) return;
  std::string error;
  if (WriteQueueFile(FQueueFile, FBatch.Rows(), error)) {
    FQueueWriteFailed = false;
  } else if (!FQueueWriteFailed) {
    FQueueWriteFailed = true;
    AddLogLine(llError, "The list is not kept for the next session: " + error);
  }
}
