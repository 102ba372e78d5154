// SPDX-License-Identifier: GPL-3.0-or-later
// The files a muxer opens by itself for one output, written by the rules of the output's file.
#include "records/NestedOutputs.h"

#include "FFUtils.h"
#include "LibraryURL.h"
#include "TextFormat.h"

std::string OutputIsInputMessage(const TPathFileName& AOutput, const TPathFileName& AInput) {
  return Format("%s: The output file would overwrite the input file \"%s\"", AOutput.c_str(),
                AInput.c_str());
}

TNestedOutputGuard::TNestedOutputGuard(std::function<TPathFileName(const TPathFileName&)> AInputAt,
                                       TOutputPolicy APolicy, bool ANamedDevices)
    : FInputAt(std::move(AInputAt)), FPolicy(APolicy), FNamedDevices(ANamedDevices) {}

int TNestedOutputGuard::Refuse(std::string AReason, int AError) {
  FRefusal = std::move(AReason);
  return AError;
}

int TNestedOutputGuard::OpenForWriting(const std::string& AURL, std::string& AWriteURL) {
  const std::string url = LibraryURL(UTF8ToText(AURL.c_str()), true);
  const TPathFileName file = LocalFileOfURL(url);
  if (file.empty()) {
    if (const std::string protocol = RefusedWriteProtocol(url); !protocol.empty())
      return Refuse(
          Format("%s: the protocol \"%s\" may not write outputs", AURL.c_str(), protocol.c_str()),
          AVERROR(EPERM));
    AWriteURL = url;
    return 0;
  }
  if (const TPathFileName input = FInputAt(file); !input.empty())
    return Refuse(OutputIsInputMessage(file, input), AVERROR(EPERM));
  // The muxer names its files itself, so a free "-N" name is no way out: a taken name is kept.
  // A file this output placed itself (a playlist written again) is its own to replace.
  const TOutputPolicy policy = FPlaced.contains(file)  ? opReplace
                               : FPolicy == opFreeName ? opKeepExisting
                                                       : FPolicy;
  TSafeOutput output;
  if (const int error = output.Prepare(file, policy, FNamedDevices, false))
    return Refuse(ffmpeg_error_text(file, AVERROR(error)), AVERROR(error));
  // "unicode::" keeps a ":" in the file name: the protocol drops the text up to the second ":".
  AWriteURL = std::string(UnicodeProtocolPrefix) + ":" + FileNameToUTF8(output.WriteName());
  FOpen.insert_or_assign(AWriteURL, std::move(output));
  return 0;
}

int TNestedOutputGuard::ClosedForWriting(const std::string& AWriteURL, bool AComplete) {
  const auto found = FOpen.find(AWriteURL);
  if (found == FOpen.end()) return 0;
  TSafeOutput output = std::move(found->second);
  FOpen.erase(found);
  if (!AComplete || FAbandoned) return 0;  // the temporary goes with the object
  const TPathFileName requested = output.FileName();
  if (const int error = output.Commit())
    return Refuse(output.FileName() + ": " + CommitErrorText(error), AVERROR(error));
  FPlaced.insert(requested);
  return 0;
}
