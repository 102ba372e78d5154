// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the forms, their controls and menus, and the Segoe UI rule of newer Windows.
#include "UIFont.h"

#include <QFontDatabase>
#include <QWidget>

#include "uVista.h"

namespace {

// Tahoma is preferred for the controls. Both it and the form family below are looked up among the
// installed families without regard to case.
constexpr const char* PreferredFamily = "Tahoma";
constexpr int ControlPointSize = 10;
constexpr const char* FormFamily = "MS Sans Serif";
constexpr int FormPointSize = 8;
constexpr const char* SegoeUI = "Segoe UI";

// The fallback for both fonts is the family of Qt's general system font.
QString PlatformSans() {
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

// A case-insensitive match returns the constant's own spelling. For example, an installed list
// holding "tahoma" gives "Tahoma", not the installed name.
QString ChooseControlFontFamily(const QStringList& AInstalled, const QString& APlatformSans) {
  return AInstalled.contains(PreferredFamily, Qt::CaseInsensitive) ? QString(PreferredFamily)
                                                                   : APlatformSans;
}

QFont ControlFont() {
  return QFont(ChooseControlFontFamily(QFontDatabase::families(), PlatformSans()),
               ControlPointSize);
}

QFont FormFont() {
  // The families are read from the font database on every call, so the answer follows what is
  // installed at that moment.
  const bool installed = QFontDatabase::families().contains(FormFamily, Qt::CaseInsensitive);
  return QFont(installed ? QString(FormFamily) : PlatformSans(), FormPointSize);
}

void ApplySegoeUIFont(QWidget& AForm, const QStringList& AInstalled) {
  QFont font = AForm.font();
  const TFormFont chosen = SegoeUIFontFor({font.family().toStdString(), font.pointSize()},
                                          AInstalled.contains(SegoeUI, Qt::CaseInsensitive));
  // When the rule leaves the family and size as they are, the form is left alone and setFont is
  // not called.
  if (chosen.Name == font.family().toStdString() && chosen.Size == font.pointSize()) return;
  font.setFamily(QString::fromStdString(chosen.Name));
  font.setPointSize(chosen.Size);
  AForm.setFont(font);
}
