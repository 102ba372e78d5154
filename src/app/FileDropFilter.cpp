// SPDX-License-Identifier: GPL-3.0-or-later
// TFileDropFilter: lets a widget take local files dropped onto it.
#include "FileDropFilter.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "PathText.h"

namespace {

std::vector<TPathFileName> LocalFilesOf(const QMimeData* AData) {
  std::vector<TPathFileName> files;
  if (AData == nullptr || !AData->hasUrls()) return files;
  for (const QUrl& url : AData->urls())
    if (url.isLocalFile()) files.push_back(PathOfLocalUrl(url));
  return files;
}

}  // namespace

// The widget becomes the filter's parent, so the filter is deleted with it; without setAcceptDrops
// the widget would receive no drag events at all.
TFileDropFilter::TFileDropFilter(QWidget* AWidget, TAcceptsDrops AAccepts, TDropHandler AHandler)
    : QObject(AWidget), FAccepts(std::move(AAccepts)), FHandler(std::move(AHandler)) {
  AWidget->setAcceptDrops(true);
  AWidget->installEventFilter(this);
}

bool TFileDropFilter::eventFilter(QObject* AWatched, QEvent* AEvent) {
  switch (AEvent->type()) {
    case QEvent::DragEnter:
    // Enter and move share one answer, asked again on every move; QDragEnterEvent derives from
    // QDragMoveEvent, so the cast holds for both. Returning true keeps the widget's own drag
    // handlers out.
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(AEvent);
      if (FAccepts() && !LocalFilesOf(drag->mimeData()).empty())
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    // The drop is accepted only when there are local files and the handler takes them; FAccepts is
    // not asked again at this point.
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(AEvent);
      const std::vector<TPathFileName> files = LocalFilesOf(drop->mimeData());
      if (!files.empty() && FHandler(files))
        drop->acceptProposedAction();
      else
        drop->ignore();
      return true;
    }
    default:
      return QObject::eventFilter(AWatched, AEvent);
  }
}
