// SPDX-License-Identifier: GPL-3.0-or-later
// Value kinds of the option vocabulary: pure conversions from option text.
#include "options/FFmpegValues.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "TextFormat.h"

namespace {

bool IsBlank(unsigned char c) {
  // Space and all control bytes 0-31 count as blank.
  return c <= ' ';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits of the given base up to the end of the text; false on an empty or bad digit run or
// when the magnitude exceeds ALimit.
bool ReadMagnitude(const char* p, const char* end, int ABase, std::uint64_t ALimit,
                   std::uint64_t& AResult) {
  if (p == end) return false;
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    const int d = ABase == 16 ? HexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (d < 0) return false;
    // This checks value * base + d <= limit without overflow. With limit 2147483647, base 10 and d
    // 8, the bound is 214748363, so 214748364 followed by 8 is rejected.
    if (value > (ALimit - d) / ABase) return false;
    value = value * ABase + d;
  }
  AResult = value;
  return true;
}

// Accepts leading spaces (not tabs), an optional sign, then an optional "$", "x" or "0x" hex
// prefix, so "-$10" is -16. Trailing text, including trailing spaces, fails.
bool TryStrToSigned(const std::string& AValue, std::int64_t AMin, std::int64_t AMax,
                    std::int64_t& AResult) {
  const char* p = AValue.c_str();
  const char* end = p + AValue.size();
  while (p != end && *p == ' ') ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int base = 10;
  if (p != end && *p == '$') {
    base = 16;
    ++p;
  } else if (p != end && (*p == 'x' || *p == 'X')) {
    base = 16;
    ++p;
  } else if (end - p > 1 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  const std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(-(AMin + 1)) + 1 : static_cast<std::uint64_t>(AMax);
  std::uint64_t magnitude = 0;
  if (!ReadMagnitude(p, end, base, limit, magnitude)) return false;
  AResult =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

[[noreturn]] void RaiseInteger(const std::string& AValue) {
  throw EConvertError(Format("'%s' is not a valid integer value", AValue.c_str()));
}

// C strtol with automatic base, limited to 32 bits as the C library of the original platform.
int ReadNumber(const char*& p) {
  char* end = nullptr;
  // Base 0 reads "0x1f" as hex and "017" as octal. With no digits, end stays at p and the value is
  // 0.
  const long value = std::strtol(p, &end, 0);
  p = end;
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

void SkipOne(const char*& p) {
  // Skips exactly one separator of any kind, but never the terminator.
  if (*p) ++p;
}

// A metadata type specifier: absent (global), or "," and a type character.
void ReadMetadataType(const char*& p, TAVMetaDataMap& ASide) {
  // Without "," the side is global with index 0.
  ASide.type_ = 'g';
  ASide.index = 0;
  if (*p != ',') return;
  ++p;
  // An unknown type character, including the end of the text, throws; the message quotes that
  // character, or nothing at the end.
  ASide.type_ = *p;
  switch (*p) {
    case 'g':
      ++p;
      return;
    case 's':
    case 'c':
    case 'p':
      ++p;
      ASide.index = ReadNumber(p);
      return;
    default:
      throw FFmpegException(
          Format("Invalid metadata type %s.", std::string(p, *p ? 1 : 0).c_str()));
  }
}

}  // namespace

bool ParseFlag(const std::string& AValue) {
  // Every text other than exactly "0" is true, including "" and "false".
  return AValue != "0";
}

bool TryStrToInt64(const std::string& AValue, std::int64_t& AResult) {
  return TryStrToSigned(AValue, INT64_MIN, INT64_MAX, AResult);
}

bool TryStrToInt(const std::string& AValue, int& AResult) {
  std::int64_t v = 0;
  if (!TryStrToSigned(AValue, INT_MIN, INT_MAX, v)) return false;
  // The range was checked against INT_MIN and INT_MAX, so the cast is exact.
  AResult = static_cast<int>(v);
  return true;
}

std::int64_t StrToInt64(const std::string& AValue) {
  std::int64_t v = 0;
  if (!TryStrToInt64(AValue, v)) RaiseInteger(AValue);
  return v;
}

int StrToInt(const std::string& AValue) {
  int v = 0;
  if (!TryStrToInt(AValue, v)) RaiseInteger(AValue);
  return v;
}

// Only ASeparator is taken as the decimal mark: with ',', "1,5e3" becomes "1.5e3", which is 1500,
// while "1.5" fails. ".5" and "5." are both accepted.
bool TryStrToDecimal(const std::string& AValue, char ASeparator, double& AResult) {
  std::string text = TrimText(AValue);
  // The grammar with the given separator: [sign] digits [sep digits] [e [sign] digits], with at
  // least one digit in the mantissa; rewritten with "." for the locale-free converter.
  std::string canonical;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) canonical += text[i++];
  int mantissaDigits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
       ++i, ++mantissaDigits)
    canonical += text[i];
  if (i < text.size() && text[i] == ASeparator) {
    canonical += '.';
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
         ++i, ++mantissaDigits)
      canonical += text[i];
  }
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    canonical += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) canonical += text[i++];
    int exponentDigits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
         ++i, ++exponentDigits)
      canonical += text[i];
    if (exponentDigits == 0) return false;
  }
  if (i != text.size()) return false;
  const char* first = canonical.c_str();
  // from_chars does not take a leading "+", so it is dropped here.
  if (*first == '+') ++first;
  double value = 0;
  const auto [end, ec] = std::from_chars(first, canonical.c_str() + canonical.size(), value);
  // Out-of-range values make from_chars report an error, so they return false.
  if (ec != std::errc() || end != canonical.c_str() + canonical.size()) return false;
  AResult = value;
  return true;
}

double StrToDecimal(const std::string& AValue, char ASeparator) {
  double v = 0;
  if (!TryStrToDecimal(AValue, ASeparator, v))
    throw EConvertError(Format("'%s' is not a valid floating point value", AValue.c_str()));
  return v;
}

char UserDecimalSeparator() {
  // Computed once per process from the user's environment locale rather than the current C locale.
  // A multibyte radix falls back to ".".
  static const char separator = [] {
    char result = '.';
    if (locale_t user = newlocale(LC_NUMERIC_MASK, "", nullptr)) {
      const char* radix = nl_langinfo_l(RADIXCHAR, user);
      if (radix && radix[0] && !radix[1]) result = radix[0];
      freelocale(user);
    }
    return result;
  }();
  return separator;
}

// "1:2" syncs to itself; "0:1,1:0" syncs to 1:0. The separators may be any single characters.
TAVStreamMap ParseStreamMap(const std::string& AValue) {
  const char* p = AValue.c_str();
  TAVStreamMap m{};
  m.file_index = ReadNumber(p);
  SkipOne(p);
  m.stream_index = ReadNumber(p);
  if (*p) {
    SkipOne(p);
    m.sync_file_index = ReadNumber(p);
    SkipOne(p);
    m.sync_stream_index = ReadNumber(p);
  } else {
    m.sync_file_index = m.file_index;
    m.sync_stream_index = m.stream_index;
  }
  return m;
}

// "0,s1:1" maps stream 1 of file 0 to the global metadata of file 1, because ReadMetadataType
// stops before ":" and SkipOne steps over it.
TAVMetaDataMapPair ParseMetadataMap(const std::string& AValue) {
  const char* p = AValue.c_str();
  TAVMetaDataMapPair pair{};
  pair[0].file_idx = ReadNumber(p);
  ReadMetadataType(p, pair[0]);
  SkipOne(p);
  pair[1].file_idx = ReadNumber(p);
  ReadMetadataType(p, pair[1]);
  return pair;
}

TAVChapterMap ParseChapterMap(const std::string& AValue) {
  const char* p = AValue.c_str();
  TAVChapterMap m{};
  // The output file comes first, then the input file.
  m.out_file = ReadNumber(p);
  SkipOne(p);
  m.in_file = ReadNumber(p);
  return m;
}

TStreamScale ParseStreamScale(const std::string& AValue) {
  const char* p = AValue.c_str();
  TStreamScale s{};
  s.index = ReadNumber(p);
  SkipOne(p);
  // strtod follows the C locale of the process; the option always uses ".", so the number is
  // read locale-free the same way strtod reads it in the "C" locale.
  char* end = nullptr;
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  // If no C locale object can be made, the process strtod is used. Text with no number gives a
  // scale of 0.
  s.scale = c ? strtod_l(p, &end, c) : std::strtod(p, &end);
  if (c) freelocale(c);
  return s;
}

float ParseAspectRatio(const std::string& AValue, char ASeparator) {
  const std::size_t colon = AValue.find(':');
  if (colon != std::string::npos) {
    int x = 0;
    int y = 0;
    if (!TryStrToInt(AValue.substr(0, colon), x)) x = 0;
    if (!TryStrToInt(AValue.substr(colon + 1), y)) y = 0;
    // "16:9" gives 1.778. A height of 0 or any unreadable half gives 0, which callers such as
    // apply_target treat as unset.
    return y > 0 ? static_cast<float>(static_cast<double>(x) / y) : 0.0f;
  }
  double ratio = 0;
  return TryStrToDecimal(AValue, ASeparator, ratio) ? static_cast<float>(ratio) : 0.0f;
}

// Reads 64 comma-separated coefficients; an empty field reads 0 and text after the 64th is
// ignored. Digits stop accumulating once INT_MAX is reached, and the store truncates to 16 bits.
std::vector<std::uint16_t> ParseMatrix(const std::string& AValue) {
  std::vector<std::uint16_t> matrix(64, 0);
  const char* p = AValue.c_str();
  for (int i = 0; i < 64; ++i) {
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      if (value < INT_MAX) value = value * 10 + (*p - '0');
    matrix[i] = static_cast<std::uint16_t>(negative ? -value : value);
    if (i == 63) break;
    const char* comma = std::strchr(p, ',');
    if (!comma)
      throw FFmpegException(Format("Syntax error in matrix \"%s\" at coeff %d", AValue.c_str(), i));
    p = comma + 1;
  }
  return matrix;
}

std::uint32_t ParseCodecTag(const std::string& AValue) {
  std::int64_t number = 0;
  // Numbers win, so "1234" is an integer tag rather than four characters.
  if (TryStrToInt64(AValue, number)) return static_cast<std::uint32_t>(number);
  if (AValue.size() != 4) throw FFmpegException("tag parameter must be 4 chars or int value");
  const auto* b = reinterpret_cast<const unsigned char*>(AValue.data());
  // Packs the first character into the low byte: "abcd" gives 0x64636261. The last byte is widened
  // before the shift so a byte of 0x80 or more is not shifted into the int sign bit.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

TTargetChoice SplitTarget(const std::string& AValue) {
  const std::string value = TrimText(AValue);
  static const char* const Norms[] = {"pal", "ntsc", "film"};
  for (const char* norm : Norms) {
    const std::string prefix = std::string(norm) + "-";
    // Prefixes are case-sensitive: "pal-dvd" gives ("dvd", "pal") and "PAL-dvd" gives ("PAL-dvd",
    // "auto").
    if (value.compare(0, prefix.size(), prefix) == 0) return {value.substr(prefix.size()), norm};
  }
  // "auto" matches none of apply_target's norm names, so that call detects the norm itself.
  return {value, "auto"};
}

std::pair<std::string, std::string> SplitMetadata(const std::string& AValue) {
  const std::size_t eq = AValue.find('=');
  if (eq == std::string::npos) throw FFmpegException("Missing =");
  if (eq == 0) throw FFmpegException("wrong parameter of metadata");
  // Splits at the first "=", so the value may contain "=" or be empty.
  return {AValue.substr(0, eq), AValue.substr(eq + 1)};
}

bool ParseStreamId(const std::string& AValue, int& AIndex, int& AStreamId) {
  const std::size_t colon = AValue.find(':');
  if (colon == std::string::npos) return false;
  int index = 0;
  int id = 0;
  // Both halves use TryStrToInt, so the hex prefixes and surrounding spaces it accepts work here
  // too.
  if (!TryStrToInt(AValue.substr(0, colon), index) || !TryStrToInt(AValue.substr(colon + 1), id))
    return false;
  if (index < 0 || index >= MaxStreams) return false;
  AIndex = index;
  AStreamId = id;
  return true;
}

std::string TrimText(const std::string& AText) {
  std::size_t first = 0;
  std::size_t last = AText.size();
  while (first < last && IsBlank(AText[first])) ++first;
  while (last > first && IsBlank(AText[last - 1])) --last;
  return AText.substr(first, last - first);
}

std::string LowerCase(const std::string& AText) {
  std::string result = AText;
  // Only ASCII letters change; other bytes are kept.
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}
