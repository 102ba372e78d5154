// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of "vorandel-cli convert --journal FILE".
#include "CliJournal.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "CliUsage.h"
#include "ProgressText.h"

// The existing file is read whole before it is opened for appending; a name not yet taken leaves
// the text empty, so a new journal parses to no records without error.
bool TCliJournal::Open(const TPathFileName& AName, std::string& AError) {
  FName = AName;
  std::string text;
  if (NameTaken(AName)) {
    std::ifstream file(AName, std::ios::binary);
    if (!file) {
      AError = AName + ": " + std::strerror(errno);
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  FEarlier = ReadJournalText(text);
  // Only non-blank text with zero records is refused; an empty or whitespace-only file is accepted
  // as a fresh journal.
  if (FEarlier.Records == 0 && text.find_first_not_of(" \t\r\n") != std::string::npos) {
    AError = AName + ": not a journal of vorandel-cli (no line of it is a record)";
    return false;
  }
  if (!FFile.Open(AName, AError)) return false;
  for (const int line : FEarlier.DamagedLines)
    CliError() << PrintableName(AName) << ":" << line
               << ": no journal record; the line is passed over\n";
  if (FEarlier.TornEnd) {
    CliError() << PrintableName(AName)
               << ": the last line was cut short (a run was killed); it is passed over\n";
    // The newline ends the torn line so the next record starts its own; Append gives an errno
    // value, zero on success.
    if (const int error = FFile.Append("\n")) {
      AError = AName + ": " + std::strerror(error);
      return false;
    }
  }
  return true;
}

const TJournalRecord* TCliJournal::LastOf(const TPathFileName& AInput) const {
  // Inputs are matched by their JournalKeyOf key, not their raw spelling.
  const auto found = FEarlier.Last.find(JournalKeyOf(AInput));
  return found == FEarlier.Last.end() ? nullptr : &found->second;
}

// Only each input's last record is searched, so an output named by an earlier, superseded record
// is not found.
bool TCliJournal::NamesOutput(const TPathFileName& AFile) const {
  const TPathFileName key = JournalKeyOf(AFile);
  for (const auto& [input, record] : FEarlier.Last)
    if (record.Output == key) return true;
  return false;
}

void TCliJournal::Record(const TJournalRecord& ARecord) {
  // The failure is reported but not returned; callers see it only through WriteFailed, which then
  // stays true.
  if (const int error = FFile.Append(JournalLine(ARecord)); error != 0) {
    CliError() << PrintableName(FName)
               << ": the journal cannot be written: " << std::strerror(error) << "\n";
    FWriteFailed = true;
  }
}
