// SPDX-License-Identifier: GPL-3.0-or-later
// The "unicode" protocol: names "unicode:<file>" served by our own I/O context on a file.
#pragma once

#include <memory>
#include <string>

#include "FFHeaders.h"

constexpr const char UnicodeProtocolPrefix[] = "unicode:";

// Whether the libraries would be handed this name through the "unicode" protocol.
bool IsUnicodeURL(const std::string& AURL);

// The file named by a "unicode:" URL: the text up to and including the first ":" goes, then once
// more the text up to and including the next ":", if there is one.
std::string UnicodeFileName(const std::string& AURL);

// Closes the file and frees the context (flushing what was written).
struct TUnicodeIODeleter {
  void operator()(AVIOContext* AContext) const;
};
using TUnicodeIOPtr = std::unique_ptr<AVIOContext, TUnicodeIODeleter>;

// Opens the file of the URL as an I/O context for AVFormatContext.pb. AFlags: AVIO_FLAG_READ (1),
// AVIO_FLAG_WRITE (2) or both (read and write, created or emptied). Returns 0, or -2 when the
// file cannot be opened. Reads and writes ask the calling thread's interrupt procedure first, so a
// stop or time-out ends them with AVERROR_EXIT.
int OpenUnicodeIO(const std::string& AURL, int AFlags, TUnicodeIOPtr& AContext);

// What a context's muxer may write besides its main file: every file a muxer (or one nested in
// it, as the outputs of "tee" and the segments of "segment" are) opens by name for writing is
// asked for here first.
class TNestedOutputs {
 public:
  virtual ~TNestedOutputs() = default;
  // AURL is to be opened for writing: 0 with the URL to write instead in AWriteURL (a
  // "unicode:" URL is opened by our own I/O, any other by the libraries), or an AVERROR code
  // when it must not be written.
  virtual int OpenForWriting(const std::string& AURL, std::string& AWriteURL) = 0;
  // The "unicode:" URL AWriteURL given by OpenForWriting is closed, whole (AComplete) or after a
  // failed write: 0 or an AVERROR code.
  virtual int ClosedForWriting(const std::string& AWriteURL, bool AComplete) = 0;
};

// Serves the further files a demuxer or muxer of the context opens by name (the pictures of an
// image sequence, segments): "unicode:" names through OpenUnicodeIO, every other name through
// the context's own opener, as before. Files opened for writing are asked for in AOutputs (kept
// in the context's opaque field, which the libraries hand on to nested contexts); without it
// they are refused. Set before the context is opened; the main file is not opened this way (it
// is the context's pb).
void ServeUnicodeOpens(AVFormatContext* AContext, TNestedOutputs* AOutputs = nullptr);
