// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli presets": the texts of the Output Format list, one per line, without separators.
#include <iostream>

#include "AVCodecs.h"
#include "CliOptions.h"
#include "CliUsage.h"
#include "Commands.h"

namespace {

constexpr const char* cPresetsHelp =
    "Usage: vorandel-cli presets\n"
    "Prints the texts of the output presets, one per line, in the order of the\n"
    "window's list.\n"
    "'vorandel-cli convert --help' tells by which names convert --preset takes them.\n";

struct TNoArgs {};

std::string RefuseArgument(TNoArgs&, const std::string& AArg) {
  return "Unknown argument: " + AArg;
}

}  // namespace

int RunPresetsCommand(const TCommandArgs& AArgs) {
  std::string error;
  TNoArgs none;
  switch (ParseCliArguments<TNoArgs>(AArgs, {}, RefuseArgument, none, error)) {
    case cpHelp:
      return PrintHelp(cPresetsHelp);
    case cpError:
      return UsageError(error, "presets");
    case cpArguments:
      break;
  }
  for (const TheAVCodec& entry : AVCodecs)
    if (!IsSeparatorText(entry.ComboText)) std::cout << entry.ComboText << "\n";
  return ExitOK;
}
