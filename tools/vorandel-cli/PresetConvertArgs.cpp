// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of "vorandel-cli convert --preset".
#include "PresetConvertArgs.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "FileList.h"
#include "PresetNames.h"

namespace {

// The option's name is kept in one place so that the option table and NamesPreset recognise the
// same spelling, both as a word of its own and as the prefix of "--preset=PRESET".
constexpr const char* cPresetOption = "--preset";

using TArgs = TPresetConvertArgs;

// The value of --jobs: a number from 1 to cMaxJobs, or "auto" for one per processor core.
std::string ChooseJobs(TArgs& AArgs, const std::string& AValue) {
  // std::thread::hardware_concurrency returns 0 when the core count is unknown, so the clamp turns
  // that into 1; it also caps large machines, so 128 cores give cMaxJobs, 64.
  if (AValue == "auto") {
    AArgs.Jobs = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, cMaxJobs);
    return "";
  }
  int jobs = 0;
  const char* const end = AValue.data() + AValue.size();
  // from_chars reads a decimal int from the start of the value. An empty value or one like "+3"
  // fails with an error, and "4x" stops before the end, so both are refused. "-3" parses but fails
  // the range check, and a number too large for int reports an out-of-range error.
  const auto [stop, error] = std::from_chars(AValue.data(), end, jobs);
  if (error != std::errc() || stop != end || jobs < 1 || jobs > cMaxJobs)
    return "Invalid value of --jobs: " + AValue + " (a number from 1 to " +
           std::to_string(cMaxJobs) + ", or auto)";
  // Jobs changes only when the value is valid, so a refused value leaves the earlier one in place.
  AArgs.Jobs = jobs;
  return "";
}

std::string ChooseIfExists(TArgs& AArgs, const std::string& AValue) {
  // The comparisons are exact and case-sensitive. Each accepted value overwrites IfExists, so of
  // several --if-exists or --overwrite options the one handled last holds.
  if (AValue == "number")
    AArgs.IfExists = ieNumber;
  else if (AValue == "skip")
    AArgs.IfExists = ieSkip;
  else if (AValue == "overwrite")
    AArgs.IfExists = ieOverwrite;
  else
    return "Invalid value of --if-exists: " + AValue + " (number, skip or overwrite)";
  return "";
}

// Preset is assigned even when the match fails, so an unmatched name leaves it null rather than
// keeping an earlier choice.
std::string ChoosePreset(TArgs& AArgs, const std::string& AName) {
  const TPresetMatch match = MatchPreset(AName);
  AArgs.Preset = match.Preset;
  if (match.Preset) return "";
  // No match and no candidates means the name is unknown. Candidates without a match means several
  // presets fit the name, which is handled as ambiguous below.
  if (match.Candidates.empty()) {
    std::string reason = "Unknown preset: " + AName;
    if (match.Suggestions.empty()) return reason + " (vorandel-cli presets lists them)";
    reason += "\nDid you mean";
    // This builds "Did you mean 'A' (TEXT) or 'B' (TEXT)?": the first suggestion follows a space
    // and each later one follows " or ".
    for (std::size_t i = 0; i < match.Suggestions.size(); ++i) {
      const TheAVCodec& preset = *match.Suggestions[i];
      reason += std::string(i == 0 ? " " : " or ") + "'" +
                std::string(PresetNamesOf(preset).ShortName) + "' (" +
                std::string(preset.ComboText) + ")";
    }
    return reason + "?";
  }
  // Each candidate's list text goes on its own line, indented by two spaces.
  std::string reason = "Ambiguous preset: " + AName + " is any of";
  for (const TheAVCodec* candidate : match.Candidates)
    reason += "\n  " + std::string(candidate->ComboText);
  return reason;
}

// Each handler returns an empty string on success or the reason for a refused value. The "\n" in
// the descriptions breaks the help text into lines.
const TCliOption<TArgs> Options[] = {
    {cPresetOption, "PRESET", "the preset (below)", ChoosePreset},
    {"-o", "FOLDER", "the folder of the outputs",
     [](TArgs& A, const std::string& V) {
       A.OutputFolder = V;
       return std::string();
     }},
    {"--if-exists", "WHAT",
     "when an output's name is taken: number (the default:\nthe next free NAME-1, NAME-2, ...), "
     "skip (the input\nis not converted) or overwrite",
     ChooseIfExists},
    {"--overwrite", nullptr, "the same as --if-exists=overwrite",
     [](TArgs& A, const std::string&) {
       A.IfExists = ieOverwrite;
       return std::string();
     }},
    {"--files-from", "FILE",
     "also convert the files named in FILE, one per line\n(- reads standard input)",
     [](TArgs& A, const std::string& V) {
       A.FilesFrom = V;
       return std::string();
     }},
    {"-0", nullptr, "the names of --files-from end with NUL bytes",
     [](TArgs& A, const std::string&) {
       A.NulSeparated = true;
       return std::string();
     }},
    {"--journal", "FILE", "append one JSON line per input to FILE as it ends\n(below)",
     [](TArgs& A, const std::string& V) {
       A.Journal = V;
       return std::string();
     }},
    {"--resume", nullptr,
     "with --journal: pass over the inputs the journal\nshows done whose output is still there",
     [](TArgs& A, const std::string&) {
       A.Resume = true;
       return std::string();
     }},
    {"--stopped", "WHAT",
     "a stopped conversion's file: keep (the default; it\nends where the conversion stopped) or "
     "remove",
     [](TArgs& A, const std::string& V) {
       // The value is checked before the assignment, so an invalid value leaves KeepStopped as it
       // was.
       if (V != "keep" && V != "remove")
         return "Invalid value of --stopped: " + V + " (keep or remove)";
       A.KeepStopped = V == "keep";
       return std::string();
     }},
    {"--keep-tree", nullptr,
     "the files of an input folder keep the folders they\nare in below it under the output "
     "folder",
     [](TArgs& A, const std::string&) {
       A.KeepTree = true;
       return std::string();
     }},
    {"--progress", "FORMAT", "text (the default) or json (below)",
     [](TArgs& A, const std::string& V) { return ReadProgressFormat(V, A.Progress); }},
    {"--jobs", "N",
     "convert up to N inputs at once (1, the default, one\nafter the other); auto: one per "
     "processor core",
     ChooseJobs},
    {"--no-sandbox", nullptr, "run the worker processes without their sandbox\n(for debugging)",
     [](TArgs& A, const std::string&) {
       A.Sandbox = false;
       return std::string();
     }},
    {"--shard", "K/N",
     "of N tasks given the same inputs, be task K (0 to\nN-1): convert the inputs whose place in "
     "the list,\ncounted from 0, is K modulo N",
     [](TArgs& A, const std::string& V) { return ReadShard(V, A.Shard); }},
};

// Each argument that is not an option becomes an input in the order given. Duplicates are kept.
std::string TakeInput(TArgs& AArgs, const std::string& AName) {
  AArgs.Inputs.push_back(AName);
  return "";
}

}  // namespace

// Only arguments before the first "--" count, because every argument after it is an input; a file
// named "--preset" there does not select this form.
bool NamesPreset(const std::vector<std::string>& AArgs) {
  const auto end = std::find(AArgs.begin(), AArgs.end(), "--");
  return std::any_of(AArgs.begin(), end, [](const std::string& AArg) {
    return AArg == cPresetOption || AArg.starts_with(std::string(cPresetOption) + "=");
  });
}

std::span<const TCliOption<TPresetConvertArgs>> PresetConvertOptions() {
  return Options;
}

TCliParse ParsePresetConvertArgs(const std::vector<std::string>& AArgs, TPresetConvertArgs& AResult,
                                 std::string& AError) {
  const TCliParse parse =
      ParseCliArguments(AArgs, PresetConvertOptions(), TakeInput, AResult, AError);
  // Help and parse errors are passed on unchanged, and the checks below run only on a complete
  // parse.
  if (parse != cpArguments) return parse;
  // Only the first failed check sets AError. Inputs may be empty here when --files-from is given,
  // because that list is read afterwards by ReadFilesFrom.
  if (!AResult.Preset)
    AError = "The preset is missing (--preset PRESET)";
  else if (AResult.OutputFolder.empty())
    AError = "The output folder is missing (-o OUTPUT_FOLDER)";
  else if (AResult.Inputs.empty() && AResult.FilesFrom.empty())
    AError = "At least one input file must be given";
  else if (AResult.Resume && AResult.Journal.empty())
    AError = "--resume needs --journal FILE";
  else if (AResult.NulSeparated && AResult.FilesFrom.empty())
    AError = "-0 needs --files-from FILE";
  // Each task of a split keeps a journal of its own.
  AResult.Journal = ShardJournalName(AResult.Journal, AResult.Shard);
  // The journal name is rewritten for the shard even when a check failed, but the result is
  // cpError whenever AError holds a reason.
  return AError.empty() ? cpArguments : cpError;
}

// Without --files-from nothing is read and the result is true. Otherwise the listed names are
// appended after the inputs from the command line.
bool ReadFilesFrom(TPresetConvertArgs& AArgs, std::string& AError) {
  return AArgs.FilesFrom.empty() ||
         ReadFileList(AArgs.FilesFrom, AArgs.NulSeparated, AArgs.Inputs, AError);
}
