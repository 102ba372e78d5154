// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the file list: hovering a row's file name shows a tooltip with the file's
// streams and a picture of it (at a tenth of its length, fitted into 320 pixels, in its display
// size; an audio-only file shows its tags instead). Previews are made on a worker thread of their
// own, one file at a time, and kept per file: every row is asked for when it is added, a hovered
// row goes first, and the tooltip never waits. It shows what is there and is shown again when the
// preview comes while it is open.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "FilePicture.h"

class QTableView;

// The side of the pictures that knows no widget: what makes a preview and the tooltip's text.
// The square a picture is fitted into.
inline constexpr int cRowPictureBox = 320;
// How far a file's preview is.
enum TRowTipState {
  tsReading,  // nothing known yet: "Reading the file…"
  tsLines,    // its lines, the picture being made: "Making the picture…" in its place
  tsMade,     // its lines and its picture, if it has one
};
// The tooltip's rich text: the reason of a failed row (when there is one), the file's name, its
// picture as an embedded PNG image (APNG empty: none) of the size given, and its lines.
QString RowToolTipText(const QString& AReason, const TPathFileName& AFile, TRowTipState AState,
                       const QByteArray& APNG, QSize APictureSize,
                       const std::vector<std::string>& ALines);

// A file as its picture is kept: its path, size and modification time, so that a file changed on
// disk is another one, whose picture is made anew. Size -1 and time 0 when it cannot be read.
struct TPictureKey {
  TPathFileName Path;
  std::int64_t Size = -1;
  std::int64_t Modified = 0;
  auto operator<=>(const TPictureKey&) const = default;
};
TPictureKey PictureKeyOf(const TPathFileName& AFile);

class TRowPictures : public QObject {
  Q_OBJECT

 public:
  // How a file's preview is made, on the worker thread: MakeFilePreview fitted to cRowPictureBox
  // (the window makes it in a preview worker process). AGoOn turns false when the list no
  // longer waits for it; ALinesKnown shows the lines before the picture is made.
  using TMaker = std::function<void(const TPathFileName& AFile, const std::function<bool()>& AGoOn,
                                    TFilePreview& APreview, const TPreviewLinesKnown& ALinesKnown)>;
  // The file of a row of the view's model; empty when there is none.
  using TRowFile = std::function<TPathFileName(int ARow)>;

  // Watches the view's tooltips on the column AColumn, asks for the file of every row the model
  // gains, and lets go of the pictures of files no row has any more when rows go.
  TRowPictures(QTableView& AView, int AColumn, TRowFile ARowFile, TMaker AMaker);
  // Ends the worker; meanwhile the main thread's calls are served (a probe's log line waits for
  // them).
  ~TRowPictures() override;

  // Asks for the file's preview, unless it is made or asked for already; AFirst puts it before
  // every other file still waiting.
  void Request(const TPathFileName& AFile, bool AFirst);
  // Whether the file's preview is made, its picture too, as the file is now.
  bool Ready(const TPathFileName& AFile) const;
  // The row's tooltip now; asks for the file first when it is not made.
  QString ToolTipOf(int ARow);

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

 private:
  struct TMade {
    bool Whole = false;  // false: the lines only, the picture being made
    QByteArray PNG;      // empty: no picture
    QSize PictureSize;
    std::vector<std::string> Lines;
  };
  void Run();
  // Worker: hands what was made to the main thread, where Made takes it, and waits for it.
  void Post(const TPictureKey& AFile, const TMade& AMade);
  void Made(const TPictureKey& AFile, const TMade& AMade);
  // Lets go of the pictures, asked or waiting, of the files that no row has any more.
  void DropUnused();

  QTableView& FView;
  int FColumn;
  TRowFile FRowFile;
  TMaker FMaker;
  // GUI thread: the previews made (or their lines), and the files asked for.
  std::map<TPictureKey, TMade> FMade;
  std::set<TPictureKey> FAsked;
  // The row whose tooltip is open, and where.
  int FTipRow = -1;
  QPoint FTipPlace;

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TPictureKey> FQueue;
  bool FEnd = false;
  bool FEnded = false;
  // Held while the pictures live: a result that reaches the main thread after them is dropped.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  const std::weak_ptr<int> FAliveSeen{FAlive};  // the worker's view of it, never changed
  std::thread FWorker;
};
