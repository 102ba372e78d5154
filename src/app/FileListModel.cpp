// SPDX-License-Identifier: GPL-3.0-or-later
// The file list as a model over the batch's row records.
#include "FileListModel.h"

#include <QBrush>
#include <QColor>

#include "BatchRules.h"
#include "Glyphs.h"
#include "ProbeText.h"

namespace {

const QColor cFailedStatusColour(190, 30, 30);

QString ToQ(const std::string& AText) {
  return QString::fromStdString(AText);
}

// Left columns are also centred vertically; Qt::AlignCenter centres both ways.
Qt::Alignment AlignmentOf(int AColumn) {
  return ListColumns[AColumn].Alignment == caLeft ? Qt::AlignLeft | Qt::AlignVCenter
                                                  : Qt::AlignCenter;
}

}  // namespace

// The model holds a reference to ARows and never copies it, so a change to the vector must go
// through the methods below, or be followed by RowChanged, for views to see it.
TFileListModel::TFileListModel(std::vector<TRowRecord>& ARows, QObject* AParent)
    : QAbstractTableModel(AParent), FRows(ARows), FWarning(MakeGlyph(glWarning)) {}

// A flat table: a valid parent has no children, as Qt's table models require.
int TFileListModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFileListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : ListColumnCount;
}

// An out-of-range row gives an empty text. The probe's three columns stay empty until the probe
// has opened the file.
std::string TFileListModel::CellText(int ARow, TListColumn AColumn) const {
  if (ARow < 0 || ARow >= static_cast<int>(FRows.size())) return {};
  const TRowRecord& row = FRows[ARow];
  const TProbeFacts& facts = row.Facts;
  switch (AColumn) {
    case lcFileName:
      return row.Input;
    case lcVideoSize:
      return facts.Opened ? FormatVideoSize(facts.VideoWidth, facts.VideoHeight) : std::string();
    case lcFramerate:
      return facts.Opened
                 ? FormatFrameRate(facts.FrameRateNum, facts.FrameRateDen, UserDecimalSeparator())
                 : std::string();
    case lcDuration:
      return facts.Opened ? DurationCellText(facts.Duration) : std::string();
    case lcOutput:
      return row.OutputCode;
    case lcStatus:
      // A row not converted that has a reason (an earlier session was interrupted) tells it.
      return row.Status == rsNone && row.Failure ? row.Failure->Message
                                                 : RowStatusText(row.Status, row.Percent);
    case lcFrames:
      return row.FrameNumber ? FramesCellText(*row.FrameNumber) : std::string();
  }
  return {};
}

// Each role answers only for the columns it concerns and gives an empty QVariant elsewhere, which
// lets the view use its default.
QVariant TFileListModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid() || AIndex.row() >= static_cast<int>(FRows.size())) return {};
  const TRowRecord& row = FRows[AIndex.row()];
  const auto column = static_cast<TListColumn>(AIndex.column());
  // A row with a failure reason stands out: a warning sign before its file name, which tells the
  // reason, as its Status does, and its Status in red.
  const bool failed = !row.Reason().empty();
  switch (ARole) {
    case Qt::DisplayRole:
      return ToQ(CellText(AIndex.row(), column));
    case Qt::CheckStateRole:
      if (column == lcFileName) return row.Checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      return static_cast<int>(AlignmentOf(column));
    case Qt::ToolTipRole:
      if (failed && (column == lcFileName || column == lcStatus)) return ToQ(row.Reason());
      return {};
    case Qt::DecorationRole:
      // The sign goes before the name, where it takes none of the narrow Status column's room.
      if (failed && column == lcFileName) return FWarning;
      return {};
    case Qt::ForegroundRole:
      if (failed && column == lcStatus) return QBrush(cFailedStatusColour);
      return {};
    default:
      return {};
  }
}

QVariant TFileListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= ListColumnCount) return {};
  if (ARole == Qt::DisplayRole) return QString::fromUtf8(ListColumns[ASection].Caption);
  if (ARole == Qt::TextAlignmentRole) return static_cast<int>(AlignmentOf(ASection));
  return {};
}

// Only the file name's column carries the check box; no cell is editable as text.
Qt::ItemFlags TFileListModel::flags(const QModelIndex& AIndex) const {
  if (!AIndex.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
         (AIndex.column() == lcFileName ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
}

// Only a check-state change on the file name's column is taken. EditRow stores it and repaints the
// whole row before CheckChanged goes out, so a listener already reads the new state.
bool TFileListModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) {
  if (!AIndex.isValid() || AIndex.column() != lcFileName || ARole != Qt::CheckStateRole)
    return false;
  EditRow(AIndex.row(), [&AValue](TRowRecord& ARow) {
    ARow.Checked = AValue.value<Qt::CheckState>() == Qt::Checked;
  });
  emit CheckChanged(AIndex.row());
  return true;
}

void TFileListModel::AppendRow(const TRowRecord& ARow) {
  const int row = static_cast<int>(FRows.size());
  // beginInsertRows must come before the push and endInsertRows after it, or attached views would
  // read rows they were not told of.
  beginInsertRows(QModelIndex(), row, row);
  FRows.push_back(ARow);
  endInsertRows();
}

void TFileListModel::AppendRows(std::vector<TRowRecord> ARows) {
  // An empty vector returns early, since beginInsertRows needs last >= first. With 3 rows present
  // and 2 added, the range is rows 3 to 4.
  if (ARows.empty()) return;
  const int first = static_cast<int>(FRows.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(ARows.size()) - 1);
  for (TRowRecord& row : ARows) FRows.push_back(std::move(row));
  endInsertRows();
}

void TFileListModel::RemoveRow(int ARow) {
  if (ARow < 0 || ARow >= static_cast<int>(FRows.size())) return;
  beginRemoveRows(QModelIndex(), ARow, ARow);
  FRows.erase(FRows.begin() + ARow);
  endRemoveRows();
}

void TFileListModel::Clear() {
  // A reset rather than a removal range: views drop all they hold about the rows at once.
  beginResetModel();
  FRows.clear();
  endResetModel();
}

void TFileListModel::EditRow(int ARow, const std::function<void(TRowRecord&)>& AChange) {
  // An out-of-range row leaves the records unchanged and emits nothing.
  if (ARow < 0 || ARow >= static_cast<int>(FRows.size())) return;
  AChange(FRows[ARow]);
  RowChanged(ARow);
}

void TFileListModel::RowChanged(int ARow) {
  // The whole row, columns 0 to 6, is repainted, since one field can change several cells (the
  // Status text, its colour, the tooltip, the warning sign).
  emit dataChanged(index(ARow, 0), index(ARow, ListColumnCount - 1));
}

void TFileListModel::EditRows(const std::function<void(TRowRecord&)>& AChange) {
  if (FRows.empty()) return;
  for (TRowRecord& row : FRows) AChange(row);
  // One dataChanged for the whole table rather than one per row; the empty list returned above,
  // where the last row index would be -1.
  emit dataChanged(index(0, 0), index(static_cast<int>(FRows.size()) - 1, ListColumnCount - 1));
}
