// SPDX-License-Identifier: GPL-3.0-or-later
// The socket pair's frames.
#include "WorkerChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

TWorkerChannel::~TWorkerChannel() {
  if (FFile >= 0) ::close(FFile);
}

// The lock keeps frames from several threads from interleaving. The loop covers a send that takes
// only part of the frame.
bool TWorkerChannel::Send(const std::string& AFrame) {
  std::lock_guard lock(FSendLock);
  std::size_t sent = 0;
  while (sent < AFrame.size()) {
    // No SIGPIPE when the other end is gone: the send fails instead.
    const ssize_t n = ::send(FFile, AFrame.data() + sent, AFrame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Bytes already buffered are parsed first, so a frame left over from an earlier recv returns
// without polling. One recv may bring several frames, and the rest stays in FBuffer.
TReceive TWorkerChannel::Receive(TFrame& AFrame, std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    // Once broken, the channel stays broken: the stream's framing is lost.
    if (FBroken) return rcBroken;
    std::size_t used = 0;
    switch (ParseFrame(FBuffer, AFrame, used)) {
      case fpFrame:
        FBuffer.erase(0, used);
        return rcFrame;
      case fpBroken:
        FBroken = true;
        return rcBroken;
      case fpNeedMore:
        break;
    }
    // The wait is recomputed from the deadline on each pass, so an EINTR or a partial chunk never
    // lengthens the total. With a 100 ms limit and a chunk at 60 ms, the next poll waits about 40
    // ms. A zero limit only parses the buffer.
    int wait = -1;
    if (ATimeout.count() >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return rcTimeout;
      wait = static_cast<int>(left.count());
    }
    pollfd file{FFile, POLLIN, 0};
    const int ready = ::poll(&file, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return rcClosed;
    if (ready == 0) return rcTimeout;
    char chunk[65536];
    const ssize_t n = ::recv(FFile, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A recv of 0 bytes means the other end closed the socket in order.
    if (n <= 0) return rcClosed;
    FBuffer.append(chunk, static_cast<std::size_t>(n));
  }
}

void TWorkerChannel::Shutdown() {
  ::shutdown(FFile, SHUT_RDWR);
}
