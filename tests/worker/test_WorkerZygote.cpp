// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server of conversion workers when its program dies: the server and every worker (the
// one it forked, which hangs in a library, and a started one) end with the program; none is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "FFLoad.h"
#include "FFLog.h"
#include "Fixtures.h"
#include "ForkServerReady.h"
#include "MainThread.h"
#include "WorkerConverters.h"
#include "WorkerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const std::string& AName) {
  std::ifstream in(AName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The children of APid's main thread (a process's workers are its main thread's children).
std::set<pid_t> ChildrenOf(pid_t APid) {
  std::istringstream list(
      ReadFile("/proc/" + std::to_string(APid) + "/task/" + std::to_string(APid) + "/children"));
  std::set<pid_t> children;
  for (pid_t child; list >> child;) children.insert(child);
  return children;
}

// No process APid runs any more (one that ended but was not reaped yet counts as ended).
bool Ended(pid_t APid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(APid) + "/stat");
  if (stat.empty()) return true;
  const std::size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z';
}

// A program with two rows in workers that hang in a library: the first row's worker started, the
// second's forked by the fork server; it writes the server's id to AReport and waits to be ended.
[[noreturn]] void RunProgram(int AReport, const fs::path& AFolder) {
  SetMainThread();
  TFFEncoder encoder;
  TFFDecoder probe(nullptr);
  TWorkerConverters workers(encoder, probe);
  for (int slot = 0; slot < 2; ++slot) {
    if (slot == 1) ForkServerReady(workers.Zygote());
    TRowOrder order;
    order.Inputs = {(AFolder / "hang.avi").string()};
    order.Request =
        TOptionTextOrder{"", "", (AFolder / ("out" + std::to_string(slot) + ".avi")).string()};
    workers.At(slot).Prepare(order);
  }
  const pid_t server = workers.Zygote().Pid();
  if (::write(AReport, &server, sizeof server) != sizeof server) ::_exit(2);
  for (;;) ::pause();
}

TEST(WorkerZygote, TheProgramsDeathEndsTheServerAndEveryWorker) {
  ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
  const fs::path folder =
      fs::temp_directory_path() / ("vorandel-zygote-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), folder / "hang.avi");
  SetWorkerFaults("hang:hang.avi");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(report[0]);
    RunProgram(report[1], folder);
  }
  ::close(report[1]);
  pid_t server = -1;
  const bool told = ::read(report[0], &server, sizeof server) == sizeof server;
  ::close(report[0]);
  const std::set<pid_t> children = ChildrenOf(program);
  int forked = 0;
  for (const pid_t child : children)
    if (child != server &&
        ReadFile("/proc/" + std::to_string(child) + "/cmdline").find("--zygote") !=
            std::string::npos)
      ++forked;
  ::kill(program, SIGKILL);
  int status;
  ::waitpid(program, &status, 0);
  ClearWorkerFaults();
  ASSERT_TRUE(told);
  ASSERT_GT(server, 0) << "the fork server did not start";
  // The server, the started worker and the forked one, all the program's own children.
  EXPECT_EQ(children.size(), 3u);
  EXPECT_TRUE(children.count(server));
  EXPECT_EQ(forked, 1) << "the second row's worker was not forked by the server";
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  for (const pid_t child : children) {
    while (!Ended(child) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Ended(child)) << child << " outlived its program";
  }
  fs::remove_all(folder);
}

}  // namespace
