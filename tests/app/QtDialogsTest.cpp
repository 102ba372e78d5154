// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt dialogs: captions, icons, buttons and answers of the boxes, the open dialog's filters.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "OpenDialogFilter.h"
#include "QtDialogs.h"
#include "TestApplication.h"

namespace {

// Runs AInspect on the modal dialog once it is shown; AInspect must close it.
void WhenModal(std::function<void(QWidget*)> AInspect) {
  // Queues AInspect with a zero delay so it runs from the event loop that the blocking dialog call
  // starts. WhenModal must therefore be called before that call, and the dialog is then the active
  // modal widget.
  QTimer::singleShot(0, [AInspect] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    AInspect(modal);
  });
}

TEST(QtDialogs, InformationHasItsCaptionIconAndOk) {
  TestApplication();
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  WhenModal([&](QWidget* AModal) {
    auto* box = qobject_cast<QMessageBox*>(AModal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  // Blocks until the queued lambda clicks Ok. The values it recorded are checked afterwards.
  TQtDialogs().ShowInformation("Please Add Files To Convert!");
  EXPECT_EQ(title, "Information");
  EXPECT_EQ(text, "Please Add Files To Convert!");
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(QtDialogs, ConfirmationAsksYesOrNo) {
  TestApplication();
  // Both answers are tried: AskConfirmation returns true for Yes only.
  for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    WhenModal([&](QWidget* AModal) {
      auto* box = qobject_cast<QMessageBox*>(AModal);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->standardButtons();
      box->button(answer)->click();
    });
    EXPECT_EQ(TQtDialogs().AskConfirmation("Stop all conversions?"), answer == QMessageBox::Yes);
    EXPECT_EQ(title, "Confirmation");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
  }
}

TEST(QtDialogs, OpenDialogOffersTheFiltersTheRequestedOneSelected) {
  TestApplication();
  const QString start = QDir::tempPath();
  const QString root = QDir::rootPath();
  QStringList filters;
  QString selected, shown;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  WhenModal([&](QWidget* AModal) {
    auto* dialog = qobject_cast<QFileDialog*>(AModal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    selected = dialog->selectedNameFilter();
    mode = dialog->fileMode();
    shown = dialog->directory().absolutePath();
    // The user goes elsewhere and cancels: the request learns where the dialog was left.
    dialog->setDirectory(root);
    dialog->reject();
  });
  // Filter index 1 asks for the second filter to be selected; the folder field starts at the temp
  // path.
  TOpenDialogRequest request{AddFilesFilters(), 1, true, true, start.toStdString()};
  // Pre-filled so that a cancelled dialog can be seen to leave the vector untouched.
  std::vector<TPathFileName> files{"left alone"};
  EXPECT_FALSE(TQtDialogs().OpenFiles(request, files));
  EXPECT_EQ(shown, start);
  // Even on cancel, the request's Folder is updated to where the dialog was left.
  EXPECT_EQ(request.Folder, root.toStdString());
  EXPECT_EQ(files, std::vector<TPathFileName>{"left alone"});
  ASSERT_EQ(filters.size(), 2);
  // Each filter's pattern list is appended in parentheses after its label, even when the label
  // already shows patterns.
  EXPECT_EQ(filters[0], "All Supported Files (*.rm;*.rmvb;*.ram) (*.rm *.rmvb *.ram)");
  EXPECT_TRUE(filters[1].startsWith("Any video and audio files (*.avi *.mov *.qt *.mpeg"));
  // Shown without the appended pattern list.
  EXPECT_EQ(selected.toStdString(), "Any video and audio files");
  // ExistingFiles lets the user pick one or more files that already exist.
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
}

TEST(QtDialogs, SaveDialogAsksForANameToWrite) {
  TestApplication();
  const QString folder = QDir::tempPath();
  // Cancels once, then accepts. Only accepting returns true and writes the chosen name.
  for (const bool accept : {false, true}) {
    QString title;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList filters;
    WhenModal([&](QWidget* AModal) {
      auto* dialog = qobject_cast<QFileDialog*>(AModal);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      mode = dialog->acceptMode();
      filters = dialog->nameFilters();
      // QFileDialog::accept is reached through QDialog's, as the dialog's OK button does.
      if (accept)
        static_cast<QDialog*>(dialog)->accept();
      else
        dialog->reject();
    });
    // Title, one filter as a label and pattern pair, and a default file name inside the temp
    // folder.
    TSaveDialogRequest request{
        "Save Log", {{"Log files (*.log)", "*.log"}}, (folder + "/vorandel.log").toStdString()};
    TPathFileName chosen = "unchanged";
    EXPECT_EQ(TQtDialogs().SaveFile(request, chosen), accept);
    EXPECT_EQ(title, "Save Log");
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(filters, QStringList{"Log files (*.log) (*.log)"});
    // Accepting without editing returns the default path; cancelling leaves "unchanged".
    EXPECT_EQ(chosen, accept ? (folder + "/vorandel.log").toStdString() : "unchanged");
  }
}

}  // namespace
