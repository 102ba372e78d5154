// SPDX-License-Identifier: GPL-3.0-or-later
// TLogWindow: the log's lines with their levels, newest at the bottom, a level filter, and copy
// and save of the lines shown.
#pragma once

#include <QWidget>
#include <functional>

#include "FileSystem.h"
#include "LogBook.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TLogWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the book's lines and follows it while it lives. AIsInput tells the files the log must
  // never be saved over (the list's inputs).
  TLogWindow(TLogBook& ABook, std::function<bool(const TPathFileName&)> AIsInput, QWidget* AParent);
  ~TLogWindow() override;

  // The level of the lines shown and the text of the lines shown.
  TLogLevel Filter() const;
  std::string ShownText() const;

  // Copies the lines shown to the clipboard.
  void CopyClick();
  // Asks for a file name and writes the lines shown into it; false when nothing was written.
  bool SaveClick();

  QComboBox* ComboFilter;
  QPlainTextEdit* Lines;
  QPushButton* ButtonCopy;
  QPushButton* ButtonSave;

 private:
  void Refill();
  void Append(const TLogEntry& AEntry);

  TLogBook& FBook;
  std::function<bool(const TPathFileName&)> FIsInput;
};
