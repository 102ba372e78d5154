// SPDX-License-Identifier: GPL-3.0-or-later
// File names between the program and Qt: decoded for showing, their bytes kept.
#include "PathText.h"

#include <dirent.h>

#include <QFile>
#include <QLineEdit>
#include <QUrl>
#include <QVariant>
#include <memory>

namespace {

// The property of a line edit that keeps the bytes of the name it shows.
constexpr const char* cPathBytes = "vorandelPathBytes";

bool Exists(const TPathFileName& AName) {
  return FileExists(AName) || DirectoryExists(AName);
}

// The one entry of AFolder whose decoded name is APart; empty when there is none or several.
std::string EntryDecodedAs(const TPathFileName& AFolder, const QString& APart) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(AFolder.c_str()), ::closedir);
  if (!folder) return {};
  std::string found;
  int matches = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (QFile::decodeName(entry->d_name) != APart) continue;
    found = entry->d_name;
    ++matches;
  }
  return matches == 1 ? found : std::string();
}

}  // namespace

QString PathToQ(const TPathFileName& AName) {
  return QFile::decodeName(QByteArray::fromStdString(AName));
}

TPathFileName PathFromQ(const QString& AText) {
  const TPathFileName encoded = QFile::encodeName(AText).toStdString();
  if (!AText.contains(QChar::ReplacementCharacter) || Exists(encoded)) return encoded;
  // Part by part: the folder found so far, then the next part.
  TPathFileName name = AText.startsWith('/') ? "/" : "";
  for (const QString& part : AText.split('/', Qt::SkipEmptyParts)) {
    const TPathFileName folder = name;
    name += QFile::encodeName(part).toStdString();
    if (!Exists(name) && part.contains(QChar::ReplacementCharacter)) {
      const std::string entry = EntryDecodedAs(folder.empty() ? "." : folder, part);
      if (entry.empty()) return encoded;
      name = folder + entry;
    }
    name += '/';
  }
  if (!AText.endsWith('/')) name.pop_back();
  return name;
}

void SetPathText(QLineEdit& AEdit, const TPathFileName& AName) {
  AEdit.setText(PathToQ(AName));
  AEdit.setProperty(cPathBytes, QByteArray::fromStdString(AName));
}

TPathFileName PathText(const QLineEdit& AEdit) {
  const QVariant kept = AEdit.property(cPathBytes);
  const QByteArray bytes = kept.toByteArray();
  if (kept.isValid() && QFile::decodeName(bytes) == AEdit.text()) return bytes.toStdString();
  return PathFromQ(AEdit.text());
}

TPathFileName PathOfLocalUrl(const QUrl& AUrl) {
  // The encoded path keeps bytes that are not UTF-8 as %XX; toLocalFile would replace them.
  return QByteArray::fromPercentEncoding(AUrl.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}
