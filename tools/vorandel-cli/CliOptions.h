// SPDX-License-Identifier: GPL-3.0-or-later
// The options of a command as a table, one row per option, and the reader of the command's
// arguments by that table.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

// One option of a command.
template <class TArgs>
struct TCliOption {
  const char* Name;   // "--overwrite", "-o"
  const char* Value;  // the value's name in the help ("FOLDER"); null when it takes none
  const char* Help;   // what it does, one line of the command's help
  // Takes the value (empty when the option takes none) into the arguments; the reason when it
  // does not fit, else empty.
  std::string (*Apply)(TArgs& AArgs, const std::string& AValue);
};

// An argument that is no option (a file); the reason when it does not fit, else empty.
template <class TArgs>
using TCliPositional = std::string (*)(TArgs& AArgs, const std::string& AValue);

enum TCliParse { cpArguments, cpHelp, cpError };

// Reads a command's arguments by its table. Options and other arguments may come in any order;
// an option's value is the next argument, or for a long option also the text after "=" in the
// same one ("--progress=json"). "--" ends the options: every later argument is a file, as is a
// lone "-". "-h" or "--help" where an option may stand asks for the command's help, even after
// an argument that did not fit; otherwise the first one that does not fit gives AError.
template <class TArgs>
TCliParse ParseCliArguments(const std::vector<std::string>& AArgs,
                            std::span<const TCliOption<TArgs>> AOptions,
                            TCliPositional<TArgs> APositional, TArgs& AResult,
                            std::string& AError) {
  AError.clear();
  bool optionsEnded = false;
  // After the first error the arguments are still read, for a request for help.
  const auto fail = [&](std::string AReason) {
    if (AError.empty()) AError = std::move(AReason);
  };
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (AError.empty()) fail(APositional(AResult, arg));
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") return cpHelp;
    const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const TCliOption<TArgs>* option = nullptr;
    for (const TCliOption<TArgs>& o : AOptions)
      if (name == o.Name) option = &o;
    if (!option) {
      fail("Unknown argument: " + arg);
      continue;
    }
    std::string value;
    if (!option->Value) {
      if (equals != std::string::npos) fail(name + " takes no value");
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < AArgs.size()) {
      value = AArgs[++i];
    } else {
      fail("Missing value of " + name);
      continue;
    }
    if (AError.empty()) fail(option->Apply(AResult, value));
  }
  return AError.empty() ? cpArguments : cpError;
}

// The column of the options' help texts.
inline constexpr std::size_t cHelpColumn = 24;

// The help lines of the options: name and value, then what the option does.
template <class TArgs>
std::string CliOptionsHelp(std::span<const TCliOption<TArgs>> AOptions) {
  std::string text;
  for (const TCliOption<TArgs>& o : AOptions) {
    std::string left = std::string("  ") + o.Name;
    if (o.Value) left += std::string(" ") + o.Value;
    left.resize(std::max<std::size_t>(left.size() + 2, cHelpColumn), ' ');
    text += left;
    // A help of more than one line goes on in the same column.
    for (const char* c = o.Help; *c; ++c)
      text += *c == '\n' ? "\n" + std::string(cHelpColumn, ' ') : std::string(1, *c);
    text += "\n";
  }
  return text;
}
