// SPDX-License-Identifier: GPL-3.0-or-later
// The probe of the window's add flow in a long-lived worker process: each file is probed there,
// so that a file that ends the libraries costs that file alone ("Error", with why) and the worker
// is started again for the next one. It is started when first needed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "FFEncode.h"
#include "WorkerMessages.h"

class TWorkerLink;

// What the probe worker found in a file, or why it could not open it (kind open-input with the
// probe's message; crash or hang when the worker ended on the file).
struct TProbeAnswer {
  TProbeFacts Facts;
  TFailure Failure;
};

class TProbeWorker {
 public:
  // AEncoder gives the worker its settings.
  explicit TProbeWorker(const TCustomEncoder& AEncoder);
  ~TProbeWorker();
  TProbeWorker(const TProbeWorker&) = delete;
  TProbeWorker& operator=(const TProbeWorker&) = delete;

  // Probes the file in the worker; AWait runs on the main thread until the answer has come (the
  // window keeps serving its events there). A file on which the worker ended, or for which no
  // worker could be started, is not opened: its error says why.
  TProbeAnswer Probe(const TPathFileName& AFile, const std::function<void()>& AWait);

  void SetSandbox(bool ASandbox) { FSandbox = ASandbox; }
  void SetWatchdog(std::chrono::milliseconds ATime) { FWatchdog = ATime; }
  // The id of the worker process; -1 while none runs.
  long Pid() const;

 private:
  // Starts the worker; raises when it cannot be started.
  void StartWorker();

  const TCustomEncoder& FEncoder;
  std::unique_ptr<TWorkerLink> FLink;
  std::unique_ptr<TWorkerLink> FRetired;  // the link of a worker that ended, freed later
  std::optional<TProbeAnswer> FAnswer;
  bool FSandbox;
  std::chrono::milliseconds FWatchdog;
};
