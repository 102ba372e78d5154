// SPDX-License-Identifier: GPL-3.0-or-later
// "--shard K/N": the value read and the inputs of one task.
#include "Shard.h"

#include <charconv>

namespace {

// A decimal number of digits only (no sign, no spaces), or -1.
int Number(std::string_view AText) {
  int value = -1;
  const char* const end = AText.data() + AText.size();
  // std::from_chars accepts a leading '-' for int, so requiring a digit first rejects signs; empty
  // text also yields -1.
  if (AText.empty() || AText.front() < '0' || AText.front() > '9') return -1;
  const auto [stop, error] = std::from_chars(AText.data(), end, value);
  // Trailing characters ("3x") or a value beyond int's range both yield -1.
  return error == std::errc() && stop == end ? value : -1;
}

}  // namespace

std::string ReadShard(const std::string& AText, TShard& AShard) {
  const std::string invalid = "Invalid value of --shard: " + AText;
  const std::size_t slash = AText.find('/');
  if (slash == std::string::npos)
    return invalid + " (K/N: this task's number K from 0 to N-1 of N tasks)";
  const std::string_view text(AText);
  // A missing or malformed part becomes -1, which the range checks below then reject; with
  // "1/2/3", N's text is "2/3" and fails.
  const int index = Number(text.substr(0, slash)), count = Number(text.substr(slash + 1));
  // N is checked before K so that K's message can quote the range 0 to N-1.
  if (count < 1 || count > cMaxShards)
    return invalid + " (N, the number of tasks, is a number from 1 to " +
           std::to_string(cMaxShards) + ")";
  if (index < 0 || index >= count)
    return invalid + " (K, this task's number, is a number from 0 to " + std::to_string(count - 1) +
           ")";
  AShard = {index, count};
  return "";
}

std::vector<std::string> ShardInputs(const std::vector<std::string>& AInputs, TShard AShard) {
  std::vector<std::string> inputs;
  // Stride example: K=1, N=3 over seven inputs takes indices 1 and 4.
  for (std::size_t i = static_cast<std::size_t>(AShard.Index); i < AInputs.size();
       i += static_cast<std::size_t>(AShard.Count))
    inputs.push_back(AInputs[i]);
  return inputs;
}

std::string ShardJournalName(const std::string& AName, TShard AShard) {
  const std::string index = std::to_string(AShard.Index);
  std::string name;
  for (std::size_t i = 0; i < AName.size(); ++i)
    if (AName.compare(i, 2, "%K") == 0) {
      name += index;
      ++i;
    } else {
      name += AName[i];
    }
  return name;
}
