// SPDX-License-Identifier: GPL-3.0-or-later
// Typed settings of the current user under a registry-style key, kept in a text file.
//
// File format, one value a line:  "Name"="text"  or  "Name"=int:-12
// Inside quotes a backslash escapes a backslash, a quote, n (line feed) or r (carriage return).
// Lines starting with ";" and lines that do not follow the format are ignored.
#include "SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "SafeOutput.h"

namespace {

constexpr std::string_view cIntegerPrefix = "int:";
// Five short values need far less; a larger file is not the store's.
constexpr std::size_t cMaxSettingsFileSize = 64 * 1024;

std::vector<std::string_view> KeyParts(std::string_view AKey) {
  std::vector<std::string_view> parts;
  while (!AKey.empty()) {
    const auto end = AKey.find('\\');
    const std::string_view part = AKey.substr(0, end);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    AKey.remove_prefix(end + 1);
  }
  return parts;
}

bool IsSafePart(std::string_view APart) {
  return APart != "." && APart != ".." && APart.find('/') == std::string_view::npos &&
         APart.find('\0') == std::string_view::npos;
}

bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(A[i])) !=
        std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  }
  return true;
}

TPathFileName UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return IncludeTrailingPathDelimiter(home) + ".config";
  return {};
}

void AppendQuoted(std::string& AOut, std::string_view AText) {
  AOut += '"';
  for (char c : AText) {
    switch (c) {
      case '\\':
        AOut += "\\\\";
        break;
      case '"':
        AOut += "\\\"";
        break;
      case '\n':
        AOut += "\\n";
        break;
      case '\r':
        AOut += "\\r";
        break;
      default:
        AOut += c;
    }
  }
  AOut += '"';
}

// Reads a quoted text at the start of ALine and removes it from ALine; nullopt when malformed.
std::optional<std::string> TakeQuoted(std::string_view& ALine) {
  if (ALine.empty() || ALine.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < ALine.size(); ++i) {
    char c = ALine[i];
    if (c == '"') {
      ALine.remove_prefix(i + 1);
      return text;
    }
    if (c == '\\') {
      if (++i == ALine.size()) return std::nullopt;
      switch (ALine[i]) {
        case '\\':
          c = '\\';
          break;
        case '"':
          c = '"';
          break;
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        default:
          return std::nullopt;
      }
    }
    text += c;
  }
  return std::nullopt;
}

std::optional<std::int32_t> ParseInteger(std::string_view AText) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (AText.empty() || error != std::errc() || end != AText.data() + AText.size())
    return std::nullopt;
  return value;
}

// The text of the store's file when it is a regular file of at most cMaxSettingsFileSize bytes;
// anything else (a device that never ends, a FIFO, a folder, a huge file) reads as empty. The
// open never blocks, so a FIFO without a writer cannot hold the program. AForeign tells a
// regular file that is there but cannot be read whole as the store's own: too large, or not
// readable.
std::string ReadSettingsFile(const TPathFileName& AFileName, bool& AForeign) {
  AForeign = false;
  const int file = ::open(AFileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (file < 0) {
    AForeign = ::stat(AFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return {};
  }
  std::string text;
  if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode)) {
    // One byte more than allowed tells a file that is, or grew, too large.
    text.resize(cMaxSettingsFileSize + 1);
    std::size_t size = 0;
    while (size < text.size()) {
      const ssize_t n = ::read(file, text.data() + size, text.size() - size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) AForeign = true;
      if (n <= 0) break;
      size += static_cast<std::size_t>(n);
    }
    if (size > cMaxSettingsFileSize) AForeign = true;
    text.resize(AForeign ? 0 : size);
  }
  ::close(file);
  return text;
}

}  // namespace

TPathFileName SettingsFileName(std::string_view AKey) {
  std::vector<std::string_view> parts = KeyParts(AKey);
  if (!parts.empty() && EqualsNoCase(parts.front(), "Software")) parts.erase(parts.begin());
  if (parts.empty()) return {};
  for (std::string_view part : parts) {
    if (!IsSafePart(part)) return {};
  }
  TPathFileName name = UserConfigFolder();
  if (name.empty()) return {};
  for (std::string_view part : parts) (name = IncludeTrailingPathDelimiter(name)) += part;
  return name + ".conf";
}

TSettingsStore::TSettingsStore(std::string_view AKey) : FFileName(SettingsFileName(AKey)) {
  if (FFileName.empty()) return;
  bool foreign = false;
  std::istringstream file(ReadSettingsFile(FFileName, foreign));
  if (foreign)
    FForeign = FFileName +
               ": the settings are not saved: this file is larger than 64 KiB or cannot be read, "
               "so it is not one the program wrote, and it is left as it is";
  std::string text;
  while (std::getline(file, text)) {
    std::string_view line = text;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    std::optional<std::string> name = TakeQuoted(line);
    if (!name || line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    if (line.starts_with(cIntegerPrefix)) {
      if (auto value = ParseInteger(line.substr(cIntegerPrefix.size())))
        FValues.insert_or_assign(std::move(*name), *value);
    } else if (std::optional<std::string> value = TakeQuoted(line); value && line.empty()) {
      FValues.insert_or_assign(std::move(*name), std::move(*value));
    }
  }
}

TSettingType TSettingsStore::TypeOf(std::string_view AName) const {
  auto it = FValues.find(AName);
  if (it == FValues.end()) return stMissing;
  return std::holds_alternative<std::string>(it->second) ? stString : stInteger;
}

std::optional<std::string> TSettingsStore::ReadString(std::string_view AName) const {
  auto it = FValues.find(AName);
  if (it == FValues.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

std::optional<std::int32_t> TSettingsStore::ReadInteger(std::string_view AName) const {
  auto it = FValues.find(AName);
  if (it == FValues.end() || !std::holds_alternative<std::int32_t>(it->second)) return std::nullopt;
  return std::get<std::int32_t>(it->second);
}

void TSettingsStore::WriteString(std::string_view AName, std::string_view AValue) {
  FValues.insert_or_assign(std::string(AName), std::string(AValue));
}

void TSettingsStore::WriteInteger(std::string_view AName, std::int32_t AValue) {
  FValues.insert_or_assign(std::string(AName), AValue);
}

bool TSettingsStore::Flush() const {
  if (FFileName.empty() || !FForeign.empty()) return false;
  const TPathFileName folder = ExtractFilePath(FFileName);
  if (CreateFolders(folder, 0700) != 0) return false;

  std::string text = "; Settings of the current user, written by the program.\n";
  for (const auto& [name, value] : FValues) {
    AppendQuoted(text, name);
    text += '=';
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
      (text += cIntegerPrefix) += std::to_string(*integer);
    } else {
      AppendQuoted(text, std::get<std::string>(value));
    }
    text += '\n';
  }

  std::string error;
  return WriteFileSafely(FFileName, text, true, error, 0600);
}
