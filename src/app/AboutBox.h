// SPDX-License-Identifier: GPL-3.0-or-later
// TAboutBox: the fixed dialog with the program's name, version, copyright and licence.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* AParent = nullptr);
};
