// SPDX-License-Identifier: GPL-3.0-or-later
// The Additional Options dialog and the five settings the window keeps between runs, on the
// real window; and the Segoe UI rule on a form.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>

#include "RegiMain.h"
#include "SettingsStore.h"
#include "UIFont.h"
#include "Unit4.h"
#include "WindowFixture.h"

// Lets gtest print a TRegiSettings in its five-field order when an EXPECT_EQ on the settings
// fails.
void PrintTo(const TRegiSettings& A, std::ostream* AOut) {
  *AOut << '{' << A.OutputFolder << ", " << A.ComboOutputFormat << ", " << A.Overwrite << ", "
        << A.DropDownItems << ", " << A.LetterBox << '}';
}

namespace {

// The five values as the store holds them; a value missing or of the other type reads as
// "?" or -99.
TRegiSettings Stored() {
  const TSettingsStore store(cRegiKey);
  const auto number = [&](const char* AName) { return store.ReadInteger(AName).value_or(-99); };
  // Overwrite reads as true only for a stored 1, so a missing value (-99) reads as false.
  return {store.ReadString("Output Folder").value_or("?"), number("ComboOutputFormat"),
          number("Overwrite") == 1, number("DropDownItems"), number("LetterBox")};
}

// Drive() gives the main form's controls and Form() the main window; Start() builds the window
// again from the store.
class TAdditionalOptionsTest : public TWindowFixture {
 protected:
  TForm4& Options() { return *Drive().Form4; }
  // The five settings as the controls of both forms show them.
  TRegiSettings Shown() {
    return {Drive().EditOutputFolder->text().toStdString(),
            Drive().ComboOutputFormat->currentIndex(), Options().CheckBoxOverWrite->isChecked(),
            Options().SpinEdit1->value(), Drive().ComboLetterBox->currentIndex()};
  }
  // The folder dialog's answer is set first, so the browse click puts AFolder into
  // EditOutputFolder as a user's choice would.
  void ChooseFolder(const std::string& AFolder) {
    FDialogs.FolderToChoose = AFolder;
    Drive().ButtonBrowseForFolder->click();
  }
};

// Before the first trigger the dialog already exists, hidden, as a child of the main window.
TEST_F(TAdditionalOptionsTest, TheDialogIsModelessOnTopWithItsCheckBoxAndDone) {
  TForm4& options = Options();
  EXPECT_FALSE(options.isVisible());
  EXPECT_EQ(options.parentWidget(), &Form());
  Form().show();
  Drive().SetAdditionalOptions1->trigger();
  ASSERT_TRUE(options.isVisible());
  EXPECT_FALSE(options.isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(options.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(options.windowTitle(), "Additional Options");
  EXPECT_FALSE(options.windowIcon().isNull());
  EXPECT_EQ(options.size(), QSize(408, 222));
  // Equal minimum and maximum sizes keep the dialog at 408 x 222.
  EXPECT_EQ(options.minimumSize(), options.maximumSize());
  // Centred on the main window.
  const QPoint offset = options.geometry().center() - Form().geometry().center();
  // A small offset from the centre passes: 30 across and 10 down sum to 40.
  EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << ", " << offset.y();

  EXPECT_EQ(options.GroupBox1->title(), " Additional Options ");
  EXPECT_EQ(options.GroupBox1->geometry(), QRect(8, 9, 392, 114));
  QCheckBox& overwrite = *options.CheckBoxOverWrite;
  EXPECT_EQ(overwrite.text(), "Overwrite Existing File With The Same Name");
  EXPECT_EQ(overwrite.x(), 60);
  EXPECT_GE(overwrite.width(), overwrite.sizeHint().width());  // the whole text is shown
  EXPECT_TRUE(options.GroupBox1->rect().contains(overwrite.geometry()));
  EXPECT_FALSE(overwrite.isChecked());
  EXPECT_EQ(options.Button1->text(), "Done");
  EXPECT_EQ(options.Button1->geometry(), QRect(282, 162, 118, 43));
  // The drop-down count lies below the group's edge: kept, not seen.
  EXPECT_EQ(options.SpinEdit1->minimum(), 26);
  EXPECT_EQ(options.SpinEdit1->maximum(), 47);
  EXPECT_EQ(options.SpinEdit1->value(), 27);
  // No overlap with the group's own rectangle means the spin box lies outside it.
  EXPECT_FALSE(options.GroupBox1->rect().intersects(options.SpinEdit1->geometry()));

  // The main window goes on working while the dialog is open; the box changes at once.
  overwrite.click();
  EXPECT_TRUE(overwrite.isChecked());
  // The main window's combo still takes input while the dialog is shown, and the format follows at
  // once.
  Choose(*Drive().ComboOutputFormat, "VCD (*.mpg)");
  EXPECT_EQ(Drive().CurrentOutputFormat, "MPG");
  EXPECT_TRUE(options.isVisible());
  options.Button1->click();
  EXPECT_FALSE(options.isVisible());
  EXPECT_TRUE(overwrite.isChecked());
  // Triggering again shows the same object, with the box still checked.
  Drive().SetAdditionalOptions1->trigger();  // the same dialog comes back
  EXPECT_TRUE(options.isVisible());
  EXPECT_TRUE(overwrite.isChecked());
}

TEST_F(TAdditionalOptionsTest, TheFirstRunWritesTheDefaults) {
  // The fixture's start has already written the store file.
  ASSERT_TRUE(std::filesystem::exists(FConfig.VorandelFile()));
  EXPECT_EQ(Stored(), (TRegiSettings{"", 0, false, 27, 0}));
  EXPECT_EQ(Shown(), (TRegiSettings{"", 0, false, 27, 0}));
  // The empty folder is still stored with string type, not left missing.
  EXPECT_EQ(TSettingsStore(cRegiKey).TypeOf("Output Folder"), stString);
  // Nothing is written again until the window closes.
  ChooseFolder("/tmp/not yet");
  EXPECT_EQ(Stored().OutputFolder, "");
}

TEST_F(TAdditionalOptionsTest, ClosingSavesTheSettingsAndTheNextStartShowsThem) {
  Form().show();
  ChooseFolder("/tmp/vorandel out");
  Choose(*Drive().ComboOutputFormat, "iPod (*.mp4)");
  Drive().SetAdditionalOptions1->trigger();
  Options().CheckBoxOverWrite->click();
  Options().SpinEdit1->setValue(40);
  Options().Button1->click();
  Drive().ComboLetterBox->setCurrentIndex(1);
  EXPECT_TRUE(Form().close());
  // The iPod entry is row 25 of the format list, and index 1 of the letterbox combo is LetterBox.
  const TRegiSettings saved{"/tmp/vorandel out", 25, true, 40, 1};
  EXPECT_EQ(Stored(), saved);

  Start();
  EXPECT_EQ(Shown(), saved);
  // Before the window is shown the stored 40 is in effect, while no format is current yet.
  EXPECT_EQ(Drive().ComboOutputFormat->maxVisibleItems(), 40);  // the stored count took effect
  EXPECT_EQ(Drive().ComboLetterBox->currentText(), "LetterBox");
  EXPECT_EQ(Drive().CurrentOutputFormat, "");
  // Showing fills the codec and size lists from stored row 25, and the visible count then reads
  // 28.
  Form().show();  // the stored format fills the lists
  EXPECT_EQ(Drive().CurrentOutputFormat, "MP4");
  EXPECT_EQ(Drive().ComboAudioCodec->currentText(), "ac3");
  EXPECT_EQ(Drive().ComboVideoSize->currentText(), "320 x 240");
  EXPECT_EQ(Drive().LastFormatIndex, 25);
  EXPECT_EQ(Drive().ComboOutputFormat->maxVisibleItems(), 28);
  EXPECT_FALSE(Options().isVisible());
}

// Closing the first window stores /tmp/first; the Exit action then ends the second run without
// storing its folder or check box.
TEST_F(TAdditionalOptionsTest, ExitKeepsThePreviouslyStoredSettings) {
  Form().show();
  ChooseFolder("/tmp/first");
  Form().close();
  Start();
  Form().show();
  ChooseFolder("/tmp/second");
  Options().CheckBoxOverWrite->setChecked(true);
  Drive().Exit1->trigger();
  EXPECT_EQ(Stored(), (TRegiSettings{"/tmp/first", 0, false, 27, 0}));
  Start();
  EXPECT_EQ(Drive().EditOutputFolder->text(), "/tmp/first");
  EXPECT_FALSE(Options().CheckBoxOverWrite->isChecked());
}

// Out-of-range values as the controls take them: row 40 of 32 and LetterBox 2 become no selection
// (-1), Overwrite 7 is checked, and 100 drops to the spin box's maximum, 47.
TEST_F(TAdditionalOptionsTest, StoredValuesBeyondTheirRangesAreTakenAsTheControlsTakeThem) {
  {
    TSettingsStore store(cRegiKey);
    store.WriteString("Output Folder", "/media/out");
    store.WriteInteger("ComboOutputFormat", 40);  // beyond the 32 rows: no selection
    store.WriteInteger("Overwrite", 7);
    store.WriteInteger("DropDownItems", 100);
    store.WriteInteger("LetterBox", 2);
    ASSERT_TRUE(store.Flush());
  }
  Start();
  EXPECT_EQ(Shown(), (TRegiSettings{"/media/out", -1, true, 47, -1}));
  EXPECT_EQ(Drive().ComboOutputFormat->maxVisibleItems(), 47);
  Form().show();  // no entry selected: nothing is filled
  EXPECT_EQ(Drive().CurrentOutputFormat, "");
  EXPECT_EQ(Drive().ComboVideoCodec->count(), 0);
  EXPECT_EQ(Drive().LastFormatIndex, -1);
  Form().close();
  // Closing writes the reached states back, so the 7 becomes 1 and 100 becomes 47.
  EXPECT_EQ(Stored(), (TRegiSettings{"/media/out", -1, true, 47, -1}));
}

// Overwrite is stored as a string, so reading stops there: the folder and row 5 are taken, and
// Overwrite, DropDownItems and LetterBox keep their defaults.
TEST_F(TAdditionalOptionsTest, ADamagedKeyIsRewrittenWithTheStatesReached) {
  {
    TSettingsStore store(cRegiKey);
    store.WriteString("Output Folder", "/in/store");
    store.WriteInteger("ComboOutputFormat", 5);
    store.WriteString("Overwrite", "1");
    store.WriteInteger("DropDownItems", 40);
    store.WriteInteger("LetterBox", 1);
    ASSERT_TRUE(store.Flush());
  }
  Start();
  const TRegiSettings reached{"/in/store", 5, false, 27, 0};
  EXPECT_EQ(Shown(), reached);
  // The key is rewritten at start, without a close, with Overwrite now an integer.
  EXPECT_EQ(Stored(), reached);
  EXPECT_EQ(TSettingsStore(cRegiKey).TypeOf("Overwrite"), stInteger);
  // The stored 40 was never reached, so the combo keeps 26.
  EXPECT_EQ(Drive().ComboOutputFormat->maxVisibleItems(), 26);  // the count was not reached
}

// The setting of how many files a batch converts at once: below the check box inside the group,
// its words whole, 1 (one after the other) at first, kept when the window closes and shown at
// the next start.
TEST_F(TAdditionalOptionsTest, FilesAtOnceIsShownStoredAndRestored) {
  TForm4& options = Options();
  Form().show();
  Drive().SetAdditionalOptions1->trigger();
  const QRect group = options.GroupBox1->rect();
  const QWidget* const parts[] = {options.LabelFilesAtOnce, options.SpinFilesAtOnce,
                                  options.LabelFilesAtOnceEnd};
  for (const QWidget* part : parts) {
    EXPECT_TRUE(part->isVisible());
    EXPECT_TRUE(group.contains(part->geometry())) << part->metaObject()->className();
    EXPECT_FALSE(part->geometry().intersects(options.CheckBoxOverWrite->geometry()));
    EXPECT_GE(part->width(), part->sizeHint().width());
  }
  // The label, the spin box and the end label run left to right without overlap.
  EXPECT_LT(options.LabelFilesAtOnce->geometry().right(), options.SpinFilesAtOnce->x());
  EXPECT_LT(options.SpinFilesAtOnce->geometry().right(), options.LabelFilesAtOnceEnd->x());
  EXPECT_EQ(options.LabelFilesAtOnce->text() + " N " + options.LabelFilesAtOnceEnd->text(),
            "Convert up to N files at once");
  EXPECT_EQ(options.SpinFilesAtOnce->value(), 1);
  EXPECT_EQ(options.SpinFilesAtOnce->minimum(), 1);
  EXPECT_EQ(options.SpinFilesAtOnce->maximum(), 16);

  options.SpinFilesAtOnce->setValue(2);
  options.Button1->click();
  EXPECT_TRUE(Form().close());
  // The count has its own key, "Files At Once", outside the five settings, which stay at their
  // defaults.
  EXPECT_EQ(TSettingsStore(cRegiKey).ReadInteger("Files At Once"), 2);
  EXPECT_EQ(Stored(), (TRegiSettings{"", 0, false, 27, 0}));
  Start();
  // The new window's spin box shows the stored 2.
  EXPECT_EQ(Options().SpinFilesAtOnce->value(), 2);
}

TEST(FormFont, SegoeUIRuleOnAForm) {
  TestApplication();
  QWidget form;
  form.setFont(QFont("MS Sans Serif", 8));
  auto* follows = new QLabel("follows the form", &form);
  auto* own = new QLabel("has its own font", &form);
  own->setFont(QFont("Tahoma", 10));

  // Without Segoe UI among the families the form keeps its font.
  ApplySegoeUIFont(form, {"DejaVu Sans"});
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  EXPECT_EQ(form.font().pointSize(), 8);

  // "segoe ui" matches regardless of case; the form becomes Segoe UI 9, a child that inherits
  // follows, and a child with its own font keeps Tahoma 10.
  ApplySegoeUIFont(form, {"DejaVu Sans", "segoe ui"});
  EXPECT_EQ(form.font().family(), "Segoe UI");
  EXPECT_EQ(form.font().pointSize(), 9);
  EXPECT_EQ(follows->font().family(), "Segoe UI");
  EXPECT_EQ(own->font().family(), "Tahoma");
  EXPECT_EQ(own->font().pointSize(), 10);

  // A form already in Segoe UI keeps its size of 9.
  ApplySegoeUIFont(form, {"Segoe UI"});  // already Segoe UI: unchanged
  EXPECT_EQ(form.font().pointSize(), 9);
}

}  // namespace
