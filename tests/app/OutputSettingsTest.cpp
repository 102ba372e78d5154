// SPDX-License-Identifier: GPL-3.0-or-later
// The Output Format list, the setting lists each preset fills, their two handlers and the
// volume track bar, on the real window.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "AVCodecs.h"
#include "Fixtures.h"
#include "SettingChoices.h"
#include "Unit4.h"
#include "WindowFixture.h"

namespace {

using TTexts = std::vector<std::string>;

// Fixture helpers that read the nine setting combos as one array in TSettingList order, so a
// preset's effect on every list can be captured before and after a choice and compared in a single
// expression.
class TOutputSettingsTest : public TWindowFixture {
 protected:
  // The nine setting lists, indexed by TSettingList.
  std::array<QComboBox*, cSettingListCount> Lists() {
    std::array<QComboBox*, cSettingListCount> lists{};
    lists[slVideoCodec] = Drive().ComboVideoCodec;
    lists[slVideoSize] = Drive().ComboVideoSize;
    lists[slVideoBitrate] = Drive().ComboVideoBitrate;
    lists[slVideoFramerate] = Drive().ComboVideoFramerate;
    lists[slAudioCodec] = Drive().ComboAudioCodec;
    lists[slAudioBitrate] = Drive().ComboAudioBitrate;
    lists[slSamplingRate] = Drive().ComboSamplingRate;
    lists[slAudioChannels] = Drive().ComboAudioChannels;
    lists[slAspectRatio] = Drive().ComboAspectRatio;
    return lists;
  }
  // Snapshots each list with StateOf in the same order as Lists(). The preset test compares two of
  // these arrays slot by slot, so the order is what ties a slot to its TSettingChoices entry.
  std::array<TComboState, cSettingListCount> States() {
    std::array<TComboState, cSettingListCount> states;
    const auto lists = Lists();
    for (std::size_t list = 0; list < cSettingListCount; ++list)
      states[list] = StateOf(*lists[list]);
    return states;
  }
  // Returns QComboBox::currentText, which Qt gives as an empty string when currentIndex is -1.
  // Tests expecting "" rely on this to show that no row is selected.
  std::string Selected(QComboBox* ACombo) { return ACombo->currentText().toStdString(); }
  void ChooseFormat(const std::string& AText) { Choose(*Drive().ComboOutputFormat, AText); }
  // Two list rows, one of them already converted.
  void AddTwoRows() {
    // Two rows from fixture files. Row 1 is then marked done, so the tests can show that a preset
    // rewrites the Output cell of a converted row as well as a pending one.
    FDialogs.FilesToOpen = {FixturePath(fxTextAsRm), FixturePath(fxEmpty)};
    Drive().ButtonAddFileClick();
    ASSERT_EQ(Drive().RowCount(), 2);
    Drive().EditRow(1, [](TRowRecord& ARow) { ARow.Status = rsDone; });
  }
  // Collects the lcOutput text of every row in row order; two rows give a two-element vector.
  TTexts OutputCells() {
    TTexts cells;
    for (int row = 0; row < Drive().RowCount(); ++row)
      cells.push_back(Drive().CellText(row, lcOutput));
    return cells;
  }
};

TEST_F(TOutputSettingsTest, TheListHoldsTheCatalogueAndTheFirstShowingAppliesAVI) {
  QComboBox& formats = *Drive().ComboOutputFormat;
  // 32 rows in AVCodecs order, including two separator rows at 12 and 19, each 14 spaces followed
  // by 41 dashes.
  ASSERT_EQ(formats.count(), 32);
  for (int row = 0; row < 32; ++row)
    EXPECT_EQ(formats.itemText(row).toStdString(), AVCodecs[row].ComboText) << row;
  const std::string separator = std::string(14, ' ') + std::string(41, '-');
  EXPECT_EQ(formats.itemText(12).toStdString(), separator);
  EXPECT_EQ(formats.itemText(19).toStdString(), separator);
  EXPECT_EQ(formats.itemText(13), "AAC - Advance Audio Coding (*.aac)");
  EXPECT_EQ(formats.itemText(31), "PS3 Video (*.mp4)");
  EXPECT_FALSE(formats.isEditable());

  // Until the window shows, the lists are the start-up ones and no format is accepted.
  EXPECT_EQ(formats.currentIndex(), 0);
  // Before the window shows, the list opens with 26 visible rows, the video codec list is empty
  // and the audio bitrate list still holds its 10 start-up rows. The first showing switches to 28
  // visible rows.
  EXPECT_EQ(formats.maxVisibleItems(), 26);
  EXPECT_EQ(Drive().ComboVideoCodec->count(), 0);
  EXPECT_EQ(Drive().ComboAudioBitrate->count(), 10);
  EXPECT_EQ(Drive().CurrentOutputFormat, "");

  // The first show applies entry 0 (AVI) as if it had been chosen, filling every list.
  Form().show();
  EXPECT_EQ(Drive().CurrentOutputFormat, "AVI");
  EXPECT_EQ(StateOf(*Drive().ComboVideoCodec),
            (TComboState{{"mpeg4", "xvid", "divx", "H264", "uncompress"}, 0}));
  EXPECT_EQ(Drive().ComboVideoSize->count(), 28);
  EXPECT_EQ(Selected(Drive().ComboVideoSize), "Original Video Size");
  EXPECT_EQ(Selected(Drive().ComboVideoBitrate), "6000 Kbps");
  EXPECT_EQ(Selected(Drive().ComboVideoFramerate), "Auto");
  EXPECT_EQ(StateOf(*Drive().ComboAudioCodec), (TComboState{{"mp3", "ac3"}, 0}));
  EXPECT_EQ(Selected(Drive().ComboAudioBitrate), "128 Kbps");
  EXPECT_EQ(Selected(Drive().ComboSamplingRate), "48000 Hz");
  EXPECT_EQ(StateOf(*Drive().ComboAudioChannels), (TComboState{{"Stereo", "Mono"}, 0}));
  EXPECT_EQ(Selected(Drive().ComboAspectRatio), "Original");
  EXPECT_EQ(formats.maxVisibleItems(), 28);

  // Showing the window again does not apply the format again.
  Choose(*Drive().ComboVideoBitrate, "2500 Kbps");
  // Hiding and showing again keeps the user's 2500 Kbps, so the format is applied on the first
  // show only.
  Form().hide();
  Form().show();
  EXPECT_EQ(Selected(Drive().ComboVideoBitrate), "2500 Kbps");
}

// Runs for every non-separator entry in turn. A list whose choice has Keep must equal its state
// from before the choice; any other list must hold exactly the choice's rows, with its Selected
// index current.
TEST_F(TOutputSettingsTest, EveryPresetFillsItsListsAndEveryOutputCell) {
  Form().show();
  AddTwoRows();
  for (int index = 0; index < static_cast<int>(AVCodecs.size()); ++index) {
    const TheAVCodec& entry = AVCodecs[index];
    // Separators are skipped because choosing one is refused, as the next test shows.
    if (entry.Number == cSeparatorNumber) continue;
    SCOPED_TRACE(std::string(entry.ComboText));
    const auto before = States();
    Choose(*Drive().ComboOutputFormat, index);
    const auto after = States();
    const TSettingChoices choices = SettingChoicesOf(entry);
    for (std::size_t list = 0; list < cSettingListCount; ++list) {
      if (choices[list].Keep) {
        EXPECT_EQ(after[list], before[list]) << "kept list " << list;
      } else {
        EXPECT_EQ(after[list],
                  (TComboState{TTexts(choices[list].Rows.begin(), choices[list].Rows.end()),
                               choices[list].Selected}))
            << "list " << list;
      }
    }
    EXPECT_EQ(Drive().CurrentOutputFormat, entry.OutFormat);
    // LastFormatIndex records the accepted row; a refused separator snaps back to it.
    EXPECT_EQ(Drive().LastFormatIndex, index);
    // Both rows, the done one included, take the entry's OutFormat code.
    EXPECT_EQ(OutputCells(), TTexts(2, std::string(entry.OutFormat)));
    // Every accepted choice resets the open list to 28 visible rows.
    EXPECT_EQ(Drive().ComboOutputFormat->maxVisibleItems(), 28);
  }
}

// Before the first show the Output cells are empty. Showing fills them with AVI, and each later
// preset overwrites them.
TEST_F(TOutputSettingsTest, OutputCellsFollowThePresetWhateverTheRowState) {
  AddTwoRows();
  EXPECT_EQ(OutputCells(), (TTexts{"", ""}));  // rows of unreadable files have no file type
  Form().show();
  EXPECT_EQ(OutputCells(), (TTexts{"AVI", "AVI"}));
  ChooseFormat("BlackBerry 3GP Video (*.3gp)");
  EXPECT_EQ(OutputCells(), (TTexts{"3GP", "3GP"}));
  ChooseFormat("SVCD (*.mpg)");
  EXPECT_EQ(Drive().CurrentOutputFormat, "MPG");
  EXPECT_EQ(OutputCells(), (TTexts{"MPG", "MPG"}));
  // Changing the preset leaves the row's status alone; only the Output cell changes.
  EXPECT_EQ(Drive().CellText(1, lcStatus), "Done");
}

// Choosing either separator puts the combo back on the last accepted entry and leaves everything
// else untouched.
TEST_F(TOutputSettingsTest, ASeparatorIsRefusedKeepingTheEntryListsAndCells) {
  Form().show();
  AddTwoRows();
  ChooseFormat("MKV - Matroska Video (*.mkv)");
  Choose(*Drive().ComboVideoBitrate, "2500 Kbps");  // the user's own choice survives too
  // Row 0's code is changed by hand so that any rewrite of the cells would show. It stays "OLD",
  // so a refused choice writes no cell.
  Drive().EditRow(0, [](TRowRecord& ARow) { ARow.OutputCode = "OLD"; });
  // The dialog's spin box sets the open list to 40 rows. A refusal keeps 40, whereas an accepted
  // choice would reset it to 28.
  Drive().Form4->SpinEdit1->setValue(40);
  const auto lists = States();
  for (int separator : {12, 19}) {
    SCOPED_TRACE(separator);
    Choose(*Drive().ComboOutputFormat, separator);
    // Index 3 is MKV, the entry accepted before the separator.
    EXPECT_EQ(Drive().ComboOutputFormat->currentIndex(), 3);
    EXPECT_EQ(Drive().ComboOutputFormat->currentText(), "MKV - Matroska Video (*.mkv)");
    EXPECT_EQ(States(), lists);
    EXPECT_EQ(OutputCells(), (TTexts{"OLD", "MKV"}));
    EXPECT_EQ(Drive().CurrentOutputFormat, "MKV");
    EXPECT_EQ(Drive().LastFormatIndex, 3);
    EXPECT_EQ(Drive().ComboOutputFormat->maxVisibleItems(), 40);
  }
  // The next accepted choice goes on from there.
  ChooseFormat("WAV - Waveform Audio (*.wav)");
  // WAV sits at index 17, past the separator at 12.
  EXPECT_EQ(Drive().LastFormatIndex, 17);
  EXPECT_EQ(OutputCells(), (TTexts{"WAV", "WAV"}));
}

TEST_F(TOutputSettingsTest, KeptChannelListsStayAsThePreviousPresetLeftThem) {
  Form().show();
  ChooseFormat("3GP - Mobile Video Format (*.3gp)");
  // 3GP selects Mono. iPod keeps the channel list, so Mono and the audio codec it picked stay
  // selected. iPhone fills the list again with Stereo selected.
  EXPECT_EQ(Selected(Drive().ComboAudioChannels), "Mono");
  ChooseFormat("iPod (*.mp4)");
  EXPECT_EQ(Selected(Drive().ComboAudioChannels), "Mono");
  EXPECT_EQ(Selected(Drive().ComboAudioCodec), "ac3");
  ChooseFormat("iPhone (*.mp4)");
  EXPECT_EQ(Selected(Drive().ComboAudioChannels), "Stereo");

  // A user's channel choice survives an entry that keeps the list.
  Choose(*Drive().ComboAudioChannels, "Mono");
  // DVD keeps the channel list, so the user's Mono survives.
  ChooseFormat("DVD - DVD Mpeg2 Format (*.mpg)");
  EXPECT_EQ(Selected(Drive().ComboAudioChannels), "Mono");
}

TEST_F(TOutputSettingsTest, AVideoCodecChoiceSelectsTheAudioCodec) {
  struct TCase {
    const char* Format;
    const char* AudioFirst;  // the user's audio codec before the video codec, or nullptr
    const char* VideoCodec;
    const char* AudioCodec;  // selected afterwards; "" for no selection
  };
  // Each case chooses the format, optionally picks an audio codec first, then picks a video codec
  // and checks which audio codec ends up selected. For uncompress no rule applies, so the user's
  // ac3 stays.
  const TCase cases[] = {
      {"MP4 - MPEG4 Video (*.mp4)", nullptr, "xvid", ""},  // one audio codec: no second row
      {"MP4 - MPEG4 Video (*.mp4)", nullptr, "h264", "mpeg4aac"},
      {"AVI - Audio Video Interleave (*.avi)", nullptr, "divx", "ac3"},
      {"AVI - Audio Video Interleave (*.avi)", "ac3", "H264", "mp3"},
      {"AVI - Audio Video Interleave (*.avi)", "ac3", "uncompress", "ac3"},  // no rule
      {"3GP - Mobile Video Format (*.3gp)", nullptr, "h263", "libopencore_amrnb"},
  };
  Form().show();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Format) + " / " + c.VideoCodec);
    ChooseFormat(c.Format);
    // Picking an audio codec first shows that the rule overrides the user's choice: ac3 becomes
    // mp3 after H264.
    if (c.AudioFirst) Choose(*Drive().ComboAudioCodec, c.AudioFirst);
    Choose(*Drive().ComboVideoCodec, c.VideoCodec);
    EXPECT_EQ(Selected(Drive().ComboAudioCodec), c.AudioCodec);
  }
  // After xvid left MP4 without an audio codec, mpeg4 selects its one audio codec again.
  ChooseFormat("MP4 - MPEG4 Video (*.mp4)");
  Choose(*Drive().ComboVideoCodec, "xvid");
  // xvid leaves MP4 with no audio selection (index -1). Choosing mpeg4 afterwards selects mpeg4aac
  // again.
  EXPECT_EQ(Drive().ComboAudioCodec->currentIndex(), -1);
  Choose(*Drive().ComboVideoCodec, "mpeg4");
  EXPECT_EQ(Selected(Drive().ComboAudioCodec), "mpeg4aac");
}

TEST_F(TOutputSettingsTest, AFrameRateChoiceSelectsTheDiscFrameSize) {
  struct TCase {
    const char* Format;
    const char* FrameRate;
    const char* FrameSize;
  };
  const TCase cases[] = {
      {"DVD - DVD Mpeg2 Format (*.mpg)", "NTSC", "720 x 480"},
      {"DVD - DVD Mpeg2 Format (*.mpg)", "PAL", "720 x 576"},
      {"DVD - DVD Mpeg2 Format (*.mpg)", "Auto", "720 x 576"},
      {"VCD (*.mpg)", "NTSC", "352 x 240"},
      {"VCD (*.mpg)", "PAL", "352 x 288 (CIF)"},
      {"SVCD (*.mpg)", "NTSC", "480 x 480"},
      {"SVCD (*.mpg)", "Auto", "480 x 576"},
      {"AVI - Audio Video Interleave (*.avi)", "29.97 fps", "Original Video Size"},  // no rule
  };
  Form().show();
  ChooseFormat("DVD - DVD Mpeg2 Format (*.mpg)");
  // DVD fills 12 size rows but selects none until a frame rate is chosen.
  EXPECT_EQ(Drive().ComboVideoSize->currentIndex(), -1);  // no size until a rate is chosen
  EXPECT_EQ(Drive().ComboVideoSize->count(), 12);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Format) + " / " + c.FrameRate);
    ChooseFormat(c.Format);
    // Choosing NTSC first moves the size to 720 x 480. The Auto check then proves that Auto
    // switches the size to the PAL one rather than leaving it as it was.
    if (std::string(c.FrameRate) == "Auto") Choose(*Drive().ComboVideoFramerate, "NTSC");
    Choose(*Drive().ComboVideoFramerate, c.FrameRate);
    EXPECT_EQ(Selected(Drive().ComboVideoSize), c.FrameSize);
  }
}

TEST_F(TOutputSettingsTest, AnAudioPresetEmptiesTheFourVideoLists) {
  Form().show();
  ChooseFormat("MP3 - Mpeg Layer3 Audio (*.mp3)");
  for (QComboBox* video : {Drive().ComboVideoCodec, Drive().ComboVideoSize,
                           Drive().ComboVideoBitrate, Drive().ComboVideoFramerate}) {
    EXPECT_EQ(video->count(), 0) << video->objectName().toStdString();
    EXPECT_EQ(video->currentText(), "");
  }
  EXPECT_EQ(Selected(Drive().ComboAudioCodec), "mp3");
  EXPECT_EQ(Selected(Drive().ComboAudioBitrate), "192 Kbps");
  EXPECT_EQ(Selected(Drive().ComboSamplingRate), "48000 Hz");
  // With no video codec the handler has nothing to go by.
  emit Drive().ComboVideoCodec->activated(-1);
  EXPECT_EQ(Selected(Drive().ComboAudioCodec), "mp3");
}

// Position 5 is the start: 100% and level 255. The label is position × 20 percent, so 6 gives
// 120%. The level comes from the table rather than that ratio: 0 gives 1, 6 gives 300 and 10 gives
// 600.
TEST_F(TOutputSettingsTest, TheTrackBarShowsItsPercentageAndSetsTheVolume) {
  EXPECT_EQ(Drive().TrackBar1->value(), 5);
  EXPECT_EQ(Drive().LabelVolume->text(), "100%");
  EXPECT_EQ(Drive().VolumeLevel, 255);
  struct TCase {
    int Position;
    const char* Label;
    int VolumeLevel;
  };
  const TCase cases[] = {{0, "0%", 1}, {10, "200%", 600}, {5, "100%", 255}, {6, "120%", 300}};
  for (const TCase& c : cases) {
    Drive().TrackBar1->setValue(c.Position);
    EXPECT_EQ(Drive().LabelVolume->text(), c.Label);
    EXPECT_EQ(Drive().VolumeLevel, c.VolumeLevel);
  }
  // Moving to the maximum shows 200%, the same label as position 10.
  Drive().TrackBar1->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(Drive().LabelVolume->text(), "200%");
}

// The spin box sets 40 visible rows, but opening the popup sets 28 again.
TEST_F(TOutputSettingsTest, TheOpenListShowsTwentyEightRowsWhateverTheDialogSet) {
  Form().show();
  QComboBox& formats = *Drive().ComboOutputFormat;
  Drive().Form4->SpinEdit1->setValue(40);
  EXPECT_EQ(formats.maxVisibleItems(), 40);
  // Small rows, so that 28 of them fit on the offscreen screen.
  QFont small = formats.font();
  // 8-pixel rows keep 28 of them within the offscreen screen's height, so the count is limited by
  // maxVisibleItems and not by the screen.
  small.setPixelSize(8);
  formats.setFont(small);
  formats.showPopup();
  EXPECT_EQ(formats.maxVisibleItems(), 28);
  // The open list shows 28 of its 32 rows.
  const QAbstractItemView& rows = *formats.view();
  EXPECT_TRUE(rows.isVisible());
  // Viewport height divided by one row's height gives the number of rows shown, allowing half a
  // row of slack.
  EXPECT_NEAR(rows.viewport()->height() / double(rows.sizeHintForRow(0)), 28.0, 0.5);
  formats.hidePopup();
}

}  // namespace
