// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli presets": the texts of the Output Format list, one per line, without separators;
// with --names each after the preset's short name (for the shell completions).
#include <iostream>

#include "AVCodecs.h"
#include "CliOptions.h"
#include "CliUsage.h"
#include "Commands.h"
#include "PresetNames.h"

namespace {

// The full help is this text, then the option lines generated from Options, then cPresetsHelpEnd.
constexpr const char* cPresetsHelp =
    "Usage: vorandel-cli presets [--names]\n"
    "Prints the texts of the output presets, one per line, in the order of the\n"
    "window's list.\n"
    "\n";

constexpr const char* cPresetsHelpEnd =
    "\n"
    "'vorandel-cli convert --help' tells by which names convert --preset takes them.\n";

struct TPresetsArgs {
  bool Names = false;
};

const TCliOption<TPresetsArgs> Options[] = {
    {"--names", nullptr, "print each preset's short name, a tab and its text",
     [](TPresetsArgs& A, const std::string&) {
       A.Names = true;
       return std::string();
     }},
};

// The command takes no operands, so every argument that is not an option is refused with this
// reason.
std::string RefuseArgument(TPresetsArgs&, const std::string& AArg) {
  return "Unknown argument: " + AArg;
}

}  // namespace

int RunPresetsCommand(const TCommandArgs& AArgs) {
  std::string error;
  TPresetsArgs args;
  switch (ParseCliArguments<TPresetsArgs>(AArgs, Options, RefuseArgument, args, error)) {
    case cpHelp:
      return PrintHelp(cPresetsHelp + CliOptionsHelp<TPresetsArgs>(Options) + cPresetsHelpEnd);
    case cpError:
      return UsageError(error, "presets");
    case cpArguments:
      break;
  }
  // The presets print in the order of the AVCodecs table, and separator entries are skipped.
  for (const TheAVCodec& entry : AVCodecs) {
    if (IsSeparatorText(entry.ComboText)) continue;
    // With --names each line is "SHORTNAME<tab>TEXT", so a completion script can split the line at
    // the tab.
    if (args.Names) std::cout << PresetNamesOf(entry).ShortName << "\t";
    std::cout << entry.ComboText << "\n";
  }
  return ExitOK;
}
