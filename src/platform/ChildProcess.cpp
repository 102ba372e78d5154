// SPDX-License-Identifier: GPL-3.0-or-later
// Programs started beside this one, watched for how they end without waiting for them.
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {

// Owns the attributes and file actions of one posix_spawn.
struct TSpawnSetup {
  TSpawnSetup() {
    ::posix_spawnattr_init(&Attributes);
    ::posix_spawn_file_actions_init(&Actions);
  }
  ~TSpawnSetup() {
    ::posix_spawn_file_actions_destroy(&Actions);
    ::posix_spawnattr_destroy(&Attributes);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  posix_spawnattr_t Attributes;
  posix_spawn_file_actions_t Actions;
};

}  // namespace

pid_t StartChild(const std::string& AProgram, const std::vector<std::string>& AArguments) {
  TSpawnSetup setup;
  // Nothing blocked, every signal as by default: this program's stop and pipe handling is its own.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (::posix_spawnattr_setsigmask(&setup.Attributes, &none) != 0 ||
      ::posix_spawnattr_setsigdefault(&setup.Attributes, &all) != 0 ||
      ::posix_spawnattr_setflags(&setup.Attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0 ||
      ::posix_spawn_file_actions_addopen(&setup.Actions, 0, "/dev/null", O_RDONLY, 0) != 0)
    return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(AProgram.c_str()));
  for (const std::string& argument : AArguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  if (::posix_spawnp(&child, AProgram.c_str(), &setup.Actions, &setup.Attributes, argv.data(),
                     environ) != 0)
    return -1;
  return child;
}

TChildState PollChild(pid_t AChild) {
  int status = 0;
  pid_t ended;
  do {
    ended = ::waitpid(AChild, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return csRunning;
  if (ended < 0) return csSucceeded;  // not ours to ask (collected elsewhere): nothing known
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? csSucceeded : csFailed;
}
