// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: files to add at start-up, or a request for help or the
// version.
#include "StartupArgs.h"

#include <cstring>
#include <filesystem>
#include <string_view>

#include "AppTexts.h"
#include "ProgramVersion.h"

namespace {

TPathFileName AbsoluteName(const std::string& AName, const TPathFileName& ACurrentFolder) {
  std::filesystem::path name(AName);
  if (name.is_relative()) name = std::filesystem::path(ACurrentFolder) / name;
  return name.lexically_normal().string();
}

constexpr const char* cStartupUsageLine = "Usage: vorandel [OPTION]... [FILE]...\n";

bool IsOption(const std::string& AArg) {
  return AArg.size() > 1 && AArg.front() == '-';
}

// An option of Qt's own, which the application object takes out of the arguments.
struct TQtOption {
  const char* Name;
  bool TakesValue;  // the next argument, or after "=" in the same one
};
// Those of QGuiApplication and QApplication, then those of the X11 platform; each also with two
// dashes.
constexpr TQtOption QtOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-reverse", false},
    {"-session", true},
    {"-testability", false},
    {"-qmljsdebugger", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-widgetcount", false},
    {"-qdevel", false},
    {"-qdebug", false},
    {"-display", true},
    {"-geometry", true},
    {"-title", true},
    {"-icon", true},
    {"-name", true},
    {"-visual", true},
    {"-dograb", false},
    {"-nograb", false},
};

// How many arguments from AArgs[AIndex] on are one of Qt's options: 0 (none of Qt's), 1 or 2.
std::size_t QtOptionLength(const std::vector<std::string>& AArgs, std::size_t AIndex) {
  std::string_view arg = AArgs[AIndex];
  if (arg.starts_with("--")) arg.remove_prefix(1);
  for (const TQtOption& option : QtOptions) {
    if (arg == option.Name) {
      if (!option.TakesValue) return 1;
      return AIndex + 1 < AArgs.size() ? 2 : 0;
    }
    if (option.TakesValue && arg.starts_with(option.Name) && arg[std::strlen(option.Name)] == '=')
      return 1;
  }
  return 0;
}

}  // namespace

TStartupArgs ParseStartupArgs(const std::vector<std::string>& AArgs,
                              const TPathFileName& ACurrentFolder) {
  TStartupArgs result;
  bool version = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || !IsOption(arg)) {
      result.Files.push_back(AbsoluteName(arg, ACurrentFolder));
    } else if (arg == "-h" || arg == "--help") {
      return {saHelp, {}, {}};
    } else if (arg == "--version") {
      version = true;
    } else if (const std::size_t qt = QtOptionLength(AArgs, i)) {
      i += qt - 1;  // Qt's, with its value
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
  return std::string(cStartupUsageLine) + "Starts the " + ApplicationTitle +
         " window and adds each FILE to its list of files to convert.\n"
         "\n"
         "Options:\n"
         "  -h, --help     print this help and exit\n"
         "      --version  print the version and exit\n"
         "      --         every argument after it is a FILE\n"
         "Qt's own options (-platform NAME, -style NAME, -display NAME, ...) go to Qt.\n"
         "\n"
         "The help: " +
         AHelpFile +
         "\n"
         "Converting from a terminal or a script: vorandel-cli (see man vorandel-cli).\n"
         "\n" +
         ProgramBugReport;
}

std::string StartupVersion() {
  return VersionText("vorandel");
}

std::string StartupError(const TStartupArgs& AArgs) {
  return "vorandel: unknown option '" + AArgs.Error + "'\n" + cStartupUsageLine +
         "Try 'vorandel --help' for more information.\n";
}
