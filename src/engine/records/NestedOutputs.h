// SPDX-License-Identifier: GPL-3.0-or-later
// The files a muxer opens by itself for one output (the pictures of an image sequence, segments,
// the outputs of "tee", playlists), written by the rules of the output's own file.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "SafeOutput.h"
#include "UnicodeProtocol.h"

// Why an output is refused that would overwrite an input.
std::string OutputIsInputMessage(const TPathFileName& AOutput, const TPathFileName& AInput);

class TNestedOutputGuard final : public TNestedOutputs {
 public:
  // AInputAt gives the input (or protected file) a file is, empty when none. APolicy and
  // ANamedDevices are the output's own.
  TNestedOutputGuard(std::function<TPathFileName(const TPathFileName&)> AInputAt,
                     TOutputPolicy APolicy, bool ANamedDevices);

  // A local file: never an input, never a name taken unless the output replaces (a file this
  // output placed itself is replaced again), never a device unless named; written under a
  // temporary name and put in place when closed whole. Any other address only through a
  // protocol that writes no local file.
  int OpenForWriting(const std::string& AURL, std::string& AWriteURL) override;
  int ClosedForWriting(const std::string& AWriteURL, bool AComplete) override;

  // The run failed: what is closed from now on is removed instead of put in place.
  void Abandon() { FAbandoned = true; }
  // Why the last file was refused (names it), empty while none was. A run with a refused file
  // fails with it, also when its muxer went on without the file (a "tee" output).
  const std::string& Refusal() const { return FRefusal; }

 private:
  int Refuse(std::string AReason, int AError);

  std::function<TPathFileName(const TPathFileName&)> FInputAt;
  TOutputPolicy FPolicy;
  bool FNamedDevices;
  bool FAbandoned = false;
  std::map<std::string, TSafeOutput> FOpen;  // by the URL written
  std::set<TPathFileName> FPlaced;           // the files put in place so far
  std::string FRefusal;
};
