// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the file list: the file name's tooltip shows the file's streams at once and its
// picture (in display size, fitted into 320 pixels) once the worker made it, an audio file's tags,
// and the GUI thread never waits for a picture being made; a file that ends the preview worker
// costs its own picture alone.
#include <unistd.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Fixtures.h"
#include "QtMainThread.h"
#include "RowPictures.h"
#include "WindowFixture.h"
#include "WorkerTestSupport.h"

namespace {

// The picture embedded in a tooltip's text; a null image without one.
QImage PictureOf(const QString& ATip) {
  const QRegularExpressionMatch match =
      QRegularExpression("data:image/png;base64,([A-Za-z0-9+/=]+)").match(ATip);
  if (!match.hasMatch()) return {};
  return QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
}

// Hovers the cell as the user does: the view's viewport gets the tooltip event.
void Hover(QTableView& AView, int ARow, int AColumn) {
  const QPoint place = AView.visualRect(AView.model()->index(ARow, AColumn)).center();
  QHelpEvent event(QEvent::ToolTip, place, AView.viewport()->mapToGlobal(place));
  QApplication::sendEvent(AView.viewport(), &event);
}

class TRowPicturesTest : public TWindowFixture {};

// A list of file names of one column, shown, for a TRowPictures of its own.
struct TShownList {
  TShownList() {
    View.setModel(&Model);
    View.resize(400, 200);
    View.show();
  }
  QStandardItemModel Model{0, 1};
  QTableView View;
};

TEST_F(TRowPicturesTest, TheFileNamesTooltipShowsItsStreamsAndItsPicture) {
  TQtMainThreadWaker waker;
  Form().show();
  FDialogs.FilesToOpen = {FixturePath(fxAnamorphic), FixturePath(fxMp3)};
  Drive().ButtonAddFileClick();
  ASSERT_EQ(Drive().RowCount(), 2);
  QTableView& view = *Drive().ListView1;

  // Every added row is asked for; hovering the first shows its tooltip, the picture once made.
  Hover(view, 0, lcFileName);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("anamorphic.mpg"));
  ASSERT_TRUE(
      RunEventsUntil([] { return QToolTip::text().contains("<img"); }, std::chrono::seconds(60)))
      << "the open tooltip was not shown again with the picture: "
      << QToolTip::text().toStdString();
  const QString tip = QToolTip::text();
  EXPECT_TRUE(tip.contains("Video: mpeg2video")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Audio: mp2")) << tip.toStdString();
  // 720x576 with pixels of 64:45 is 1024x576 as shown: 320x180 in the tooltip.
  const QImage picture = PictureOf(tip);
  EXPECT_EQ(picture.size(), QSize(320, 180));
  EXPECT_TRUE(tip.contains("width=\"320\" height=\"180\""));

  // The audio file: its streams and tags, no picture.
  RunEventsUntil([&] { return Drive().RowPicturesReady(1); }, std::chrono::seconds(60));
  Hover(view, 1, lcFileName);
  const QString audio = QToolTip::text();
  EXPECT_TRUE(audio.contains("Audio: mp3")) << audio.toStdString();
  EXPECT_TRUE(audio.contains("Tone")) << audio.toStdString();
  EXPECT_FALSE(audio.contains("<img"));

  // Another column keeps its own tooltip (none for a row without a failure).
  QToolTip::hideText();
  ASSERT_TRUE(RunEventsUntil([] { return !QToolTip::isVisible(); }, std::chrono::seconds(5)));
  Hover(view, 1, lcStatus);
  ServeEventsFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
}

// A maker that waits until the test lets it go (or the list stops waiting): the GUI thread
// shows the tooltip meanwhile, and the pictures end while it waits.
TEST_F(TRowPicturesTest, TheGUIThreadNeverWaitsForAPicture) {
  TQtMainThreadWaker waker;
  TShownList list;
  QStandardItemModel& model = list.Model;
  QTableView& view = list.View;
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  std::atomic<int> making{0};
  auto* pictures = new TRowPictures(
      view, 0, [&model](int ARow) { return model.item(ARow)->text().toStdString(); },
      [&](const TPathFileName&, const std::function<bool()>& AGoOn, TFilePreview& APreview,
          const TPreviewLinesKnown& ALinesKnown) {
        ++making;
        APreview.Opened = true;
        APreview.Lines = {"Stream #0, 1/25: Video: test"};
        ALinesKnown(APreview);
        std::unique_lock wait(lock);
        while (!release && AGoOn()) changed.wait_for(wait, std::chrono::milliseconds(5));
        APreview.HasPicture = true;
        APreview.Picture.SetSize(8, 4);
      });
  model.appendRow(new QStandardItem("/nowhere/first.avi"));
  model.appendRow(new QStandardItem("/nowhere/second.avi"));
  ASSERT_TRUE(RunEventsUntil([&] { return making == 1; }, std::chrono::seconds(10)));

  // The worker is held in the first file's picture: its streams show at once, and the second
  // row's tooltip comes at once without anything of it.
  ASSERT_TRUE(RunEventsUntil(
      [&] {
        Hover(view, 0, 0);
        return QToolTip::text().contains("Video: test");
      },
      std::chrono::seconds(10)));
  EXPECT_TRUE(QToolTip::text().contains("Making the picture"));
  EXPECT_FALSE(pictures->Ready("/nowhere/first.avi"));
  Hover(view, 1, 0);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("second.avi"));
  EXPECT_TRUE(QToolTip::text().contains("Reading the file"));
  EXPECT_EQ(making, 1);
  {
    std::lock_guard hold(lock);
    release = true;
  }
  changed.notify_all();
  // The hovered row was put first: it is made next, and its open tooltip shows it.
  ASSERT_TRUE(RunEventsUntil([&] { return PictureOf(QToolTip::text()).size() == QSize(8, 4); },
                             std::chrono::seconds(10)))
      << QToolTip::text().toStdString();
  EXPECT_TRUE(pictures->Ready("/nowhere/second.avi"));
  QToolTip::hideText();

  // Ending while a file is being made: the maker is told to stop and the end does not hang.
  {
    std::lock_guard hold(lock);
    release = false;
  }
  model.appendRow(new QStandardItem("/nowhere/third.avi"));
  ASSERT_TRUE(RunEventsUntil([&] { return making == 3; }, std::chrono::seconds(10)));
  delete pictures;
}

// Pictures follow their rows: a file changed on disk gets a new picture when hovered, and a removed
// row's picture is let go of.
TEST_F(TRowPicturesTest, PicturesFollowTheirFilesAndRows) {
  TQtMainThreadWaker waker;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorandel-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [](const std::filesystem::path& AFile, const std::string& AText) {
    std::ofstream(AFile, std::ios::binary | std::ios::trunc) << AText;
  };
  const std::string first = (folder / "first.avi").string();
  const std::string second = (folder / "second.avi").string();
  write(first, "one");
  write(second, "two");
  TShownList list;
  QStandardItemModel& model = list.Model;
  QTableView& view = list.View;
  std::mutex lock;
  std::map<std::string, int> made;  // how often each file's picture was made
  auto pictures = std::make_unique<TRowPictures>(
      view, 0, [&model](int ARow) { return model.item(ARow)->text().toStdString(); },
      [&](const TPathFileName& AFile, const std::function<bool()>&, TFilePreview& APreview,
          const TPreviewLinesKnown&) {
        std::ifstream file(AFile, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        APreview.Opened = true;
        APreview.Lines = {"Content: " + text};
        std::lock_guard hold(lock);
        ++made[AFile];
      });
  const auto madeOf = [&](const std::string& AFile) {
    std::lock_guard hold(lock);
    return made[AFile];
  };
  model.appendRow(new QStandardItem(QString::fromStdString(first)));
  model.appendRow(new QStandardItem(QString::fromStdString(second)));
  ASSERT_TRUE(RunEventsUntil([&] { return pictures->Ready(first) && pictures->Ready(second); },
                             std::chrono::seconds(10)));

  // The first file is rewritten with other content: it is not ready any more, and hovering makes
  // its picture again, which the tooltip shows.
  write(first, "changed on disk");
  EXPECT_FALSE(pictures->Ready(first));
  ASSERT_TRUE(RunEventsUntil(
      [&] {
        Hover(view, 0, 0);
        return QToolTip::text().contains("Content: changed on disk");
      },
      std::chrono::seconds(10)))
      << QToolTip::text().toStdString();
  EXPECT_EQ(madeOf(first), 2);
  EXPECT_TRUE(pictures->Ready(first));
  QToolTip::hideText();

  // The second row goes: its picture goes with it, and it comes back only when asked for anew.
  model.removeRow(1);
  EXPECT_FALSE(pictures->Ready(second));
  EXPECT_TRUE(pictures->Ready(first));
  model.appendRow(new QStandardItem(QString::fromStdString(second)));
  ASSERT_TRUE(RunEventsUntil([&] { return pictures->Ready(second); }, std::chrono::seconds(10)));
  EXPECT_EQ(madeOf(second), 2);
  // Clearing the list lets go of every picture.
  model.clear();
  EXPECT_FALSE(pictures->Ready(first));
  pictures.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace

// A file that ends a decoder ends the preview worker, not the window: its tooltip tells why it has
// no picture, and the next file's picture is made by a new worker.
TEST_F(TRowPicturesTest, AFileThatEndsThePreviewWorkerCostsItsPictureAlone) {
  TQtMainThreadWaker waker;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorandel-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<TPathFileName> files;
  for (const char* name : {"crash.avi", "good.avi"}) {
    std::filesystem::copy_file(FixturePath(fxAviMpeg4Mp3), folder / name,
                               std::filesystem::copy_options::overwrite_existing);
    files.push_back((folder / name).string());
  }
  SetWorkerFaults("segv:crash.avi");
  Form().show();
  FDialogs.FilesToOpen = files;
  Drive().ButtonAddFileClick();
  ASSERT_EQ(Drive().RowCount(), 2);
  QTableView& view = *Drive().ListView1;
  const bool made =
      RunEventsUntil([&] { return Drive().RowPicturesReady(0) && Drive().RowPicturesReady(1); },
                     std::chrono::seconds(60));
  ClearWorkerFaults();
  ASSERT_TRUE(made);
  Hover(view, 0, lcFileName);
  const QString crashed = QToolTip::text();
  EXPECT_TRUE(
      crashed.contains("The picture could not be made: The preview process ended "
                       "unexpectedly (signal 11, Segmentation fault)"))
      << crashed.toStdString();
  EXPECT_FALSE(crashed.contains("<img"));
  QToolTip::hideText();
  Hover(view, 1, lcFileName);
  // The picture as made in this process.
  TFilePreview here;
  MakeFilePreview(
      files[1], cRowPictureBox, [] { return true; }, here);
  ASSERT_TRUE(here.HasPicture) << here.Error;
  EXPECT_EQ(PictureOf(QToolTip::text()).size(), QSize(here.Picture.Width(), here.Picture.Height()))
      << QToolTip::text().toStdString();
  std::filesystem::remove_all(folder);
}
