// SPDX-License-Identifier: GPL-3.0-or-later
// TFileDropFilter: lets a widget take local files dropped onto it.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "FileSystem.h"

class QWidget;

// Accepts drags of local files and folders over the widget and hands a drop to the handler,
// which returns whether it took the files; a drag the handler would refuse is shown as refused.
class TFileDropFilter : public QObject {
 public:
  using TDropHandler = std::function<bool(const std::vector<TPathFileName>&)>;
  using TAcceptsDrops = std::function<bool()>;

  // Installs itself on the widget (a scroll area's viewport receives the drops of its area).
  TFileDropFilter(QWidget* AWidget, TAcceptsDrops AAccepts, TDropHandler AHandler);

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  TAcceptsDrops FAccepts;
  TDropHandler FHandler;
};
