// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's output settings: the Output Format list, the setting lists each preset fills, the
// volume track bar, the Additional Options command and the saving of the settings on close.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <exception>
#include <utility>

#include "AVCodecs.h"
#include "ComboRows.h"
#include "FileListModel.h"
#include "PathText.h"
#include "Unit1.h"
#include "VolumeSteps.h"

namespace {

// Rows the open Output Format list shows, whatever count was set before it opened.
constexpr int OutputFormatOpenDropDownCount = 28;

}  // namespace

// Wires the output-setting controls to their handlers; the Output Format, video codec and frame
// rate lists use activated, while the other setting lists get no handler here.
void TForm1::ConnectOutputSettings() {
  // "activated" reports only the user's choices; selections made by the program stay silent.
  connect(ComboOutputFormat, &QComboBox::activated, this, &TForm1::ComboOutputFormatChange);
  connect(ComboVideoCodec, &QComboBox::activated, this, &TForm1::ComboVideoCodecChange);
  connect(ComboVideoFramerate, &QComboBox::activated, this, &TForm1::ComboVideoFramerateChange);
  // Unlike activated, valueChanged also fires when the program moves the slider, so LabelVolume
  // and VolumeLevel follow every position TrackBar1 takes.
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
  connect(SetAdditionalOptions1, &QAction::triggered, this, &TForm1::SetAdditionalOptions1Click);
}

// Adds one row per AVCodecs entry in table order and lets the first opening show all of them.
// Selecting row 0 from code raises no activated signal, so the setting lists stay unfilled until
// ComboOutputFormatChange runs.
void TForm1::FillOutputFormatList() {
  ComboOutputFormat->clear();
  for (const TheAVCodec& entry : AVCodecs)
    ComboOutputFormat->addItem(
        QString::fromUtf8(entry.ComboText.data(), static_cast<qsizetype>(entry.ComboText.size())));
  ComboOutputFormat->setMaxVisibleItems(static_cast<int>(AVCodecs.size()));
  ComboOutputFormat->setCurrentIndex(0);
}

// ChooseOutputFormat works on a copy of the current format and last index, so a refused choice
// leaves both fields as they were. The blocker keeps the step back to LastFormatIndex from
// reaching any currentIndexChanged listener.
void TForm1::ComboOutputFormatChange() {
  TOutputFormatState state{CurrentOutputFormat, LastFormatIndex};
  const TFormatChange change = ChooseOutputFormat(state, ComboOutputFormat->currentIndex(),
                                                  ComboOutputFormat->currentText().toStdString());
  if (change.Refused) {
    const QSignalBlocker silent(ComboOutputFormat);
    ComboOutputFormat->setCurrentIndex(LastFormatIndex);
    return;
  }
  CurrentOutputFormat = std::move(state.CurrentOutputFormat);
  LastFormatIndex = state.LastFormatIndex;
  // Refills only the setting lists that the new format's choices do not mark Keep, then gives
  // every row's Output column the new format code.
  FillSettingChoices(change.Choices);
  FFileList->EditRows([this](TRowRecord& ARow) { ARow.OutputCode = CurrentOutputFormat; });
  // From the first accepted change on, the open list shows 28 rows instead of the full table
  // length set by FillOutputFormatList.
  ComboOutputFormatDropDown();
}

void TForm1::ComboOutputFormatDropDown() {
  ComboOutputFormat->setMaxVisibleItems(OutputFormatOpenDropDownCount);
}

// Pairs each of the nine setting kinds with its combo box; a kept list keeps both its rows and its
// selection.
void TForm1::FillSettingChoices(const TSettingChoices& AChoices) {
  const std::pair<TSettingList, QComboBox*> lists[] = {
      {slVideoCodec, ComboVideoCodec},     {slVideoSize, ComboVideoSize},
      {slVideoBitrate, ComboVideoBitrate}, {slVideoFramerate, ComboVideoFramerate},
      {slAudioCodec, ComboAudioCodec},     {slAudioBitrate, ComboAudioBitrate},
      {slSamplingRate, ComboSamplingRate}, {slAudioChannels, ComboAudioChannels},
      {slAspectRatio, ComboAspectRatio}};
  for (const auto& [list, combo] : lists) {
    const TListChoice& choice = AChoices[list];
    if (!choice.Keep) SetComboRows(*combo, choice.Rows, choice.Selected);
  }
}

void TForm1::ComboVideoCodecChange() {
  // When the video codec text maps to no audio codec row, the audio list keeps its selection.
  if (const std::optional<int> row = AudioCodecRowForVideoCodec(
          ComboVideoCodec->currentText().toStdString(), ComboAudioCodec->count()))
    ComboAudioCodec->setCurrentIndex(*row);
}

void TForm1::ComboVideoFramerateChange() {
  // The size row depends on both the output format and the frame rate text; with no row, the size
  // list keeps its selection.
  if (const std::optional<int> row =
          VideoSizeRowForFramerate(ComboOutputFormat->currentText().toStdString(),
                                   ComboVideoFramerate->currentText().toStdString()))
    ComboVideoSize->setCurrentIndex(*row);
}

void TForm1::TrackBar1Change() {
  const TVolumeStep step = VolumeStepOf(TrackBar1->value());
  LabelVolume->setText(
      QString::fromUtf8(step.Label.data(), static_cast<qsizetype>(step.Label.size())));
  VolumeLevel = step.VolumeLevel;
}

// Brings the modeless dialog to the front whether it was hidden or behind the main window.
void TForm1::SetAdditionalOptions1Click() {
  if (Form4 == nullptr) return;
  Form4->show();
  Form4->raise();
  Form4->activateWindow();
}

void TForm1::FormShow() {
  // Runs the format change once on showing, so the setting lists match the format restored from
  // code, which activated never reports.
  ComboOutputFormatChange();
}

TWindowSettings TForm1::WindowSettings() const {
  return {PathText(*EditOutputFolder), ComboOutputFormat->currentIndex(),
          ComboLetterBox->currentIndex(), AddFilesFolder};
}

void TForm1::ApplyWindowSettings(const TWindowSettings& ASettings) {
  SetPathText(*EditOutputFolder, ASettings.OutputFolder);
  // Setting indices from code raises no activated signal; the setting lists follow only when
  // ComboOutputFormatChange runs.
  ComboOutputFormat->setCurrentIndex(ASettings.ComboOutputFormat);
  ComboLetterBox->setCurrentIndex(ASettings.LetterBox);
  AddFilesFolder = ASettings.AddFilesFolder;
}

void TForm1::FormClose() {
  // Without the dialog nothing is saved; only std::exception from saving is caught.
  if (Form4 == nullptr) return;
  try {
    Form4->SaveSettings(WindowSettings());
  } catch (const std::exception&) {
    // Closing goes on without the settings saved.
  }
}
