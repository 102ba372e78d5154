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
#include <chrono>
#include <filesystem>

#include "MainThread.h"
#include "QtPreviewWindow.h"

namespace {

// The text is read as UTF-8 and escaped for the rich-text tooltip.
QString Escaped(const std::string& AText) {
  return QString::fromStdString(AText).toHtmlEscaped();
}

}  // namespace

// Builds the tooltip's HTML: the reason, the file name in bold, then by state a notice, the
// picture and the lines.
QString RowToolTipText(const QString& AReason, const TPathFileName& AFile, TRowTipState AState,
                       const QByteArray& APNG, QSize APictureSize,
                       const std::vector<std::string>& ALines) {
  QString text;
  if (!AReason.isEmpty()) text += "<p>" + AReason.toHtmlEscaped() + "</p>";
  text +=
      "<p><b>" + QFileInfo(QString::fromStdString(AFile)).fileName().toHtmlEscaped() + "</b></p>";
  // While the file is read, only the name and a notice are shown.
  if (AState == tsReading) return text + "<p>Reading the file\u2026</p>";
  if (AState == tsLines) text += "<p>Making the picture\u2026</p>";
  // The PNG goes in as a base64 data URL, with its size given so the tooltip lays it out at that
  // size.
  if (!APNG.isEmpty())
    text += QString("<p><img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"></p>")
                .arg(QString::fromLatin1(APNG.toBase64()))
                .arg(APictureSize.width())
                .arg(APictureSize.height());
  QStringList lines;
  for (const std::string& line : ALines) lines << Escaped(line);
  // The lines keep their spaces and are joined with line breaks.
  return text + "<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>";
}

// A file's key: its path with size and modification time in nanoseconds, so a file changed on disk
// gets a new key and its picture is made again. When either query fails, the key holds the path
// with the other fields as the key type initializes them.
TPictureKey PictureKeyOf(const TPathFileName& AFile) {
  TPictureKey key{AFile};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::u8path(AFile);
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return key;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return key;
  key.Size = static_cast<std::int64_t>(size);
  key.Modified =
      std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  return key;
}

TRowPictures::TRowPictures(QTableView& AView, int AColumn, TRowFile ARowFile, TMaker AMaker)
    : QObject(&AView),
      FView(AView),
      FColumn(AColumn),
      FRowFile(std::move(ARowFile)),
      FMaker(std::move(AMaker)) {
  // The viewport's tooltip events reach eventFilter.
  AView.viewport()->installEventFilter(this);
  connect(AView.model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int AFirst, int ALast) {
            // New rows are queued at the back, in row order.
            for (int row = AFirst; row <= ALast; ++row) Request(FRowFile(row), false);
          });
  connect(AView.model(), &QAbstractItemModel::rowsRemoved, this, [this] { DropUnused(); });
  connect(AView.model(), &QAbstractItemModel::modelReset, this, [this] { DropUnused(); });
  // Started last, once every member the worker reads is set.
  FWorker = std::thread([this] { Run(); });
}

TRowPictures::~TRowPictures() {
  FAlive.reset();
  {
    std::lock_guard lock(FLock);
    FEnd = true;
    // The worker takes nothing more, and the maker's keep-going callback now returns false.
    FQueue.clear();
  }
  FWake.notify_all();
  // The worker may wait for the main thread (a probe's log line): serve it until it ended.
  for (;;) {
    {
      std::lock_guard lock(FLock);
      if (FEnded) break;
    }
    // Post blocks the worker until the main thread ran its call, so without serving those calls
    // the worker could never end and the join would not return.
    WaitForMainThreadCalls(std::chrono::milliseconds(10));
  }
  FWorker.join();
}

// The key is taken from disk again, so a file changed since its picture was made reads as not
// ready.
bool TRowPictures::Ready(const TPathFileName& AFile) const {
  const auto made = FMade.find(PictureKeyOf(AFile));
  return made != FMade.end() && made->second.Whole;
}

void TRowPictures::Request(const TPathFileName& AFile, bool AFirst) {
  if (AFile.empty() || Ready(AFile)) return;
  const TPictureKey key = PictureKeyOf(AFile);
  // FAsked holds every key requested and not dropped, whether queued, being made or partly made.
  const bool asked = !FAsked.insert(key).second;
  {
    std::lock_guard lock(FLock);
    const auto waiting = std::find(FQueue.begin(), FQueue.end(), key);
    // Asked but no longer queued means the worker has it; it is not queued twice.
    if (asked && waiting == FQueue.end()) return;  // being made now
    if (waiting != FQueue.end()) {
      // A second ordinary request keeps the queued place; a first one moves the key to the front:
      // queue [A, B] with Request(B, true) becomes [B, A].
      if (!AFirst) return;
      FQueue.erase(waiting);
    }
    if (AFirst)
      FQueue.push_front(key);
    else
      FQueue.push_back(key);
  }
  FWake.notify_one();
}

// Keeps only keys whose path some row still shows; a key dropped from FAsked while the worker
// makes it is discarded when it arrives (Made).
void TRowPictures::DropUnused() {
  std::set<TPathFileName> used;
  for (int row = 0; row < FView.model()->rowCount(); ++row) used.insert(FRowFile(row));
  const auto unused = [&used](const TPictureKey& AKey) { return !used.contains(AKey.Path); };
  std::erase_if(FMade, [&unused](const auto& AMade) { return unused(AMade.first); });
  std::erase_if(FAsked, unused);
  std::lock_guard lock(FLock);
  std::erase_if(FQueue, unused);
}

void TRowPictures::Run() {
  for (;;) {
    TPictureKey file;
    {
      std::unique_lock lock(FLock);
      // Sleeps until there is work or the end is asked.
      FWake.wait(lock, [this] { return FEnd || !FQueue.empty(); });
      if (FEnd) break;
      file = FQueue.front();
      FQueue.pop_front();
    }
    TFilePreview preview;
    TMade made;
    try {
      // The maker gets the path, a keep-going check, the preview to fill and a callback whose
      // interim lines are posted as a result that is not whole.
      FMaker(
          file.Path,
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
        // The picture is kept as PNG bytes for the tooltip's data URL.
        image.save(&buffer, "PNG");
        made.PictureSize = image.size();
      }
      made.Lines = preview.Lines;
      // The error is shown only when no picture was made.
      if (!preview.HasPicture && !preview.Error.empty()) made.Lines.push_back(preview.Error);
    } catch (const std::exception& e) {
      made.Whole = true;
      // A failing maker still gives a whole result: the exception's text as its only line.
      made.Lines = {e.what()};
    }
    Post(file, made);
  }
  std::lock_guard lock(FLock);
  // Set under the lock the destructor polls, after the last Post.
  FEnded = true;
}

void TRowPictures::Post(const TPictureKey& AFile, const TMade& AMade) {
  // Through the main thread's call queue, which the GUI's event loop serves, waiting until it
  // ran: the worker's next step then follows it, as the encoders' deliveries do. Dropped while
  // the list's pictures end (they serve the calls meanwhile).
  CallInMainThread([this, alive = FAliveSeen, &AFile, &AMade] {
    if (alive.lock()) Made(AFile, AMade);
  });
}

void TRowPictures::Made(const TPictureKey& AFile, const TMade& AMade) {
  // A file no row has any more is not kept.
  if (!FAsked.contains(AFile)) return;
  TMade& kept = FMade[AFile];
  // A whole result is final; nothing posted later replaces it.
  if (kept.Whole) return;
  kept = AMade;
  // What was made of the file before it changed is not shown any more.
  std::erase_if(FMade, [&AFile](const auto& AMade) {
    // Keys of the same path with another size or time are of an older state of the file.
    return AMade.first.Path == AFile.Path && AMade.first != AFile;
  });
  std::erase_if(FAsked, [&AFile](const TPictureKey& AKey) {
    return AKey.Path == AFile.Path && AKey != AFile;
  });
  // The open tooltip of the row shows it at once.
  if (FTipRow >= 0 && QToolTip::isVisible() && FRowFile(FTipRow) == AFile.Path)
    QToolTip::showText(FTipPlace, ToolTipOf(FTipRow), FView.viewport());
}

QString TRowPictures::ToolTipOf(int ARow) {
  const TPathFileName file = FRowFile(ARow);
  // The model's own tooltip of the cell, shown as the reason.
  const QString reason = FView.model()->index(ARow, FColumn).data(Qt::ToolTipRole).toString();
  const auto made = FMade.find(PictureKeyOf(file));
  if (made == FMade.end()) {
    // Requested first so a hovered row is made before the rest of the queue.
    Request(file, true);
    return RowToolTipText(reason, file, tsReading, {}, {}, {});
  }
  return RowToolTipText(reason, file, made->second.Whole ? tsMade : tsLines, made->second.PNG,
                        made->second.PictureSize, made->second.Lines);
}

bool TRowPictures::eventFilter(QObject* AObject, QEvent* AEvent) {
  // Only tooltip events of the viewport are handled; all others pass on.
  if (AObject != FView.viewport() || AEvent->type() != QEvent::ToolTip) return false;
  const auto* help = static_cast<QHelpEvent*>(AEvent);
  const QModelIndex index = FView.indexAt(help->pos());
  if (!index.isValid() || index.column() != FColumn || FRowFile(index.row()).empty()) {
    // No row tip is open, so Made refreshes nothing.
    FTipRow = -1;
    return false;  // the model's own tooltip, if any
  }
  FTipRow = index.row();
  FTipPlace = help->globalPos();
  // The cell's rectangle is given so the tooltip hides when the cursor leaves the cell.
  QToolTip::showText(FTipPlace, ToolTipOf(FTipRow), FView.viewport(), FView.visualRect(index));
  // Consumed, so the model's tooltip is not shown as well.
  return true;
}
