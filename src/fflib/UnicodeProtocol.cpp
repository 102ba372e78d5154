// SPDX-License-Identifier: GPL-3.0-or-later
// The "unicode" protocol: names "unicode:<file>" served by our own I/O context on a file.
#include "UnicodeProtocol.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "FFLoad.h"
#include "MainThread.h"
#include "StopSignals.h"

namespace {

constexpr int BufferSize = 32768;

struct TUnicodeFile {
  int Handle = -1;
  std::string URL;
};

int FileOf(void* AOpaque) {
  return static_cast<TUnicodeFile*>(AOpaque)->Handle;
}

bool Interrupted() {
  return LibraryInterruptCallback(nullptr) != 0;
}

// How long one wait for a FIFO, terminal or socket lasts before the stop is asked again.
constexpr int cWaitSlice = 100;  // milliseconds

// A wait for another program ends on the calling thread's stop; on the main thread also on a
// stop signal, which ends the program (nothing else would end a probe's or an open's wait
// there).
bool WaitStopped() {
  return Interrupted() || (StopSignal() != 0 && IsMainThread());
}

// Waits until the file is ready for AEvents (or its other end went), in slices that see the
// stop: false when stopped.
bool WaitReady(int AFile, short AEvents) {
  for (;;) {
    if (WaitStopped()) return false;
    pollfd ready{AFile, AEvents, 0};
    if (::poll(&ready, 1, cWaitSlice) != 0) return true;
  }
}

// The file is opened without blocking and stays so: every read and write of a FIFO, a terminal
// or a socket waits in WaitReady (a regular file never waits).
int ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
  for (;;) {
    if (Interrupted()) return AVERROR_EXIT;
    const ssize_t n = ::read(FileOf(AOpaque), ABuffer, static_cast<size_t>(ASize));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return AVERROR_EOF;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !WaitReady(FileOf(AOpaque), POLLIN)) return -1;
  }
}

// The library takes any result that is not an error as the whole buffer written, so a short
// write goes on with the rest, and a refused one (a full disk) is the error it is.
int WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
  if (Interrupted()) return AVERROR_EXIT;
  int written = 0;
  while (written < ASize) {
    const ssize_t n =
        ::write(FileOf(AOpaque), ABuffer + written, static_cast<size_t>(ASize - written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!WaitReady(FileOf(AOpaque), POLLOUT)) return AVERROR_EXIT;
      continue;
    }
    if (n <= 0) return n < 0 ? AVERROR(errno) : AVERROR(EIO);
    written += static_cast<int>(n);
  }
  return written;
}

int64_t Seek(void* AOpaque, int64_t APosition, int AWhence) {
  int fd = FileOf(AOpaque);
  AWhence &= ~AVSEEK_FORCE;
  if (AWhence == AVSEEK_SIZE) {
    // A FIFO, terminal or socket has no size.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) ? static_cast<int64_t>(st.st_size)
                                                      : AVERROR(ENOSYS);
  }
  off_t pos = ::lseek(fd, static_cast<off_t>(APosition), AWhence);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

using TIOOpen = decltype(AVFormatContext::io_open);
using TIOClose = decltype(AVFormatContext::io_close2);

// The libraries' own opener and closer, the same for every context, taken from the first context
// served.
std::atomic<TIOOpen> DefaultOpen{nullptr};
std::atomic<TIOClose> DefaultClose{nullptr};

bool IsUnicodeIO(const AVIOContext* AContext) {
  return AContext && AContext->read_packet == ReadPacket;
}

TNestedOutputs* NestedOutputsOf(const AVFormatContext* AFormat) {
  return static_cast<TNestedOutputs*>(AFormat->opaque);
}

int OpenNested(AVFormatContext* AFormat, AVIOContext** AContext, const char* AURL, int AFlags,
               AVDictionary** AOptions) {
  std::string url = AURL;
  if (AFlags & AVIO_FLAG_WRITE) {
    TNestedOutputs* outputs = NestedOutputsOf(AFormat);
    if (!outputs) return AVERROR(EPERM);
    if (const int ret = outputs->OpenForWriting(AURL, url); ret < 0) return ret;
  }
  if (!IsUnicodeURL(url))
    return DefaultOpen.load()(AFormat, AContext, url.c_str(), AFlags, AOptions);
  TUnicodeIOPtr opened;
  int ret = OpenUnicodeIO(url, AFlags & (AVIO_FLAG_READ | AVIO_FLAG_WRITE), opened);
  if (ret < 0 && (AFlags & AVIO_FLAG_WRITE)) NestedOutputsOf(AFormat)->ClosedForWriting(url, false);
  if (ret < 0) return ret;
  *AContext = opened.release();
  return 0;
}

int CloseNested(AVFormatContext* AFormat, AVIOContext* AContext) {
  if (!IsUnicodeIO(AContext)) return DefaultClose.load()(AFormat, AContext);
  const bool written = AContext->write_flag;
  if (written) FF.avio_flush(AContext);
  int error = AContext->error;
  const std::string url = static_cast<TUnicodeFile*>(AContext->opaque)->URL;
  TUnicodeIODeleter()(AContext);
  if (written) {
    const int placed = NestedOutputsOf(AFormat)->ClosedForWriting(url, error >= 0);
    if (error >= 0) error = placed;
  }
  return error;
}

}  // namespace

void ServeUnicodeOpens(AVFormatContext* AContext, TNestedOutputs* AOutputs) {
  AContext->opaque = AOutputs;
  if (AContext->io_open == OpenNested) return;
  TIOOpen open = nullptr;
  TIOClose close = nullptr;
  DefaultOpen.compare_exchange_strong(open, AContext->io_open);
  DefaultClose.compare_exchange_strong(close, AContext->io_close2);
  AContext->io_open = OpenNested;
  AContext->io_close2 = CloseNested;
}

bool IsUnicodeURL(const std::string& AURL) {
  return AURL.compare(0, std::strlen(UnicodeProtocolPrefix), UnicodeProtocolPrefix) == 0;
}

std::string UnicodeFileName(const std::string& AURL) {
  std::string name = AURL;
  auto first = name.find(':');
  if (first != std::string::npos) name.erase(0, first + 1);
  auto next = name.find(':');
  if (next != std::string::npos) name.erase(0, next + 1);
  return name;
}

void TUnicodeIODeleter::operator()(AVIOContext* AContext) const {
  auto* file = static_cast<TUnicodeFile*>(AContext->opaque);
  if (FF.avio_flush && AContext->write_flag) FF.avio_flush(AContext);
  if (FF.av_freep) FF.av_freep(&AContext->buffer);
  if (FF.avio_context_free) FF.avio_context_free(&AContext);
  if (file->Handle >= 0) ::close(file->Handle);
  delete file;
}

namespace {

// Opens the file without blocking. A FIFO opened for writing waits here for its reader, one
// opened for reading for its writer's first bytes (or its end), in slices that see the stop.
// The file's descriptor, or -1 (AStopped when the stop ended the wait).
int OpenWaiting(const std::string& AName, int AMode, bool& AStopped) {
  AStopped = false;
  const int flags = AMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(AName.c_str(), flags, 0666);
  // ENXIO: a FIFO without a reader.
  while (fd < 0 && errno == ENXIO && (AMode & O_ACCMODE) != O_RDONLY) {
    if (WaitStopped()) {
      AStopped = true;
      return -1;
    }
    ::poll(nullptr, 0, cWaitSlice);
    fd = ::open(AName.c_str(), flags, 0666);
  }
  struct stat st {};
  if (fd >= 0 && (AMode & O_ACCMODE) == O_RDONLY && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
      !WaitReady(fd, POLLIN)) {
    ::close(fd);
    AStopped = true;
    return -1;
  }
  return fd;
}

}  // namespace

int OpenUnicodeIO(const std::string& AURL, int AFlags, TUnicodeIOPtr& AContext) {
  AContext.reset();
  bool read = AFlags & AVIO_FLAG_READ, write = AFlags & AVIO_FLAG_WRITE;
  int mode = read && write ? O_RDWR | O_CREAT | O_TRUNC
             : write       ? O_WRONLY | O_CREAT | O_TRUNC
                           : O_RDONLY;
  bool stopped = false;
  int fd = OpenWaiting(UnicodeFileName(AURL), mode, stopped);
  if (stopped) return AVERROR_EXIT;
  if (fd < 0) return -2;
  auto* buffer = static_cast<unsigned char*>(FF.av_malloc(BufferSize));
  auto* file = new TUnicodeFile{fd, AURL};
  AVIOContext* ctx = buffer ? FF.avio_alloc_context(buffer, BufferSize, write ? 1 : 0, file,
                                                    ReadPacket, WritePacket, Seek)
                            : nullptr;
  if (!ctx) {
    if (buffer) FF.av_free(buffer);
    ::close(fd);
    delete file;
    return AVERROR(ENOMEM);
  }
  // A FIFO, terminal or socket cannot seek: the libraries read and write it as a stream.
  if (::lseek(fd, 0, SEEK_CUR) < 0) ctx->seekable = 0;
  AContext.reset(ctx);
  return 0;
}
