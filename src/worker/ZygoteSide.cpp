// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server of conversion workers.
#include "ZygoteSide.h"

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "FFLoad.h"
#include "WorkerZygote.h"
#include "ZygoteWire.h"

namespace {

// The threads of this process, from /proc/self/task; -1 when it cannot be read.
int ThreadCount() {
  DIR* folder = ::opendir("/proc/self/task");
  if (folder == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(folder);
  return count;
}

bool SendAll(int ASocket, const void* AData, std::size_t ASize) {
  const char* data = static_cast<const char*>(AData);
  while (ASize > 0) {
    const ssize_t count = ::send(ASocket, data, ASize, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    ASize -= static_cast<std::size_t>(count);
  }
  return true;
}

// Forks a process whose parent is this process's parent: the program reaps it, learns how it
// ended and ends it by its pid as its own child. It shares nothing with the server: a copy of
// its memory, as after fork. The C library's fork cannot give another parent, so this is the
// system call itself; the C library's state needs no fork handling, as the server has one thread,
// holds no lock while it waits for a request, and has started nothing the handlers would mend.
// The forked worker's thread knows its thread id from the server; the C library asks the kernel
// where it matters to a process of one thread (raise, abort).
pid_t ForkSibling() {
  // Without a new stack, the child goes on as after fork, on its copy of this stack.
  return static_cast<pid_t>(::syscall(SYS_clone, CLONE_PARENT, nullptr, nullptr, nullptr, 0));
}

}  // namespace

int RunZygote(pid_t AParent, const TPathFileName& ALibraryPath, bool& AForked) {
  AForked = false;
  // The server ends with its program, also when that was before this line; its workers do too,
  // as their parent is the program.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != AParent) return 1;
  // A stop signal is the program's to act on, as for any worker.
  for (const int stop : {SIGINT, SIGTERM, SIGHUP}) ::signal(stop, SIG_IGN);
  // The workers find the libraries loaded; one that fails loads them again and reports why.
  FFLoader().SetLibraryPath(ALibraryPath);
  FFLoader().Load(TLibraries::All());
  if (!SendAll(cZygoteFile, &cZygoteReady, 1)) return 1;
  for (;;) {
    const int file = ReceiveZygoteRequest(cZygoteFile);
    if (file < 0) return 0;
    std::int32_t answer;
    // Forking a process of several threads would copy locks another thread holds.
    if (ThreadCount() != 1) {
      answer = -EAGAIN;
    } else {
      const pid_t pid = ForkSibling();
      if (pid == 0) {
        // The worker: its socket pair in place of the server's socket.
        if (::dup2(file, cWorkerChannelFile) < 0) ::_exit(1);
        ::close(file);
        AForked = true;
        return 0;
      }
      answer = pid > 0 ? pid : -errno;
    }
    ::close(file);
    if (!SendAll(cZygoteFile, &answer, sizeof answer)) return 0;
  }
}
