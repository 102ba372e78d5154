// SPDX-License-Identifier: GPL-3.0-or-later
// Runs vorandel-cli (or a copy of it) as a program and collects its exit status and output.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Exit status (-1 when it did not exit), standard output and standard error of one run.
struct TRun {
  int Status;
  std::string Out;
  std::string Err;
};

inline std::string ReadFile(const std::string& AFileName) {
  std::ifstream in(AFileName);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Quoted(const std::string& AText) {
  return "'" + AText + "'";
}

// Runs the program (in AFolder when one is given) with its output collected.
inline TRun RunProgram(const std::string& AProgram, const std::string& AArguments,
                       const std::string& AFolder = "") {
  const std::string base = ::testing::TempDir() + "cli-" + std::to_string(::getpid());
  const std::string command = (AFolder.empty() ? "" : "cd " + Quoted(AFolder) + " && ") +
                              Quoted(AProgram) + " " + AArguments + " >" + Quoted(base + ".out") +
                              " 2>" + Quoted(base + ".err");
  int raw = std::system(command.c_str());
  TRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(base + ".out"),
           ReadFile(base + ".err")};
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return run;
}

// vorandel-cli of this build.
inline TRun RunCli(const std::string& AArguments) {
  return RunProgram(VORANDEL_CLI, AArguments);
}

// ASeconds of generated media (320x240 MPEG-4 video at 25 fps and a sine tone in MP3) as the AVI
// file AFileName, made by vorandel-cli itself from the libraries' test sources.
inline TRun MakeGeneratedAvi(const std::string& AFileName, int ASeconds) {
  const std::string seconds = std::to_string(ASeconds);
  return RunCli("convert --log-level quiet --input-options f=lavfi -i 'testsrc=duration=" +
                seconds + ":size=320x240:rate=25[out0];sine=duration=" + seconds +
                "[out1]' --options 'vcodec=mpeg4<CRLF>acodec=libmp3lame' " + Quoted(AFileName));
}

// Runs the program with its standard output on a pipe, sends the signal as soon as the first
// progress line arrives (with AReady, the first once AReady holds), and collects the rest. A
// program the signal kills has status -1.
inline TRun RunInterruptedAtFirstProgress(const std::vector<std::string>& AArgs,
                                          int ASignal = SIGINT,
                                          const std::function<bool()>& AReady = nullptr) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> argv{const_cast<char*>(VORANDEL_CLI)};
    for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VORANDEL_CLI, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  TRun run{-1, "", ""};
  bool sent = false;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    run.Out.append(buffer, static_cast<std::size_t>(n));
    if (!sent && run.Out.find("size=") != std::string::npos && (!AReady || AReady())) {
      ::kill(child, ASignal);
      sent = true;
    }
  }
  ::close(out[0]);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  EXPECT_TRUE(sent) << "no progress line came";
  return run;
}
