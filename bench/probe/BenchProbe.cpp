// SPDX-License-Identifier: GPL-3.0-or-later
// Probe speed against the bare library calls on the same generated media: LoadFile against
// avformat_open_input and avformat_find_stream_info (milliseconds per file); decoding every
// picture of a file, and seeking to 20 random times and decoding the picture there, against a
// bare libavcodec loop (milliseconds per file, per 20 seeks).
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <iostream>
#include <random>
#include <vector>

#include "FFDecode.h"
#include "FFOwners.h"
#include "Fixtures.h"
#include "MainThread.h"
#include "MediaWriter.h"

namespace {

// Probed on every iteration: several containers, a still picture and a file of unknown duration.
const TFixture Files[] = {fxAviMpeg4Mp3, fxMp4H264Aac, fxRealMediaRv10Ac3, fxWav,
                          fxMp3,         fxJpeg,       fxUnknownDuration};

// Resolves each fixture through FixturePath; main calls this once before any benchmark so the
// media exist before timing starts.
std::vector<TPathFileName> FilePaths() {
  std::vector<TPathFileName> paths;
  for (TFixture f : Files) paths.push_back(FixturePath(f));
  return paths;
}

// Runs AProbeOne on every file per iteration and reports the mean milliseconds per file.
template <typename TProbeOne>
void ProbeFiles(benchmark::State& AState, TProbeOne AProbeOne) {
  // Paths are built outside the timing loop, so only the probes are measured.
  const std::vector<TPathFileName> paths = FilePaths();
  std::chrono::duration<double, std::milli> total{0};
  for (auto _ : AState) {
    // Timed by hand around all files, then averaged: 7 files over 10 iterations taking 140 ms in
    // total give 2 ms per file.
    auto start = std::chrono::steady_clock::now();
    for (const TPathFileName& path : paths) AProbeOne(path);
    total += std::chrono::steady_clock::now() - start;
  }
  AState.counters["ms_per_file"] =
      total.count() / static_cast<double>(AState.iterations() * paths.size());
}

void ProbeLoadFile(benchmark::State& AState) {
  // One decoder object serves every file, each LoadFile replacing the previous input.
  TFFDecoder probe;
  ProbeFiles(AState, [&](const TPathFileName& APath) {
    if (!probe.LoadFile(APath)) AState.SkipWithError(probe.LastErrMsg().c_str());
    // Keeps the result in use so the probe can't be optimized away.
    benchmark::DoNotOptimize(probe.StreamCount());
  });
}

void BareOpenAndFindStreamInfo(benchmark::State& AState) {
  ProbeFiles(AState, [&](const TPathFileName& APath) {
    AVFormatContext* raw = nullptr;
    if (FF.avformat_open_input(&raw, APath.c_str(), nullptr, nullptr) < 0) {
      AState.SkipWithError("open failed");
      return;
    }
    // Owned from here on, so the input is closed at the end of each call, also when stream info
    // fails.
    TInputFormatPtr context(raw);
    if (FF.avformat_find_stream_info(context.get(), nullptr) < 0)
      AState.SkipWithError("no stream info");
    benchmark::DoNotOptimize(context->nb_streams);
  });
}

BENCHMARK(ProbeLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BareOpenAndFindStreamInfo)->Unit(benchmark::kMillisecond);

// ---- decoding ------------------------------------------------------------------------------

constexpr double DecodeSeconds = 10;

// 10 s of 640x360 H.264 with B-frames at 25 fps (a key frame every 12 pictures) and AAC, made
// once.
std::string DecodeFile() {
  // Kept in the temporary folder under a fixed name, so later runs reuse it.
  return (std::filesystem::temp_directory_path() / "vorandel-bench-probe-360p-10s.mp4").string();
}

void MakeDecodeFile() {
  if (std::filesystem::exists(DecodeFile())) return;
  // Made only when missing; 10 s at 25 fps give the 250 pictures the whole-file benchmarks check
  // for.
  WriteMedia(
      DecodeFile(),
      {"mp4",
       TVideoSpec{"libx264", 640, 360, {25, 1}, AV_PIX_FMT_YUV420P, {{"preset", "veryfast"}}},
       TAudioSpec{"aac", 44100, 2},
       DecodeSeconds,
       {}});
}

// The same 20 times for both, microseconds.
std::vector<std::int64_t> SeekTimes() {
  // A fixed seed gives the same times on every run and for both seek benchmarks.
  std::mt19937 random(20);
  // Microseconds from 0 to 9,999,999, all inside the 10 s file.
  std::uniform_int_distribution<std::int64_t> time(0, DecodeSeconds * 1000000 - 1);
  std::vector<std::int64_t> times(20);
  for (std::int64_t& t : times) t = time(random);
  return times;
}

// The bare loop: the first video stream, read, send, receive; at the end the decoder drained.
class TBareDecoder {
 public:
  bool Open(const std::string& AFile) {
    AVFormatContext* raw = nullptr;
    if (FF.avformat_open_input(&raw, AFile.c_str(), nullptr, nullptr) < 0) return false;
    FInput.reset(raw);
    if (FF.avformat_find_stream_info(raw, nullptr) < 0) return false;
    // Stops at the first video stream.
    for (unsigned i = 0; i < raw->nb_streams && FStream < 0; ++i)
      if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) FStream = i;
    if (FStream < 0) return false;
    const AVStream* st = raw->streams[FStream];
    const AVCodec* codec = FF.avcodec_find_decoder(st->codecpar->codec_id);
    FDecoder.reset(FF.avcodec_alloc_context3(codec));
    // Sets the packets' time base so decoded timestamps are in stream units.
    FDecoder->pkt_timebase = st->time_base;
    return FF.avcodec_parameters_to_context(FDecoder.get(), st->codecpar) >= 0 &&
           FF.avcodec_open2(FDecoder.get(), codec, nullptr) >= 0;
  }
  // The next picture; false at the end.
  bool Next() {
    for (;;) {
      // Receives first, so pictures already decoded come out before more packets are read.
      const int ret = FF.avcodec_receive_frame(FDecoder.get(), FFrame.get());
      if (ret == 0) return true;
      if (ret != AVERROR(EAGAIN)) return false;
      // At end of file a null packet drains the decoder; later receives yield the held-back
      // pictures and finally AVERROR_EOF, which ends Next.
      if (FF.av_read_frame(FInput.get(), FPacket.get()) < 0) {
        FF.avcodec_send_packet(FDecoder.get(), nullptr);
        continue;
      }
      // Packets of other streams are dropped.
      if (FPacket->stream_index == FStream) FF.avcodec_send_packet(FDecoder.get(), FPacket.get());
      FF.av_packet_unref(FPacket.get());
    }
  }
  // Microseconds from the stream's start.
  std::int64_t Time() const {
    const AVStream* st = FInput->streams[FStream];
    // Counted from the stream's start_time: at time base 1/12800 with start 0, a timestamp of
    // 25600 gives 2,000,000 µs.
    return FF.av_rescale_q(FFrame->best_effort_timestamp - st->start_time, st->time_base,
                           AVRational{1, 1000000});
  }
  void SeekBefore(std::int64_t AMicroseconds) {
    const AVStream* st = FInput->streams[FStream];
    // The reverse conversion, back into stream units and offset by start_time.
    const std::int64_t target =
        FF.av_rescale_q(AMicroseconds, AVRational{1, 1000000}, st->time_base) + st->start_time;
    // With max_ts equal to the target and AVSEEK_FLAG_BACKWARD, the seek lands on a key frame at
    // or before it; callers decode forward from there.
    FF.avformat_seek_file(FInput.get(), FStream, INT64_MIN, target, target, AVSEEK_FLAG_BACKWARD);
    // Drops pictures decoded before the seek, so the next Next returns one from the new position.
    FF.avcodec_flush_buffers(FDecoder.get());
  }

 private:
  TInputFormatPtr FInput;
  TCodecContextPtr FDecoder;
  TPacketPtr FPacket{FF.av_packet_alloc()};
  TFramePtr FFrame{FF.av_frame_alloc()};
  int FStream = -1;
};

// Reports the mean milliseconds of one iteration under AName.
template <typename TRunOne>
void Timed(benchmark::State& AState, const char* AName, TRunOne ARunOne) {
  std::chrono::duration<double, std::milli> total{0};
  for (auto _ : AState) {
    auto start = std::chrono::steady_clock::now();
    ARunOne();
    total += std::chrono::steady_clock::now() - start;
  }
  AState.counters[AName] = total.count() / static_cast<double>(AState.iterations());
}

void ProbeDecodeWholeFile(benchmark::State& AState) {
  TFFDecoder probe;
  Timed(AState, "ms_per_file", [&] {
    // LoadFile lies inside the timing, so opening counts in the per-file time, as in the bare
    // loop.
    if (!probe.LoadFile(DecodeFile())) AState.SkipWithError(probe.LastErrMsg().c_str());
    int pictures = 0;
    while (probe.Decode()) ++pictures;
    if (pictures != DecodeSeconds * 25) AState.SkipWithError("pictures missing");
  });
}

void BareDecodeWholeFile(benchmark::State& AState) {
  Timed(AState, "ms_per_file", [&] {
    // A fresh bare decoder per iteration, so its open is timed too.
    TBareDecoder bare;
    if (!bare.Open(DecodeFile())) AState.SkipWithError("open failed");
    int pictures = 0;
    while (bare.Next()) ++pictures;
    if (pictures != DecodeSeconds * 25) AState.SkipWithError("pictures missing");
  });
}

void ProbeSeekAndDecode(benchmark::State& AState) {
  const std::vector<std::int64_t> times = SeekTimes();
  TFFDecoder probe;
  // Loaded once outside the timing; only the seeks and their decoding are measured.
  if (!probe.LoadFile(DecodeFile())) AState.SkipWithError(probe.LastErrMsg().c_str());
  Timed(AState, "ms_per_20_seeks", [&] {
    for (std::int64_t t : times) {
      probe.Seek(t, {sfBackward});
      bool decoded;
      // Decodes forward from the key frame to the first picture not before t; the empty body is
      // intended.
      while ((decoded = probe.Decode()) && probe.FrameInfo().PTS < t) {
      }
      if (!decoded) AState.SkipWithError(probe.LastErrMsg().c_str());
    }
  });
}

void BareSeekAndDecode(benchmark::State& AState) {
  const std::vector<std::int64_t> times = SeekTimes();
  TBareDecoder bare;
  if (!bare.Open(DecodeFile())) AState.SkipWithError("open failed");
  Timed(AState, "ms_per_20_seeks", [&] {
    for (std::int64_t t : times) {
      bare.SeekBefore(t);
      bool decoded;
      // The same forward decoding with the bare loop.
      while ((decoded = bare.Next()) && bare.Time() < t) {
      }
      if (!decoded) AState.SkipWithError("no picture");
    }
  });
}

BENCHMARK(ProbeDecodeWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BareDecodeWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ProbeSeekAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSeekAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // SetMainThread comes first, then the libraries are loaded from the program folder before any FF
  // call.
  SetMainThread();
  TFFDecoder probe;
  if (!probe.LoadAVLib(ProgramFolder())) {
    std::cerr << probe.LastErrMsg() << "\n";
    return 1;
  }
  FilePaths();  // generate the media before any timing
  MakeDecodeFile();
  benchmark::Initialize(&argc, argv);
  // Exits when arguments remain that the benchmark library did not recognize.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
