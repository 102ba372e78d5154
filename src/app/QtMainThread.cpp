// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of CallInMainThread: the GUI event loop runs the queued main-thread calls.
#include "QtMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>

#include "MainThread.h"

namespace {

// Runs the queued calls on the GUI thread. Invoked by its name, so the event that carries the
// call is made and read inside Qt alone.
class TCallsRunner : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 public slots:
  void Run() { ProcessMainThreadCalls(); }
};

// The application's runner, made with the first waker and freed with the application.
std::atomic<TCallsRunner*> GRunner{nullptr};

// Any thread.
void PostProcessCalls() {
  if (TCallsRunner* runner = GRunner.load())
    QMetaObject::invokeMethod(runner, "Run", Qt::QueuedConnection);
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
  if (GRunner.load() == nullptr) {
    auto* runner = new TCallsRunner(QCoreApplication::instance());  // the application owns it
    QObject::connect(runner, &QObject::destroyed, [] { GRunner = nullptr; });
    GRunner = runner;
  }
  SetMainThreadWaker(PostProcessCalls);
  SetMainThreadEventPump(ProcessWindowEvents);
  // Calls queued before the waker existed would otherwise wait for the next one.
  PostProcessCalls();
}

TQtMainThreadWaker::~TQtMainThreadWaker() {
  SetMainThreadEventPump(nullptr);
  SetMainThreadWaker(nullptr);
}

#include "QtMainThread.moc"
