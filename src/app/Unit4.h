// SPDX-License-Identifier: GPL-3.0-or-later
// TForm4: the Additional Options dialog, which also loads and saves the five user settings.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "FileSystem.h"
#include "RegiMain.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The settings the main window holds (its output folder, its output format and letterbox lists'
// rows, where its add-files dialog was last left): loaded and saved with the dialog's own.
struct TWindowSettings {
  std::string OutputFolder;
  std::int32_t ComboOutputFormat = 0;
  std::int32_t LetterBox = 0;
  TPathFileName AddFilesFolder;
};

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  // Creates the hidden, modeless, always-on-top dialog over the main window.
  explicit TForm4(QWidget* AMainForm);

  // Reads the settings store: the dialog's settings go into its controls; the window's, AWindow
  // as the window now holds them, come back with the stored values read, for the window to apply.
  // A missing or damaged value ends the reading and writes the states then reached back to the
  // store.
  TWindowSettings LoadSettings(const TWindowSettings& AWindow);
  // Writes the five settings (the window's from AWindow) to the settings store, then the
  // add-files folder and the files converted at once: those that changed since this window read
  // or last saved them (or that no other window saved since), so that what another window of the
  // program saved meanwhile stays.
  void SaveSettings(const TWindowSettings& AWindow);

  // What a batch reads when each row starts: overwrite existing files, and how many rows it
  // converts at once.
  bool Overwrite() const;
  int FilesAtOnce() const;
  // Whether the files of an added folder keep their folders below it under the output folder.
  bool KeepFolderTree() const;

  void SpinEdit1Change();
  void Button1Click();

  // Controls.
  QGroupBox* GroupBox1;
  QCheckBox* CheckBoxOverWrite;
  // "Keep folder structure", above the overwrite box.
  QCheckBox* CheckBoxKeepFolderTree;
  // Lie below the group's lower edge, so they are not seen; their value is still kept.
  QSpinBox* SpinEdit1;
  QLabel* Label1;
  QPushButton* Button1;
  // "Convert up to [N] files at once": how many rows a batch converts at the same time, 1 to
  // cFilesAtOnceMax; 1 converts them one after the other.
  QLabel* LabelFilesAtOnce;
  QSpinBox* SpinFilesAtOnce;
  QLabel* LabelFilesAtOnceEnd;

 signals:
  // The Output Format list's drop-down count (SpinEdit1Change), for the main window to set.
  void DropDownItemsChanged(int ACount);

 private:
  void CreateControls();
  void FormCreate();
  // The five settings: the window's from AWindow, the dialog's from its controls.
  TRegiSettings ControlSettings(const TWindowSettings& AWindow) const;
  // Those with the add-files folder and the files at once.
  TKeptSettings KeptSettings(const TWindowSettings& AWindow) const;

  // The store as this window read it or last saved it, with the values it took.
  TSettingsRead FRead;
};
