// SPDX-License-Identifier: GPL-3.0-or-later
// How the desktop knows the window program: its name, version, application id and icon.
#include "AppIdentity.h"

#include <QApplication>
#include <QIcon>

#include "AppTexts.h"
#include "ProgramVersion.h"

void SetApplicationIdentity() {
  QApplication::setApplicationName(ApplicationTitle);
  QApplication::setApplicationVersion(ProgramVersion);
  QGuiApplication::setDesktopFileName(DesktopEntryName);
  QApplication::setWindowIcon(QIcon::fromTheme(DesktopEntryName));
}
