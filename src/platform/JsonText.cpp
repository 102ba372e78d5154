// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text: strings written as JSON, a reader of JSON values, and file names as JSON.
#include "JsonText.h"

#include <charconv>

#include "TextFormat.h"

// The text must not be empty, and every caller here checks first. The range allowed for the second
// byte rules out overlong forms and out-of-range code points. After E0 it must be A0..BF, so E0 80
// 80 gives 0. After ED it is at most 9F, which excludes the surrogates. After F0 it is at least
// 90, and after F4 at most 8F, which stops at U+10FFFF. C0, C1, F5..FF and a lone continuation
// byte 80..BF are never leads.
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
  // A character cut off by the end of the text also gives 0; the bytes after the second need only
  // be continuation bytes.
  if (AText.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

bool IsUTF8(std::string_view AText) {
  while (!AText.empty()) {
    const std::size_t length = UTF8CharLength(AText);
    if (length == 0) return false;
    AText.remove_prefix(length);
  }
  return true;
}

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

// ---- Reading ----------------------------------------------------------------------------------

namespace {

// The top value has depth 0, and each array or object gives its items one more. A value deeper
// than 64 fails the parse before it recurses, which bounds the stack.
constexpr int cMaxDepth = 64;

class TJsonReader {
 public:
  explicit TJsonReader(std::string_view AText) : FText(AText) {}

  // The value must take the whole text: trailing blanks are skipped, and anything else after the
  // value makes the parse fail.
  std::optional<TJsonValue> Document() {
    TJsonValue value;
    if (!Value(value, 0)) return std::nullopt;
    Blanks();
    if (FPos != FText.size()) return std::nullopt;
    return value;
  }

 private:
  void Blanks() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' ||
                                   FText[FPos] == '\n' || FText[FPos] == '\r'))
      ++FPos;
  }
  // Advances only on a full match, so a failed Take leaves the position where it was; substr
  // shortens the comparison at the end of the text.
  bool Take(std::string_view AWord) {
    if (FText.substr(FPos, AWord.size()) != AWord) return false;
    FPos += AWord.size();
    return true;
  }
  bool Value(TJsonValue& AValue, int ADepth) {
    if (ADepth > cMaxDepth) return false;
    Blanks();
    if (FPos >= FText.size()) return false;
    // The first byte picks the kind. null keeps the default kind jkNull and false keeps Bool
    // false, so neither needs an assignment. Anything else, including a stray byte, is tried as a
    // number, which fails unless it starts with '-' or a digit.
    switch (FText[FPos]) {
      case '{':
        return Object(AValue, ADepth);
      case '[':
        return Array(AValue, ADepth);
      case '"':
        AValue.Kind = TJsonValue::jkString;
        return String(AValue.Text);
      case 't':
        AValue.Kind = TJsonValue::jkBool;
        AValue.Bool = true;
        return Take("true");
      case 'f':
        AValue.Kind = TJsonValue::jkBool;
        return Take("false");
      case 'n':
        return Take("null");
      default:
        return Number(AValue);
    }
  }
  // Members keep their written order and duplicates are all kept; Find takes the last. A trailing
  // comma, as in {"a":1,}, fails because a name must follow every comma.
  bool Object(TJsonValue& AValue, int ADepth) {
    AValue.Kind = TJsonValue::jkObject;
    ++FPos;
    Blanks();
    if (Take("}")) return true;
    for (;;) {
      Blanks();
      std::string name;
      if (FPos >= FText.size() || FText[FPos] != '"' || !String(name)) return false;
      Blanks();
      if (!Take(":")) return false;
      TJsonValue member;
      if (!Value(member, ADepth + 1)) return false;
      AValue.Members.push_back({std::move(name), std::move(member)});
      Blanks();
      if (Take("}")) return true;
      if (!Take(",")) return false;
    }
  }
  bool Array(TJsonValue& AValue, int ADepth) {
    AValue.Kind = TJsonValue::jkArray;
    ++FPos;
    Blanks();
    if (Take("]")) return true;
    for (;;) {
      TJsonValue item;
      if (!Value(item, ADepth + 1)) return false;
      AValue.Items.push_back(std::move(item));
      Blanks();
      if (Take("]")) return true;
      if (!Take(",")) return false;
    }
  }
  // The accepted text is kept as written, so "-0.5e+3" gives Text "-0.5e+3". A leading zero takes
  // no more digits, so "01" stops after the 0 and the caller fails on the unread 1.
  bool Number(TJsonValue& AValue) {
    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    const std::size_t start = FPos;
    const auto digits = [this] {
      const std::size_t from = FPos;
      while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') ++FPos;
      return FPos - from;
    };
    Take("-");
    if (Take("0")) {
      // no further integer digits after a leading zero
    } else if (digits() == 0) {
      return false;
    }
    // Take consumes the dot first, so "1." fails for want of a fraction digit.
    if (Take(".") && digits() == 0) return false;
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      ++FPos;
      // At most one sign may follow the exponent letter.
      if (!Take("+")) Take("-");
      if (digits() == 0) return false;
    }
    AValue.Kind = TJsonValue::jkNumber;
    AValue.Text = std::string(FText.substr(start, FPos - start));
    return true;
  }
  // Exactly four hex digits are required, and from_chars must end at the fourth. So "12g4", or
  // fewer than four bytes left, fails without moving the position.
  std::optional<unsigned> Hex4() {
    if (FText.size() - FPos < 4) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(FText.data() + FPos, FText.data() + FPos + 4, value, 16);
    if (error != std::errc() || end != FText.data() + FPos + 4) return std::nullopt;
    FPos += 4;
    return value;
  }
  // Code points below 0x80 take one byte, below 0x800 two, below 0x10000 three, and the rest four;
  // each continuation byte carries six bits. The reader passes at most 0x10FFFF.
  static void AppendUTF8(std::string& AOut, unsigned ACode) {
    if (ACode < 0x80) {
      AOut += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
      AOut += static_cast<char>(0xC0 | (ACode >> 6));
      AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
      AOut += static_cast<char>(0xE0 | (ACode >> 12));
      AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
      AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
      AOut += static_cast<char>(0xF0 | (ACode >> 18));
      AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
      AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
      AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    }
  }
  bool String(std::string& AOut) {
    ++FPos;  // the opening quote
    while (FPos < FText.size()) {
      const unsigned char c = static_cast<unsigned char>(FText[FPos]);
      if (c == '"') {
        ++FPos;
        return true;
      }
      // Raw control characters must be escaped in JSON, so one inside the quotes fails. Other
      // bytes must form whole UTF-8 characters, which keeps Text valid UTF-8.
      if (c < 0x20) return false;
      if (c != '\\') {
        const std::size_t length = UTF8CharLength(FText.substr(FPos));
        if (length == 0) return false;
        AOut.append(FText.substr(FPos, length));
        FPos += length;
        continue;
      }
      // A backslash as the last byte of the text fails here, before any escape letter is read.
      if (++FPos >= FText.size()) return false;
      const char escape = FText[FPos++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          AOut += escape;
          break;
        case 'b':
          AOut += '\b';
          break;
        case 'f':
          AOut += '\f';
          break;
        case 'n':
          AOut += '\n';
          break;
        case 'r':
          AOut += '\r';
          break;
        case 't':
          AOut += '\t';
          break;
        case 'u': {
          std::optional<unsigned> code = Hex4();
          if (!code) return false;
          if (*code >= 0xDC00 && *code <= 0xDFFF) return false;
          if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!Take("\\u")) return false;
            const std::optional<unsigned> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUTF8(AOut, *code);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  std::string_view FText;
  std::size_t FPos = 0;
};

}  // namespace

// Scans every member without stopping early, so a repeated name yields its last value; a value
// that is no object has no members and gives null.
const TJsonValue* TJsonValue::Find(std::string_view AName) const {
  const TJsonValue* found = nullptr;
  for (const auto& [name, value] : Members)
    if (name == AName) found = &value;
  return found;
}

// from_chars must use the whole text, so "1.5", "1e3" or a number beyond 64 bits give none even
// though they are JSON numbers; "-0" gives 0.
std::optional<std::int64_t> TJsonValue::Integer() const {
  if (Kind != jkNumber) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (error != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
  return value;
}

std::optional<TJsonValue> ParseJson(std::string_view AText) {
  return TJsonReader(AText).Document();
}

// ---- File names -------------------------------------------------------------------------------

std::string JsonNameMembers(std::string_view AKey, std::string_view AName) {
  std::string members = JsonString(AKey);
  members += ':';
  members += JsonString(AName);
  if (!IsUTF8(AName)) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely of an overlap in a chain of '+'.
    std::string bytesKey(AKey);
    bytesKey += "_bytes";
    members += ',';
    members += JsonString(bytesKey);
    members += ":\"";
    members += Base64(AName);
    members += '"';
  }
  return members;
}

std::optional<std::string> JsonNameOf(const TJsonValue& AObject, std::string_view AKey) {
  // The bytes member wins over the text one. When it is there but is not a string, or is not valid
  // base64, the result is none even if the text member is fine.
  if (const TJsonValue* bytes = AObject.Find(std::string(AKey) + "_bytes")) {
    if (bytes->Kind != TJsonValue::jkString) return std::nullopt;
    return FromBase64(bytes->Text);
  }
  const TJsonValue* text = AObject.Find(AKey);
  if (!text || text->Kind != TJsonValue::jkString) return std::nullopt;
  return text->Text;
}

namespace {

// The index of a digit in this alphabet is its six-bit value.
constexpr std::string_view cBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64(std::string_view ABytes) {
  std::string text;
  // Each group of three bytes becomes four digits. A last group of n < 3 bytes is padded with zero
  // bits, gives n + 1 digits and is filled up with '=': one byte gives two digits and "==", and
  // two bytes give three digits and "=". An empty input gives "".
  for (std::size_t i = 0; i < ABytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, ABytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(ABytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      text += k <= n ? cBase64Digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

std::optional<std::string> FromBase64(std::string_view AText) {
  // Only padded base64 is accepted, with a length that is a multiple of 4; an empty text gives an
  // empty result.
  if (AText.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < AText.size(); i += 4) {
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = AText[i + k];
      std::size_t digit = 0;
      // '=' may stand only in the last group, in its third or fourth place, and no digit may
      // follow one. So "AA=A" fails while "AA==" yields one byte.
      if (c == '=' && i + 4 == AText.size() && k >= 2) {
        ++padding;
      } else if (padding > 0 || (digit = cBase64Digits.find(c)) == std::string_view::npos) {
        return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(c == '=' ? 0 : digit);
    }
    // Each padding sign drops one of the group's three bytes.
    for (int k = 0; k < 3 - padding; ++k)
      bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
  }
  return bytes;
}
