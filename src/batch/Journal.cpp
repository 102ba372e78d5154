// SPDX-License-Identifier: GPL-3.0-or-later
// A batch's journal: its lines, reading them back, and what a resumed run makes of them.
#include "Journal.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "JsonText.h"

namespace {

std::string NullOr(const std::string& AText) {
  return AText.empty() ? "null" : JsonString(AText);
}

std::string NullOr(const std::optional<std::int64_t>& ANumber) {
  return ANumber ? std::to_string(*ANumber) : "null";
}

// A string member, or empty when it is null or missing; none when it is something else.
std::optional<std::string> TextOf(const TJsonValue& AObject, std::string_view AName) {
  const TJsonValue* value = AObject.Find(AName);
  if (!value || value->Kind == TJsonValue::jkNull) return std::string();
  if (value->Kind != TJsonValue::jkString) return std::nullopt;
  return value->Text;
}

// A whole-number member: none when null or missing; false when it is something else.
bool NumberOf(const TJsonValue& AObject, std::string_view AName,
              std::optional<std::int64_t>& ANumber) {
  const TJsonValue* value = AObject.Find(AName);
  if (!value || value->Kind == TJsonValue::jkNull) return true;
  ANumber = value->Integer();
  return ANumber.has_value();
}

// How far a file's time may be before a record's (whole seconds, file systems' coarse clocks).
constexpr std::time_t cClockSlack = 2;

std::string UtcNow() {
  return UtcTimeText(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

}  // namespace

std::optional<std::time_t> UtcTimeOf(const std::string& AText) {
  std::tm utc{};
  const char* end = strptime(AText.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (!end || *end) return std::nullopt;
  return timegm(&utc);
}

std::string UtcTimeText(std::time_t ATime) {
  std::tm utc{};
  gmtime_r(&ATime, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string JournalLine(const TJournalRecord& ARecord) {
  // Appended in steps: "{" + a temporary string trips GCC 12's false -Wrestrict at -O2.
  std::string line = "{";
  line += JsonNameMembers("input", ARecord.Input);
  line += ",";
  line += ARecord.Output.empty() ? "\"output\":null" : JsonNameMembers("output", ARecord.Output);
  line += ",\"status\":" + JsonString(ARecord.Status);
  line += ",\"reason\":" + NullOr(ARecord.Reason);
  line += ",\"kind\":" + NullOr(ARecord.Kind);
  line += ",\"size\":" + NullOr(ARecord.Size);
  line += ",\"duration\":" + NullOr(ARecord.Duration);
  line += ",\"time\":" + NullOr(ARecord.Time);
  return line + "}\n";
}

std::optional<TJournalRecord> ParseJournalLine(std::string_view ALine) {
  const std::optional<TJsonValue> json = ParseJson(ALine);
  if (!json || json->Kind != TJsonValue::jkObject) return std::nullopt;
  TJournalRecord record;
  const std::optional<std::string> input = JsonNameOf(*json, "input");
  const std::optional<std::string> status = TextOf(*json, "status");
  if (!input || input->empty() || !status || status->empty()) return std::nullopt;
  record.Input = *input;
  record.Status = *status;
  if (const TJsonValue* output = json->Find("output");
      output && output->Kind != TJsonValue::jkNull) {
    const std::optional<std::string> name = JsonNameOf(*json, "output");
    if (!name) return std::nullopt;
    record.Output = *name;
  }
  const std::optional<std::string> reason = TextOf(*json, "reason");
  const std::optional<std::string> kind = TextOf(*json, "kind");
  const std::optional<std::string> time = TextOf(*json, "time");
  if (!reason || !kind || !time || !NumberOf(*json, "size", record.Size) ||
      !NumberOf(*json, "duration", record.Duration))
    return std::nullopt;
  record.Reason = *reason;
  record.Kind = *kind;
  record.Time = *time;
  return record;
}

TPathFileName JournalKeyOf(const TPathFileName& AName) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(AName, error);
  return (error ? std::filesystem::path(AName) : absolute).lexically_normal().string();
}

TJournalText ReadJournalText(std::string_view AText) {
  TJournalText journal;
  int number = 0;
  while (!AText.empty()) {
    ++number;
    const std::size_t end = AText.find('\n');
    if (end == std::string_view::npos) {
      journal.TornEnd = true;
      break;
    }
    const std::string_view line = AText.substr(0, end);
    AText.remove_prefix(end + 1);
    if (line.empty()) continue;
    if (std::optional<TJournalRecord> record = ParseJournalLine(line)) {
      ++journal.Records;
      journal.Last[JournalKeyOf(record->Input)] = std::move(*record);
    } else {
      journal.DamagedLines.push_back(number);
    }
  }
  return journal;
}

TJournalRecord JournalStartOf(const TPathFileName& AInput, const TPathFileName& AOutput) {
  TJournalRecord record;
  record.Input = JournalKeyOf(AInput);
  if (!AOutput.empty()) record.Output = JournalKeyOf(AOutput);
  record.Status = cStartedStatus;
  record.Time = UtcNow();
  return record;
}

TJournalRecord JournalRecordOf(const TPathFileName& AInput, const TRowRecord& ARow,
                               std::int64_t ANow) {
  TJournalRecord record;
  record.Input = JournalKeyOf(AInput);
  if (!ARow.Output.empty()) {
    record.Output = JournalKeyOf(ARow.Output);
    if (const std::int64_t size = FileSizeOf(ARow.Output); size >= 0) record.Size = size;
  }
  record.Status = RowStatusText(ARow.Status);
  if (ARow.Failure) {
    record.Reason = ARow.Failure->Message;
    record.Kind = FailureKindName(ARow.Failure->Kind);
  }
  // A skipped row did not convert.
  if (ARow.Status != rsSkipped) record.Duration = ARow.Clock.Elapsed(ANow) / 1000;
  record.Time = UtcNow();
  return record;
}

TResumePlan ResumePlanOf(const TJournalRecord& ARecord) {
  TResumePlan plan;
  if (ARecord.Output.empty()) return plan;
  // The file itself, not what a link leads to.
  struct stat st {};
  if (::lstat(ARecord.Output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return plan;
  if (ARecord.Status == cStartedStatus) {
    // Killed while it converted: its name was free when it started, so a file that has appeared
    // under it since is the conversion's own, put in place before its end was written down.
    const std::optional<std::time_t> started = UtcTimeOf(ARecord.Time);
    if (started && st.st_mtime >= *started - cClockSlack) plan.OwnEarlier = ARecord.Output;
    return plan;
  }
  // Else it is the file with the size the journal wrote down.
  if (!ARecord.Size || st.st_size != *ARecord.Size) return plan;
  if (ARecord.Status == RowStatusText(rsDone) || ARecord.Status == RowStatusText(rsSkipped))
    plan.DoneEarlier = ARecord.Output;
  else
    plan.OwnEarlier = ARecord.Output;
  return plan;
}
