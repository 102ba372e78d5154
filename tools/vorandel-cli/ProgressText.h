// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress of a conversion prints: the text line, the time left in whole seconds and
// the JSON lines for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "JsonText.h"

enum TProgressFormat { pfText, pfJson };

// Reads the value of "--progress" ("text" or "json") into AFormat; the reason when it is
// neither, else empty.
std::string ReadProgressFormat(const std::string& AValue, TProgressFormat& AFormat);

// A time of 0 or more microseconds as whole seconds, halves rounded up; none stays none.
std::optional<std::int64_t> RoundedSeconds(std::optional<std::int64_t> ATime);

// "frame= 120 fps= 30 size= 512kB time=00:00:04.00 bitrate= 1048.6kbits/s 80%"; the frame part
// is left out without video, the percentage without an expected duration.
std::string ProgressLine(int AFrameNumber, int AFPS, std::int64_t ASize, float ABitRate,
                         std::int64_t ACurrentDuration, std::int64_t ATotalDuration);

// One progress step or the result of one file.
struct TProgressRecord {
  std::string File;                   // the input
  std::optional<std::string> Output;  // the output file, once known
  std::string Status;                 // cConverting while it runs, then the file's final status
  std::optional<int> Percent;
  std::optional<int> Frame;              // frames written; none without video
  std::optional<std::int64_t> Size;      // bytes written
  std::optional<std::int64_t> TimeLeft;  // seconds
  std::optional<std::string> Reason;     // why it failed
  std::optional<std::string> Kind;       // the kind of failure ("open-input"; "stopped")
};

// The status of a progress step; a file's final status is its row's (RowStatus.h).
inline constexpr const char* cConverting = "Converting";

// The record as one line of JSON, every field present (null when it has no value):
// {"file":"a.rm","output":null,"status":"Converting","percent":42,"frame":120,"size":524288,
// "time_left":12,"reason":null,"kind":null}
std::string ProgressJson(const TProgressRecord& ARecord);

// A file name as a status line or a message on standard error shows it: as it is when it is UTF-8
// text without control characters; otherwise in the shell's $'...' quoting, where a control
// character is "\n", "\t", ... or "\xHH", as is each byte that is not part of a UTF-8
// character, and "\\" and "\'" are the backslash and the quote. A newline or a terminal's
// control code in a name then neither splits the line nor reaches the terminal.
std::string PrintableName(std::string_view AName);
// A message (a failure's reason, a line of the log) with its control characters and stray bytes
// escaped as in PrintableName, without the quoting; line ends at its end are left out.
std::string PrintableText(std::string_view AText);
