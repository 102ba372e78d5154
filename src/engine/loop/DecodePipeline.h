// SPDX-License-Identifier: GPL-3.0-or-later
// TDecodePipeline: the input side of the transcode loop (input choice, reading, timestamp
// correction, decoding) on a thread of its own, ahead of the output side (filters, encoders,
// muxer) on the loop's thread, so that decoding and encoding overlap on two cores.
//
// The input side hands over what each of its steps did as events (TInputEvent), in the order of
// the steps; the output side takes them strictly in that order, so everything reaches the muxer
// in the order the loop gives on one thread. The events pass a bounded ring of slots; each slot
// owns a packet and a frame for good, which take over the event's references, so nothing is
// allocated per frame. At most Slots events and Frames decoded pictures are in flight.
//
// The threads hand over in batches, so that neither wakes the other for every event: a side that
// waits is woken when the other has done half a ring's work (the taker: half the events or half
// the pictures are there, or the input side has ended or waits itself; the giver: half the slots
// and half the picture places are free). A taker that waits takes what there is after
// BatchWaitMs, so that events of a slow input (a live stream) do not stay behind.
//
// Contract:
// - Start(AInputSide) runs AInputSide on the decoding thread; it calls Push for every event and
//   returns at its end. Then the pipeline adds ieEnd; when AInputSide throws, ieFailed with the
//   exception instead, which the loop's thread raises again.
// - The loop's thread takes events with Front and releases each with Next (which drops the
//   slot's references); it stops at ieEnd, or earlier (a stop, a failure of its own).
// - Finish (also run by the destructor) ends the decoding thread from the loop's thread: Push
//   drops its event from then on instead of waiting, the thread's blocking reads are interrupted
//   (as by a stop), and the thread is joined. Afterwards the loop's thread owns the decoders
//   again.
// - The decoding thread's library log lines are delivered like the loop's thread's own: it counts
//   as a job thread unless the loop runs on the main thread, which cannot serve a blocking
//   delivery while it waits for events; then its lines are queued for the main thread, as those
//   of the libraries' own threads. It inherits the loop thread's scheduling priority.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FFLog.h"
#include "FFOwners.h"

class TCustomFFmpeg;

enum TInputEventKind {
  // A packet of the stream passed the timestamp steps: the stream's clock after them, and the
  // packet itself when stream copies or a subtitle decoder take it. Without packet: the stream
  // is being drained.
  iePacket,
  // A decoded frame, with the clock it moved its stream to.
  ieFrame,
  // The stream's decoder was drained: the encoders it feeds are drained next.
  ieDrained,
  // A message of the input side to log.
  ieMessage,
  // The packet read last is through; Failed: its decoding failed.
  ieDone,
  // The input side has ended (decoding thread only).
  ieEnd,
  // The input side failed with Failure (decoding thread only).
  ieFailed,
};

struct TInputEvent {
  TInputEventKind Kind = ieDone;
  int Index = -1;  // input stream; ieDone: -1 for a packet the loop dropped unread
  int File = 0;    // ieDone: the input file being played
  // iePacket, ieFrame: the stream's pts and next_pts after the step, microseconds.
  std::int64_t Pts = AV_NOPTS_VALUE;
  std::int64_t NextPts = AV_NOPTS_VALUE;
  // ieFrame: the frame sets the stream's pts (a picture without best-effort timestamp leaves it
  // where the output side has it).
  bool Timed = true;
  bool Failed = false;               // ieDone
  const AVPacket* Packet = nullptr;  // iePacket
  AVFrame* Frame = nullptr;          // ieFrame
  TLogLevel Level = llInfo;          // ieMessage
  std::string Message;               // ieMessage
  std::exception_ptr Failure;        // ieFailed
};

class TDecodePipeline {
 public:
  static constexpr int Slots = 64;        // events in flight
  static constexpr int Frames = 6;        // decoded pictures in flight
  static constexpr int BatchWaitMs = 10;  // the longest a waiting taker waits for a batch

  explicit TDecodePipeline(TCustomFFmpeg& AJob);
  ~TDecodePipeline();
  TDecodePipeline(const TDecodePipeline&) = delete;
  TDecodePipeline& operator=(const TDecodePipeline&) = delete;

  void Start(std::function<void()> AInputSide);

  // Decoding thread: copies the event into the next slot, taking over its frame and adding a
  // reference to its packet; waits for a free slot (and a free place for a picture). Drops
  // the event once the pipeline finishes.
  void Push(const TInputEvent& AEvent);
  // Whether the pipeline finishes: the input side ends its work.
  bool Finishing() const { return FFinishing; }

  // Loop's thread: the oldest event, waiting for it; valid until Next.
  const TInputEvent& Front();
  void Next();
  void Finish();

 private:
  struct TSlot {
    TInputEvent Event;
    TFramePtr Frame;
    TPacketPtr Packet;
  };
  void Run(const std::function<void()>& AInputSide, bool AJobThread);
  // Drops the slot's references.
  static void Clear(TSlot& ASlot);
  // A decoded picture, which counts against Frames; sound frames are light and count as events.
  static bool IsPicture(const TInputEvent& AEvent);
  // Under FLock: a batch is there for a waiting taker; half the ring is free for a waiting giver.
  bool BatchReady() const;
  bool HalfFree() const;

  TCustomFFmpeg& Job;
  std::vector<TSlot> FSlots;
  std::mutex FLock;
  std::condition_variable FReadable;  // a batch was added, or the input side ended or waits
  std::condition_variable FWritable;  // half the ring was freed, or finishing
  int FHead = 0;                      // oldest event
  int FCount = 0;                     // events in the ring
  int FFrameCount = 0;                // of them frames
  bool FGiverWaits = false;           // the decoding thread waits for room
  bool FTakerWaits = false;           // the loop's thread waits for events
  bool FEnded = false;                // the last event (ieEnd, ieFailed) is in the ring
  std::atomic<bool> FFinishing{false};
  std::thread FThread;
};
