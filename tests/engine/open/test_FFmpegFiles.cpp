// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of input and output files on generated media: opening, failures, wanted media kinds,
// stream parameters from the options, targets, aliases and join mode.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../platform/TestFiles.h"
#include "EngineMediaSupport.h"
#include "LibraryURL.h"
#include "MainThread.h"

namespace {

class InputFile : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    Job = std::make_unique<TCustomFFmpeg>(4);
  }
};

// One AVI with two streams. Every input stream gets a decoder context and records file index 0,
// and the total output duration is close to the fixture's two seconds.
TEST_F(InputFile, OpensStreamsAndDuration) {
  AddInputs({fxAviMpeg4Mp3});
  EXPECT_EQ(Job->nb_input_files(), 1);
  ASSERT_EQ(Job->Fnb_input_streams, 2);
  for (const TAVInputStream& ist : Job->Finput_streams) {
    EXPECT_EQ(ist.discard, 1);
    EXPECT_EQ(ist.file_index, 0);
    ASSERT_TRUE(ist.dec_ctx);
  }
  EXPECT_EQ(Job->Finput_streams[0].dec_ctx->width, 160);
  EXPECT_NEAR(Job->TotalOutputDuration() / 1e6, 2.0, 0.2);
  // The job's audio sample format is taken from the AVI's second stream, its audio.
  EXPECT_EQ(Job->Faudio_sample_fmt, Job->Finput_streams[1].st->codecpar->format);
}

TEST_F(InputFile, Failures) {
  const std::string missing = Out("missing.avi");
  // A missing file makes add_input_file return false. The message is the name followed by the
  // system error text.
  EXPECT_FALSE(Job->add_input_file(missing));
  EXPECT_EQ(Job->LastErrMsg(), missing + ": No such file or directory");

  Job->Fvideo_codec_name = "nosuch";
  Job->Fvideo_channel = 3;
  EXPECT_FALSE(Job->add_input_file(FixturePath(fxAviMpeg4Mp3)));
  EXPECT_EQ(Job->LastErrMsg(), "Unknown decoder 'nosuch'");
  // A failed open still consumes the per-file options: the codec name and channel set before it
  // are cleared.
  EXPECT_TRUE(Job->Fvideo_codec_name.empty());
  EXPECT_EQ(Job->Fvideo_channel, 0);

  // A program id the file does not contain fails the open, and no input file is kept.
  Job->Fopt_programid = 77;
  EXPECT_FALSE(Job->add_input_file(FixturePath(fxAviMpeg4Mp3)));
  EXPECT_EQ(Job->LastErrMsg(), "Specified program id not found");
  EXPECT_EQ(Job->nb_input_files(), 0);
  // An unknown forced format is thrown as FFmpegException instead of returning false, so
  // ADD_FAILURE marks the path where no exception arrives.
  Job->Flast_asked_format = "nosuchformat";
  try {
    Job->add_input_file(FixturePath(fxAviMpeg4Mp3));
    ADD_FAILURE();
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Unknown input format: \"nosuchformat\"");
  }
}

// An input that fails after its streams were entered (here a stream of a kind no input has,
// added before the stream information is read) leaves the job as before: no stream record
// points into the closed file, and the inputs before it stay usable.
TEST_F(InputFile, AFailureAfterTheStreamsLeavesNoRecordsOfTheFile) {
  AddInputs({fxWav});
  ASSERT_EQ(Job->Fnb_input_streams, 1);
  // The hook runs before the stream information is read. It adds a stream whose codec_type is
  // AVMEDIA_TYPE_NB, outside every real media kind, which makes the open fail after the file's
  // streams were entered.
  Job->SetOnBeforeFindStreamInfo([](TObject*, AVFormatContext* AContext) {
    AVStream* odd = FF.avformat_new_stream(AContext, nullptr);
    ASSERT_NE(odd, nullptr);
    odd->codecpar->codec_type = AVMEDIA_TYPE_NB;
  });
  try {
    Job->add_input_file(FixturePath(fxAviMpeg4Mp3));
    ADD_FAILURE() << "no error";
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "invalid codec_type");
  }
  EXPECT_EQ(Job->nb_input_files(), 1);
  EXPECT_EQ(Job->Fnb_input_streams, 1);
  EXPECT_EQ(Job->Finput_streams.size(), 1u);
  EXPECT_EQ(Job->Fnb_input_codecs, 1);
  // The one remaining record still points at the WAV file's own stream, not at a stream of the
  // closed AVI.
  EXPECT_EQ(Job->Finput_streams[0].st, Job->Finput_files[0].ctx->streams[0]);

  Job->SetOnBeforeFindStreamInfo(nullptr);
  AddInputs({fxAviMpeg4Mp3});
  // With the hook removed, the AVI opens normally and its two streams follow the WAV's one, so its
  // first stream index is 1.
  EXPECT_EQ(Job->Fnb_input_streams, 3);
  EXPECT_EQ(Job->Finput_files[1].ist_index, 1);
}

// Fstart_time is consumed by the file (reset to 0) and Finput_ts_offset is not. The offset is the
// input offset minus the start time minus the file's own start, when the file has one: 250000 -
// 1000000 - start. With copy_ts, neither the start time nor the file start is subtracted, so the
// second file keeps exactly 250000.
TEST_F(InputFile, StartTimeIsConsumedAndOffsetsTheFile) {
  Job->Fstart_time = 1000000;
  Job->Finput_ts_offset = 250000;
  AddInputs({fxAviMpeg4Mp3});
  EXPECT_EQ(Job->Fstart_time, 0);
  const std::int64_t start = Job->Finput_files[0].ctx->start_time;
  EXPECT_EQ(Job->Finput_files_ts_offset[0],
            250000 - 1000000 - (start == AV_NOPTS_VALUE ? 0 : start));
  Job->Fstart_time = 1000000;
  Job->Fcopy_ts = true;
  AddInputs({fxWav});
  EXPECT_EQ(Job->Finput_files_ts_offset[1], 250000);
}

TEST_F(InputFile, DisabledKindsAreDiscarded) {
  Job->Fvideo_disable = true;
  AddInputs({fxAviMpeg4Mp3});
  // With video disabled, the AVI's first stream (video) is set to AVDISCARD_ALL in the demuxer.
  // The audio stream is left readable.
  EXPECT_EQ(Job->Finput_streams[0].st->discard, AVDISCARD_ALL);
  EXPECT_NE(Job->Finput_streams[1].st->discard, AVDISCARD_ALL);
}

TEST_F(InputFile, NamesOfLocalFilesAreNeverProtocols) {
  // A file whose name reads like a protocol address is still the file.
  const std::string name = Out("concat:a.wav");
  std::filesystem::copy_file(FixturePath(fxWav), name);
  // LibraryURL prefixes an existing local path with "file:", so the library cannot read "concat:"
  // as a protocol.
  EXPECT_EQ(LibraryURL(name), "file:" + name);
  const auto cwd = std::filesystem::current_path();
  // The file is opened by its relative name from inside Folder. The working directory is restored
  // before any assertion can end the test, so later tests run from the usual folder.
  std::filesystem::current_path(Folder);
  const bool added = Job->add_input_file("concat:a.wav");
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(added) << Job->LastErrMsg();
  // The context keeps the name exactly as given, without the added prefix.
  EXPECT_STREQ(Job->Finput_files[0].ctx->url, "concat:a.wav");
  // Names that are not existing files pass through LibraryURL unchanged: a pseudo-scheme and a
  // real network address alike.
  EXPECT_EQ(LibraryURL("unicode:x.avi"), "unicode:x.avi");
  EXPECT_EQ(LibraryURL("tcp://127.0.0.1:1"), "tcp://127.0.0.1:1");
}

TEST_F(InputFile, UnicodeNames) {
  // The "unicode:" prefix in front of a real path still opens that WAV, which has one stream.
  EXPECT_TRUE(Job->add_input_file("unicode:" + FixturePath(fxWav))) << Job->LastErrMsg();
  EXPECT_EQ(Job->Fnb_input_streams, 1);
}

// A loopback server that accepts connections (through the listen backlog) and never answers.
class TSilentServer {
 public:
  // Binding to port 0 on the loopback lets the kernel pick a free port, which getsockname reads
  // back. If any step fails, FPort stays 0, and the tests check for that first.
  TSilentServer() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    // Connections complete through the listen backlog of 4 even though accept is never called. A
    // client can therefore connect but never receives data, and its open blocks until it is
    // stopped or times out.
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        listen(FSocket, 4) == 0 &&
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      FPort = ntohs(address.sin_port);
  }
  ~TSilentServer() { close(FSocket); }
  std::string URL() const { return "tcp://127.0.0.1:" + std::to_string(FPort); }
  int Port() const { return FPort; }

 private:
  int FSocket = -1;
  int FPort = 0;
};

class BlockingInput : public InputFile {
 protected:
  // Opens the server's address on a thread; AAction runs on this thread meanwhile. The result of
  // add_input_file, or true when it did not end within 10 seconds.
  bool OpenWhile(const std::function<void()>& AAction) {
    // The atomic done flag is what the waiting loop reads across threads. The plain bool added is
    // read only after join, which orders it after the opener's write.
    std::atomic<bool> done{false};
    bool added = true;
    std::thread opener([&] {
      added = Job->add_input_file(Server.URL());
      done = true;
    });
    // AAction runs on this thread while the opener is blocked on the silent server.
    AAction();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < limit) {
      // Calls queued for the main thread are handled while waiting, since the open on the other
      // thread may be waiting for them.
      ProcessMainThreadCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On timeout the job is stopped so the blocked open returns and the thread can be joined.
    // Returning true then fails the callers' EXPECT_FALSE instead of hanging the run.
    if (!done) {
      Job->Stop(false);
      opener.join();
      return true;
    }
    opener.join();
    return added;
  }
  TSilentServer Server;
};

TEST_F(BlockingInput, StopCancelsTheOpen) {
  ASSERT_NE(Server.Port(), 0);
  // About 200 ms into the open, Stop(false) from the main thread cancels it. The log records a
  // cancel, not a timeout, and the error reads as an immediate exit request.
  EXPECT_FALSE(OpenWhile([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Job->Stop(false);
  }));
  EXPECT_TRUE(WasLogged(llInfo, "connecting/reading/writing canceled"));
  EXPECT_EQ(Job->LastErrMsg(), Server.URL() + ": Immediate exit requested");
}

TEST_F(BlockingInput, ReadTimeoutEndsTheOpen) {
  ASSERT_NE(Server.Port(), 0);
  // A 300 ms read timeout alone ends the open. The log shows the timeout and no cancel, while the
  // error text is the same as for Stop.
  Job->SetReadTimeout(300);
  EXPECT_FALSE(OpenWhile([] {}));
  EXPECT_TRUE(WasLogged(llInfo, "connecting/reading/writing timeout"));
  EXPECT_FALSE(WasLogged(llInfo, "connecting/reading/writing canceled"));
  EXPECT_EQ(Job->LastErrMsg(), Server.URL() + ": Immediate exit requested");
}

class OutputFile : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    Job = std::make_unique<TCustomFFmpeg>(4);
  }
  // Returns add_output_file's result, which these tests expect to be 1 on success and -1 on
  // failure, for a name in the test folder.
  int AddOutput(const std::string& AName, bool AJoin = false) {
    return Job->add_output_file(Out(AName), AJoin);
  }
};

struct TKindsCase {
  const char* Name;
  TFixture Input;
  const char* Output;
  const char* VideoCodec;
  std::vector<AVMediaType> Kinds;
};

TEST_F(OutputFile, WantedKinds) {
  const TKindsCase cases[] = {
      // An audio format never carries the input's video as a picture stream by default.
      {"mp3 from video", fxAviMpeg4Mp3, "a.mp3", "", {AVMEDIA_TYPE_AUDIO}},
      {"wav from video", fxAviMpeg4Mp3, "b.wav", "", {AVMEDIA_TYPE_AUDIO}},
      {"m4a from video", fxAviMpeg4Mp3, "b.m4a", "", {AVMEDIA_TYPE_AUDIO}},
      {"wma from video", fxAviMpeg4Mp3, "b.WMA", "", {AVMEDIA_TYPE_AUDIO}},
      {"m4v from video", fxAviMpeg4Mp3, "b.m4v", "", {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      {"mp3 with video asked",
       fxAviMpeg4Mp3,
       "c.mp3",
       "mjpeg",
       {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      // A muxer with a default video codec and no video input.
      {"avi from audio", fxWav, "d.avi", "", {AVMEDIA_TYPE_AUDIO}},
      {"avi from video", fxAviMpeg4Mp3, "e.avi", "", {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
  };
  for (const TKindsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh job, so the outputs of earlier cases do not add to the stream count.
    Job = std::make_unique<TCustomFFmpeg>(4);
    AddInputs({c.Input});
    // The video codec is set between adding the input and adding the output, since the output
    // consumes it. Asking for mjpeg is what puts video into the mp3 case.
    Job->Fvideo_codec_name = c.VideoCodec;
    ASSERT_EQ(AddOutput(c.Output), 1) << Job->LastErrMsg();
    std::vector<AVMediaType> kinds;
    // Kinds are listed in output stream order, so each case also checks that video comes before
    // audio.
    for (int i = 0; i < StreamCount(0); ++i) kinds.push_back(Kind(0, i));
    EXPECT_EQ(kinds, c.Kinds);
  }
}

TEST_F(OutputFile, CopyWithAspectAndNoSize) {
  AddInputs({fxAviMpeg4Mp3});
  Job->Fvideo_stream_copy = 1;
  // A frame aspect ratio with stream copy and no frame size becomes a sample aspect ratio. That is
  // 16:9 scaled by the input's height over its width, for example 16/9 × 120/160 = 4/3 if the
  // 160-pixel-wide input is 120 high.
  Job->Fframe_aspect_ratio = 16.0f / 9.0f;
  ASSERT_EQ(AddOutput("copy.avi"), 1) << Job->LastErrMsg();
  const AVRational sar = Stream(0, 0).st->sample_aspect_ratio;
  EXPECT_EQ(sar.num, 4);
  EXPECT_EQ(sar.den, 3);
  EXPECT_EQ(Stream(0, 0).stream_copy, 1);
  // The stream-copy option is consumed by the output and cleared on the job.
  EXPECT_EQ(Job->Fvideo_stream_copy, 0);
}

TEST_F(OutputFile, StreamParametersFromOptions) {
  AddInputs({fxAviMpeg4Mp3});
  Job->SetExtOption("vcodec", "mpeg4");
  Job->SetExtOption("s", "320x240");
  Job->SetExtOption("r", "15");
  Job->SetExtOption("b", "400000");
  Job->SetExtOption("g", "7");
  // Two rc_override ranges, frames 0–10 and 11–20. The negative value in the second is a quality
  // factor in percent, so -50 becomes 0.5, while the positive 2 in the first is a quantizer.
  Job->SetExtOption("rc_override", "0,10,2/11,20,-50");
  Job->SetExtOption("acodec", "mp2");
  Job->SetExtOption("ar", "22050");
  Job->SetExtOption("ac", "1");
  Job->SetExtOption("vlang", "eng");
  // "1:33" sets the id of output stream 1, the audio stream, to 33.
  Job->SetExtOption("streamid", "1:33");
  ASSERT_EQ(AddOutput("params.avi"), 1) << Job->LastErrMsg();
  const AVCodecContext* v = Stream(0, 0).enc_ctx.get();
  EXPECT_EQ(v->codec_id, AV_CODEC_ID_MPEG4);
  EXPECT_EQ(v->width, 320);
  EXPECT_EQ(v->height, 240);
  EXPECT_EQ(v->bit_rate, 400000);
  EXPECT_EQ(v->gop_size, 7);
  ASSERT_EQ(v->rc_override_count, 2);
  EXPECT_FLOAT_EQ(v->rc_override[1].quality_factor, 0.5f);
  EXPECT_EQ(Stream(0, 0).frame_rate.num, 15);
  const AVDictionaryEntry* lang = FF.av_dict_get(Stream(0, 0).st->metadata, "language", nullptr, 0);
  ASSERT_NE(lang, nullptr);
  EXPECT_STREQ(lang->value, "eng");
  const AVCodecContext* a = Stream(0, 1).enc_ctx.get();
  EXPECT_EQ(a->codec_id, AV_CODEC_ID_MP2);
  EXPECT_EQ(a->sample_rate, 22050);
  EXPECT_EQ(a->ch_layout.nb_channels, 1);
  EXPECT_EQ(a->sample_fmt, AV_SAMPLE_FMT_S16);  // the decoder's format, replaced for mp2
  EXPECT_EQ(Stream(0, 1).st->id, 33);
  // Per-file options are consumed.
  EXPECT_EQ(Job->Fframe_width, 0);
  EXPECT_EQ(Job->Faudio_sample_rate, 0);
  EXPECT_TRUE(Job->Fvideo_codec_name.empty());
}

TEST_F(OutputFile, AliasEncoderIsUsed) {
  AddInputs({fxAviMpeg4Mp3});
  // The alias name resolves to the AAC encoder, not to an encoder of that name.
  Job->SetExtOption("acodec", "libfaac");
  ASSERT_EQ(AddOutput("alias.mp4"), 1) << Job->LastErrMsg();
  EXPECT_EQ(Stream(0, 1).enc_ctx->codec_id, AV_CODEC_ID_AAC);
}

struct TTargetCase {
  const char* Target;
  const char* File;
  int Width, Height;
  AVRational Rate;
  int Gop;
  std::int64_t BitRate;
  int SampleRate;
  int Channels;  // 0: left to the input's count
  AVCodecID Video, Audio;
  std::int64_t MuxRate;
  unsigned PacketSize;
  std::int64_t Preload;  // microseconds (0.44 s in single precision truncates to 439999)
};

TEST_F(OutputFile, Targets) {
  // clang-format off
  const TTargetCase cases[] = {
      {"pal-dvd", "t.vob", 720, 576, {25, 1}, 15, 6000000, 48000, 0,
       AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_AC3, 10080000, 2048, 500000},
      {"ntsc-vcd", "t.mpg", 352, 240, {30000, 1001}, 18, 1150000, 44100, 2,
       AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 1411200, 2324, 439999},
      {"film-vcd", "t.mpg", 352, 240, {24000, 1001}, 18, 1150000, 44100, 2,
       AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 1411200, 2324, 439999},
      {"svcd", "t.mpg", 480, 576, {25, 1}, 15, 2040000, 44100, 0,
       AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, 0, 2324, 500000},
  };
  // clang-format on

  for (const TTargetCase& c : cases) {
    SCOPED_TRACE(c.Target);
    Job = std::make_unique<TCustomFFmpeg>(4);
    // Every case uses a fresh job with this input. Only pal-dvd leaves the norm to the input, and
    // the rest name their own norm or format.
    AddInputs({fxAviMpeg4Mp3});  // 25 fps: PAL when the norm is automatic
    Job->SetExtOption("target", c.Target);
    ASSERT_EQ(AddOutput(c.File), 1) << Job->LastErrMsg();
    ASSERT_EQ(StreamCount(0), 2);
    const TAVOutputStream& v = Stream(0, 0);
    EXPECT_EQ(v.enc_ctx->codec_id, c.Video);
    EXPECT_EQ(v.enc_ctx->width, c.Width);
    EXPECT_EQ(v.enc_ctx->height, c.Height);
    EXPECT_EQ(v.frame_rate.num, c.Rate.num);
    EXPECT_EQ(v.frame_rate.den, c.Rate.den);
    EXPECT_EQ(v.enc_ctx->gop_size, c.Gop);
    EXPECT_EQ(v.enc_ctx->bit_rate, c.BitRate);
    const AVCodecContext* a = Stream(0, 1).enc_ctx.get();
    EXPECT_EQ(a->codec_id, c.Audio);
    EXPECT_EQ(a->sample_rate, c.SampleRate);
    EXPECT_EQ(a->ch_layout.nb_channels, c.Channels);
    AVFormatContext* oc = Job->OutputContext(0);
    std::int64_t muxrate = 0;
    // Mux rate and preload are private muxer options read back through av_opt_get_int. For svcd
    // the mux rate stays 0.
    FF.av_opt_get_int(oc->priv_data, "muxrate", 0, &muxrate);
    EXPECT_EQ(muxrate, c.MuxRate);
    EXPECT_EQ(oc->packet_size, c.PacketSize);
    std::int64_t preload = 0;
    FF.av_opt_get_int(oc->priv_data, "preload", 0, &preload);
    EXPECT_EQ(preload, c.Preload);
    // Only the svcd target sets scan_offset on the video encoder's private options, so the check
    // is limited to that case.
    if (std::string(c.Target) == "svcd") {
      std::int64_t scan = 0;
      ASSERT_GE(FF.av_opt_get_int(v.enc_ctx->priv_data, "scan_offset", 0, &scan), 0);
      EXPECT_EQ(scan, 1);
    }
  }
}

TEST_F(OutputFile, Failures) {
  AddInputs({fxAviMpeg4Mp3});
  Job->Fvideo_codec_name = "nosuch";
  // An unknown encoder fails while the video stream is created. The file is then dropped with no
  // streams left behind.
  EXPECT_EQ(AddOutput("bad.avi"), -1);
  EXPECT_EQ(Job->LastErrMsg(), "new_video_stream fail: Unknown encoder 'nosuch'");
  EXPECT_EQ(Job->nb_output_files(), 0);
  EXPECT_EQ(StreamCount(0), 0);

  // A missing parent folder and a parent that is a regular file each fail with the system error
  // text after the name.
  const std::string unwritable = Folder + "/no/such/folder/x.avi";
  EXPECT_EQ(Job->add_output_file(unwritable, false), -1);
  EXPECT_EQ(Job->LastErrMsg(), unwritable + ": No such file or directory");
  EXPECT_EQ(Job->nb_output_files(), 0);

  std::ofstream(Out("plain.txt")) << "x";
  const std::string underFile = Out("plain.txt") + "/x.avi";
  EXPECT_EQ(Job->add_output_file(underFile, false), -1);
  EXPECT_EQ(Job->LastErrMsg(), underFile + ": Not a directory");

  // An unknown muxer fails with a message that only needs to start with the output name. rfind at
  // position 0 checks that prefix.
  Job->Flast_asked_format = "nosuchmuxer";
  EXPECT_EQ(AddOutput("x.avi"), -1);
  EXPECT_EQ(Job->LastErrMsg().rfind(Out("x.avi") + ": ", 0), 0u) << Job->LastErrMsg();
}

TEST_F(OutputFile, CreationTimeAndMetadata) {
  AddInputs({fxWav});
  Job->SetExtOption("timestamp", "2011-05-01 12:00:00");
  // Only the first '=' separates key from value, so the title is "a=b".
  Job->SetExtOption("metadata", "title=a=b");
  ASSERT_EQ(AddOutput("meta.mkv"), 1) << Job->LastErrMsg();
  const AVDictionary* m = Job->OutputContext(0)->metadata;
  const AVDictionaryEntry* created = FF.av_dict_get(m, "creation_time", nullptr, 0);
  ASSERT_NE(created, nullptr);
  // The timestamp option is stored as ISO 8601 UTC with microseconds.
  EXPECT_STREQ(created->value, "2011-05-01T12:00:00.000000Z");
  const AVDictionaryEntry* title = FF.av_dict_get(m, "title", nullptr, 0);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->value, "a=b");
  // The metadata option is consumed by the output.
  EXPECT_FALSE(Job->Fmetadata);
}

TEST_F(OutputFile, UnicodeOutput) {
  AddInputs({fxWav});
  ASSERT_EQ(Job->add_output_file("unicode:" + Out("u.wav"), false), 1) << Job->LastErrMsg();
  Job->ReleaseFiles();
}

// An image sequence names a file per picture, which the muxer opens itself: a "unicode:" name
// serves those opens too and gives the pictures a plain name gives.
TEST_F(OutputFile, UnicodeImageSequence) {
  // Each file must carry the PNG signature, whose bytes 1 to 3 are "PNG". Names are sorted because
  // directory_iterator gives no order.
  const auto pictures = [](const std::string& AFolder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(AFolder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      char signature[4] = {};
      in.read(signature, 4);
      EXPECT_EQ(std::string(signature + 1, 3), "PNG") << entry.path();
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::vector<std::string>> results;
  for (const std::string prefix : {"", "unicode:"}) {
    SCOPED_TRACE(prefix);
    const std::string folder = Out(prefix.empty() ? "plain" : "served");
    std::filesystem::create_directories(folder);
    Job = std::make_unique<TCustomFFmpeg>(4);
    AddInputs({fxAviMpeg4Mp3});
    // Audio is dropped, pictures are encoded as PNG, and 0.2 s of the 25 fps input gives about
    // five pictures, so at least four are required.
    for (const auto& [name, value] : {std::pair{"an", "1"}, {"vcodec", "png"}, {"t", "0.2"}})
      Job->SetExtOption(name, value);
    ASSERT_EQ(Job->add_output_file(prefix + folder + "/pic%03d.png", false), 1)
        << Job->LastErrMsg();
    // The conversion really runs here, because the muxer opens one file per picture only while
    // writing.
    Job->StartConvert(false);
    ASSERT_FALSE(Job->FatalException()) << Job->FatalMessage();
    results.push_back(pictures(folder));
  }
  ASSERT_GE(results[0].size(), 4u);
  // Numbering starts at 001, and the "unicode:" run must yield exactly the same set of names.
  EXPECT_EQ(results[0].front(), "pic001.png");
  EXPECT_EQ(results[1], results[0]);
}

// An output is never a file an input of the job, or a protected file, is on disk, whatever the
// spelling; the refusal comes before anything is written and names both files.
TEST_F(OutputFile, NeverAnInputOrAProtectedFile) {
  namespace fs = std::filesystem;
  const std::string input = Out("in.wav"), other = Out("next.wav");
  fs::copy_file(FixturePath(fxWav), input);
  fs::copy_file(FixturePath(fxWav), other);
  fs::create_directory(Out("sub"));
  fs::create_symlink(input, Out("link.wav"));
  fs::create_hard_link(input, Out("hard.wav"));
  // The input's bytes are kept so every case can show that nothing was written to it.
  const std::string before = FileBytes(input);
  struct TCase {
    std::string Output;
    TOutputPolicy Policy;
    std::string Refused;  // the input named in the refusal; empty: accepted
  };
  // Each refused case reaches in.wav by another spelling or link, or reaches next.wav, which is
  // protected. opFreeName instead picks the next free name, in-1.wav.
  const TCase cases[] = {
      {input, opReplace, input},
      {Out("sub/../in.wav"), opReplace, input},
      {Folder + "//in.wav", opKeepExisting, input},
      {Out("link.wav"), opReplace, input},
      {Out("hard.wav"), opReplace, input},
      {"unicode:" + input, opReplace, input},
      {other, opReplace, other},
      // A free name never writes over an existing file.
      {input, opFreeName, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Output);
    // A fresh job per case. The protected list and the policy are set after the input is added and
    // before the output.
    Job = std::make_unique<TCustomFFmpeg>(4);
    ASSERT_TRUE(Job->add_input_file(input)) << Job->LastErrMsg();
    Job->Fprotected_files = {other};
    Job->Foutput_policy = c.Policy;
    if (c.Refused.empty()) {
      EXPECT_EQ(Job->add_output_file(c.Output, false), 1) << Job->LastErrMsg();
      EXPECT_EQ(Job->OutputFileName(0), Out("in-1.wav"));
    } else {
      EXPECT_EQ(Job->add_output_file(c.Output, false), -1);
      EXPECT_EQ(
          Job->LastErrMsg(),
          c.Output + ": The output file would overwrite the input file \"" + c.Refused + "\"");
      EXPECT_EQ(Job->nb_output_files(), 0);
    }
    // Dropping the job must leave the input unchanged and the folder as before, with no temporary
    // or partial output files.
    Job.reset();
    EXPECT_EQ(FileBytes(input), before);
    EXPECT_EQ(
        FolderEntries(Folder),
        (std::vector<std::string>{"hard.wav", "in.wav", "link.wav->" + input, "next.wav", "sub"}));
  }
  // An input added after an output that would replace it is refused the same way.
  Job = std::make_unique<TCustomFFmpeg>(4);
  // The check works in both orders: here the output exists first and the later input is refused.
  // The message names the output, then the input as spelled.
  ASSERT_EQ(Job->add_output_file(other, false), 1) << Job->LastErrMsg();
  EXPECT_FALSE(Job->add_input_file(Out("sub/../next.wav")));
  EXPECT_EQ(Job->LastErrMsg(), other + ": The output file would overwrite the input file \"" +
                                   Out("sub/../next.wav") + "\"");
}

// The output is written under a temporary name in its folder; a job that never runs leaves
// nothing behind, and an existing file is kept unless replacing.
TEST_F(OutputFile, WrittenUnderATemporaryName) {
  AddInputs({fxWav});
  std::ofstream(Out("taken.wav")) << "taken";
  // opKeepExisting refuses an existing target with "File exists" and writes nothing to it.
  Job->Foutput_policy = opKeepExisting;
  EXPECT_EQ(AddOutput("taken.wav"), -1);
  EXPECT_EQ(Job->LastErrMsg(), Out("taken.wav") + ": File exists");
  ASSERT_EQ(AddOutput("new.wav"), 1) << Job->LastErrMsg();
  // The policy is used up by the output that succeeded, which puts the job back to opReplace.
  EXPECT_EQ(Job->Foutput_policy, opReplace) << "the policy is consumed by its output";
  EXPECT_EQ(Job->OutputFileName(0), Out("new.wav"));
  // Only the temporary file exists while the job lives. Its name is the dot-prefixed target with
  // this process's id and ".part".
  EXPECT_EQ(
      FolderEntries(Folder),
      (std::vector<std::string>{".new.wav." + std::to_string(::getpid()) + ".part", "taken.wav"}));
  // The muxer's own name of its file leads to the temporary also after a rename of the folder.
  const std::string url = Job->OutputContext(0)->url;
  // The muxer's URL is a "file:" name whose path, after the five-character prefix, is the same
  // file as the temporary name.
  ASSERT_TRUE(url.starts_with("file:")) << url;
  EXPECT_TRUE(
      std::filesystem::equivalent(url.substr(5), TemporaryName(Out("new.wav"), ::getpid(), 0)))
      << url;
  // Destroying a job that never ran removes the temporary file, and the existing file keeps its
  // bytes.
  Job.reset();
  EXPECT_EQ(FolderEntries(Folder), (std::vector<std::string>{"taken.wav"}));
  EXPECT_EQ(FileBytes(Out("taken.wav")), "taken");
}

TEST_F(OutputFile, JoinDropsKindsOneInputLacks) {
  // One of the three inputs lacks audio, so the joined output keeps only the video kind.
  AddInputs({fxAviMpeg4Mp3, fxMp4H264Aac, fxUnknownDuration});
  ASSERT_EQ(AddOutput("join.avi", true), 1) << Job->LastErrMsg();
  ASSERT_EQ(StreamCount(0), 1);
  EXPECT_EQ(Kind(0, 0), AVMEDIA_TYPE_VIDEO);
  // Joining adds one output slot for each further input. Each slot's stream carries its own file
  // index but shares the first slot's encoder context.
  Job->join_output_slots();
  EXPECT_EQ(Job->nb_output_files(), 3);
  for (int slot = 1; slot < 3; ++slot) {
    ASSERT_EQ(StreamCount(slot), 1);
    EXPECT_EQ(Stream(slot, 0).file_index, slot);
    EXPECT_EQ(Stream(slot, 0).enc_ctx, Stream(0, 0).enc_ctx);
  }
  // After a join, adding another output is refused.
  EXPECT_EQ(AddOutput("second.avi"), -1);
  EXPECT_EQ(Job->LastErrMsg(), "Cannot join more than one output file.");
}

TEST_F(OutputFile, NewStreamMarkers) {
  AddInputs({fxAviMpeg4Mp3});
  ASSERT_EQ(AddOutput("more.mkv"), 1) << Job->LastErrMsg();
  // The codec option is set before "newaudio", which adds a third stream to the last output and
  // consumes that codec.
  Job->SetExtOption("acodec", "mp2");
  Job->SetExtOption("newaudio", "");
  ASSERT_EQ(StreamCount(0), 3);
  EXPECT_EQ(Stream(0, 2).enc_ctx->codec_id, AV_CODEC_ID_MP2);
}

}  // namespace
