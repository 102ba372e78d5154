// SPDX-License-Identifier: GPL-3.0-or-later
// Library URLs of file names.
#include "LibraryURL.h"

#include <sys/stat.h>

#include <algorithm>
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

// The protocols an output may be written through besides its local file: streams and network
// addresses, which write no file of this machine. Those that open further names themselves
// ("md5:", "tee:", "crypto:") would write local files past the safe output path.
constexpr const char* cWritingProtocols[] = {
    "amqp", "ffrtmphttp", "ftp",  "gopher", "gophers", "http",  "https",   "httpproxy", "icecast",
    "pipe", "prompeg",    "rist", "rtmp",   "rtmps",   "rtmpt", "rtmpts",  "rtp",       "sctp",
    "sftp", "srt",        "srtp", "tcp",    "tls",     "udp",   "udplite", "unix",      "zmq"};

bool WritingProtocol(const std::string& AName) {
  for (const char* name : cWritingProtocols)
    if (AName == name) return true;
  return false;
}

}  // namespace

bool IsStreamFile(const TPathFileName& AName) {
  struct stat st {};
  return ::stat(AName.c_str(), &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode));
}

std::string RefusedWriteProtocol(const std::string& AURL) {
  if (IsUnicodeURL(AURL) || AURL.starts_with(cFilePrefix)) return {};
  const std::string scheme = SchemeOf(AURL);
  // "a+b" names protocols nested in each other: each must be one that writes no file.
  std::size_t start = 0;
  while (start <= scheme.size() && !scheme.empty()) {
    const std::size_t end = std::min(scheme.find('+', start), scheme.size());
    if (!WritingProtocol(scheme.substr(start, end - start))) return scheme;
    start = end + 1;
  }
  return {};
}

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
  // "unicode::" keeps a ":" in the file name: the protocol drops the text up to the second ":".
  if (IsStreamFile(AName)) return std::string(UnicodeProtocolPrefix) + ":" + url;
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
