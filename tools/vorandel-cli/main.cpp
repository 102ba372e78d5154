// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-cli: dispatches the command line to one of the commands, or prints the program's help
// or version.
#include <iostream>
#include <iterator>
#include <string>

#include "CliOptions.h"
#include "CliUsage.h"
#include "Commands.h"
#include "Exceptions.h"
#include "FrameCommand.h"
#include "MainThread.h"
#include "PresetConvertArgs.h"
#include "ProgramVersion.h"
#include "StandardOutput.h"
#include "StopSignals.h"

namespace {

const TCliCommand Commands[] = {
    {"probe", "print the streams and tags of each media file", RunProbeCommand},
    {"presets", "list the output presets, one per line", RunPresetsCommand},
    {"convert", "convert files with a preset or with option text",
     [](const TCommandArgs& AArgs) {
       return NamesPreset(AArgs) ? RunPresetConvertCommand(AArgs) : RunConvertCommand(AArgs);
     }},
    {"watch", "convert the media files that appear in folders, until stopped", RunWatchCommand},
    {"frame", "write the picture shown at a time as a PNG or BMP file", RunFrameCommand},
    {"journal", "the last state of each input over the journals of a run", RunJournalCommand},
};

std::string ProgramHelp() {
  std::string text =
      "Usage: vorandel-cli COMMAND [ARGUMENT]...\n"
      "  or:  vorandel-cli --help | --version\n"
      "Probes audio and video files, lists the output presets and converts files with\n"
      "Vorandel's engine.\n"
      "\n"
      "Commands:\n";
  for (const TCliCommand& c : Commands) {
    std::string name = std::string("  ") + c.Name;
    name.resize(cHelpColumn, ' ');
    text += name + c.Summary + "\n";
  }
  return text +
         "\n"
         "  -h, --help, help    print this help and exit\n"
         "  help COMMAND        print the help of the command (also: COMMAND --help)\n"
         "  --version           print the version and the FFmpeg libraries' versions\n"
         "\n"
         "Exit status: 0 done, 1 a file failed, the FFmpeg libraries are missing or the\n"
         "output could not be written, 2 the command line was not understood, 129, 130\n"
         "or 143 stopped by SIGHUP, SIGINT or SIGTERM. 'man vorandel-cli' tells more.\n"
         "\n" +
         std::string(ProgramBugReport);
}

const TCliCommand* CommandNamed(const std::string& AName) {
  for (const TCliCommand& c : Commands)
    if (AName == c.Name) return &c;
  return nullptr;
}

// "help" alone or followed by a command's name.
int Help(const TCommandArgs& AArgs) {
  if (AArgs.empty()) return PrintHelp(ProgramHelp());
  const TCliCommand* command = CommandNamed(AArgs[0]);
  if (!command) return UsageError("Unknown command: " + AArgs[0]);
  if (AArgs.size() > 1) return UsageError("Unknown argument: " + AArgs[1]);
  return command->Run({"--help"});
}

int RunCommand(const TCliCommand& ACommand, const TCommandArgs& AArgs) {
  int status = ExitFailure;
  try {
    status = ACommand.Run(AArgs);
  } catch (const std::exception& e) {
    CliError() << e.what() << "\n";
  }
  // A command ends early on a stop signal; the status tells which one came.
  return StopSignal() ? SignalExitStatus(StopSignal()) : status;
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) return UsageError("A command is missing");
  const std::string name = argv[1];
  const TCommandArgs args(argv + 2, argv + argc);
  if (name == "-h" || name == "--help" || name == "help") return Help(args);
  if (name == "--version") {
    if (!args.empty()) return UsageError("Unknown argument: " + args.front());
    return PrintVersions();
  }
  if (const TCliCommand* command = CommandNamed(name)) return RunCommand(*command, args);
  return UsageError("Unknown command: " + name);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a stop signal from now on ends a conversion cleanly instead of killing it.
  InstallStopSignals();
  SetMainThread();
  // A failed write of what went to standard output (a full disk) fails the program.
  return CloseStandardOutput("vorandel-cli", Dispatch(argc, argv));
}
