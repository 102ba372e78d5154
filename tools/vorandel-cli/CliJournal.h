// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of "vorandel-cli convert --journal FILE": what an earlier run wrote into it, read
// when it is opened, and one line appended (and flushed) for each input as it ends.
#pragma once

#include <string>

#include "Journal.h"
#include "SafeOutput.h"

class TCliJournal {
 public:
  // Reads what the file holds and opens it for appending (a new file is created). A line that is
  // no record is passed over with a warning on standard error; a line cut short by a kill is
  // ended, so that the next record starts a line of its own. A file with text but no record is
  // refused: it is not a journal. False with the reason in AError.
  bool Open(const TPathFileName& AName, std::string& AError);
  const TPathFileName& Name() const { return FName; }
  // The last record of the input; null when the journal has none.
  const TJournalRecord* LastOf(const TPathFileName& AInput) const;
  // Whether an earlier run's record names the file as its output.
  bool NamesOutput(const TPathFileName& AFile) const;
  // Appends the record of the input's end. A record that cannot be written is told on standard
  // error, and WriteFailed is true from then on.
  void Record(const TJournalRecord& ARecord);
  bool WriteFailed() const { return FWriteFailed; }

 private:
  TPathFileName FName;
  TAppendOnlyFile FFile;
  TJournalText FEarlier;
  bool FWriteFailed = false;
};
