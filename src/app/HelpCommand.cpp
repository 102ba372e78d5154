// SPDX-License-Identifier: GPL-3.0-or-later
// Help > Open Help File: the help opened by the desktop, or a word on where it is.
#include "HelpCommand.h"

#include "AppTexts.h"
#include "Dialogs.h"

void OpenHelpFile(const TPathFileName& AHelpFile) {
  if (!FileExists(AHelpFile)) {
    Dialogs().ShowInformation(MsgHelpFileMissing + AHelpFile);
    return;
  }
  // Also when the opener fails after the window went on: the message may come later.
  Dialogs().ShellOpen(AHelpFile,
                      [AHelpFile] { Dialogs().ShowInformation(MsgHelpFileNotOpened + AHelpFile); });
}
