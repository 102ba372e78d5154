// SPDX-License-Identifier: GPL-3.0-or-later
// The file list as a model over the batch's row records: one row per record, the columns of the
// column table, each cell's text made from the record (the file name, the probe's size, rate and
// duration, the output type, the Status, the frame), the check box, and a failed row's reason as
// the tooltip with a warning sign before its name and its Status in red.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <functional>
#include <vector>

#include "FileListRules.h"
#include "RowRecord.h"

class TFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // ARows, the batch runner's, outlive the model.
  explicit TFileListModel(std::vector<TRowRecord>& ARows, QObject* AParent = nullptr);

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation,
                      int ARole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
  // The check box of the file name's column: whether the batch converts the row.
  bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override;

  // The cell's text as the list shows it.
  std::string CellText(int ARow, TListColumn AColumn) const;

  // Changes to the records, each shown at once.
  void AppendRow(const TRowRecord& ARow);
  void AppendRows(std::vector<TRowRecord> ARows);
  void RemoveRow(int ARow);
  void Clear();
  // Changes the record of the row (the runner changed it: RowChanged only shows it).
  void EditRow(int ARow, const std::function<void(TRowRecord&)>& AChange);
  void RowChanged(int ARow);
  // Changes every record.
  void EditRows(const std::function<void(TRowRecord&)>& AChange);

 signals:
  // The user ticked or unticked a row's check box.
  void CheckChanged(int ARow);

 private:
  std::vector<TRowRecord>& FRows;
  QIcon FWarning;
};
