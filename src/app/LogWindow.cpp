// SPDX-License-Identifier: GPL-3.0-or-later
// TLogWindow: the log's lines, a level filter, copy and save.
#include "LogWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "AppTexts.h"
#include "Dialogs.h"
#include "SafeOutput.h"

namespace {

constexpr const char* cLogCaption = "Log";
constexpr const char* cSaveLogCaption = "Save Log";
constexpr const char* cProposedLogName = "vorandel.log";
constexpr const char* MsgLogNotSaved = "The log could not be saved:\n";
constexpr const char* MsgLogOverInput = "The log must not replace a file of the list:\n";

}  // namespace

TLogWindow::TLogWindow(TLogBook& ABook, std::function<bool(const TPathFileName&)> AIsInput,
                       QWidget* AParent)
    : QWidget(AParent, Qt::Window), FBook(ABook), FIsInput(std::move(AIsInput)) {
  setWindowTitle(QStringLiteral("%1 - %2").arg(cLogCaption, ApplicationTitle));
  resize(760, 380);

  auto* filterLabel = new QLabel("&Show :", this);
  ComboFilter = new QComboBox(this);
  filterLabel->setBuddy(ComboFilter);
  // The items follow LogFilterChoices one to one, which Filter relies on to turn the index into a
  // level.
  for (const TLogFilterChoice& choice : LogFilterChoices()) ComboFilter->addItem(choice.Caption);
  ComboFilter->setCurrentIndex(cDefaultLogFilter);
  ButtonCopy = new QPushButton("&Copy", this);
  ButtonSave = new QPushButton("Sa&ve...", this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(filterLabel);
  bar->addWidget(ComboFilter);
  bar->addStretch(1);
  bar->addWidget(ButtonCopy);
  bar->addWidget(ButtonSave);

  Lines = new QPlainTextEdit(this);
  Lines->setReadOnly(true);
  // Long reasons wrap rather than run out of sight.
  Lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The editor keeps at most cLogBookCapacity blocks, dropping the oldest first, as the book drops
  // its oldest lines.
  Lines->setMaximumBlockCount(static_cast<int>(cLogBookCapacity));
  Lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(Lines, 1);

  // Changing the filter rebuilds the whole text, since lines hidden before must now appear in
  // their places.
  connect(ComboFilter, &QComboBox::currentIndexChanged, this, &TLogWindow::Refill);
  connect(ButtonCopy, &QPushButton::clicked, this, &TLogWindow::CopyClick);
  connect(ButtonSave, &QPushButton::clicked, this, &TLogWindow::SaveClick);
  // Assigning replaces any earlier listener of the book; the destructor clears it so the book
  // never calls into a destroyed window.
  FBook.OnAdded = [this](const TLogEntry& AEntry) { Append(AEntry); };
  Refill();
}

TLogWindow::~TLogWindow() {
  FBook.OnAdded = nullptr;
}

TLogLevel TLogWindow::Filter() const {
  // currentIndex is -1 only while the combo box is empty; the default choice's level is used then.
  const int choice = ComboFilter->currentIndex();
  return choice >= 0 ? LogFilterChoices()[choice].Level
                     : LogFilterChoices()[cDefaultLogFilter].Level;
}

std::string TLogWindow::ShownText() const {
  return LogText(FBook, Filter());
}

void TLogWindow::Refill() {
  const std::string text = ShownText();
  // The text ends in a line feed, which would leave an empty last line.
  Lines->setPlainText(QString::fromStdString(text).chopped(text.empty() ? 0 : 1));
  // The view starts at the newest line.
  Lines->verticalScrollBar()->setValue(Lines->verticalScrollBar()->maximum());
}

void TLogWindow::Append(const TLogEntry& AEntry) {
  // Lines hidden by the current filter are skipped here; they stay in the book and appear when
  // Refill runs under a wider filter.
  if (!ShownUnder(AEntry.Level, Filter())) return;
  QScrollBar* scroll = Lines->verticalScrollBar();
  // Follows the newest line unless the user scrolled up to read an older one.
  const bool atBottom = scroll->value() == scroll->maximum();
  // The position is read before appending, as the appended line raises the maximum.
  Lines->appendPlainText(QString::fromStdString(LogLineText(AEntry)));
  if (atBottom) scroll->setValue(scroll->maximum());
}

void TLogWindow::CopyClick() {
  // The clipboard gets the filtered text with its final line feed, which the editor's text drops.
  QGuiApplication::clipboard()->setText(QString::fromStdString(ShownText()));
}

// Steps in order: ask for the name (a cancel returns false), refuse a file of the list, then
// write.
bool TLogWindow::SaveClick() {
  TSaveDialogRequest request;
  request.Caption = cSaveLogCaption;
  request.Filters = {{"Log files (*.log)", "*.log"}, {"All files", "*"}};
  request.FileName = cProposedLogName;
  TPathFileName fileName;
  if (!Dialogs().SaveFile(request, fileName)) return false;
  // Without an AIsInput function no name is refused.
  if (FIsInput && FIsInput(fileName)) {
    Dialogs().ShowInformation(MsgLogOverInput + fileName);
    return false;
  }
  std::string error;
  if (!WriteFileSafely(fileName, ShownText(), true, error)) {
    Dialogs().ShowInformation(MsgLogNotSaved + fileName);
    return false;
  }
  return true;
}
