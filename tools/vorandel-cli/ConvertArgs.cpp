// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of "vorandel-cli convert" with option text.
#include "ConvertArgs.h"

#include <algorithm>
#include <iterator>

#include "PresetConvertArgs.h"

namespace {

// Pairs each text that --log-level accepts with its level; the handler takes the first entry whose
// name matches exactly.
struct TLevelName {
  const char* Name;
  TLogLevel Level;
};
const TLevelName LevelNames[] = {
    {"quiet", llQuiet},     {"panic", llPanic}, {"fatal", llFatal},     {"error", llError},
    {"warning", llWarning}, {"info", llInfo},   {"verbose", llVerbose}, {"debug", llDebug},
};

using TArgs = TConvertArgs;

// Each entry gives the option's name, its value's placeholder (nullptr when it takes none), its
// help text and a handler that returns "" on success or the message to report. The help of
// "convert" is built from this same table.
const TCliOption<TArgs> Options[] = {
    {"-i", "INPUT", "an input file; -i again for each further input",
     [](TArgs& A, const std::string& V) {
       // Each -i appends, so "-i a.mkv -i b.wav" gives Inputs {a.mkv, b.wav} in that order.
       A.Inputs.push_back(V);
       return std::string();
     }},
    {"--input-options", "TEXT", "option text for each input (such as f=lavfi)",
     [](TArgs& A, const std::string& V) {
       // A later --input-options replaces an earlier one, and --options below does the same.
       A.InputOptions = V;
       return std::string();
     }},
    {"--options", "TEXT", "option text for the output (below)",
     [](TArgs& A, const std::string& V) {
       A.Options = V;
       return std::string();
     }},
    {"--log-level", "LEVEL",
     "the log's least level: quiet, panic, fatal, error,\n"
     "warning, info (the default), verbose or debug",
     [](TArgs& A, const std::string& V) {
       // The match is case-sensitive: "Info" gives "Unknown log level: Info".
       for (const TLevelName& l : LevelNames)
         if (V == l.Name) {
           A.LogLevel = l.Level;
           return std::string();
         }
       return "Unknown log level: " + V;
     }},
    {"--overwrite", nullptr, "replace an existing OUTPUT",
     [](TArgs& A, const std::string&) {
       A.Overwrite = true;
       return std::string();
     }},
    {"--progress", "FORMAT", "text (the default) or json (below)",
     [](TArgs& A, const std::string& V) { return ReadProgressFormat(V, A.Progress); }},
    {"--no-sandbox", nullptr, "run the worker process without its sandbox (for\ndebugging)",
     [](TArgs& A, const std::string&) {
       A.Sandbox = false;
       return std::string();
     }},
};

// An option only "convert --preset" has (-o, --jobs), with or without its "=VALUE".
bool IsPresetFormOption(const std::string& AArg) {
  // A "--" option is compared up to its '=' ("--jobs=4" is taken as "--jobs"). find returns npos
  // when there is no '=', and the whole argument is kept. Short options are compared whole.
  const std::string name = AArg.substr(0, AArg.starts_with("--") ? AArg.find('=') : AArg.npos);
  const auto named = [&](const auto& AOption) { return name == AOption.Name; };
  // An option that this form also has does not count, so only options of the other form lead to
  // "The preset is missing".
  return std::any_of(PresetConvertOptions().begin(), PresetConvertOptions().end(), named) &&
         std::none_of(std::begin(Options), std::end(Options), named);
}

// Takes each argument that is not an option: the first becomes Output, and any further one is an
// error.
std::string TakeOutput(TArgs& AArgs, const std::string& AName) {
  if (!AArgs.Output.empty()) return "Only one output file can be given";
  AArgs.Output = AName;
  return "";
}

}  // namespace

std::span<const TCliOption<TConvertArgs>> ConvertOptions() {
  return Options;
}

TCliParse ParseConvertArgs(const std::vector<std::string>& AArgs, TConvertArgs& AResult,
                           std::string& AError) {
  const TCliParse parse = ParseCliArguments(AArgs, ConvertOptions(), TakeOutput, AResult, AError);
  // Help is returned before the -i check, so "convert --help" without -i still prints the help.
  if (parse == cpHelp) return parse;
  // Without -i (and without --preset, or this form would not be read) the command line has
  // neither form's first option: that is what to tell, not that an option of the other form
  // does not fit this one.
  const auto end = std::find(AArgs.begin(), AArgs.end(), "--");
  // Only arguments before the first "--" are searched. This check also runs when the parse failed,
  // and its message replaces the parser's. For example, "convert -o out a.mp4" gives "The preset
  // is missing" when -o belongs only to the preset form.
  if (std::find(AArgs.begin(), end, "-i") == end) {
    AError = std::any_of(AArgs.begin(), end, IsPresetFormOption)
                 ? "The preset is missing (--preset PRESET)"
                 : "The preset (--preset PRESET) or an input (-i INPUT) is missing";
    return cpError;
  }
  // With -i present, other parse errors keep the message that ParseCliArguments set.
  if (parse != cpArguments) return parse;
  // The inputs are checked before the output, so each command line reports one missing part.
  if (AResult.Inputs.empty())
    AError = "At least one input file must be given with -i";
  else if (AResult.Output.empty())
    AError = "The output file is missing";
  return AError.empty() ? cpArguments : cpError;
}
