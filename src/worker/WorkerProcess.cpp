// SPDX-License-Identifier: GPL-3.0-or-later
// Starting worker processes.
#include "WorkerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Exceptions.h"

extern char** environ;

namespace {

// The pointers point into the strings of ATexts, which must outlive them and stay unchanged. The
// trailing null ends argv or envp.
std::vector<char*> Pointers(std::vector<std::string>& ATexts) {
  std::vector<char*> pointers;
  for (std::string& text : ATexts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// AError is an errno-style code: errno for the system calls, the returned code for posix_spawn.
[[noreturn]] void Fail(const std::string& AWhat, int AError) {
  throw Exception("The worker process could not be started: " + AWhat + ": " +
                  std::strerror(AError));
}

}  // namespace

// With VORANDEL_WORKER_PRELOAD set, each LD_PRELOAD entry is folded in after it, into a single
// entry. For example, libx.so and LD_PRELOAD=liby.so give LD_PRELOAD=libx.so:liby.so. When it is
// unset or empty, the environment is copied as it is.
std::vector<std::string> WorkerEnvironment() {
  std::vector<std::string> entries;
  const char* preload = std::getenv("VORANDEL_WORKER_PRELOAD");
  std::string preloads = preload != nullptr ? preload : "";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!preloads.empty() && std::strncmp(*entry, "LD_PRELOAD=", 11) == 0) {
      preloads += std::string(":") + (*entry + 11);
      continue;
    }
    entries.emplace_back(*entry);
  }
  if (!preloads.empty()) entries.push_back("LD_PRELOAD=" + preloads);
  return entries;
}

// Falls back to the build path without checking that it exists; posix_spawn then fails with the
// reason.
TPathFileName WorkerProgram() {
  const TPathFileName beside = IncludeTrailingPathDelimiter(ProgramFolder()) + "vorandel-worker";
  if (FileExists(beside)) return beside;
  return VORANDEL_WORKER_BUILD_PATH;
}

pid_t SpawnWorkerProgram(const std::vector<std::string>& AArguments, int& AEnd) {
  int ends[2];
  // Both ends are close-on-exec, so neither leaks into programs started later. Only the dup2 below
  // gives the child its end, without the flag.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Fail("socketpair", errno);
  int child = ends[1];
  if (child == cWorkerChannelFile) {
    // dup2 onto itself would keep close-on-exec.
    child = ::fcntl(ends[1], F_DUPFD_CLOEXEC, cWorkerChannelFile + 1);
    ::close(ends[1]);
    if (child < 0) {
      ::close(ends[0]);
      Fail("fcntl", errno);
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The worker's standard input is /dev/null; standard output and error are inherited.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, child, cWorkerChannelFile);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 makes the worker lead a process group of its own.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The program may block or catch signals; the worker starts with the defaults.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const TPathFileName program = WorkerProgram();
  // The worker ends at once when its parent is not this id.
  std::vector<std::string> arguments{program, "--parent", std::to_string(::getpid())};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  std::vector<std::string> environment = WorkerEnvironment();
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(child);
  if (error != 0) {
    ::close(ends[0]);
    Fail(program, error);
  }
  // AEnd is set only on success.
  AEnd = ends[0];
  return pid;
}

TWorkerProcess SpawnWorker() {
  TWorkerProcess worker;
  int end = -1;
  worker.Pid = SpawnWorkerProgram({}, end);
  worker.Channel = std::make_unique<TWorkerChannel>(end);
  return worker;
}

std::string WorkerEndText(int AWaitStatus) {
  if (WIFSIGNALED(AWaitStatus)) {
    const int signal = WTERMSIG(AWaitStatus);
    // The description of the C library, as strsignal gives it, but safe on any thread.
    const char* name = ::sigdescr_np(signal);
    return "signal " + std::to_string(signal) + ", " + (name != nullptr ? name : "unknown");
  }
  // A status that is neither signalled nor exited, such as a stopped process, is shown raw.
  if (WIFEXITED(AWaitStatus)) return "exit status " + std::to_string(WEXITSTATUS(AWaitStatus));
  return "wait status " + std::to_string(AWaitStatus);
}

// A worker ended by a signal, including the watchdog's SIGKILL, is never clean.
bool CleanWorkerEnd(int AWaitStatus) {
  return WIFEXITED(AWaitStatus) && WEXITSTATUS(AWaitStatus) == 0;
}
