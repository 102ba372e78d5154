// SPDX-License-Identifier: GPL-3.0-or-later
// A main window on real widgets offscreen with scripted dialogs and its own settings folder,
// which a test can restart as the program would be started again.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../platform/TempConfigFolder.h"
#include "MainThread.h"
#include "Notifications.h"
#include "ScriptedDialogs.h"
#include "TestApplication.h"
#include "Unit1.h"
#include "WindowDriver.h"

// The rows of a drop-down list and its selected row.
struct TComboState {
  std::vector<std::string> Rows;
  int Selected = -1;
  friend bool operator==(const TComboState&, const TComboState&) = default;
};

inline TComboState StateOf(const QComboBox& ACombo) {
  TComboState state;
  for (int row = 0; row < ACombo.count(); ++row)
    state.Rows.push_back(ACombo.itemText(row).toStdString());
  state.Selected = ACombo.currentIndex();
  return state;
}

inline void PrintTo(const TComboState& AState, std::ostream* AOut) {
  *AOut << "selected " << AState.Selected << " of {";
  for (const std::string& row : AState.Rows) *AOut << '"' << row << "\" ";
  *AOut << '}';
}

// Picks a row as the user does: the list selects it and reports the choice.
inline void Choose(QComboBox& ACombo, int ARow) {
  ACombo.setCurrentIndex(ARow);
  emit ACombo.activated(ARow);
}
inline void Choose(QComboBox& ACombo, const std::string& AText) {
  const int row = ACombo.findText(QString::fromStdString(AText));
  ASSERT_NE(row, -1) << AText;
  Choose(ACombo, row);
}

// Serves the GUI thread's events and the encoder's deliveries until the condition holds; false
// when it does not within the limit, so that a batch that never gets there fails the test
// instead of hanging it.
template <class TCondition>
bool RunEventsUntil(TCondition ACondition,
                    std::chrono::milliseconds ALimit = std::chrono::minutes(2)) {
  const auto giveUp = std::chrono::steady_clock::now() + ALimit;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ProcessMainThreadCalls();
    QThread::msleep(2);
  }
  return true;
}

// A new empty folder of its own for a test, in the temporary folder: APrefix, the process and a
// count, so that tests of several processes at once never share one.
inline std::filesystem::path NewScratchFolder(const std::string& APrefix) {
  static int counter = 0;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      (APrefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::create_directories(folder);
  return folder;
}

// Serves the GUI thread's events and the encoder's deliveries for ADuration, so that late
// deliveries arrive.
inline void ServeEventsFor(std::chrono::milliseconds ADuration) {
  RunEventsUntil([] { return false; }, ADuration);
}

// A TNotifications that records what it was asked to show.
class TRecordedNotifications : public TNotifications {
 public:
  TRecordedNotifications() { SetNotifications(this); }
  ~TRecordedNotifications() override { SetNotifications(nullptr); }
  TRecordedNotifications(const TRecordedNotifications&) = delete;
  TRecordedNotifications& operator=(const TRecordedNotifications&) = delete;
  void Notify(const std::string& ATitle, const std::string& AText) override {
    Shown.push_back(ATitle + "|" + AText);
  }
  std::vector<std::string> Shown;  // title "|" text
};

class TWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    SetMainThread();
    Start();
  }
  void TearDown() override {
    FDriver.reset();
    FForm.reset();
  }

  // Starts the program's window afresh (the old one goes without closing, as after Exit).
  void Start() {
    FDriver.reset();
    FForm.reset();
    FForm = std::make_unique<TForm1>();
    FDriver = std::make_unique<TForm1Driver>(*FForm);
    ASSERT_TRUE(FForm->LibrariesLoaded());
  }

  TForm1& Form() { return *FForm; }
  TForm1Driver& Drive() { return *FDriver; }

  TTempConfigFolder FConfig;
  TScriptedDialogs FDialogs;
  TRecordedNotifications FNotifications;
  std::unique_ptr<TForm1> FForm;
  std::unique_ptr<TForm1Driver> FDriver;
};
