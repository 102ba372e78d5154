// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of "vorandel-cli convert --preset": the preset, the overwrite choice, the output
// folder, the progress format, how many inputs convert at once, the inputs and the share of
// them this task takes.
#include "PresetConvertArgs.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "PresetNames.h"

namespace {

constexpr const char* cPresetOption = "--preset";

using TArgs = TPresetConvertArgs;

// The value of --jobs: a number from 1 to cMaxJobs, or "auto" for one per processor core.
std::string ChooseJobs(TArgs& AArgs, const std::string& AValue) {
  if (AValue == "auto") {
    AArgs.Jobs = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, cMaxJobs);
    return "";
  }
  int jobs = 0;
  const char* const end = AValue.data() + AValue.size();
  const auto [stop, error] = std::from_chars(AValue.data(), end, jobs);
  if (error != std::errc() || stop != end || jobs < 1 || jobs > cMaxJobs)
    return "Invalid value of --jobs: " + AValue + " (a number from 1 to " +
           std::to_string(cMaxJobs) + ", or auto)";
  AArgs.Jobs = jobs;
  return "";
}

std::string ChoosePreset(TArgs& AArgs, const std::string& AName) {
  const TPresetMatch match = MatchPreset(AName);
  AArgs.Preset = match.Preset;
  if (match.Preset) return "";
  if (match.Candidates.empty())
    return "Unknown preset: " + AName + " (vorandel-cli presets lists them)";
  std::string reason = "Ambiguous preset: " + AName + " is any of";
  for (const TheAVCodec* candidate : match.Candidates)
    reason += "\n  " + std::string(candidate->ComboText);
  return reason;
}

const TCliOption<TArgs> Options[] = {
    {cPresetOption, "PRESET", "the preset (below)", ChoosePreset},
    {"-o", "FOLDER", "the folder of the outputs",
     [](TArgs& A, const std::string& V) {
       A.OutputFolder = V;
       return std::string();
     }},
    {"--overwrite", nullptr, "replace an existing output instead of taking the\nnext free name",
     [](TArgs& A, const std::string&) {
       A.Overwrite = true;
       return std::string();
     }},
    {"--progress", "FORMAT", "text (the default) or json (below)",
     [](TArgs& A, const std::string& V) { return ReadProgressFormat(V, A.Progress); }},
    {"--jobs", "N",
     "convert up to N inputs at once (1, the default, one\nafter the other); auto: one per "
     "processor core",
     ChooseJobs},
    {"--shard", "K/N",
     "of N tasks given the same inputs, be task K (0 to\nN-1): convert the inputs whose place in "
     "the list,\ncounted from 0, is K modulo N",
     [](TArgs& A, const std::string& V) { return ReadShard(V, A.Shard); }},
};

std::string TakeInput(TArgs& AArgs, const std::string& AName) {
  AArgs.Inputs.push_back(AName);
  return "";
}

}  // namespace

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
  if (parse != cpArguments) return parse;
  if (!AResult.Preset)
    AError = "The preset is missing (--preset PRESET)";
  else if (AResult.OutputFolder.empty())
    AError = "The output folder is missing (-o OUTPUT_FOLDER)";
  else if (AResult.Inputs.empty())
    AError = "At least one input file must be given";
  return AError.empty() ? cpArguments : cpError;
}
