// SPDX-License-Identifier: GPL-3.0-or-later
// The window's list kept across sessions: the queue file's text, reading it back, restoring its
// rows, and the file itself.
#include "QueueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Journal.h"
#include "JsonText.h"
#include "SafeOutput.h"

namespace {

// The header's member name, and the only version read back: any other number makes the file
// foreign.
constexpr std::string_view cFormatName = "vorandel-queue";
constexpr std::int64_t cFormatVersion = 1;
// Far more than any list holds (a row takes a few hundred bytes); a larger file is not a queue.
constexpr std::size_t cMaxQueueSize = 256u << 20;

// The status as the queue writes it: the Status text; "Converting" for a converting row; none for
// a row without status.
std::string StatusName(TRowStatus AStatus) {
  return AStatus == rsConverting ? std::string(cStartedStatus) : RowStatusText(AStatus);
}

// It tries every status from rsNone to rsSkipped by its written name, so "Converting" reads back
// as rsConverting. A name that matches none gives no status, and RowOf then rejects the row.
std::optional<TRowStatus> StatusOfName(const std::string& AName) {
  for (int status = rsNone; status <= rsSkipped; ++status)
    if (StatusName(static_cast<TRowStatus>(status)) == AName)
      return static_cast<TRowStatus>(status);
  return std::nullopt;
}

// Text(..., true) reads null back as empty text, so an empty text survives the round trip.
std::string TextOrNull(const std::string& AText) {
  return AText.empty() ? "null" : JsonString(AText);
}

std::string Bool(bool AValue) {
  return AValue ? "true" : "false";
}

std::string FactsText(const TProbeFacts& AFacts) {
  return "{\"opened\":" + Bool(AFacts.Opened) + ",\"width\":" + std::to_string(AFacts.VideoWidth) +
         ",\"height\":" + std::to_string(AFacts.VideoHeight) +
         ",\"audio\":" + Bool(AFacts.HasAudio) + ",\"video\":" + Bool(AFacts.HasVideo) +
         ",\"duration\":" + std::to_string(AFacts.Duration) +
         ",\"rate_num\":" + std::to_string(AFacts.FrameRateNum) +
         ",\"rate_den\":" + std::to_string(AFacts.FrameRateDen) +
         ",\"seekable\":" + Bool(AFacts.Seekable) + "}";
}

// The reader looks each member up by name. The optional ones (subfolder, the failure members,
// output, size, started) are left out when they have no value, and the reader checks for them with
// Has.
std::string RowLine(const TRowRecord& ARow) {
  // Appended in steps: "{" + a temporary string trips GCC 12's false -Wrestrict at -O2.
  std::string line = "{";
  line += JsonNameMembers("input", ARow.Input);
  if (!ARow.SubFolder.empty()) line += "," + JsonNameMembers("subfolder", ARow.SubFolder);
  line += ",\"checked\":" + Bool(ARow.Checked);
  // A row whose conversion started is converting, also before its first progress.
  line += ",\"status\":" + TextOrNull(StatusName(ARow.Converting ? rsConverting : ARow.Status));
  // The four failure members are written together. The reader takes "kind" as the sign of a
  // failure and then requires code, where and reason, rejecting the row when one is missing.
  if (ARow.Failure) {
    line += ",\"kind\":" + JsonString(FailureKindName(ARow.Failure->Kind));
    line += ",\"code\":" + std::to_string(ARow.Failure->Code);
    line += ",\"where\":" + JsonString(ARow.Failure->Where);
    line += ",\"reason\":" + JsonString(ARow.Failure->Message);
  }
  if (!ARow.Output.empty()) {
    line += "," + JsonNameMembers("output", ARow.Output);
    // The size of an ended row's output, which tells later whether it is still the file written.
    if (!ARow.Converting && ARow.Status != rsConverting)
      if (const std::int64_t size = FileSizeOf(ARow.Output); size >= 0)
        line += ",\"size\":" + std::to_string(size);
  }
  // A Started of 0 means no start time and writes no member.
  if (ARow.Started != 0) line += ",\"started\":" + JsonString(UtcTimeText(ARow.Started));
  line += ",\"facts\":" + FactsText(ARow.Facts);
  return line + "}\n";
}

// Reads the members of one object, remembering whether every one was there as it must be.
class TMemberReader {
 public:
  // A value that is not an object leaves the reader failed from the start.
  explicit TMemberReader(const TJsonValue& AObject) : FObject(AObject) {
    FGood = AObject.Kind == TJsonValue::jkObject;
  }
  bool Good() const { return FGood; }

  // Each accessor marks the reader failed on a missing or wrongly typed member and returns a
  // default, so a caller reads every member first and checks Good once.
  bool Flag(std::string_view AName) {
    const TJsonValue* value = FObject.Find(AName);
    if (!value || value->Kind != TJsonValue::jkBool) return Fail();
    return value->Bool;
  }
  std::int64_t Number(std::string_view AName) {
    const TJsonValue* value = FObject.Find(AName);
    const std::optional<std::int64_t> number = value ? value->Integer() : std::nullopt;
    // The comma operator runs Fail and then returns 0.
    if (!number) return Fail(), 0;
    return *number;
  }
  int SmallNumber(std::string_view AName) {
    const std::int64_t number = Number(AName);
    // A value outside the int range fails instead of being cut to fit.
    if (number < INT32_MIN || number > INT32_MAX) return Fail(), 0;
    return static_cast<int>(number);
  }
  // A string; empty when it is null or missing and AOptional.
  std::string Text(std::string_view AName, bool AOptional) {
    const TJsonValue* value = FObject.Find(AName);
    // Null counts as missing: it is allowed only when the member is optional.
    if (!value || value->Kind == TJsonValue::jkNull)
      return AOptional ? std::string() : (Fail(), "");
    if (value->Kind != TJsonValue::jkString) return Fail(), "";
    return value->Text;
  }
  // A file name of JsonNameMembers; empty when missing and AOptional.
  std::string Name(std::string_view AName, bool AOptional) {
    // Presence is checked first so that a missing optional name is not a failure, while a present
    // but unreadable one is.
    if (!FObject.Find(AName)) return AOptional ? std::string() : (Fail(), "");
    const std::optional<std::string> name = JsonNameOf(FObject, AName);
    if (!name) return Fail(), "";
    return *name;
  }
  bool Has(std::string_view AName) const { return FObject.Find(AName) != nullptr; }
  // It returns false, so Flag can return it as the flag's value.
  bool Fail() { return FGood = false; }

 private:
  const TJsonValue& FObject;
  bool FGood = true;
};

// Every member is required; a single missing or mistyped one gives no facts, and the row is then
// rejected.
std::optional<TProbeFacts> FactsOf(const TJsonValue& AObject) {
  TMemberReader reader(AObject);
  TProbeFacts facts;
  facts.Opened = reader.Flag("opened");
  facts.VideoWidth = reader.SmallNumber("width");
  facts.VideoHeight = reader.SmallNumber("height");
  facts.HasAudio = reader.Flag("audio");
  facts.HasVideo = reader.Flag("video");
  facts.Duration = reader.Number("duration");
  facts.FrameRateNum = reader.SmallNumber("rate_num");
  facts.FrameRateDen = reader.SmallNumber("rate_den");
  facts.Seekable = reader.Flag("seekable");
  if (!reader.Good()) return std::nullopt;
  return facts;
}

std::optional<TQueueRow> RowOf(std::string_view ALine) {
  const std::optional<TJsonValue> json = ParseJson(ALine);
  if (!json) return std::nullopt;
  TMemberReader reader(*json);
  TQueueRow queued;
  TRowRecord& row = queued.Row;
  row.Input = reader.Name("input", false);
  row.SubFolder = reader.Name("subfolder", true);
  row.Checked = reader.Flag("checked");
  // A missing or null status reads as empty text and is looked up like any other name. An unknown
  // one rejects the row at once.
  const std::optional<TRowStatus> status = StatusOfName(reader.Text("status", true));
  if (!status) return std::nullopt;
  row.Status = *status;
  if (reader.Has("kind")) {
    const std::optional<TFailureKind> kind = FailureKindOfName(reader.Text("kind", false));
    if (!kind) return std::nullopt;
    row.Failure = TFailure{*kind, reader.SmallNumber("code"), reader.Text("where", false),
                           reader.Text("reason", false)};
  }
  row.Output = reader.Name("output", true);
  // Without the member, Size stays none, and the restored row cannot be matched with a file on the
  // disk.
  if (reader.Has("size")) queued.Size = reader.Number("size");
  if (reader.Has("started")) {
    const std::optional<std::time_t> started = UtcTimeOf(reader.Text("started", false));
    if (!started) return std::nullopt;
    row.Started = *started;
  }
  const TJsonValue* facts = json->Find("facts");
  const std::optional<TProbeFacts> read = facts ? FactsOf(*facts) : std::nullopt;
  // The checks come last because the reader collects failures from all the members above. A row
  // also needs its facts object and an input name.
  if (!read || !reader.Good() || row.Input.empty()) return std::nullopt;
  row.Facts = *read;
  return queued;
}

// The user's state folder; empty without one.
TPathFileName UserStateFolder() {
  // XDG_STATE_HOME is used only when it is absolute. Otherwise HOME gives, for example, "/home/u"
  // → "/home/u/.local/state".
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return IncludeTrailingPathDelimiter(home) + ".local/state";
  return {};
}

// The whole text of a regular file of at most cMaxQueueSize bytes: 0, or an errno value (EFBIG:
// larger; EINVAL: not a regular file). The open neither blocks on a FIFO nor follows a link.
int ReadQueueFile(const TPathFileName& AName, std::string& AText) {
  // With O_NOFOLLOW a link fails with ELOOP, which LoadQueueFile reports as a link. O_NONBLOCK
  // keeps the open from waiting on a FIFO, which fstat then turns away as not regular.
  const int file = ::open(AName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return errno;
  int error = 0;
  struct stat st {};
  // The size is checked here before reading and again in the loop, since the file can grow while
  // it is read.
  if (::fstat(file, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (static_cast<std::uint64_t>(st.st_size) > cMaxQueueSize)
    error = EFBIG;
  AText.clear();
  char buffer[65536];
  while (error == 0) {
    const ssize_t n = ::read(file, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; a result of 0 ends the loop at the end of the
    // file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    AText.append(buffer, static_cast<std::size_t>(n));
    if (AText.size() > cMaxQueueSize) error = EFBIG;
  }
  ::close(file);
  return error;
}

}  // namespace

// The header's row count lets the reader tell a whole list from a cut one. For example, two rows
// give {"vorandel-queue":1,"rows":2} followed by two row lines.
std::string QueueText(const std::vector<TRowRecord>& ARows) {
  std::string text = "{\"" + std::string(cFormatName) + "\":" + std::to_string(cFormatVersion) +
                     ",\"rows\":" + std::to_string(ARows.size()) + "}\n";
  for (const TRowRecord& row : ARows) text += RowLine(row);
  return text;
}

TQueueRead ReadQueueText(std::string_view AText) {
  TQueueRead read;
  const auto failed = [&read](TQueueState AState, std::string AWhy) {
    read.State = AState;
    read.Rows.clear();
    read.Why = std::move(AWhy);
    return read;
  };
  if (AText.empty()) return failed(qsDamaged, "it is empty");
  const std::size_t headerEnd = AText.find('\n');
  const std::optional<TJsonValue> header =
      ParseJson(AText.substr(0, headerEnd == std::string_view::npos ? AText.size() : headerEnd));
  const TJsonValue* format = header ? header->Find(cFormatName) : nullptr;
  // A header that does not parse or does not carry this version is foreign rather than damaged, so
  // the file is set aside as ".foreign".
  if (!format || format->Integer() != cFormatVersion)
    return failed(qsForeign, "it is not a list this program wrote");
  const TJsonValue* count = header->Find("rows");
  const std::optional<std::int64_t> rows = count ? count->Integer() : std::nullopt;
  if (!rows || *rows < 0) return failed(qsDamaged, "its first line does not count its rows");
  // Because the text ends in "\n", headerEnd was found and every line below has its end, so the
  // remove_prefix calls stay in range.
  if (AText.back() != '\n') return failed(qsDamaged, "it ends inside a line");
  AText.remove_prefix(headerEnd + 1);
  int number = 1;
  while (!AText.empty()) {
    ++number;
    const std::size_t end = AText.find('\n');
    std::optional<TQueueRow> row = RowOf(AText.substr(0, end));
    if (!row) return failed(qsDamaged, "line " + std::to_string(number) + " is not a row");
    read.Rows.push_back(std::move(*row));
    AText.remove_prefix(end + 1);
  }
  // For example, a header counting 3 rows over 2 row lines gives "it holds 2 of its 3 rows".
  if (static_cast<std::int64_t>(read.Rows.size()) != *rows)
    return failed(qsDamaged, "it holds " + std::to_string(read.Rows.size()) + " of its " +
                                 std::to_string(*rows) + " rows");
  return read;
}

std::vector<TRowRecord> RestoredRows(const std::vector<TQueueRow>& ARows) {
  std::vector<TRowRecord> rows;
  rows.reserve(ARows.size());
  for (const TQueueRow& queued : ARows) {
    TRowRecord row = queued.Row;
    // What is on the disk now, read as a resumed journal reads its last line of the input.
    TJournalRecord last;
    last.Input = row.Input;
    last.Output = row.Output;
    last.Status = StatusName(row.Status);
    last.Size = queued.Size;
    if (row.Started != 0) last.Time = UtcTimeText(row.Started);
    const TResumePlan plan = ResumePlanOf(last);
    row.DoneEarlier = plan.DoneEarlier;
    row.OwnEarlier = plan.OwnEarlier;
    // A row that was converting when the list was written was cut short. It goes back to no status
    // with an interrupted failure, so it is converted again, into its OwnEarlier file when the
    // plan found one.
    if (row.Status == rsConverting) {
      row.Status = rsNone;
      row.Failure = TFailure{fkInterrupted, 0, "", cInterruptedReason};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows that failed, were skipped or are done do not count; rows with no status, converting or
// aborted do.
bool HasUnconvertedRows(const std::vector<TRowRecord>& ARows) {
  for (const TRowRecord& row : ARows)
    if (row.Status == rsNone || row.Status == rsConverting || row.Status == rsAbort) return true;
  return false;
}

// The name is empty when neither variable gives an absolute folder.
TPathFileName QueueFileName() {
  const TPathFileName state = UserStateFolder();
  return state.empty() ? state : IncludeTrailingPathDelimiter(state) + "vorandel/queue.jsonl";
}

bool WriteQueueFile(const TPathFileName& AName, const std::vector<TRowRecord>& ARows,
                    std::string& AError) {
  // The folders get mode 0700 and the file mode 0600: only the owner can read or write them.
  if (const int error = CreateFolders(ExtractFilePath(AName), 0700)) {
    AError = ExtractFilePath(AName) + ": " + std::strerror(error);
    return false;
  }
  return WriteFileSafely(AName, QueueText(ARows), true, AError, 0600);
}

TQueueLoad LoadQueueFile(const TPathFileName& AName) {
  TQueueLoad load;
  std::string text;
  const int error = ReadQueueFile(AName, text);
  // A missing file is the normal first start: an empty load with no log line.
  if (error == ENOENT) return load;
  TQueueRead read;
  if (error == 0) {
    read = ReadQueueText(text);
  } else {
    // Read errors other than a missing file count as foreign.
    read.State = qsForeign;
    read.Why = error == EINVAL  ? "it is not a regular file"
               : error == EFBIG ? "it is far larger than a list"
               : error == ELOOP ? "it is a link"
                                : std::strerror(error);
  }
  if (read.State == qsRead) {
    load.Rows = std::move(read.Rows);
    return load;
  }
  // A damaged or foreign file is moved aside with a suffix that tells which, so that this
  // session's list does not write over it.
  TPathFileName aside;
  const int setAside =
      SetFileAside(AName, read.State == qsDamaged ? ".damaged" : ".foreign", aside);
  load.LogLine = AName + ": the list of the last session is not restored: " + read.Why;
  if (setAside == 0) {
    load.LogLine += "; it is kept as " + aside;
  } else {
    // Never written over: this session keeps its list in memory only.
    load.Writable = false;
    load.LogLine += "; it could not be set aside (" + std::string(std::strerror(setAside)) +
                    "), so this session's list is not kept";
  }
  return load;
}
