// SPDX-License-Identifier: GPL-3.0-or-later
// TTranscodeLoop: the transcode loop's run state and its loop, audio and video operations.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FFLog.h"
#include "TextFormat.h"
#include "loop/DecodeAhead.h"
#include "loop/DecodePipeline.h"
#include "loop/PacketWriter.h"
#include "setup/FFmpegSetup.h"

// What the loop keeps of one output stream besides its record.
struct TOutputRun {
  int quality = -1;                      // quality of the last encoded packet, -1 none
  char pict_type = 0;                    // picture type letter of the last encoded packet
  std::array<std::uint64_t, 4> error{};  // per-plane errors of the last encoded packet
  TFramePtr work;                        // frame handed to the encoder
  int work_capacity = 0;                 // audio: samples the work frame holds
  TFramePtr converted;                   // audio: resampler or converter output
  int converted_capacity = 0;
  bool audio_placed = false;  // audio: the first chunk has set sync_opts (or the sync starts)
  // Join mode: the encoder of this block counts from block_start (encoder time base); its
  // packets move by block_shift (stream time base), set from its first packet.
  std::int64_t block_start = 0;
  std::int64_t block_shift = AV_NOPTS_VALUE;
};

// What the output side keeps of one input stream besides its record.
struct TInputRun {
  float quality = 0;  // quality of the last decoded picture
};

// The input side's view of one input stream: the record's pts and next_pts as the input side
// moves them (microseconds), and the pts of the packet waiting for its picture.
struct TInputClock {
  std::int64_t pts = 0;
  std::int64_t next_pts = AV_NOPTS_VALUE;
  std::int64_t pending_pts = AV_NOPTS_VALUE;
  // Added to every timestamp of a stream that starts late by damage (microseconds), decided at
  // its first timestamp.
  std::int64_t late_shift = 0;
  bool started = false;
};

// Format of one chunk of decoded audio, as the decoder gave it.
struct TDecodedAudio {
  AVSampleFormat format;  // planar (a plane per channel) or packed (one plane)
  int sample_rate;
  int channels;
  const AVChannelLayout* layout;
};

// Timestamp conversions between a time base and microseconds that keep "no value" as it is.
std::int64_t ToMicro(std::int64_t AValue, AVRational ABase);
std::int64_t FromMicro(std::int64_t AValue, AVRational ABase);
// Bytes of a chunk of decoded audio once interleaved; 0 when its format, channels or rate are
// unknown.
int PackedAudioBytes(const AVFrame& AFrame);

// Makes AFrame a writable picture of that geometry, keeping its buffer when it fits and nobody
// else holds it; false when it cannot be allocated.
bool MakeWritablePicture(AVFrame* AFrame, int AWidth, int AHeight, int AFormat);
// The plane addresses and line sizes of a frame.
TPicture PictureOf(const AVFrame* AFrame);

// The loop has two sides. The input side chooses the input, reads packets, corrects their
// timestamps and decodes them; it owns the decoders and keeps its own clock of each input stream
// (TInputClock). The output side copies packets, runs hooks, filters and encoders, writes the
// packets and reports progress; it owns everything of the outputs and the records' pts and
// next_pts, which it sets from the clocks the input side's events carry. The input side hands
// each step to the output side as an event (Emit): on one thread at once, or through a
// TDecodePipeline when decoding runs ahead (MayDecodeAhead, AheadAfterTrial).
class TTranscodeLoop {
 public:
  TTranscodeLoop(TCustomFFmpeg& AJob, TTranscodeState& AState);

  // The loop; returns the current input file (join mode: the one played last).
  int Loop();
  // Drains decoders and encoders, writes the trailers, gives the final report, closes codecs.
  void WindDown(int AFile);
  // After the trailer: the real header of an SWF output of audio alone (SwfHeader.h).
  void MendSwfHeader(int ASlot);

  // FFmpegReading.cpp: one packet (nullptr: drains the stream's decoder); -1 when decoding
  // failed.
  int process_input_packet(int AIndex, const AVPacket* APacket);
  // FFmpegProgress.cpp
  void report_progress(bool AIsLast, int AFile);
  // FFmpegAudio.cpp
  // APlanes: the chunk's planes as decoded, ASamples samples each.
  void do_audio_out(TAVOutputStream& AOst, TAVInputStream& AIst, const std::uint8_t* const* APlanes,
                    int ASamples, const TDecodedAudio& AFormat);
  void flush_audio(TAVOutputStream& AOst);
  // FFmpegVideo.cpp
  void prepare_decoded_picture(TAVInputStream& AIst, AVFrame*& APicture);
  int encode_video_frame(TAVOutputStream& AOst, TAVInputStream& AIst, const AVFrame* APicture);
  void write_video_stats(TAVOutputStream& AOst, int AFrameSize);
  void encode_subtitle(TAVOutputStream& AOst, TAVInputStream& AIst, AVSubtitle& ASub,
                       std::int64_t APts);
  // Sends a frame (nullptr: drains) and writes every packet the encoder gives; the bytes of
  // the last packet, 0 without one.
  int encode_frame(TAVOutputStream& AOst, AVFrame* AFrame);

  TOutputRun& RunOf(const TAVOutputStream& AOst);
  TInputRun& RunOf(const TAVInputStream& AIst);

 private:
  // ---- the two sides together (FFmpegLoop.cpp) ----
  // Whether the input side may run ahead on a thread of its own without changing what the
  // loop writes.
  bool MayDecodeAhead() const;
  // What the job's codecs do with threads, for DecodeAheadPays.
  TDecodeAheadFacts AheadFacts() const;
  // How far the input side has read the media: the earliest clock of the streams it decodes,
  // microseconds.
  std::int64_t InputPosition() const;
  // Where decoding ahead pays by the codecs, runs the input share trial on this thread first:
  // whether the rest of the conversion decodes ahead. AFile: the input file when the input
  // ended within the trial (then false).
  bool AheadAfterTrial(int& AFile);
  // The output side's turn of the pipelined loop: every event in order, until the input side
  // ends or the loop must stop.
  void ConsumeInputEvents(TDecodePipeline& APipeline);
  // The input side's clocks from the records, which the output side has kept.
  void SyncClocks();

  // ---- input side (FFmpegReading.cpp) ----
  // Reads and decodes until no input is left or the loop must stop; returns the current input
  // file (join mode: the one played last).
  int ReadInputs();
  bool InputStopped() const;
  bool ChooseInput(int& AFile);
  // Timestamp correction, recording time and decoding of the packet just read; false when
  // decoding failed.
  bool ProcessReadPacket(int AIndex, int AFile);
  void AdvanceWithoutDecoding(TInputClock& AClock, const TAVInputStream& AIst,
                              const AVPacket& APacket);
  int DecodeFrames(int AIndex, const AVPacket* APacket);
  // Moves the stream's clock past a decoded frame; false for audio of no known format, which
  // is not output.
  bool AdvanceClock(int AIndex, const AVFrame& AFrame);
  // Hands a step to the output side. On one thread the input side then goes on from the clock
  // the output side left (filters may retime pictures), as one loop does.
  void Emit(const TInputEvent& AEvent);
  void EmitMessage(TLogLevel ALevel, const std::string& AMessage);
  // The message made from a printf format and its arguments, formatted only when it is logged.
  template <typename A1, typename... A>
  void EmitMessage(TLogLevel ALevel, const char* AFormat, A1 AArg1, A... AArgs) {
    if (GetLogger().Passes(ALevel)) EmitMessage(ALevel, Format(AFormat, AArg1, AArgs...));
  }
  // FFmpegJoin.cpp
  void SwitchJoinedFile(int& AFile, bool& ALeave);

  // ---- output side (FFmpegLoop.cpp and the others) ----
  void Deliver(const TInputEvent& AEvent);
  void OutputPacket(const TInputEvent& AEvent);
  void OutputAudio(const TInputEvent& AEvent);
  void OutputVideo(const TInputEvent& AEvent);
  void PacketDone(const TInputEvent& AEvent);
  // Replaces the encoders of block 0 (shared by every block) by fresh ones from their
  // templates; the records of block ANext count from where the previous block stopped.
  void ReopenEncoders(int ANext);
  void CopyPacket(TAVOutputStream& AOst, TAVInputStream& AIst, const AVPacket& APacket);
  // False when decoding failed.
  bool DecodeSubtitle(int AIndex, const AVPacket& APacket);
  void FlushOutputs(int AIndex);
  void FilterAndEncode(TAVOutputStream& AOst, TAVInputStream& AIst, AVFrame* AFrame);
  // Converts the samples (planes as the context takes them; none: what it still holds) through
  // the context into the output stream's FIFO; false when the context failed.
  bool ConvertIntoFifo(TAVOutputStream& AOst, SwrContext* AContext,
                       const std::uint8_t* const* APlanes, int ASamples);
  void EncodeFifo(TAVOutputStream& AOst, int ASamples, bool APadToFrame);
  // The first sample the audio encoder may take (encoder time base): 0, or where the muxer takes
  // no negative timestamps, the samples the encoder puts in front of the sound (its priming),
  // which then start at 0 instead of every stream moving later by them.
  std::int64_t FirstEncodedSample(const TAVOutputStream& AOst);
  const AVFrame* ScaledPicture(TAVOutputStream& AOst, TAVInputStream& AIst,
                               const AVFrame* APicture);
  // FFmpegHooks.cpp
  // Shows the picture to a video hook as a bitmap and writes the hook's changes back; true when
  // the converter's bitmap holds the picture afterwards. A hook that fails or asks to stop is
  // cleared.
  bool VideoHookCall(TFormatConverter& AConverter, TVideoHookEvent& AEvent, AVFrame* APicture,
                     int AFrameNumber, std::int64_t APTS);
  // The input frame hook, then the input video hook or else the loadable hooks, on a writable
  // picture.
  void InputHooks(const TAVInputStream& AIst, AVFrame* APicture);
  // With output hooks: a copy of the picture that the hooks have seen and changed, which is what
  // gets encoded; otherwise the picture. AConverted: the output converter's bitmap holds it.
  const AVFrame* OutputHooks(const AVFrame* APicture, int AFrameNumber, std::int64_t APTS,
                             bool& AConverted);
  // The preview bitmap event or the preview window, at most once per PreviewInterval.
  void Preview(const AVFrame* APicture, int AFrameNumber, std::int64_t APTS, bool AConverted);

  TCustomFFmpeg& Job;
  TTranscodeState& State;
  // Input side.
  std::vector<TInputClock> FClocks;      // parallel to the input streams
  bool FFrameLimited = false;            // an output has a frame limit
  TPacketPtr FPacket;                    // packet being read
  TPacketPtr FSentPacket;                // copies sent to decoders
  TFramePtr FDecoded;                    // frames from decoders
  TDecodePipeline* FPipeline = nullptr;  // while decoding runs ahead
  TInputShareTrial FTrial;               // what the input side costs on one thread
  bool FTrialRunning = false;            // the trial measures: reading ends with it
  // Output side.
  TPacketWriter FWriter;                // every packet goes out through it
  std::vector<TOutputRun> FOutputRuns;  // parallel to the output-stream list
  std::vector<TInputRun> FInputRuns;    // parallel to the input streams
  TPacketPtr FWorkPacket;               // copies sent to subtitle decoders and muxers
  TPacketPtr FEncoded;                  // packets from encoders
  TFramePtr FFiltered;                  // frames from filter graphs
  TFramePtr FInputPicture;             // decoded picture deinterlaced or copied for the input hooks
  TFramePtr FOutputPicture;            // picture to encode copied for the output hooks
  std::vector<std::uint8_t> Fsamples;  // decoded audio interleaved for the audio hook
  std::vector<const std::uint8_t*> FChunkPlanes;  // where the chunk of an output starts
  std::vector<std::uint8_t> Finput_tmp;           // a chunk preceded by inserted silence
  std::int64_t FLastReport = 0;
  bool FPacketFailed = false;  // the subtitle decoder refused the packet being output
};
