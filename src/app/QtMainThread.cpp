// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of CallInMainThread: the GUI event loop runs the queued main-thread calls.
#include "QtMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "MainThread.h"

namespace {

void PostProcessCalls() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { ProcessMainThreadCalls(); }, Qt::QueuedConnection);
}

// The window events a waiting GUI thread may process without a command of the user running in
// the middle of the wait (the stop signals' notifier ends the program and waits its turn too).
void ProcessWindowEvents() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers);
}

}  // namespace

TQtMainThreadWaker::TQtMainThreadWaker() {
  SetMainThread();
  SetMainThreadWaker(PostProcessCalls);
  SetMainThreadEventPump(ProcessWindowEvents);
  // Calls queued before the waker existed would otherwise wait for the next one.
  PostProcessCalls();
}

TQtMainThreadWaker::~TQtMainThreadWaker() {
  SetMainThreadEventPump(nullptr);
  SetMainThreadWaker(nullptr);
}
