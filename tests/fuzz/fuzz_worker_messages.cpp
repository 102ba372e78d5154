// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: a stream of bytes as a program reads it from a worker (or a worker from its
// program): the frames found in it, each read as the record of its type; a record that is read
// is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "WorkerMessages.h"

namespace {

template <class R>
void ReadBack(const std::string& APayload) {
  const std::optional<R> record = FromWireBytes<R>(APayload);
  if (!record) return;
  const std::string bytes = WireBytes(*record);
  const std::optional<R> again = FromWireBytes<R>(bytes);
  if (!again || WireBytes(*again) != bytes) std::abort();
}

void Read(const TFrame& AFrame) {
  switch (AFrame.Type) {
    case wmSetup:
      return ReadBack<TWorkerSetup>(AFrame.Payload);
    case wmConvert:
      return ReadBack<TRowOrder>(AFrame.Payload);
    case wmProbe:
      return ReadBack<TPathFileName>(AFrame.Payload);
    case wmHello:
      return ReadBack<TSandboxReport>(AFrame.Payload);
    case wmPrepared:
      return ReadBack<TWorkerPrepared>(AFrame.Payload);
    case wmProgress:
      return ReadBack<TProgressInfo>(AFrame.Payload);
    case wmLog:
      return ReadBack<TWorkerLogLine>(AFrame.Payload);
    case wmEnded:
      return ReadBack<TWorkerEnd>(AFrame.Payload);
    case wmProbed:
      return ReadBack<TWorkerProbe>(AFrame.Payload);
    default:
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  std::string buffer(reinterpret_cast<const char*>(AData), ASize);
  TFrame frame;
  std::size_t used = 0;
  while (ParseFrame(buffer, frame, used) == fpFrame) {
    if (used > buffer.size()) std::abort();
    Read(frame);
    buffer.erase(0, used);
  }
  // The payload alone as each record, so that the fuzzer need not find a frame first.
  if (ASize > 0) {
    TFrame whole;
    whole.Type = AData[0] % (wmLastType + 1);
    whole.Payload.assign(reinterpret_cast<const char*>(AData) + 1, ASize - 1);
    Read(whole);
  }
  return 0;
}
