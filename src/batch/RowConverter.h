// SPDX-License-Identifier: GPL-3.0-or-later
// Where a batch's rows are converted: slots, each converting one row at a time. The runner
// prepares a row on a free slot (the row sequence up to its output), then starts it; the slot
// reports the row's progress and its end through the set's events, on the runner's thread: the
// task's notice, then the final one. The in-process slots run the row's task on an encoder of a
// pool (EncoderConverters.h); the worker slots (src/worker) in a process of its own per row, whose
// answer to Prepare comes later as the set's prepared event, on the runner's thread.
#pragma once

#include <functional>
#include <optional>

#include "FFEncodeRecords.h"
#include "Failure.h"
#include "FileSystem.h"
#include "OutputCheck.h"
#include "RowOrder.h"

// How preparing a row went.
struct TRowStart {
  enum TKind {
    rkReady,   // the task is ready to start
    rkFailed,  // the row fails before its conversion runs
    rkHalted,  // the probe's libraries cannot be loaded: no row can be prepared
    // The slot prepares the row elsewhere; how it went comes as the set's prepared event (never
    // rkPending), or the slot's notices end the row first (it crashed, hung or was stopped).
    rkPending,
  };
  TKind Kind = rkReady;
  std::optional<TFailure> Failure;  // rkFailed: why
  TOutputExpectation Expected;      // rkReady: what the request asks of the output
};

class TRowConverter {
 public:
  virtual ~TRowConverter() = default;
  // The row sequence up to its start: the task with the inputs, the probe's facts, the request,
  // the output. Nothing runs yet; a failed row leaves no task behind.
  virtual TRowStart Prepare(const TRowOrder& AOrder) = 0;
  // Starts the prepared row's conversion; raises when it cannot start.
  virtual void Start() = 0;
  // Stops the slot's conversion; with AWait returns once its notices were delivered.
  virtual void Stop(bool AWait) = 0;
  // Why the slot's last step failed (the failure of a task that ended without one of its own).
  virtual TFailure LastError() const = 0;
  // The file the row's output was put in place as (the next free "-N" name when its name was
  // taken meanwhile); empty when the row has no output.
  virtual TPathFileName OutputFile() const = 0;
};

class TRowConverters {
 public:
  using TProgressEvent = std::function<void(int ASlot, const TProgressInfo& AInfo)>;
  using TTerminateEvent = std::function<void(int ASlot, const TTerminateInfo& AInfo)>;
  using TPreparedEvent = std::function<void(int ASlot, const TRowStart& AStart)>;

  virtual ~TRowConverters() = default;
  // Slot ASlot (from 0), made when first asked for.
  virtual TRowConverter& At(int ASlot) = 0;
  // A batch starts: what its rows will need may be made ready ahead of them.
  virtual void BatchStarts() {}
  // The events of every slot, also of those made later.
  virtual void SetEvents(TProgressEvent AProgress, TTerminateEvent ATerminate) = 0;
  // The answer of a slot whose Prepare returned rkPending. Slots that always prepare at once
  // never raise it.
  virtual void SetPreparedEvent(TPreparedEvent /*APrepared*/) {}
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // No further task starts; running ones stop, all told before any is waited for. With AWait it
  // returns once every slot's notices were delivered.
  virtual void Stop(bool AWait) = 0;
  // Frees every slot's finished tasks.
  virtual void Clear() = 0;
};
