// SPDX-License-Identifier: GPL-3.0-or-later
// TAboutBox: the fixed dialog with the program's name, version, copyright and licence.
#include "AboutBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "AppTexts.h"
#include "ProgramVersion.h"

// Builds the whole dialog at once. The labels and the OK button get this dialog as their parent,
// so Qt deletes them along with it.
TAboutBox::TAboutBox(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("About %1").arg(ApplicationTitle));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(ApplicationTitle), this);
  name->setObjectName(QStringLiteral("LabelProgramName"));
  auto* version = new QLabel(QStringLiteral("Version %1").arg(ProgramVersion), this);
  version->setObjectName(QStringLiteral("LabelVersion"));
  auto* copyright = new QLabel(QString::fromUtf8(ProgramCopyright), this);
  copyright->setObjectName(QStringLiteral("LabelCopyright"));
  // The licence's name links to its text.
  auto* license = new QLabel(QStringLiteral("Free software under the <a href=\"%1\">%2</a>.<br>"
                                            "There is NO WARRANTY, to the extent permitted by law.")
                                 .arg(ProgramLicenseURL, ProgramLicense),
                             this);
  license->setObjectName(QStringLiteral("LabelLicense"));
  // Without this, clicking the link would only emit linkActivated. With it, Qt opens the licence
  // address in the desktop's browser.
  license->setOpenExternalLinks(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // OK accepts the dialog, which closes it and makes exec() return Accepted.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // The labels are centred and stacked in this order, with the button box added last, below them.
  for (QLabel* label : {name, version, copyright, license}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addWidget(buttons);
  // The dialog keeps its layout's size hint and cannot be resized, matching the fixed-size window
  // hint given above.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
