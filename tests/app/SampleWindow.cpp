// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with sample files, for the screenshot programs.
#include "SampleWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <iostream>
#include <system_error>

#include "WindowDriver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ShownPreset = "iPod (*.mp4)";

}  // namespace

TSampleWindow::TSampleWindow(const char* AFolderName, std::initializer_list<TSample> ASamples)
    : FFolder(fs::temp_directory_path() / AFolderName) {
  std::error_code ignored;
  // Clears what an earlier run left under the same folder name; errors are ignored, so a folder
  // that is not there is no failure.
  fs::remove_all(FFolder, ignored);
  // This also creates FFolder itself; Show later points the output folder at this Converted
  // folder.
  fs::create_directories(FFolder / "Converted");
  for (const auto& [fixture, name] : ASamples) {
    fs::copy_file(FixturePath(fixture), FFolder / name, fs::copy_options::overwrite_existing);
    FFiles.push_back(FFolder / name);
  }
}

TSampleWindow::~TSampleWindow() {
  std::error_code ignored;
  fs::remove_all(FFolder, ignored);
}

void TSampleWindow::Show(TForm1& AForm) const {
  AForm.show();
  QApplication::processEvents();
  TForm1Driver window(AForm);
  const int preset = window.ComboOutputFormat->findText(ShownPreset);
  window.ComboOutputFormat->setCurrentIndex(preset);
  // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so emitting
  // it runs what choosing the preset by hand runs.
  emit window.ComboOutputFormat->activated(preset);
  window.EditOutputFolder->setText(QString::fromStdString((FFolder / "Converted").string()));
  AForm.AddStartupFiles(FFiles);
  // Added rows may come selected; clearing the selection keeps highlighted rows out of the
  // picture.
  window.ListView1->clearSelection();
}

bool SaveWidgetPicture(QWidget& AWidget, const fs::path& AFile) {
  // Pending events run first so the grab shows the widget's latest layout and paint.
  QApplication::processEvents();
  if (!AWidget.grab().save(QString::fromStdString(AFile.string()), "PNG")) {
    std::cerr << "Cannot write " << AFile.string() << "\n";
    return false;
  }
  std::cout << "Wrote " << AFile.string() << "\n";
  return true;
}
