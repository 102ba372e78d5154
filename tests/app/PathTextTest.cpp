// SPDX-License-Identifier: GPL-3.0-or-later
// File names between the program and Qt: bytes that are not UTF-8 come back as they went in.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "PathText.h"
#include "TestApplication.h"
#include "WindowFixture.h"

namespace {

namespace fs = std::filesystem;

// How Qt shows a name whose bytes are not UTF-8: each such byte as U+FFFD.
QString Shown(const std::string& AName) {
  return PathToQ(AName);
}

TEST(PathText, ANameQtShowsWithReplacementCharactersIsFoundOnDisk) {
  const fs::path folder = NewScratchFolder("vorandel-path-text");
  const std::string latin1 = (folder / "caf\xe9").string();     // a folder
  const std::string inside = latin1 + "/clip \xe0.avi";         // a file in it
  const std::string twin1 = (folder / "t\xe8te.avi").string();  // two names Qt shows alike
  const std::string twin2 = (folder / "t\xeate.avi").string();
  fs::create_directory(latin1);
  for (const std::string& file : {inside, twin1, twin2}) std::ofstream(file) << "x";
  const struct {
    QString Text;
    std::string Name;
  } cases[] = {
      {Shown(inside), inside},                                  // both parts found
      {Shown(latin1) + "/", latin1 + "/"},                      // a folder, its "/" kept
      {QString::fromStdString(folder.string() + "/plain.avi"),  // UTF-8: encoded as it is
       folder.string() + "/plain.avi"},
      {QString::fromUtf8("/tmp/caf\xc3\xa9.avi"), "/tmp/caf\xc3\xa9.avi"},
      {Shown(twin1), QFile::encodeName(Shown(twin1)).toStdString()},  // two: none chosen
      {Shown(latin1 + "/gone \xe0.avi"),
       QFile::encodeName(Shown(latin1 + "/gone \xe0.avi")).toStdString()},  // not on disk
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PathFromQ(c.Text), c.Name);
  }
  fs::remove_all(folder);
}

TEST(PathText, LineEditsAndUrlsKeepTheBytes) {
  TestApplication();
  const std::string name = "/media/caf\xe9.avi";
  QLineEdit edit;
  SetPathText(edit, name);
  EXPECT_EQ(edit.text(), QString::fromUtf8("/media/caf\xef\xbf\xbd.avi"));
  EXPECT_EQ(PathText(edit), name);
  edit.setText("/typed/by/hand");  // the text changed: the kept bytes are no longer it
  EXPECT_EQ(PathText(edit), "/typed/by/hand");

  EXPECT_EQ(PathOfLocalUrl(QUrl::fromEncoded("file:///media/caf%E9.avi")), name);
  EXPECT_EQ(PathOfLocalUrl(QUrl::fromEncoded("file:///media/a%20b%25.avi")), "/media/a b%.avi");
  EXPECT_EQ(PathOfLocalUrl(QUrl::fromLocalFile("/media/caf\xc3\xa9.avi")),
            "/media/caf\xc3\xa9.avi");
}

}  // namespace
