// SPDX-License-Identifier: GPL-3.0-or-later
// A failure as one value from where it happens up to a batch's row: the kind of step that failed,
// the FFmpeg library's error code where there is one, the stage it happened in and the message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum TFailureKind {
  fkInternal,     // none of the others: memory, an unexpected exception
  fkLibraries,    // the FFmpeg libraries could not be loaded
  fkOption,       // an option or an option record's value was refused
  fkRequest,      // the request cannot be made: a setting that is no number, too many files
  fkNoAudio,      // the input has no audio stream, which every preset needs
  fkOpenInput,    // an input could not be opened or read for its streams
  fkOpenOutput,   // an output could not be created (also: it would replace an input)
  fkCodec,        // a codec was not found or could not be opened
  fkSetup,        // the set-up before the transcode: mapping, filters, parameters, headers
  fkDecode,       // decoding a packet
  fkTranscode,    // between decoding and encoding: resampling, scaling, copying packets
  fkEncode,       // encoding a frame
  fkWrite,        // writing a packet, the trailer, or putting the output in place
  fkStopped,      // stopped by the user or a stop signal
  fkOutputCheck,  // the written output falls short of what was asked
  fkNoSpace,      // the output's folder has not enough free space for it
  fkCrash,        // the process that converted or probed the file ended without an outcome
  fkHang,         // that process stopped responding and was ended
  fkInterrupted,  // the program ended while it converted (a crash, a kill): not converted
  fkLastKind = fkInterrupted,
};

// The kind's stable name, as scripts read it ("open-input").
std::string_view FailureKindName(TFailureKind AKind);
// The kind of a stable name; none for a name that is no kind's.
std::optional<TFailureKind> FailureKindOfName(std::string_view AName);

struct TFailure {
  TFailureKind Kind = fkInternal;
  int Code = 0;         // the FFmpeg library's error code (negative), 0 when there is none
  std::string Where;    // the stage it happened in: "open input", "set-up", "transcode", ...
  std::string Message;  // the text the user reads
  friend bool operator==(const TFailure&, const TFailure&) = default;
};
