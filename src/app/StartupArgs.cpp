// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: files to add at start-up, or a request for help or the
// version.
#include "StartupArgs.h"

#include <filesystem>

#include "AppTexts.h"
#include "ProgramVersion.h"

namespace {

TPathFileName AbsoluteName(const std::string& AName, const TPathFileName& ACurrentFolder) {
  std::filesystem::path name(AName);
  if (name.is_relative()) name = std::filesystem::path(ACurrentFolder) / name;
  return name.lexically_normal().string();
}

bool IsOption(const std::string& AArg) {
  return AArg.size() > 1 && AArg.front() == '-';
}

}  // namespace

TStartupArgs ParseStartupArgs(const std::vector<std::string>& AArgs,
                              const TPathFileName& ACurrentFolder) {
  TStartupArgs result;
  bool version = false;
  bool optionsEnded = false;
  for (const std::string& arg : AArgs) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(arg)) {
      result.Files.push_back(AbsoluteName(arg, ACurrentFolder));
    } else if (arg == "-h" || arg == "--help") {
      return {saHelp, {}, {}};
    } else if (arg == "--version") {
      version = true;
    } else if (result.Error.empty()) {
      result.Error = arg;
    }
  }
  if (version) return {saVersion, {}, {}};
  if (!result.Error.empty()) {
    result.Action = saError;
    result.Files.clear();
  }
  return result;
}

std::string StartupUsage(const TPathFileName& AHelpFile) {
  return std::string(
             "Usage: vorandel [OPTION]... [FILE]...\n"
             "Starts the ") +
         ApplicationTitle +
         " window and adds each FILE to its list of files to convert.\n"
         "\n"
         "Options:\n"
         "  -h, --help     print this help and exit\n"
         "      --version  print the version and exit\n"
         "      --         every argument after it is a FILE\n"
         "\n"
         "The help: " +
         AHelpFile +
         "\n"
         "Converting from a terminal or a script: vorandel-cli (see man vorandel-cli).\n";
}

std::string StartupVersion() {
  return std::string("vorandel ") + ProgramVersion + "\n";
}

std::string StartupError(const TStartupArgs& AArgs) {
  return "vorandel: unknown option '" + AArgs.Error +
         "'\nTry 'vorandel --help' for more information.\n";
}
