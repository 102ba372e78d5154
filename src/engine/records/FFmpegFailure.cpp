// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's failures and the stage marker their kinds follow.
#include "records/FFmpegFailure.h"

#include <utility>

namespace {

// The thread's current failure kind and stage name. The defaults (internal, "engine") apply while
// no TFailureStage is alive on the thread.
struct TStage {
  TFailureKind Kind = fkInternal;
  const char* Where = "engine";
};
// It is thread_local, so each job thread nests its stages independently; a marker set on one
// thread never changes the kind of another thread's failures.
thread_local TStage GStage;

std::string MessageOf(const std::exception_ptr& AException) {
  try {
    std::rethrow_exception(AException);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace

// Saves the enclosing stage in the marker's own fields before installing the new one. Nested
// markers therefore behave as a stack, unwound by their destructors in reverse order.
TFailureStage::TFailureStage(TFailureKind AKind, const char* AWhere)
    : FKind(GStage.Kind), FWhere(GStage.Where) {
  GStage = {AKind, AWhere};
}

TFailureStage::~TFailureStage() {
  GStage = {FKind, FWhere};
}

TFailure TFailureStage::Failure(std::string AMessage, int ACode) {
  return TFailure{GStage.Kind, ACode, GStage.Where, std::move(AMessage)};
}

FFmpegException::FFmpegException(const std::string& AMessage, int ACode)
    : Exception(AMessage), FFailure(TFailureStage::Failure(AMessage, ACode)) {}

// The failure takes the current stage's place and code first; then only its kind is replaced by
// AKind.
FFmpegException::FFmpegException(TFailureKind AKind, const std::string& AMessage, int ACode)
    : Exception(AMessage), FFailure(TFailureStage::Failure(AMessage, ACode)) {
  FFailure.Kind = AKind;
}

FFmpegException::FFmpegException(TFailure AFailure)
    : Exception(AFailure.Message), FFailure(std::move(AFailure)) {}

TFailure FailureOf(const std::exception_ptr& AException, std::optional<TFailureKind> AKind) {
  try {
    std::rethrow_exception(AException);
  } catch (const FFmpegException& e) {
    return e.Failure();
  } catch (...) {
    // A foreign exception keeps its what() text, or "Unknown exception". Its kind is AKind when
    // given, otherwise the current stage's kind.
    TFailure failure = TFailureStage::Failure(MessageOf(AException));
    if (AKind) failure.Kind = *AKind;
    return failure;
  }
}
