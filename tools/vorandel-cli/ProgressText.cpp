// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress of a conversion prints: the text line, the time left in whole seconds and
// the JSON lines for scripts.
#include "ProgressText.h"

#include <algorithm>

#include "ConversionProgress.h"
#include "TextFormat.h"

std::string ReadProgressFormat(const std::string& AValue, TProgressFormat& AFormat) {
  if (AValue == "text")
    AFormat = pfText;
  else if (AValue == "json")
    AFormat = pfJson;
  else
    return "Unknown progress format: " + AValue + " (text or json)";
  return "";
}

std::optional<std::int64_t> RoundedSeconds(std::optional<std::int64_t> ATime) {
  if (!ATime) return std::nullopt;
  // In two parts, so that the largest time does not overflow.
  return *ATime / 1000000 + (*ATime % 1000000 >= 500000 ? 1 : 0);
}

std::string ProgressLine(int AFrameNumber, int AFPS, std::int64_t ASize, float ABitRate,
                         std::int64_t ACurrentDuration, std::int64_t ATotalDuration) {
  std::string line;
  if (AFrameNumber >= 0) line = Format("frame=%5d fps=%3d ", AFrameNumber, AFPS);
  const std::int64_t t = std::max<std::int64_t>(ACurrentDuration, 0);
  line +=
      Format("size=%8.0fkB time=%02d:%02d:%02d.%02d bitrate=%6.1fkbits/s", ASize / 1024.0,
             static_cast<int>(t / 3600000000LL), static_cast<int>(t / 60000000LL % 60),
             static_cast<int>(t / 1000000 % 60), static_cast<int>(t % 1000000 / 10000), ABitRate);
  if (const std::optional<int> percent = PercentDone(t, ATotalDuration))
    line += Format(" %3d%%", *percent);
  return line;
}

namespace {

// The escape of a control character or a stray byte ("\n", "\x1b"); empty for a character
// that is shown as it is. AChar is one UTF-8 character, or one stray byte.
std::string EscapeOf(std::string_view AChar, bool AStray) {
  const unsigned char c = static_cast<unsigned char>(AChar[0]);
  // C1 control characters, U+0080 to U+009F, are terminal controls too.
  const bool c1 = AChar.size() == 2 && c == 0xC2 && static_cast<unsigned char>(AChar[1]) < 0xA0;
  if (!AStray && !c1 && c >= 0x20 && c != 0x7F) return {};
  switch (AStray ? 0 : c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    case 0x1B:
      return "\\e";
    default:
      break;
  }
  std::string escaped;
  for (unsigned char byte : AChar) escaped += Format("\\x%02X", byte);
  return escaped;
}

// The text with its control characters and stray bytes escaped; AQuoted also escapes "\\" and
// "'", as inside $'...'.
std::string Escaped(std::string_view AText, bool AQuoted) {
  std::string out;
  while (!AText.empty()) {
    const std::size_t length = UTF8CharLength(AText);
    const std::string_view one = AText.substr(0, length == 0 ? 1 : length);
    std::string escape = EscapeOf(one, length == 0);
    if (escape.empty() && AQuoted && (one == "\\" || one == "'")) {
      escape.push_back('\\');
      escape += one;
    }
    out += escape.empty() ? std::string(one) : escape;
    AText.remove_prefix(one.size());
  }
  return out;
}

template <class T>
std::string JsonValue(const std::optional<T>& AValue) {
  if (!AValue) return "null";
  if constexpr (std::is_same_v<T, std::string>)
    return JsonString(*AValue);
  else
    return std::to_string(*AValue);
}

}  // namespace

std::string ProgressJson(const TProgressRecord& ARecord) {
  return "{\"file\":" + JsonString(ARecord.File) + ",\"output\":" + JsonValue(ARecord.Output) +
         ",\"status\":" + JsonString(ARecord.Status) +
         ",\"percent\":" + JsonValue(ARecord.Percent) + ",\"frame\":" + JsonValue(ARecord.Frame) +
         ",\"size\":" + JsonValue(ARecord.Size) + ",\"time_left\":" + JsonValue(ARecord.TimeLeft) +
         ",\"reason\":" + JsonValue(ARecord.Reason) + ",\"kind\":" + JsonValue(ARecord.Kind) + "}";
}

std::string PrintableName(std::string_view AName) {
  if (Escaped(AName, false) == AName) return std::string(AName);
  return "$'" + Escaped(AName, true) + "'";
}

std::string PrintableText(std::string_view AText) {
  while (!AText.empty() && (AText.back() == '\n' || AText.back() == '\r')) AText.remove_suffix(1);
  return Escaped(AText, false);
}
