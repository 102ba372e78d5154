// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding ahead on a thread of its own: the packets written are those of the loop on one
// thread, in the same order with the same timestamps; a stop at any point leaves a playable file;
// a failure on either side ends the job with the message of the loop on one thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "EngineMediaSupport.h"
#include "FFDecode.h"
#include "loop/DecodeAhead.h"
#include "options/FFmpegOptionText.h"

namespace {

// One packet of a file as read back, in file order.
struct TPacketRead {
  int Stream;
  std::int64_t Dts, Pts, Duration;
  int Flags, Size;
  bool operator==(const TPacketRead&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TPacketRead& APacket) {
  return AOut << "#" << APacket.Stream << " dts " << APacket.Dts << " pts " << APacket.Pts
              << " dur " << APacket.Duration << " flags " << APacket.Flags << " size "
              << APacket.Size;
}

std::vector<TPacketRead> ReadPackets(const std::string& AFile) {
  std::vector<TPacketRead> packets;
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, AFile.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << AFile;
    return packets;
  }
  const TInputFormatPtr ic(opened);
  const TPacketPtr pkt(FF.av_packet_alloc());
  while (FF.av_read_frame(ic.get(), pkt.get()) >= 0) {
    packets.push_back(
        {pkt->stream_index, pkt->dts, pkt->pts, pkt->duration, pkt->flags, pkt->size});
    FF.av_packet_unref(pkt.get());
  }
  return packets;
}

// The codec of each stream of a file.
std::vector<AVCodecID> StreamCodecs(const std::string& AFile) {
  std::vector<AVCodecID> codecs;
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, AFile.c_str(), nullptr, nullptr) < 0) return codecs;
  const TInputFormatPtr ic(opened);
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    codecs.push_back(ic->streams[i]->codecpar->codec_id);
  return codecs;
}

// Records which threads send to decoders and to encoders, and every packet handed to a muxer,
// while it lives; optionally makes one call of either kind fail, by an error code or by an
// exception, and makes the video decoders' or encoders' sends take longer (DecoderDelay,
// EncoderDelay), so that one side of the loop takes most of its time.
class TCodecCalls {
 public:
  enum TFailure { fNone, fDecoderError, fEncoderError, fDecoderThrows };

  explicit TCodecCalls(TFailure AFailure = fNone, int AFailAt = 0)
      : FFailure(AFailure), FFailAt(AFailAt) {
    Real = FF;
    Current = this;
    FF.avcodec_send_packet = [](AVCodecContext* c, const AVPacket* p) {
      return Current->Call(Current->DecoderThreads, c, p != nullptr, fDecoderError,
                           [&] { return Current->Real.avcodec_send_packet(c, p); });
    };
    FF.avcodec_send_frame = [](AVCodecContext* c, const AVFrame* f) {
      return Current->Call(Current->EncoderThreads, c, f != nullptr, fEncoderError,
                           [&] { return Current->Real.avcodec_send_frame(c, f); });
    };
    FF.av_interleaved_write_frame = [](AVFormatContext* s, AVPacket* p) {
      {
        std::lock_guard lock(Current->FLock);
        Current->FWritten.push_back(
            {p->stream_index, p->dts, p->pts, p->duration, p->flags, p->size});
      }
      return Current->Real.av_interleaved_write_frame(s, p);
    };
  }
  ~TCodecCalls() {
    FF = Real;
    Current = nullptr;
  }
  TCodecCalls(const TCodecCalls&) = delete;
  TCodecCalls& operator=(const TCodecCalls&) = delete;

  // The packets handed to muxers, in the order of the writes.
  std::vector<TPacketRead> Written() const {
    std::lock_guard lock(FLock);
    return FWritten;
  }
  // Whether decoders were fed on threads that fed no encoder.
  bool DecodedApart() const {
    std::lock_guard lock(FLock);
    if (DecoderThreads.empty() || EncoderThreads.empty()) return false;
    for (std::thread::id id : DecoderThreads)
      if (EncoderThreads.count(id)) return false;
    return true;
  }
  // Whether decoders were fed both on a thread that fed encoders and on one that fed none: the
  // loop decoded on its own thread first, then ahead.
  bool DecodedFirstOnTheLoopThenApart() const {
    std::lock_guard lock(FLock);
    const auto feedsEncoders = [this](std::thread::id AId) {
      return EncoderThreads.count(AId) > 0;
    };
    return std::any_of(DecoderThreads.begin(), DecoderThreads.end(), feedsEncoders) &&
           !std::all_of(DecoderThreads.begin(), DecoderThreads.end(), feedsEncoders);
  }

  std::chrono::microseconds DecoderDelay{0}, EncoderDelay{0};

 private:
  template <typename F>
  int Call(std::set<std::thread::id>& AThreads, const AVCodecContext* ACodec, bool AData,
           TFailure AKind, F AReal) {
    bool fail = false;
    {
      std::lock_guard lock(FLock);
      // Drains at the end run on the loop's thread: only feeding counts.
      if (AData) AThreads.insert(std::this_thread::get_id());
      // Counted on the video codec of the side, so that the failing call is the same each run.
      const bool counted =
          AData && ACodec->codec_type == AVMEDIA_TYPE_VIDEO &&
          (FFailure == AKind || (FFailure == fDecoderThrows && AKind == fDecoderError));
      fail = counted && ++FCalls == FFailAt;
    }
    if (fail && FFailure == fDecoderThrows) throw std::runtime_error("decoder thrown out");
    if (fail) return AVERROR_INVALIDDATA;
    const auto delay = &AThreads == &DecoderThreads ? DecoderDelay : EncoderDelay;
    if (AData && ACodec->codec_type == AVMEDIA_TYPE_VIDEO && delay.count() > 0)
      std::this_thread::sleep_for(delay);
    return AReal();
  }

  inline static TCodecCalls* Current = nullptr;
  TFFEntries Real;
  const TFailure FFailure;
  const int FFailAt;
  mutable std::mutex FLock;
  int FCalls = 0;
  std::set<std::thread::id> DecoderThreads, EncoderThreads;
  std::vector<TPacketRead> FWritten;
};

// While it lives, the trial sees a machine that leaves a core idle, or none.
class TMachine {
 public:
  explicit TMachine(bool ASpareCore) {
    FSpareCore = ASpareCore;
    ReadMachineTimes = [] {
      const double now = static_cast<double>(MonotonicMicros()) / 1e6;
      // The conversion keeps one core busy.
      return FSpareCore ? TMachineTimes{now, now, true, now} : TMachineTimes{2 * now, 0, true, now};
    };
  }
  ~TMachine() { ReadMachineTimes = MachineTimes; }
  TMachine(const TMachine&) = delete;
  TMachine& operator=(const TMachine&) = delete;

 private:
  inline static bool FSpareCore = false;
};

// The first difference of two packet lists.
void ExpectSamePackets(const std::vector<TPacketRead>& AActual,
                       const std::vector<TPacketRead>& AExpected) {
  EXPECT_EQ(AActual.size(), AExpected.size());
  const auto [actual, expected] =
      std::mismatch(AActual.begin(), AActual.end(), AExpected.begin(), AExpected.end());
  if (actual != AActual.end() && expected != AExpected.end())
    ADD_FAILURE() << "packet " << actual - AActual.begin() << ": " << *actual << ", expected "
                  << *expected;
}

class DecodeAhead : public MediaTest {
 protected:
  // Makes a job of the input and the output with its options and video filters; AInputOptions
  // come before the input.
  void Prepare(TFixture AInput, const std::string& AOptions, const std::string& AFilters,
               const std::string& AOutput, bool AAhead, const std::string& AInputOptions = "") {
    Job = std::make_unique<TCustomFFmpeg>(4);
    Job->FDecodeAhead = AAhead ? daAlways : daNever;
    const auto set = [this](const std::string& n, const std::string& v) {
      Job->SetExtOption(n, v);
    };
    ApplyOptionLines(AInputOptions, true, set);
    ASSERT_TRUE(Job->add_input_file(FixturePath(AInput))) << Job->LastErrMsg();
    ApplyOptionLines(AOptions, true, set);
    if (!AFilters.empty()) Job->SetExtOption("vf", AFilters);
    ASSERT_GE(Job->add_output_file(AOutput, false), 0) << Job->LastErrMsg();
  }
  // The line the last job logged about its trial, if it logged one after the first ALogged
  // verbose lines.
  std::string TrialLine(std::size_t ALogged) {
    const std::vector<std::string> lines = Lines(llVerbose);
    for (std::size_t i = lines.size(); i > ALogged; --i)
      if (lines[i - 1].find("reading and decoding took") != std::string::npos) return lines[i - 1];
    return "";
  }
  // Runs the job on a worker and serves this thread's calls until it has ended. The worker ends
  // for good only when the job is destroyed.
  void RunOnWorker() {
    std::atomic<bool> terminated{false};
    Job->SetOnTerminate([&](TObject*) { terminated = true; });
    TConvertThread* worker = Job->StartConvert(true);
    ASSERT_NE(worker, nullptr);
    worker->Resume();
    while (!terminated) WaitForMainThreadCalls(std::chrono::milliseconds(5));
    Job->Stop(true);
  }
};

struct TComparedCase {
  TFixture Input;
  const char* Options;
  const char* Filters;
  const char* Output;
  bool Ahead;  // decoding may run ahead
};

// Encoders whose output depends on their input only: libx264 is left out, since its packets
// differ from run to run of the same job even on one thread.
TEST_F(DecodeAhead, WritesThePacketsOfTheLoopOnOneThread) {
  const TComparedCase cases[] = {
      {fxMp4H264Aac, "vcodec=mpeg4\nacodec=libmp3lame", "", "h264.avi", true},
      {fxRealMediaRv10Ac3, "vcodec=mpeg4\nacodec=aac", "", "rm.mp4", true},
      // A copied stream beside a decoded one; audio synced by dropping and inserting.
      {fxAviVbrMp3, "vcodec=mpeg4\nacodec=copy", "", "vbr.mkv", true},
      {fxAviVbrMp3, "vcodec=copy\nasync=1\nacodec=libvorbis", "", "vbr-async.mkv", true},
      // Audio synced to the video stream's clock.
      {fxMp4H264Aac, "map=0:0\nmap=0:1:0:0\nasync=1\nvcodec=mpeg4\nacodec=mp2", "", "sync.mpg",
       true},
      // Subtitles decoded and encoded by the output side, between decoded video and audio.
      {fxMkvSubtitles, "vcodec=mpeg4\nacodec=aac\nscodec=ass", "", "subs.mkv", true},
      // A demuxer with discontinuous timestamps; damaged timestamps of another.
      {fxMpegTs, "vcodec=mpeg4\nacodec=libmp3lame", "", "ts.avi", true},
      {fxRealMediaTimestampJump, "vcodec=mpeg4\nacodec=libmp3lame", "", "jump.avi", true},
      // Reordered pictures with frame-rate conversion; filters, one of them the engine's own.
      {fxMp4H264BFrames, "vsync=1\nr=30\nvcodec=mpeg4", "", "bframes.avi", true},
      {fxMp4H264Aac, "vcodec=mpeg4\nacodec=aac", "hflip,rotate=90", "vf.mp4", true},
      // Start and recording time, a volume.
      {fxMp4H264Aac, "ss=0.4\nt=1\nvol=512\nvcodec=mpeg4\nacodec=libmp3lame", "", "cut.avi", true},
      // Where the output decides about the reading, decoding waits for it.
      {fxMp4H264Aac, "vframes=20\nvcodec=mpeg4\nacodec=libmp3lame", "", "vframes.avi", false},
      {fxMpegTs, "vcodec=mpeg4\nacodec=libmp3lame", "hflip", "ts-vf.avi", false},
  };
  for (const TComparedCase& c : cases) {
    SCOPED_TRACE(c.Output);
    std::vector<TPacketRead> written[2], file[2];
    for (const bool ahead : {false, true}) {
      const std::string out = Out((ahead ? "ahead-" : "serial-") + std::string(c.Output));
      Prepare(c.Input, c.Options, c.Filters, out, ahead);
      if (HasFatalFailure()) return;
      TCodecCalls calls;
      Job->StartConvert(false);
      ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
      EXPECT_TRUE(Job->Finished());
      EXPECT_EQ(calls.DecodedApart(), ahead && c.Ahead);
      written[ahead] = calls.Written();
      file[ahead] = ReadPackets(out);
    }
    EXPECT_GT(written[0].size(), 10u);
    ExpectSamePackets(written[1], written[0]);
    ExpectSamePackets(file[1], file[0]);
  }
}

// The first stretch is converted on the loop's thread, the rest with decoding ahead: the packets
// are those of the loop on one thread, also where the switch falls between a packet's pictures
// (reordered pictures), beside a copied stream and with the sound synced. The decoders run their
// frames on threads of their own, as where the job decides to decode ahead; the encoders run on
// one thread, so that their packets depend on their input only.
TEST_F(DecodeAhead, SwitchesAfterTheTrialWritingThePacketsOfTheLoopOnOneThread) {
  if (FF.av_cpu_count() < 2) GTEST_SKIP() << "decoding ahead needs two cores to pay";
  using namespace std::chrono_literals;
  const struct {
    TFixture Input;
    const char* Options;
    const char* Output;
  } cases[] = {
      {fxMp4H264Aac, "vcodec=mpeg4\nacodec=libmp3lame", "h264.avi"},
      {fxAviMpeg4Mp3, "vcodec=mpeg4\nacodec=aac", "mpeg4.mp4"},
      {fxMp4H264BFrames, "vsync=1\nr=30\nvcodec=mpeg4", "bframes.avi"},
      {fxAviVbrMp3, "vcodec=mpeg4\nacodec=copy", "vbr.mkv"},
      {fxMp4H264Aac, "map=0:0\nmap=0:1:0:0\nasync=1\nvcodec=mpeg4\nacodec=mp2", "sync.mpg"},
  };
  const TMachine machine(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    std::vector<TPacketRead> written[2], file[2];
    for (const bool trial : {false, true}) {
      const std::string out = Out((trial ? "trial-" : "serial-") + std::string(c.Output));
      Prepare(c.Input, std::string("threads=1\n") + c.Options, "", out, false);
      if (HasFatalFailure()) return;
      if (trial) Job->FDecodeAhead = daWherePays;
      const std::size_t logged = Lines(llVerbose).size();
      TCodecCalls calls;
      // Both sides slow: each takes a good share of the time.
      if (trial) calls.DecoderDelay = calls.EncoderDelay = 10ms;
      Job->StartConvert(false);
      ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
      EXPECT_TRUE(Job->Finished());
      if (trial) {
        EXPECT_TRUE(calls.DecodedFirstOnTheLoopThenApart()) << TrialLine(logged);
      }
      written[trial] = calls.Written();
      file[trial] = ReadPackets(out);
    }
    EXPECT_GT(written[0].size(), 10u);
    ExpectSamePackets(written[1], written[0]);
    ExpectSamePackets(file[1], file[0]);
  }
}

TEST_F(DecodeAhead, AStopAtAnyPointLeavesAPlayableFile) {
  // This thread stops the job soon after a progress report chosen at random: a report comes
  // with every packet written.
  const std::string options = "vcodec=mpeg4\nacodec=libmp3lame";
  std::atomic<int> reports{0}, stopAt{0};
  std::atomic<bool> stopNow{false};
  const auto prepare = [&](const std::string& AOutput) {
    Prepare(fxMp4H264Aac, options, "", AOutput, true);
    if (!Job) return;
    reports = 0;
    stopNow = false;
    Job->ReportInterval = 0;
    Job->SetOnProgress(
        [&](TObject*, int, int, int, float, float, std::int64_t, std::int64_t, std::int64_t) {
          if (++reports == stopAt) stopNow = true;
        });
  };
  prepare(Out("whole.avi"));
  if (HasFatalFailure()) return;
  RunOnWorker();
  const int whole = reports;
  ASSERT_GT(whole, 20);
  std::mt19937 random(17);
  std::uniform_int_distribution<int> at(1, whole * 9 / 10);
  int stoppedWhileWriting = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const std::string out = Out("stop" + std::to_string(run) + ".avi");
    stopAt = at(random);
    prepare(out);
    if (HasFatalFailure()) return;
    std::atomic<bool> terminated{false};
    Job->SetOnTerminate([&](TObject*) { terminated = true; });
    TCodecCalls calls;
    TConvertThread* worker = Job->StartConvert(true);
    ASSERT_NE(worker, nullptr);
    worker->Resume();
    while (!terminated && !stopNow) WaitForMainThreadCalls(std::chrono::milliseconds(1));
    Job->Stop(true);
    EXPECT_TRUE(Job->Terminated());
    ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
    // The probe takes it, its streams are there, and each stream's packets rise.
    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(out)) << probe.LastErrMsg();
    EXPECT_EQ(StreamCodecs(out), (std::vector<AVCodecID>{AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3}));
    const std::vector<TPacketRead> packets = ReadPackets(out);
    std::map<int, std::int64_t> last;
    for (const TPacketRead& p : packets) {
      if (last.count(p.Stream)) {
        EXPECT_GT(p.Dts, last[p.Stream]) << p;
      }
      last[p.Stream] = p.Dts;
    }
    if (!Job->Finished() && !packets.empty()) {
      ++stoppedWhileWriting;
      EXPECT_TRUE(calls.DecodedApart());
    }
    Job.reset();  // the worker ends before the library's entries are restored
  }
  EXPECT_GE(stoppedWhileWriting, 10);
}

TEST_F(DecodeAhead, AFailureOnEitherSideEndsTheJobAsOnOneThread) {
  const struct {
    const char* Name;
    TCodecCalls::TFailure Failure;
    const char* Options;
    const char* Message;  // the fatal message; empty: the job finishes
  } cases[] = {
      {"decoding, fatal", TCodecCalls::fDecoderError, "xerror=1",
       "Error while decoding stream #0.0 (Video)"},
      {"decoding, logged", TCodecCalls::fDecoderError, "", ""},
      {"decoder throws", TCodecCalls::fDecoderThrows, "", "decoder thrown out"},
      {"encoding", TCodecCalls::fEncoderError, "", "Video encoding failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TPacketRead> written[2];
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(ahead);
      const std::string out = Out(std::string(ahead ? "ahead" : "serial") + ".avi");
      Prepare(fxMp4H264Aac, std::string(c.Options) + "\nvcodec=mpeg4\nacodec=libmp3lame", "", out,
              ahead);
      if (HasFatalFailure()) return;
      TCodecCalls calls(c.Failure, 12);
      RunOnWorker();
      if (HasFatalFailure()) return;
      EXPECT_EQ(Job->FatalException(), *c.Message != '\0');
      EXPECT_EQ(Job->FatalMessage(), c.Message);
      EXPECT_EQ(calls.DecodedApart(), ahead);
      written[ahead] = calls.Written();
      Job.reset();  // the worker ends before the library's entries are restored
    }
    ExpectSamePackets(written[1], written[0]);
  }
}

TEST(DecodeAheadRule, PaysWhereVideoIsDecodedAndNoEncoderRunsBesideIt) {
  const TCodecRun video{true, ctCaller}, videoSlices{true, ctSlice}, videoFrames{true, ctFrame},
      x264{true, ctOwn}, decoderOwn{true, ctOwn}, audio{false, ctCaller},
      audioFrames{false, ctFrame};
  const struct {
    const char* Name;
    TDecodeAheadFacts Facts;
    bool Pays;
  } cases[] = {
      {"one thread each: decoding ahead alone would take a second core",
       {2, {video, audio}, {video, audio}},
       false},
      {"one core", {1, {video, audio}, {videoSlices, audio}}, false},
      {"a decoder on the loop's thread, an encoder with slice threads",
       {2, {video, audio}, {videoSlices, audio}},
       true},
      {"slice threads on both sides", {2, {videoSlices, audio}, {videoSlices, audio}}, true},
      {"a decoder with frame threads: the trial decides",
       {4, {videoFrames, audio}, {videoSlices, audio}},
       true},
      {"x264 with its own threads", {4, {video, audio}, {x264, audio}}, false},
      {"an encoder with frame threads", {2, {video}, {videoFrames}}, false},
      {"audio alone", {2, {audio}, {audio}}, false},
      {"audio with frame threads, the video on the loop's thread alone",
       {2, {video, audioFrames}, {video}},
       false},
      {"one of two video decoders on the loop's thread",
       {2, {videoFrames, video}, {video, video}},
       true},
      {"one of two video encoders beside the loop", {2, {videoSlices}, {video, x264}}, false},
      {"nothing decoded", {2, {}, {video}}, false},
      // Measured on the first stretch: the input side's share of the time, the idle cores.
      {"reading and decoding take a fifth, a core idle",
       {2, {video, audio}, {videoSlices, audio}, 0.2, 1.0},
       true},
      {"reading and decoding take little",
       {2, {video, audio}, {videoSlices, audio}, 0.15, 1.0},
       false},
      {"the machine kept busy", {2, {video, audio}, {videoSlices, audio}, 0.5, 0.3}, false},
      {"half a core idle", {2, {video, audio}, {videoSlices, audio}, 0.5, 0.5}, true},
      {"idle time not known", {2, {video, audio}, {videoSlices, audio}, 0.5, -1}, true},
      {"measured, but the encoder runs beside", {2, {video}, {x264}, 0.5, 1.0}, false},
      {"measured, one thread each: half the time decoding, a core idle",
       {2, {video, audio}, {video, audio}, 0.5, 1.0, 1.0},
       false},
      // Frames decoded on threads of their own: the loop's share says little, the idle cores
      // bound the gain (as measured on 720p H.264 to MPEG-4 with automatic threads).
      {"frame threads leave a fifth of the machine idle",
       {2, {videoFrames, audio}, {videoSlices, audio}, 0.13, 0.4, 1.6, 0.0025, 1.3},
       true},
      {"a decoder's library threads leave a core idle",
       {2, {decoderOwn, audio}, {video, audio}, 0.1, 1.0, 1.0},
       true},
      {"frame threads keep the machine busy",
       {2, {videoFrames, audio}, {videoSlices, audio}, 0.1, 0.15, 1.85},
       false},
      {"frame threads beside other work", {2, {videoFrames}, {video}, 0.1, 0.2, 1.0}, false},
      {"frame threads, and the encoder runs beside",
       {2, {videoFrames}, {x264}, 0.1, 1.0, 1.0},
       false},
      {"frame threads, little of the file remains",
       {2, {videoFrames}, {video}, 0.1, 1.0, 1.0, 0.04, 0.3},
       false},
      // The wall time shrinks to the longer side's: a short output side leaves little to gain.
      {"reading and decoding take nearly all",
       {2, {video, audio}, {videoSlices, audio}, 0.92, 1.0},
       false},
      // The conversion's CPU time must fit on the cores it may fill.
      {"the codecs' threads keep four cores busy",
       {4, {videoSlices, audio}, {videoSlices, audio}, 0.5, 0.5, 3.5},
       false},
      {"the codecs' threads keep half a core busy besides",
       {2, {videoSlices, audio}, {videoSlices, audio}, 0.5, 0.5, 1.5},
       true},
      // The wall time saved must exceed the CPU time added.
      {"less wall time saved than CPU time added",
       {4, {videoSlices, audio}, {videoSlices, audio}, 0.22, 2.0, 2.0},
       false},
      // The saving is proportional to what remains, the start is not.
      {"little of the file remains",
       {2, {video, audio}, {videoSlices, audio}, 0.5, 1.0, 1.0, 0.04, 0.3},
       false},
      {"much of the file remains",
       {2, {video, audio}, {videoSlices, audio}, 0.5, 1.0, 1.0, 0.04, 10},
       true},
      {"the time left not known",
       {2, {video, audio}, {videoSlices, audio}, 0.5, 1.0, 1.0, 0.04, -1},
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAheadPays(c.Facts), c.Pays) << c.Name;
}

TEST(DecodeAheadRule, ThreadingOfAnOpenCodec) {
  const struct {
    int Type, Count;
    bool Own;
    TCodecThreading Threading;
  } cases[] = {
      {0, 1, false, ctCaller},
      {0, 0, false, ctCaller},  // a codec without threads
      {FF_THREAD_FRAME, 1, false, ctCaller},
      {FF_THREAD_FRAME, 3, false, ctFrame},
      {FF_THREAD_SLICE, 2, false, ctSlice},
      {FF_THREAD_FRAME | FF_THREAD_SLICE, 2, false, ctFrame},
      {0, 0, true, ctOwn},  // libx264, automatic
      {0, 4, true, ctOwn},
      {0, 1, true, ctCaller},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThreadingOf(c.Type, c.Count, c.Own), c.Threading)
        << c.Type << " " << c.Count << " " << c.Own;
}

// The trial's measure: the time besides the output side's is the input side's, the machine's idle
// time over the trial's wall time the spare cores, the process's CPU time over it the busy cores;
// the time per picture; the time left scales the trial's by the media left against the media
// read. It is over after its time and its pictures.
TEST(DecodeAheadRule, TheTrialMeasuresTheInputSidesShareAndTheIdleCores) {
  const TMachineTimes atStart{10.0, 5.0, true, 2.0};
  const std::int64_t mediaAtStart = 5000000;
  const struct {
    const char* Name;
    std::int64_t Micros;  // from the start to the measure
    int Pictures, Sounds;
    std::int64_t OutputMicros;  // per event
    TMachineTimes AtEnd;
    std::int64_t Media, Length;  // the media read to at the end; its length
    bool Over;
    double Share, Spare, Busy, Picture, Remaining;
  } cases[] = {
      {"half the time on the output side, a core idle",
       400000,
       10,
       10,
       10000,
       {10.4, 5.4, true, 2.4},
       7000000,
       27000000,
       true,
       0.5,
       1.0,
       1.0,
       0.04,
       4.0},
      {"the output side took it all, half a core idle",
       250000,
       20,
       5,
       10000,
       {10.4, 5.125, true, 2.45},
       6000000,
       6000000,
       true,
       0.0,
       0.5,
       1.8,
       0.0125,
       0.0},
      {"too short",
       200000,
       20,
       0,
       1000,
       {10.2, 5.2, true, 2.2},
       5000000,
       9000000,
       false,
       0.9,
       1.0,
       1.0,
       0.01,
       -1},
      {"too few pictures, sound frames do not count",
       500000,
       9,
       50,
       1000,
       {10.5, 5.5, true, 2.25},
       7000000,
       -1,
       false,
       0.882,
       1.0,
       0.5,
       0.0556,
       -1},
      {"idle time not known, read past the length",
       300000,
       10,
       0,
       15000,
       {0, 0, false, 2.3},
       8000000,
       5000000,
       true,
       0.5,
       -1,
       1.0,
       0.03,
       0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TInputShareTrial trial;
    trial.Start(1000000, atStart, mediaAtStart);
    for (int i = 0; i < c.Pictures; ++i) trial.Output(c.OutputMicros, true);
    for (int i = 0; i < c.Sounds; ++i) trial.Output(c.OutputMicros, false);
    const std::int64_t now = 1000000 + c.Micros;
    EXPECT_EQ(trial.Over(now), c.Over);
    TDecodeAheadFacts facts;
    trial.Measure(now, c.AtEnd, c.Media, c.Length, facts);
    EXPECT_NEAR(facts.InputShare, c.Share, 0.001);
    EXPECT_NEAR(facts.SpareCores, c.Spare, 0.001);
    EXPECT_NEAR(facts.BusyCores, c.Busy, 0.001);
    EXPECT_NEAR(facts.PictureSeconds, c.Picture, 0.0001);
    EXPECT_NEAR(facts.RemainingSeconds, c.Remaining, 0.001);
  }
}

// Where its codecs leave a core idle, the job converts its first stretch on the loop's thread and
// measures: it decodes ahead for the rest when both sides take a good share of the time (the
// wall time shrinks to the longer side's) and the machine had a core to spare; never where every
// codec works on the loop's thread alone. Decoding or encoding or both are made slow so that the
// sides' shares are alike on any machine; the machine's idle time is the test's.
TEST_F(DecodeAhead, ByDefaultOnlyWhereItPays) {
  if (FF.av_cpu_count() < 2) GTEST_SKIP() << "decoding ahead needs two cores to pay";
  using namespace std::chrono_literals;
  enum TSlow { slDecoder, slEncoder, slBoth };
  const struct {
    TFixture Input;
    const char* Threads;  // for decoders and encoders
    const char* Options;
    const char* Output;
    TSlow Slow;      // the side or sides made slow
    bool SpareCore;  // the machine leaves a core idle
    bool Ahead;
  } cases[] = {
      // H.264 decoded on frame threads: decoding ahead keeps them fed while the loop encodes,
      // where the machine leaves a core idle; x264's threads: the loop's thread is free already.
      {fxMp4H264Aac, "", "vcodec=mpeg4\nacodec=libmp3lame", "auto.avi", slBoth, true, true},
      {fxMp4H264Aac, "", "vcodec=mpeg4\nacodec=libmp3lame", "auto-busy.avi", slBoth, false, false},
      {fxMp4H264Aac, "", "vcodec=libx264\nacodec=aac", "x264.mp4", slBoth, true, false},
      // One thread per codec: every codec on the loop's thread alone. RealVideo, whose decoder
      // has no threads, to MPEG-4 encoded on slice threads.
      {fxMp4H264Aac, "threads=1", "vcodec=mpeg4\nacodec=libmp3lame", "one.avi", slBoth, true,
       false},
      {fxRealMediaRv10Ac3, "", "vcodec=mpeg4\nacodec=libmp3lame", "rm.avi", slBoth, true, true},
      // Decoding takes little of the time; nearly all of it.
      {fxRealMediaRv10Ac3, "", "vcodec=mpeg4\nacodec=libmp3lame", "rm-slow.avi", slEncoder, true,
       false},
      {fxRealMediaRv10Ac3, "", "vcodec=mpeg4\nacodec=libmp3lame", "rm-decoding.avi", slDecoder,
       true, false},
      // The machine has no core to spare.
      {fxRealMediaRv10Ac3, "", "vcodec=mpeg4\nacodec=libmp3lame", "rm-busy.avi", slBoth, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    Prepare(c.Input, std::string(c.Threads) + "\n" + c.Options, "", Out(c.Output), false,
            c.Threads);
    if (HasFatalFailure()) return;
    Job->FDecodeAhead = daWherePays;
    const std::size_t logged = Lines(llVerbose).size();
    const TMachine machine(c.SpareCore);
    TCodecCalls calls;
    if (c.Slow != slEncoder) calls.DecoderDelay = 10ms;
    if (c.Slow != slDecoder) calls.EncoderDelay = 10ms;
    Job->StartConvert(false);
    ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
    const std::string trial = TrialLine(logged);
    EXPECT_FALSE(calls.DecodedApart());
    EXPECT_EQ(calls.DecodedFirstOnTheLoopThenApart(), c.Ahead) << trial;
    EXPECT_EQ(trial.rfind("Decoding ahead on a thread of its own", 0) == 0, c.Ahead) << trial;
  }
}

}  // namespace
