// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's Pause: File > Pause (Ctrl+P), and the same command on a button at the status bar's
// right end while a batch runs; without a batch it does nothing. It pauses every converting file
// through the batch runner (its converters wait, its clocks stand still, no further row starts) and
// resumes them; the status bar and the title say "Paused" meanwhile. Stop works from the paused
// state as from any other.
#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

#include "AppTexts.h"
#include "Unit1.h"

void TForm1::ConnectPause() {
  PauseResume1 = new QAction(CommandPause, this);
  PauseResume1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(PauseResume1, &QAction::triggered, this, &TForm1::PauseResume1Click);
  // In the File menu right after Convert.
  const QList<QAction*> entries = File1->actions();
  const qsizetype convert = entries.indexOf(Convert1);
  File1->insertAction(convert + 1 < entries.size() ? entries[convert + 1] : nullptr, PauseResume1);

  ButtonPause = new QToolButton(StatusBar1);
  ButtonPause->setDefaultAction(PauseResume1);
  ButtonPause->setAutoRaise(true);
  ButtonPause->setToolButtonStyle(Qt::ToolButtonTextOnly);
  StatusBar1->addPermanentWidget(ButtonPause);
  ShowPauseState();
}

void TForm1::PauseResume1Click() {
  if (!FBatch.Active()) return;
  if (FBatch.Paused())
    FBatch.Resume();
  else
    FBatch.Pause();
  ShowPauseState();
  ShowBatchView();
}

void TForm1::ShowPauseState() {
  // The entry stays enabled, as Stop does, and does nothing without a batch.
  PauseResume1->setText(FBatch.Paused() ? CommandResume : CommandPause);
  ButtonPause->setVisible(FBatch.Active());
}
