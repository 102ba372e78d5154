// SPDX-License-Identifier: GPL-3.0-or-later
// Library URLs of file names.
#include "LibraryURL.h"

#include <cctype>
#include <cstring>

#include "FFLoad.h"
#include "UnicodeProtocol.h"

namespace {

constexpr const char cFilePrefix[] = "file:";

// The protocol part of an address as the libraries read it: the scheme characters before the
// first ":" ("subfile," reads as "subfile"); empty when the name has none.
std::string SchemeOf(const std::string& AName) {
  if (AName.starts_with("subfile,")) return "subfile";
  const std::size_t length =
      AName.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
  if (length == 0 || length == std::string::npos || AName[length] != ':') return {};
  return AName.substr(0, length);
}

// Whether the libraries have the protocol for that way; "a+b" names nested protocols, read by
// their first part.
bool KnownProtocol(const std::string& AScheme, bool AWrite) {
  if (AScheme.empty() || !FF.avio_enum_protocols) return false;
  const std::string first = AScheme.substr(0, AScheme.find('+'));
  void* opaque = nullptr;
  while (const char* name = FF.avio_enum_protocols(&opaque, AWrite ? 1 : 0))
    if (AScheme == name || first == name) return true;
  return false;
}

}  // namespace

bool IsAbsoluteLocalPath(const std::string& AName) {
#ifdef _WIN32
  if (AName.size() >= 3 && std::isalpha(static_cast<unsigned char>(AName[0])) && AName[1] == ':' &&
      (AName[2] == '\\' || AName[2] == '/'))
    return true;
  return AName.size() >= 2 && AName[0] == '\\' && AName[1] == '\\';
#else
  return !AName.empty() && AName[0] == '/';
#endif
}

std::string LibraryURL(const TPathFileName& AName, bool AWrite, bool AFormatOpensName) {
  const std::string url = FileNameToUTF8(AName);
  if (IsUnicodeURL(url) || AFormatOpensName) return url;
  if (IsAbsoluteLocalPath(url) || FileExists(AName)) return cFilePrefix + url;
  if (KnownProtocol(SchemeOf(url), AWrite)) return url;
  return cFilePrefix + url;
}

TPathFileName LocalFileOfURL(const std::string& AURL) {
  // A name is bytes, UTF-8 or not (a Latin-1 name): taken as it is, so that the refusals and the
  // safe output path see every local file.
  if (IsUnicodeURL(AURL)) return UnicodeFileName(AURL);
  if (AURL.starts_with(cFilePrefix)) return AURL.substr(std::strlen(cFilePrefix));
  return {};
}
