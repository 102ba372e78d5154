// SPDX-License-Identifier: GPL-3.0-or-later
// The lines the log window shows.
#include "LogBook.h"

#include <array>
#include <cstdio>

void TLogBook::Add(const std::string& ATime, TLogLevel ALevel, const std::string& AText) {
  // Only trailing blanks and line breaks go; a text made of nothing else is stored empty.
  const std::size_t end = AText.find_last_not_of(" \t\r\n");
  FEntries.push_back({ATime, ALevel, end == std::string::npos ? "" : AText.substr(0, end + 1)});
  while (FEntries.size() > FCapacity) FEntries.pop_front();
  // OnAdded sees the stored, trimmed line, after any oldest line has gone.
  if (OnAdded) OnAdded(FEntries.back());
}

const char* LogLevelName(TLogLevel ALevel) {
  // Indexed by the level's value, so the names follow the enumeration from llQuiet to llDebug; a
  // value outside gives "?".
  static constexpr std::array<const char*, llDebug + 1> cNames{
      "fatal", "panic", "fatal", "error", "warning", "info", "verbose", "debug"};
  return ALevel >= llQuiet && ALevel <= llDebug ? cNames[ALevel] : "?";
}

std::string LogLineText(const TLogEntry& AEntry) {
  char level[16];
  // %-8s pads the name to eight columns so the texts line up: "info" gets four blanks after it.
  std::snprintf(level, sizeof level, "%-8s", LogLevelName(AEntry.Level));
  return AEntry.Time + "  " + level + " " + AEntry.Text;
}

std::string LogText(const TLogBook& ABook, TLogLevel AFilter) {
  std::string text;
  for (const TLogEntry& entry : ABook.Entries())
    if (ShownUnder(entry.Level, AFilter)) text += LogLineText(entry) + '\n';
  return text;
}

const std::vector<TLogFilterChoice>& LogFilterChoices() {
  // The log window's combo box is filled in this order, so its index picks the entry, as
  // cDefaultLogFilter does.
  static const std::vector<TLogFilterChoice> choices = {{"Errors", llError},
                                                        {"Warnings", llWarning},
                                                        {"Information", llInfo},
                                                        {"Everything", llDebug}};
  return choices;
}
