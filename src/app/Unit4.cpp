// SPDX-License-Identifier: GPL-3.0-or-later
// TForm4: the Additional Options dialog, which also loads and saves the five user settings.
#include "Unit4.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "Glyphs.h"
#include "UIFont.h"
#include "uVista.h"

namespace {

constexpr int ClientWidth = 408;
constexpr int ClientHeight = 222;
// SpinEdit1's value until LoadSettings puts the stored one in.
constexpr int InitialDropDownItems = 27;

// The place of a control, grown to the size its text needs in the desktop's font, keeping
// its left edge and its vertical centre.
QRect GrownToHint(const QRect& APlace, const QSize& AHint) {
  // Grows the rectangle and never shrinks it. For example, QRect(60, 55, 309, 13) with a 320×17
  // hint keeps left 60 and centre y 61, and becomes 320×17 with top 61 − 8 = 53.
  QRect place = APlace;
  place.setWidth(std::max(APlace.width(), AHint.width()));
  place.setHeight(std::max(APlace.height(), AHint.height()));
  place.moveTop(APlace.center().y() - (place.height() - 1) / 2);
  return place;
}

}  // namespace

TForm4::TForm4(QWidget* AMainForm)
    : QDialog(AMainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                             Qt::WindowStaysOnTopHint) {
  // The controls exist before FormCreate applies the font rule to the dialog.
  CreateControls();
  FormCreate();
}

void TForm4::CreateControls() {
  setWindowTitle("Additional Options");
  setWindowIcon(MakeGlyph(glOptions));
  setModal(false);
  setFont(FormFont());
  setFixedSize(ClientWidth, ClientHeight);

  GroupBox1 = new QGroupBox(" Additional Options ", this);
  GroupBox1->setFont(ControlFont());
  GroupBox1->setGeometry(8, 9, 392, 114);
  CheckBoxOverWrite = new QCheckBox("Overwrite Existing File With The Same Name", GroupBox1);
  CheckBoxOverWrite->setGeometry(
      GrownToHint(QRect(60, 55, 309, 13), CheckBoxOverWrite->sizeHint()));
  CheckBoxKeepFolderTree = new QCheckBox("Keep folder structure", GroupBox1);
  CheckBoxKeepFolderTree->setGeometry(
      GrownToHint(QRect(60, 28, 309, 13), CheckBoxKeepFolderTree->sizeHint()));
  SpinEdit1 = new QSpinBox(GroupBox1);
  // QSpinBox clamps any value outside this range, including one set by LoadSettings.
  SpinEdit1->setRange(cDropDownItemsMin, cDropDownItemsMax);
  // This value is set before the connect below, so it emits no DropDownItemsChanged.
  SpinEdit1->setValue(InitialDropDownItems);
  SpinEdit1->setGeometry(12, 150, 40, 26);
  Label1 = new QLabel(" Drop Down Items in Output Format List", GroupBox1);
  Label1->move(72, 153);
  Label1->adjustSize();

  // Below the check box, in the same column.
  LabelFilesAtOnce = new QLabel("Convert up to", GroupBox1);
  LabelFilesAtOnce->adjustSize();
  SpinFilesAtOnce = new QSpinBox(GroupBox1);
  SpinFilesAtOnce->setRange(1, cFilesAtOnceMax);
  SpinFilesAtOnce->setValue(1);
  SpinFilesAtOnce->adjustSize();
  LabelFilesAtOnceEnd = new QLabel("files at once", GroupBox1);
  LabelFilesAtOnceEnd->adjustSize();
  constexpr int filesAtOnceCentre = 88;
  // Centres each control vertically on y 88 and returns the left edge for the next control, 6
  // pixels past its right edge. The nested calls run innermost first, so the row reads label, spin
  // box, label from x 60 rightwards.
  const auto placeAt = [](QWidget* AControl, int ALeft) {
    AControl->move(ALeft, filesAtOnceCentre - AControl->height() / 2);
    return ALeft + AControl->width() + 6;
  };
  placeAt(LabelFilesAtOnceEnd, placeAt(SpinFilesAtOnce, placeAt(LabelFilesAtOnce, 60)));
  LabelFilesAtOnce->setBuddy(SpinFilesAtOnce);

  Button1 = new QPushButton("Done", this);
  Button1->setGeometry(282, 162, 118, 43);

  connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm4::SpinEdit1Change);
  connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

void TForm4::FormCreate() {
  // Applies the Segoe UI rule only when the version test reports Windows Vista or later.
  if (IsWindowsVistaOrLater()) ApplySegoeUIFont(*this, QFontDatabase::families());
}

TWindowSettings TForm4::LoadSettings(const TWindowSettings& AWindow) {
  // The current controls and AWindow serve as defaults, and ::LoadSettings overwrites them with
  // the stored values before they go back into the controls.
  TRegiSettings settings = ControlSettings(AWindow);
  ::LoadSettings(settings);
  CheckBoxOverWrite->setChecked(settings.Overwrite);
  // A new value runs SpinEdit1Change, which sets the Output Format list's drop-down count.
  SpinEdit1->setValue(settings.DropDownItems);
  SpinFilesAtOnce->setValue(LoadFilesAtOnce());
  CheckBoxKeepFolderTree->setChecked(LoadKeepFolderTree());
  const TWindowSettings read{settings.OutputFolder, settings.ComboOutputFormat, settings.LetterBox,
                             LoadAddFilesFolder()};
  // Records what was read so that SaveSettings writes only the settings that differ from it.
  FRead = SettingsRead(KeptSettings(read));
  return read;
}

void TForm4::SaveSettings(const TWindowSettings& AWindow) {
  SaveChangedSettings(KeptSettings(AWindow), FRead);
}

TKeptSettings TForm4::KeptSettings(const TWindowSettings& AWindow) const {
  return {ControlSettings(AWindow), AWindow.AddFilesFolder, SpinFilesAtOnce->value(),
          CheckBoxKeepFolderTree->isChecked()};
}

// These read the controls directly, so a batch sees a change as soon as it is made, without a
// save.
bool TForm4::Overwrite() const {
  return CheckBoxOverWrite->isChecked();
}

int TForm4::FilesAtOnce() const {
  return SpinFilesAtOnce->value();
}

bool TForm4::KeepFolderTree() const {
  return CheckBoxKeepFolderTree->isChecked();
}

TRegiSettings TForm4::ControlSettings(const TWindowSettings& AWindow) const {
  return {AWindow.OutputFolder, AWindow.ComboOutputFormat, CheckBoxOverWrite->isChecked(),
          SpinEdit1->value(), AWindow.LetterBox};
}

void TForm4::SpinEdit1Change() {
  emit DropDownItemsChanged(SpinEdit1->value());
}

void TForm4::Button1Click() {
  close();  // hides the dialog; it lives on until the program ends
}
