// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli journal summary|merge [--files-from FILE [-0]] JOURNAL...": the journals of the
// tasks that split one list, read as one. "summary" prints a table of every input's last state;
// "merge" prints the last record of each input as one journal. Both exit 0 only when every input
// is done.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "CliOptions.h"
#include "CliUsage.h"
#include "Commands.h"
#include "FileList.h"
#include "JournalSummary.h"
#include "ProgressText.h"

namespace {

// The start of the help: the options and cExitStatus follow it when it is printed.
constexpr const char* cJournalHelp =
    "Usage: vorandel-cli journal summary [--files-from FILE [-0]] JOURNAL...\n"
    "  or:  vorandel-cli journal merge [--files-from FILE [-0]] JOURNAL...\n"
    "Reads the journals that 'vorandel-cli convert --journal' wrote, of one run or of\n"
    "the tasks that split one list (--shard), and takes each input's last record (of\n"
    "the latest time) over all of them.\n"
    "summary prints one line per input: its state (done, failed, stopped, not\n"
    "attempted), the input, and its output or the reason; then the counts.\n"
    "merge prints the last record of each input as one journal.\n"
    "With --files-from, the inputs of the list come first in its order, and those no\n"
    "journal names are not attempted.\n"
    "\n";

constexpr const char* cExitStatus =
    "\n"
    "Exit status: 0 every input is done, 1 an input is not done or a journal cannot\n"
    "be read, 2 the command line was not understood.\n";

// jaNone lasts until the first argument that is not an option sets the action.
enum TJournalAction { jaNone, jaSummary, jaMerge };

struct TJournalArgs {
  TJournalAction Action = jaNone;
  std::vector<std::string> Journals;
  std::string FilesFrom;
  bool NulSeparated = false;
};

const TCliOption<TJournalArgs> Options[] = {
    {"--files-from", "FILE", "the list of the inputs, one per line (-: standard\ninput)",
     [](TJournalArgs& A, const std::string& V) {
       A.FilesFrom = V;
       return std::string();
     }},
    {"-0", nullptr, "the names of --files-from end with NUL bytes",
     [](TJournalArgs& A, const std::string&) {
       A.NulSeparated = true;
       return std::string();
     }},
};

// The first argument that is not an option must be the action, and every later one is a journal.
// So "journal a.jsonl summary" fails with "Unknown action: a.jsonl".
std::string TakeArgument(TJournalArgs& AArgs, const std::string& AValue) {
  if (AArgs.Action != jaNone) {
    AArgs.Journals.push_back(AValue);
    return "";
  }
  if (AValue == "summary")
    AArgs.Action = jaSummary;
  else if (AValue == "merge")
    AArgs.Action = jaMerge;
  else
    return "Unknown action: " + AValue + " (summary or merge)";
  return "";
}

// Reads each journal; tells on standard error what cannot be read or was passed over. False
// when a journal cannot be read or is no journal.
bool ReadJournals(const std::vector<std::string>& ANames, std::vector<TJournalText>& AJournals) {
  // One unreadable journal does not stop the others from being read; the failure only shows in the
  // result.
  bool read = true;
  for (const std::string& name : ANames) {
    std::ifstream file(name, std::ios::binary);
    std::string text;
    if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
      CliError() << PrintableName(name) << ": " << std::strerror(errno) << "\n";
      read = false;
      continue;
    }
    TJournalText journal = ReadJournalText(text);
    // An empty file counts as a journal with no records. A non-empty file in which no line is a
    // record is rejected.
    if (journal.Records == 0 && !text.empty()) {
      CliError() << PrintableName(name)
                 << ": not a journal of vorandel-cli (no line of it is a record)\n";
      read = false;
      continue;
    }
    // A journal with damaged lines is still used; only those lines are reported.
    for (const int line : journal.DamagedLines)
      CliError() << PrintableName(name) << ":" << line
                 << ": no journal record; the line is passed over\n";
    AJournals.push_back(std::move(journal));
  }
  return read;
}

// "STATE          INPUT -> OUTPUT" or "STATE          INPUT: REASON".
void PrintSummaryLine(const TInputState& AState) {
  // Pads the state to 15 columns so that the inputs line up. resize would cut a longer state text.
  std::string state = JournalStateText(AState.State);
  state.resize(15, ' ');
  std::cout << state << PrintableName(AState.Input);
  // No record means nothing beyond the input is known, so the line ends after the input's name.
  if (!AState.Last) {
    std::cout << "\n";
    return;
  }
  const TJournalRecord& record = *AState.Last;
  if (AState.State == jsDone) {
    std::cout << " -> " << PrintableName(record.Output) << "\n";
    return;
  }
  std::string reason = record.Reason.empty() ? record.Status : record.Status + ": " + record.Reason;
  // A last record that still has the started status means the conversion never recorded an end,
  // and this text replaces its status and reason.
  if (record.Status == cStartedStatus) reason = "killed while converting, no end recorded";
  std::cout << ": " << PrintableText(reason) << "\n";
}

void PrintCounts(const std::vector<TInputState>& AStates) {
  // Counts are indexed by state, from jsDone through jsNotAttempted. The line reads "N inputs: C1
  // STATE1, C2 STATE2, ...", with "input" in the singular for one.
  int counts[jsNotAttempted + 1] = {};
  for (const TInputState& state : AStates) ++counts[state.State];
  std::cout << AStates.size() << (AStates.size() == 1 ? " input: " : " inputs: ");
  for (int s = jsDone; s <= jsNotAttempted; ++s)
    std::cout << (s == jsDone ? "" : ", ") << counts[s] << " "
              << JournalStateText(static_cast<TJournalState>(s));
  std::cout << "\n";
}

}  // namespace

int RunJournalCommand(const TCommandArgs& AArgs) {
  std::string error;
  TJournalArgs args;
  switch (ParseCliArguments<TJournalArgs>(AArgs, Options, TakeArgument, args, error)) {
    case cpHelp:
      return PrintHelp(std::string(cJournalHelp) + CliOptionsHelp<TJournalArgs>(Options) +
                       cExitStatus);
    case cpError:
      return UsageError(error, "journal");
    case cpArguments:
      break;
  }
  // These checks follow a successful parse, because ParseCliArguments cannot tell a missing action
  // or journal.
  if (args.Action == jaNone)
    return UsageError("The action is missing (summary or merge)", "journal");
  if (args.Journals.empty()) return UsageError("At least one journal must be given", "journal");
  // -0 without --files-from is a usage error.
  if (args.NulSeparated && args.FilesFrom.empty())
    return UsageError("-0 needs --files-from FILE", "journal");
  std::vector<std::string> listed;
  // An unreadable list ends the command before any journal is read.
  if (!args.FilesFrom.empty() && !ReadFileList(args.FilesFrom, args.NulSeparated, listed, error)) {
    CliError() << PrintableText(error) << "\n";
    return ExitFailure;
  }
  std::vector<TJournalText> journals;
  // Even when a journal failed, the states of the journals that were read are still printed, but
  // the exit status becomes 1.
  const bool read = ReadJournals(args.Journals, journals);
  const std::vector<TInputState> states = MergeJournals(journals, listed);
  for (const TInputState& state : states)
    if (args.Action == jaSummary)
      PrintSummaryLine(state);
    else if (state.Last)
      std::cout << JournalLine(*state.Last);
  if (args.Action == jaSummary) PrintCounts(states);
  // Flushes the output before the exit status is returned.
  std::cout << std::flush;
  // Returns 0 only when every journal was read and every input is done.
  return read && AllDone(states) ? ExitOK : ExitFailure;
}
