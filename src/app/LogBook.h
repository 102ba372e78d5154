// SPDX-License-Identifier: GPL-3.0-or-later
// The lines the log window shows: what the log router delivered and what the window adds about
// its rows, each with its time and level, the oldest dropped beyond a fixed number.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "FFLog.h"

struct TLogEntry {
  std::string Time;  // time of day, "hh:mm:ss"
  TLogLevel Level = llInfo;
  std::string Text;
};

// The lines a log keeps.
inline constexpr std::size_t cLogBookCapacity = 10000;

class TLogBook {
 public:
  explicit TLogBook(std::size_t ACapacity = cLogBookCapacity) : FCapacity(ACapacity) {}

  // Appends a line; trailing line breaks and blanks of the text are dropped. The oldest line goes
  // once the book is full.
  void Add(const std::string& ATime, TLogLevel ALevel, const std::string& AText);
  const std::deque<TLogEntry>& Entries() const { return FEntries; }
  // Runs after each Add with the new line.
  std::function<void(const TLogEntry&)> OnAdded;

 private:
  std::size_t FCapacity;
  std::deque<TLogEntry> FEntries;
};

// The level as the log window names it. The engine's fatal messages come at llQuiet, the one
// level no setting filters out, so it reads "fatal" as llFatal does.
const char* LogLevelName(TLogLevel ALevel);
// "hh:mm:ss  level    text".
std::string LogLineText(const TLogEntry& AEntry);
// A line is shown under a filter when it is at least as severe.
inline bool ShownUnder(TLogLevel ALevel, TLogLevel AFilter) {
  return ALevel <= AFilter;
}
// The lines shown under the filter, oldest first, each ended by a line feed.
std::string LogText(const TLogBook& ABook, TLogLevel AFilter);

// The choices of the log window's filter, most severe first, and the one it starts with.
struct TLogFilterChoice {
  const char* Caption;
  TLogLevel Level;
};
const std::vector<TLogFilterChoice>& LogFilterChoices();
// Warnings and errors: what a user needs to see; the rest is there at the levels below.
constexpr int cDefaultLogFilter = 1;  // "Warnings"
