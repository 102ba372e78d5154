// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's failures: FFmpegException carries a failure value, whose kind follows from the
// stage of the job the raising thread is in (a scoped marker set by the stages: options, open
// input, open output, set-up, the loop and its decode, encode and write steps).
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "Exceptions.h"
#include "Failure.h"

// While it lives, failures the thread raises or records are of its kind and stage; the stage
// before it comes back when it ends.
class TFailureStage {
 public:
  TFailureStage(TFailureKind AKind, const char* AWhere);
  ~TFailureStage();
  TFailureStage(const TFailureStage&) = delete;
  TFailureStage& operator=(const TFailureStage&) = delete;

  // A failure of the thread's current stage (internal, "engine", outside every stage).
  static TFailure Failure(std::string AMessage, int ACode = 0);

 private:
  TFailureKind FKind;
  const char* FWhere;
};

// The engine's exception: a failure value; the message is its text.
class FFmpegException : public Exception {
 public:
  // Of the thread's current stage, with the library's error code where there is one.
  explicit FFmpegException(const std::string& AMessage, int ACode = 0);
  // Of a kind of its own, in the thread's current stage.
  FFmpegException(TFailureKind AKind, const std::string& AMessage, int ACode = 0);
  explicit FFmpegException(TFailure AFailure);
  const TFailure& Failure() const { return FFailure; }

 private:
  TFailure FFailure;
};

// The failure an exception stands for: an FFmpegException's own; any other's message in the
// thread's current stage, of AKind when it is given.
TFailure FailureOf(const std::exception_ptr& AException,
                   std::optional<TFailureKind> AKind = std::nullopt);
