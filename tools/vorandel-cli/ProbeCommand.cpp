// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli probe FILE...": the probe's report of each file on standard output.
#include <iostream>
#include <string>

#include "CliLibraries.h"
#include "CliOptions.h"
#include "CliUsage.h"
#include "Commands.h"
#include "FFDecode.h"
#include "FileSystem.h"
#include "StopSignals.h"

namespace {

constexpr const char* cProbeHelp =
    "Usage: vorandel-cli probe FILE...\n"
    "Prints what the media probe reads from each FILE: its format, duration and bit\n"
    "rate, and each stream with its codec, frame size, frame rate, sampling rate,\n"
    "channels and tags.\n";

using TFiles = std::vector<std::string>;

// Each file argument is kept in order, so a file named twice is probed twice.
std::string TakeFile(TFiles& AFiles, const std::string& AName) {
  AFiles.push_back(AName);
  return "";
}

// The report with Unix line ends.
std::string WithoutCarriageReturns(std::string AText) {
  // Every '\r' is removed, so "\r\n" line ends in the report become "\n".
  std::erase(AText, '\r');
  return AText;
}

}  // namespace

int RunProbeCommand(const TCommandArgs& AArgs) {
  std::string error;
  TFiles files;
  switch (ParseCliArguments<TFiles>(AArgs, {}, TakeFile, files, error)) {
    case cpHelp:
      return PrintHelp(cProbeHelp);
    case cpError:
      return UsageError(error, "probe");
    case cpArguments:
      // With no file given there is nothing to probe, which is a usage error.
      if (files.empty()) return UsageError("At least one file must be given", "probe");
  }
  TFFDecoder probe;
  if (!LoadProgramLibraries(probe)) return ExitFailure;
  int status = ExitOK;
  // The stop signal is checked before each file, so a stop leaves the remaining files unprobed.
  for (std::size_t i = 0; i < files.size() && !StopSignal(); ++i) {
    // A blank line separates the reports, with none before the first.
    if (i > 0) std::cout << "\n";
    if (probe.LoadFile(files[i])) {
      std::cout << WithoutCarriageReturns(probe.FileInfoText()) << std::flush;
    } else {
      // A file that fails to load does not end the loop; any failure makes the exit status a
      // failure.
      CliError() << probe.LastErrMsg() << "\n";
      status = ExitFailure;
    }
  }
  return status;
}
