// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of CallInMainThread: the GUI event loop runs the queued main-thread calls.
#pragma once

// While it lives, every call queued for the main thread posts an event to the application object
// that runs ProcessMainThreadCalls on the GUI thread, and a GUI thread that waits for a worker
// (WaitForMainThreadCalls: a stop, a lock a worker holds) processes its window events meanwhile:
// painting, the window system's and timers, but no input of the user, which could start a command
// in the middle of the wait. Makes the constructing thread the main thread. Construct after the
// QApplication and destroy before it.
class TQtMainThreadWaker {
 public:
  TQtMainThreadWaker();
  ~TQtMainThreadWaker();
  TQtMainThreadWaker(const TQtMainThreadWaker&) = delete;
  TQtMainThreadWaker& operator=(const TQtMainThreadWaker&) = delete;
};
