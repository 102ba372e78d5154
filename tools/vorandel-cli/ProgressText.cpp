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

// The length of the UTF-8 character at the start of the text; 0 when it is none (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t UTF8CharLength(std::string_view AText) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(AText[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (AText.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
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

std::string JsonString(std::string_view AText) {
  std::string json = "\"";
  while (!AText.empty()) {
    const std::size_t length = UTF8CharLength(AText);
    const char c = AText[0];
    if (length == 0) {
      json += "\\ufffd";
      AText.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      json += Format("\\u%04x", static_cast<unsigned char>(c));
    } else {
      json.append(AText.substr(0, length));
    }
    AText.remove_prefix(length);
  }
  return json + "\"";
}

std::string ProgressJson(const TProgressRecord& ARecord) {
  return "{\"file\":" + JsonString(ARecord.File) + ",\"output\":" + JsonValue(ARecord.Output) +
         ",\"status\":" + JsonString(ARecord.Status) +
         ",\"percent\":" + JsonValue(ARecord.Percent) + ",\"frame\":" + JsonValue(ARecord.Frame) +
         ",\"size\":" + JsonValue(ARecord.Size) + ",\"time_left\":" + JsonValue(ARecord.TimeLeft) +
         ",\"reason\":" + JsonValue(ARecord.Reason) + ",\"kind\":" + JsonValue(ARecord.Kind) + "}";
}
