// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the file list, made on a worker thread.
#include "RowPictures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

#include "MainThread.h"
#include "QtPreviewWindow.h"

namespace {

QString Escaped(const std::string& AText) {
  return QString::fromStdString(AText).toHtmlEscaped();
}

}  // namespace

QString RowToolTipText(const QString& AReason, const TPathFileName& AFile, TRowTipState AState,
                       const QByteArray& APNG, QSize APictureSize,
                       const std::vector<std::string>& ALines) {
  QString text;
  if (!AReason.isEmpty()) text += "<p>" + AReason.toHtmlEscaped() + "</p>";
  text +=
      "<p><b>" + QFileInfo(QString::fromStdString(AFile)).fileName().toHtmlEscaped() + "</b></p>";
  if (AState == tsReading) return text + "<p>Reading the file\u2026</p>";
  if (AState == tsLines) text += "<p>Making the picture\u2026</p>";
  if (!APNG.isEmpty())
    text += QString("<p><img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"></p>")
                .arg(QString::fromLatin1(APNG.toBase64()))
                .arg(APictureSize.width())
                .arg(APictureSize.height());
  QStringList lines;
  for (const std::string& line : ALines) lines << Escaped(line);
  return text + "<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>";
}

TRowPictures::TRowPictures(QTableView& AView, int AColumn, TRowFile ARowFile, TMaker AMaker)
    : QObject(&AView),
      FView(AView),
      FColumn(AColumn),
      FRowFile(std::move(ARowFile)),
      FMaker(std::move(AMaker)) {
  AView.viewport()->installEventFilter(this);
  connect(AView.model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int AFirst, int ALast) {
            for (int row = AFirst; row <= ALast; ++row) Request(FRowFile(row), false);
          });
  FWorker = std::thread([this] { Run(); });
}

TRowPictures::~TRowPictures() {
  FAlive.reset();
  {
    std::lock_guard lock(FLock);
    FEnd = true;
    FQueue.clear();
  }
  FWake.notify_all();
  // The worker may wait for the main thread (a probe's log line): serve it until it ended.
  for (;;) {
    {
      std::lock_guard lock(FLock);
      if (FEnded) break;
    }
    WaitForMainThreadCalls(std::chrono::milliseconds(10));
  }
  FWorker.join();
}

bool TRowPictures::Ready(const TPathFileName& AFile) const {
  const auto made = FMade.find(AFile);
  return made != FMade.end() && made->second.Whole;
}

void TRowPictures::Request(const TPathFileName& AFile, bool AFirst) {
  if (AFile.empty() || Ready(AFile)) return;
  const bool asked = !FAsked.insert(AFile).second;
  {
    std::lock_guard lock(FLock);
    const auto waiting = std::find(FQueue.begin(), FQueue.end(), AFile);
    if (asked && waiting == FQueue.end()) return;  // being made now
    if (waiting != FQueue.end()) {
      if (!AFirst) return;
      FQueue.erase(waiting);
    }
    if (AFirst)
      FQueue.push_front(AFile);
    else
      FQueue.push_back(AFile);
  }
  FWake.notify_one();
}

void TRowPictures::Run() {
  for (;;) {
    TPathFileName file;
    {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [this] { return FEnd || !FQueue.empty(); });
      if (FEnd) break;
      file = FQueue.front();
      FQueue.pop_front();
    }
    TFilePreview preview;
    TMade made;
    try {
      FMaker(
          file,
          [this] {
            std::lock_guard lock(FLock);
            return !FEnd;
          },
          preview,
          [this, &file](const TFilePreview& ALines) {
            TMade lines;
            lines.Lines = ALines.Lines;
            Post(file, lines);
          });
      made.Whole = true;
      if (preview.HasPicture) {
        const QImage image = BitmapToImage(preview.Picture);
        QBuffer buffer(&made.PNG);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        made.PictureSize = image.size();
      }
      made.Lines = preview.Lines;
      if (!preview.HasPicture && !preview.Error.empty()) made.Lines.push_back(preview.Error);
    } catch (const std::exception& e) {
      made.Whole = true;
      made.Lines = {e.what()};
    }
    Post(file, made);
  }
  std::lock_guard lock(FLock);
  FEnded = true;
}

void TRowPictures::Post(const TPathFileName& AFile, const TMade& AMade) {
  // Through the main thread's call queue, which the GUI's event loop serves, waiting until it
  // ran: the worker's next step then follows it, as the encoders' deliveries do. Dropped while
  // the list's pictures end (they serve the calls meanwhile).
  CallInMainThread([this, alive = FAliveSeen, &AFile, &AMade] {
    if (alive.lock()) Made(AFile, AMade);
  });
}

void TRowPictures::Made(const TPathFileName& AFile, const TMade& AMade) {
  TMade& kept = FMade[AFile];
  if (kept.Whole) return;
  kept = AMade;
  // The open tooltip of the row shows it at once.
  if (FTipRow >= 0 && QToolTip::isVisible() && FRowFile(FTipRow) == AFile)
    QToolTip::showText(FTipPlace, ToolTipOf(FTipRow), FView.viewport());
}

QString TRowPictures::ToolTipOf(int ARow) {
  const TPathFileName file = FRowFile(ARow);
  const QString reason = FView.model()->index(ARow, FColumn).data(Qt::ToolTipRole).toString();
  const auto made = FMade.find(file);
  if (made == FMade.end()) {
    Request(file, true);
    return RowToolTipText(reason, file, tsReading, {}, {}, {});
  }
  return RowToolTipText(reason, file, made->second.Whole ? tsMade : tsLines, made->second.PNG,
                        made->second.PictureSize, made->second.Lines);
}

bool TRowPictures::eventFilter(QObject* AObject, QEvent* AEvent) {
  if (AObject != FView.viewport() || AEvent->type() != QEvent::ToolTip) return false;
  const auto* help = static_cast<QHelpEvent*>(AEvent);
  const QModelIndex index = FView.indexAt(help->pos());
  if (!index.isValid() || index.column() != FColumn || FRowFile(index.row()).empty()) {
    FTipRow = -1;
    return false;  // the model's own tooltip, if any
  }
  FTipRow = index.row();
  FTipPlace = help->globalPos();
  QToolTip::showText(FTipPlace, ToolTipOf(FTipRow), FView.viewport(), FView.visualRect(index));
  return true;
}
