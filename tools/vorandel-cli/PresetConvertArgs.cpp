// The arguments of "vorandel-cli convert --preset": the preset, the overwrite choice, the output
// folder and the inputs.
#include "PresetConvertArgs.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace {

constexpr const char* cPresetOption = "--preset";
constexpr int cMaxJobs = 64;

// The value of --jobs: a number from 1 to cMaxJobs, or "auto" for the processor cores; 0 when it
// is neither.
int JobsOf(const std::string& AText) {
  if (AText == "auto")
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, cMaxJobs);
  int jobs = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), jobs);
  if (error != std::errc() || end != AText.data() + AText.size() || jobs < 1 || jobs > cMaxJobs)
    return 0;
  return jobs;
}

}  // namespace

bool NamesPreset(const std::vector<std::string>& AArgs) {
  const auto end = std::find(AArgs.begin(), AArgs.end(), "--");
  return std::find(AArgs.begin(), end, cPresetOption) != end;
}

std::optional<TPresetConvertArgs> ParsePresetConvertArgs(const std::vector<std::string>& AArgs,
                                                         std::string& AError) {
  TPresetConvertArgs result;
  bool inputsOnly = false;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (inputsOnly || a.empty() || a[0] != '-' || a == "-") {
      result.Inputs.push_back(a);
      continue;
    }
    const bool valued = a == cPresetOption || a == "-o" || a == "--jobs";
    if (valued && i + 1 >= AArgs.size()) {
      AError = "Missing value of " + a;
      return std::nullopt;
    }
    if (a == "--") {
      inputsOnly = true;
    } else if (a == "--overwrite") {
      result.Overwrite = true;
    } else if (a == "-o") {
      result.OutputFolder = AArgs[++i];
    } else if (a == "--jobs") {
      const std::string& text = AArgs[++i];
      result.Jobs = JobsOf(text);
      if (result.Jobs == 0) {
        AError = "Invalid value of --jobs: " + text + " (a number from 1 to " +
                 std::to_string(cMaxJobs) + ", or auto)";
        return std::nullopt;
      }
    } else if (a == cPresetOption) {
      const std::string& text = AArgs[++i];
      result.Preset = FindAVCodec(text);
      if (!result.Preset) {
        AError = "Unknown preset: " + text + " (vorandel-cli presets lists them)";
        return std::nullopt;
      }
    } else {
      AError = "Unknown argument: " + a;
      return std::nullopt;
    }
  }
  if (result.OutputFolder.empty())
    AError = "The output folder is missing (-o OUTPUT_FOLDER)";
  else if (result.Inputs.empty())
    AError = "At least one input file must be given";
  if (!AError.empty()) return std::nullopt;
  return result;
}
