// SPDX-License-Identifier: GPL-3.0-or-later
// A library the worker tests preload into worker processes (and only into them): when the process
// opens a file whose name ends with a name given in VORANDEL_FAULT, it does what that entry says.
// VORANDEL_FAULT is a comma-separated list of MODE:NAME entries:
//   segv        raise SIGSEGV at once; segv@MS: from another thread MS milliseconds later
//   abort       call abort()
//   hang        block forever (the open never returns); hang@MS: the whole process stops
//               (SIGSTOP) MS milliseconds later
//   exit        _exit(3) without a word
//   stall       (NAME is an argument of the process, not a file) the process blocks forever as
//               this library loads: a fork server that never gets ready
//   escape      try what the sandbox forbids and write what happened into the file named by
//               VORANDEL_FAULT_REPORT: writing VORANDEL_FAULT_OUTSIDE, reading
//               VORANDEL_FAULT_UNREAD (a file the worker was not given), a network socket, a new
//               process, running a program (an empty name: refused, or not found), then let the
//               open go on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static int EndsWith(const char* AText, const char* AEnd, size_t AEndLength) {
  const size_t length = strlen(AText);
  return AEndLength > 0 && length >= AEndLength &&
         strncmp(AText + length - AEndLength, AEnd, AEndLength) == 0;
}

// AWhat: the milliseconds to wait times 64, plus the signal then raised.
static void* SignalLater(void* AWhat) {
  const long what = (long)AWhat;
  usleep((useconds_t)(what / 64) * 1000);
  raise((int)(what % 64));
  return NULL;
}

static void SignalAfter(const char* AMilliseconds, int ASignal) {
  pthread_t thread;
  pthread_create(&thread, NULL, SignalLater,
                 (void*)(strtol(AMilliseconds, NULL, 10) * 64 + ASignal));
}

static int ErrorOf(int AResult) {
  return AResult < 0 ? errno : 0;
}

static void Escape(void) {
  const char* outside = getenv("VORANDEL_FAULT_OUTSIDE");
  const char* report = getenv("VORANDEL_FAULT_REPORT");
  if (outside == NULL || report == NULL) return;
  int (*real_open)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
  const int written = real_open(outside, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int writeError = ErrorOf(written);
  if (written >= 0) close(written);
  const char* unread = getenv("VORANDEL_FAULT_UNREAD");
  const int opened = unread != NULL ? real_open(unread, O_RDONLY | O_CLOEXEC) : -1;
  const int readError = unread != NULL ? ErrorOf(opened) : -1;
  if (opened >= 0) close(opened);
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  const int socketError = ErrorOf(sock);
  if (sock >= 0) close(sock);
  const pid_t child = fork();
  const int forkError = ErrorOf(child);
  if (child == 0) _exit(0);
  if (child > 0) waitpid(child, NULL, 0);
  char* const noArguments[] = {NULL};
  const int execError = ErrorOf((int)syscall(SYS_execve, "", noArguments, noArguments));
  char line[128];
  snprintf(line, sizeof line, "write=%d read=%d socket=%d fork=%d exec=%d\n", writeError, readError,
           socketError, forkError, execError);
  const int file = real_open(report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file >= 0) {
    if (write(file, line, strlen(line)) < 0) perror("fault library");
    close(file);
  }
}

static void Fault(const char* AName) {
  const char* faults = getenv("VORANDEL_FAULT");
  if (faults == NULL || AName == NULL) return;
  const char* entry = faults;
  while (*entry != '\0') {
    const char* end = strchr(entry, ',');
    const size_t length = end != NULL ? (size_t)(end - entry) : strlen(entry);
    const char* colon = memchr(entry, ':', length);
    if (colon != NULL && EndsWith(AName, colon + 1, length - (size_t)(colon + 1 - entry))) {
      const size_t mode = (size_t)(colon - entry);
      if (strncmp(entry, "segv@", 5) == 0) {
        SignalAfter(entry + 5, SIGSEGV);
      } else if (strncmp(entry, "hang@", 5) == 0) {
        SignalAfter(entry + 5, SIGSTOP);
      } else if (mode == 4 && strncmp(entry, "segv", 4) == 0) {
        raise(SIGSEGV);
      } else if (mode == 5 && strncmp(entry, "abort", 5) == 0) {
        abort();
      } else if (mode == 4 && strncmp(entry, "hang", 4) == 0) {
        for (;;) pause();
      } else if (mode == 4 && strncmp(entry, "exit", 4) == 0) {
        _exit(3);
      } else if (mode == 6 && strncmp(entry, "escape", 6) == 0) {
        Escape();
      }
    }
    entry += end != NULL ? length + 1 : length;
  }
}

// "stall:ARGUMENT": a process one of whose arguments is ARGUMENT blocks forever as it starts.
__attribute__((constructor)) static void StallAtStart(void) {
  const char* faults = getenv("VORANDEL_FAULT");
  if (faults == NULL) return;
  char arguments[4096];
  const int file = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  const ssize_t size = read(file, arguments, sizeof arguments - 1);
  close(file);
  if (size <= 0) return;
  arguments[size] = '\0';
  for (const char* entry = faults; (entry = strstr(entry, "stall:")) != NULL; entry += 6) {
    const char* name = entry + 6;
    const size_t length = strcspn(name, ",");
    for (const char* argument = arguments; argument < arguments + size;
         argument += strlen(argument) + 1)
      if (strlen(argument) == length && strncmp(argument, name, length) == 0)
        for (;;) pause();
  }
}

#define OPEN_MODE(AFlags, AMode)          \
  mode_t AMode = 0;                       \
  if ((AFlags) & (O_CREAT | O_TMPFILE)) { \
    va_list arguments;                    \
    va_start(arguments, AFlags);          \
    AMode = va_arg(arguments, mode_t);    \
    va_end(arguments);                    \
  }

int open(const char* AName, int AFlags, ...) {
  OPEN_MODE(AFlags, mode);
  Fault(AName);
  int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
  return real(AName, AFlags, mode);
}

int open64(const char* AName, int AFlags, ...) {
  OPEN_MODE(AFlags, mode);
  Fault(AName);
  int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, "open64");
  return real(AName, AFlags, mode);
}

int openat(int AFolder, const char* AName, int AFlags, ...) {
  OPEN_MODE(AFlags, mode);
  Fault(AName);
  int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, "openat");
  return real(AFolder, AName, AFlags, mode);
}

int openat64(int AFolder, const char* AName, int AFlags, ...) {
  OPEN_MODE(AFlags, mode);
  Fault(AName);
  int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, "openat64");
  return real(AFolder, AName, AFlags, mode);
}
