// SPDX-License-Identifier: GPL-3.0-or-later
// Filter chain splitting.
#include "filters/FFmpegFilterChain.h"

namespace {

// Strips spaces, tabs, CR and LF from both ends. Text made only of these gives an empty string.
std::string Trim(const std::string& AText) {
  const auto first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = AText.find_last_not_of(" \t\r\n");
  return AText.substr(first, last - first + 1);
}

// Reads one filter's text: leading and trailing labels, name and arguments.
TChainFilter ReadFilter(const std::string& AText) {
  TChainFilter filter;
  filter.Text = Trim(AText);
  std::string rest = filter.Text;
  // Drops every leading "[label]" group, so "[in] [x]scale=640:480" leaves "scale=640:480". A '['
  // with no ']' empties the rest.
  while (!rest.empty() && rest[0] == '[') {
    filter.HasLabel = true;
    const auto close = rest.find(']');
    rest = close == std::string::npos ? std::string() : Trim(rest.substr(close + 1));
  }
  // Trailing labels: a "[" outside quotes after the name or arguments.
  bool quoted = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A backslash skips the next character, so an escaped quote or bracket neither toggles quoting
    // nor starts a label.
    if (rest[i] == '\\') {
      ++i;
    } else if (rest[i] == '\'') {
      quoted = !quoted;
    } else if (rest[i] == '[' && !quoted) {
      filter.HasLabel = true;
      rest.resize(i);
      break;
    }
  }
  // The name is the text before the first '='. Without an '=', the whole rest is the name and Args
  // stays empty.
  const auto equals = rest.find('=');
  filter.Name = Trim(rest.substr(0, equals));
  if (equals != std::string::npos) filter.Args = rest.substr(equals + 1);
  // A "@" suffix is dropped from the name, so "scale@s1" gives the name "scale".
  const auto at = filter.Name.find('@');
  if (at != std::string::npos) filter.Name.resize(at);
  return filter;
}

}  // namespace

TChainSplit SplitFilterChain(const std::string& AText) {
  TChainSplit split;
  std::string current;
  bool quoted = false;
  const auto finish = [&] {
    split.Filters.push_back(ReadFilter(current));
    current.clear();
  };
  // An escaped character is kept with its backslash, and quotes are kept. Only a ',' or ';'
  // outside quotes ends a filter, so "a,b;c" gives three filters with HasSemicolon set.
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\\' && i + 1 < AText.size()) {
      current += c;
      current += AText[++i];
    } else if (c == '\'') {
      quoted = !quoted;
      current += c;
    } else if ((c == ',' || c == ';') && !quoted) {
      if (c == ';') split.HasSemicolon = true;
      finish();
    } else {
      current += c;
    }
  }
  // The last filter is always added, so empty text gives one filter with an empty name, and a
  // trailing ',' gives an empty last filter.
  finish();
  return split;
}
