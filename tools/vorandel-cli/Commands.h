// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of vorandel-cli: each takes the arguments after its name and returns the exit
// status.
#pragma once

#include <string>
#include <vector>

using TCommandArgs = std::vector<std::string>;

// A command: "--help" or "-h" among its arguments prints its own help.
struct TCliCommand {
  const char* Name;
  const char* Summary;  // its line in the program's help
  int (*Run)(const TCommandArgs& AArgs);
};

// "probe FILE...": prints the probe's report of each file.
int RunProbeCommand(const TCommandArgs& AArgs);
// "convert [OPTION]... -i INPUT... OUTPUT": runs one conversion.
int RunConvertCommand(const TCommandArgs& AArgs);
// "convert --preset PRESET [OPTION]... -o OUTPUT_FOLDER INPUT...": converts each input with the
// preset's default selections.
int RunPresetConvertCommand(const TCommandArgs& AArgs);
// "watch --preset PRESET [OPTION]... -o OUTPUT_FOLDER FOLDER...": converts the media files that
// are in the folders or appear there, until stopped.
int RunWatchCommand(const TCommandArgs& AArgs);
// "journal summary|merge [--files-from FILE] JOURNAL...": the last state of each input over the
// journals of the tasks that split one list.
int RunJournalCommand(const TCommandArgs& AArgs);
// "presets": prints the texts of the presets.
int RunPresetsCommand(const TCommandArgs& AArgs);
// "--version": prints the program's version, copyright and licence, and the run-time versions of
// the FFmpeg libraries it loads; fails with the loader's message when they cannot be loaded.
int PrintVersions();

// Exit statuses.
constexpr int ExitOK = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;  // the command line does not fit
// A command ended by a stop signal exits with SignalExitStatus (StopSignals.h): 130 for SIGINT,
// 143 for SIGTERM, 129 for SIGHUP.
