// SPDX-License-Identifier: GPL-3.0-or-later
// The option records built from option text.
#include "FFEncodeText.h"

#include <array>
#include <cstdint>

#include "options/FFmpegOptionText.h"
#include "options/FFmpegValues.h"

namespace {

// Text that is not an Int64, such as "1.5" or an empty value, gives cNoTimeValue (no time).
// "2000000" gives 2000000 microseconds.
std::int64_t TimeOrNone(const std::string& AValue) {
  std::int64_t time = 0;
  return TryStrToInt64(AValue, time) ? time : cNoTimeValue;
}

void KeepLine(std::string& AExtOptions, const TOptionLine& ALine) {
  // The line is rebuilt as name "=" value LF with the name's case kept. Name "Threads" with value
  // "2" appends "Threads=2\n".
  AExtOptions += ALine.Name + "=" + ALine.Value + "\n";
}

struct TFlagField {
  const char* Name;  // lower case
  bool TOutputOptions::*Field;
};

// The names are lower case because SetOutputField receives names already lower-cased.
constexpr std::array<TFlagField, 6> cFlagFields{{
    {"audiohook", &TOutputOptions::AudioHook},
    {"videoinputhook", &TOutputOptions::VideoInputHook},
    {"videooutputhook", &TOutputOptions::VideoOutputHook},
    {"frameinputhook", &TOutputOptions::FrameInputHook},
    {"frameoutputhook", &TOutputOptions::FrameOutputHook},
    {"join", &TOutputOptions::Join},
}};

// Sets the record field the line names; false when it names none.
bool SetOutputField(TOutputOptions& AOptions, const std::string& AName, const std::string& AValue) {
  for (const TFlagField& flag : cFlagFields) {
    if (AName != flag.Name) continue;
    // A matching flag name ends the search. ParseFlag decides the value, false exactly for "0"
    // according to the text functions' contract.
    AOptions.*flag.Field = ParseFlag(AValue);
    return true;
  }
  if (AName == "videohookbitspixel") {
    // A value that is not an integer, such as "abc", puts the depth back to 24 rather than keeping
    // an earlier line's value.
    if (!TryStrToInt(AValue, AOptions.VideoHookBitsPixel)) AOptions.VideoHookBitsPixel = 24;
  } else if (AName == "timestart") {
    AOptions.TimeStart = TimeOrNone(AValue);
  } else if (AName == "timelength") {
    AOptions.TimeLength = TimeOrNone(AValue);
  } else {
    return false;
  }
  return true;
}

}  // namespace

TInputOptions InputOptionsFromText(const std::string& AText) {
  TInputOptions options;
  // Lines are handled in text order, so a later TimeStart line replaces an earlier one.
  for (const TOptionLine& line : ParseOptionText(AText)) {
    if (LowerCase(line.Name) == "timestart")
      options.TimeStart = TimeOrNone(line.Value);
    else
      KeepLine(options.ExtOptions, line);
  }
  return options;
}

TOutputOptions OutputOptionsFromText(const std::string& AText) {
  TOutputOptions options;
  // Lines that set no record field are kept in ExtOptions in their original order.
  for (const TOptionLine& line : ParseOptionText(AText))
    if (!SetOutputField(options, LowerCase(line.Name), line.Value))
      KeepLine(options.ExtOptions, line);
  return options;
}
