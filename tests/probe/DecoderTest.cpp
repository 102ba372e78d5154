// SPDX-License-Identifier: GPL-3.0-or-later
// The probe on the generated media: counts, stream records, file facts and the report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "Exceptions.h"
#include "Fixtures.h"
#include "ProbeTestSupport.h"
#include "ProbeText.h"

namespace {

// Each test loads generated fixture files into a TFFDecoder and compares what it reports (stream
// counts, first-stream indices, the file, video and audio records, and the CR LF text report) with
// the facts kept for each fixture. The helpers below turn seconds into microseconds and split the
// report into lines, so tests can check line starts instead of whole texts. Several tests reuse
// one probe across LoadFile calls, so each load has to replace the previous file's state. Others
// cover the unloaded probe, wrong stream indices or kinds, tags, forced formats, a context opened
// outside the probe, event threads and missing libraries. A TLogRecorder made before a call is
// checked for what that call logged.
class Decoder : public TProbeLibraries {};

// Rounds to the nearest microsecond rather than truncating, so a product such as 2.002 * 1000000
// that lands just under 2002000 in floating point still gives 2002000.
std::int64_t Micros(double ASeconds) {
  return std::llround(ASeconds * 1000000);
}

// Report lines without their CR LF ends; fails when a line lacks its CR.
std::vector<std::string> ReportLines(const std::string& AText) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each pass takes the text from start up to the next CR LF and moves start past those two bytes.
  // Start equals the size only when the text ends in CR LF: for "a\r\nb" the loop keeps "a", stops
  // with start 3 against size 4, and the check fails. A lone LF stays inside a line.
  for (std::size_t end; (end = AText.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(AText.substr(start, end - start));
  EXPECT_EQ(start, AText.size()) << "text after the last CR LF";
  return lines;
}

bool HasLineStarting(const std::vector<std::string>& ALines, const std::string& APrefix) {
  // rfind with position 0 only tests whether the line begins with the prefix. An empty prefix
  // matches any line, and an empty list matches nothing.
  for (const std::string& l : ALines)
    if (l.rfind(APrefix, 0) == 0) return true;
  return false;
}

// One row per media fixture. The video fields are nullptr for audio-only files, and the test stops
// before reading them.
struct TMediaCase {
  TFixture Fixture;
  const char* FormatName;
  int VideoStreams;
  int AudioStreams;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* VideoLineStart;  // the stream line up to its codec's name
  const char* AudioLineStart;
  float AspectRatio;  // 0 where the file gives no sample aspect (0/1)
};

// The line starts include each stream's time base as the report prints it.
const TMediaCase MediaCases[] = {
    {fxAviMpeg4Mp3, "avi", 1, 1, "mpeg4(MPEG-4 part 2)", "mp3float(MP3 (MPEG audio layer 3))",
     "Stream #0, 1/25: Video: mpeg4", "Stream #1, 32/1225: Audio: mp3", 160.0f / 120},
    {fxMp4H264Aac, "mov,mp4,m4a,3gp,3g2,mj2", 1, 1,
     "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)", "aac(AAC (Advanced Audio Coding))",
     "Stream #0[0x1](und), 1/30000: Video: h264", "Stream #1[0x2](und), 1/44100: Audio: aac", 0},
    {fxRealMediaRv10Ac3, "rm", 1, 1, "rv10(RealVideo 1.0)", "ac3(ATSC A/52A (AC-3))",
     "Stream #0, 1/1000: Video: rv10", "Stream #1, 1/1000: Audio: ac3", 0},
    {fxWav, "wav", 0, 1, nullptr, "pcm_s16le(PCM signed 16-bit little-endian)", nullptr,
     "Stream #0, 1/22050: Audio: pcm_s16le", 0},
    {fxMp3, "mp3", 0, 1, nullptr, "mp3float(MP3 (MPEG audio layer 3))", nullptr,
     "Stream #0, 1/14112000: Audio: mp3", 0},
};

TEST_F(Decoder, RecordsAndReportOfEachMediaFile) {
  // One probe serves every row, so each LoadFile must drop the streams and records of the file
  // loaded before it.
  TFFDecoder probe;
  for (const TMediaCase& c : MediaCases) {
    const TFixtureFacts& facts = FixtureFacts(c.Fixture);
    const TPathFileName path = FixturePath(c.Fixture);
    SCOPED_TRACE(path);
    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
    EXPECT_EQ(probe.FileName(), path);
    EXPECT_EQ(probe.FormatName(), c.FormatName);
    EXPECT_EQ(probe.FileSize(), FileSizeOf(path));
    EXPECT_EQ(probe.StreamCount(), c.VideoStreams + c.AudioStreams);
    EXPECT_EQ(probe.VideoStreamCount(), c.VideoStreams);
    EXPECT_EQ(probe.AudioStreamCount(), c.AudioStreams);
    EXPECT_EQ(probe.SubtitleStreamCount(), 0);
    EXPECT_EQ(probe.FirstVideoStreamIndex(), c.VideoStreams ? 0 : -1);
    // In every fixture the audio stream follows the video one, so its index equals the number of
    // video streams, 0 or 1.
    EXPECT_EQ(probe.FirstAudioStreamIndex(), c.VideoStreams);
    EXPECT_EQ(probe.FirstSubtitleStreamIndex(), -1);

    TFileStreamInfo file = probe.FileStreamInfo();
    // The 60 ms margin leaves room for the container's and codec's padding around the nominal
    // length.
    EXPECT_NEAR(file.Duration, Micros(facts.Seconds), 60000);
    EXPECT_GT(file.BitRate, 0);

    TAudioStreamInfo audio = probe.FirstAudioStreamInfo();
    EXPECT_EQ(audio.CodecName, c.AudioCodec);
    EXPECT_EQ(audio.SampleRate, facts.SampleRate);
    EXPECT_EQ(audio.Channels, facts.Channels);
    EXPECT_NE(audio.SampleFormat, AV_SAMPLE_FMT_NONE);
    EXPECT_NEAR(audio.DurationScaled, Micros(facts.Seconds), 60000);

    std::vector<std::string> lines = ReportLines(probe.FileInfoText());
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "File Name: " + path);
    EXPECT_EQ(lines[1], std::string("Format Name: ") + c.FormatName);
    EXPECT_TRUE(HasLineStarting(lines, "File Size: " + FormatFileSize(FileSizeOf(path))));
    EXPECT_TRUE(HasLineStarting(lines, "Duration: " + FormatTimeText(file.Duration)));
    // Integer division to kb/s, e.g. 128000 bit/s gives "Bit Rate: 128 kb/s".
    EXPECT_TRUE(HasLineStarting(lines, Format("Bit Rate: %d kb/s", file.BitRate / 1000)));
    EXPECT_TRUE(HasLineStarting(lines, c.AudioLineStart));

    // Audio-only fixtures end here, so their nullptr video fields are never used.
    if (!c.VideoStreams) continue;
    TVideoStreamInfo video = probe.FirstVideoStreamInfo();
    EXPECT_EQ(video.CodecName, c.VideoCodec);
    EXPECT_EQ(video.Width, facts.Width);
    EXPECT_EQ(video.Height, facts.Height);
    EXPECT_EQ(video.FrameRate.num, facts.FrameRate.num);
    EXPECT_EQ(video.FrameRate.den, facts.FrameRate.den);
    EXPECT_EQ(video.PixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_FLOAT_EQ(video.AspectRatio, c.AspectRatio);
    EXPECT_EQ(video.StartTimeScaled, 0);
    EXPECT_NEAR(video.DurationScaled, Micros(facts.Seconds), 60000);
    EXPECT_TRUE(HasLineStarting(lines, c.VideoLineStart));
  }
}

TEST_F(Decoder, Mp4KeepsTheNtscRateAndItsCreationTime) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxMp4H264Aac))) << probe.LastErrMsg();
  TVideoStreamInfo video = probe.FirstVideoStreamInfo();
  EXPECT_EQ(video.FrameRate.num, 30000);
  EXPECT_EQ(video.FrameRate.den, 1001);
  // Two seconds of 1001/30000 frames: 60 frames, 60060 ticks of the 1/30000 time base.
  EXPECT_EQ(video.Duration, 60060);
  // Scaled to microseconds: 60060 ticks * 1000000 / 30000 = 2002000.
  EXPECT_EQ(video.DurationScaled, 2002000);
  TFileStreamInfo file = probe.FileStreamInfo();
  EXPECT_EQ(file.TimeStamp, 1304251200);
  EXPECT_EQ(file.Title, "Moving pattern");
  std::vector<std::string> lines = ReportLines(probe.FileInfoText());
  // The expected text is built with the same formatter and local standard offset as the report, so
  // the test holds in any time zone.
  EXPECT_TRUE(HasLineStarting(
      lines, "Time Stamp: " + FormatDateTimeText(1304251200, LocalStandardOffset())));
  EXPECT_TRUE(HasLineStarting(lines, "Stream #0[0x1](und), 1/30000: Video: h264"));
  bool rates = false;
  // Rate, tbr, tbn, start and duration must all appear together on one stream line.
  for (const std::string& l : lines)
    rates = rates || l.find(
                         ", 29.97 fps, 29.97 tbr, 30k tbn, StartTime: 0.000000, Duration: "
                         "00:00:02.002") != std::string::npos;
  EXPECT_TRUE(rates);
}

TEST_F(Decoder, APictureIsOneVideoStreamWithoutDuration) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxJpeg))) << probe.LastErrMsg();
  EXPECT_EQ(probe.FormatName(), "jpeg_pipe");
  EXPECT_EQ(probe.StreamCount(), 1);
  EXPECT_EQ(probe.AudioStreamCount(), 0);
  TVideoStreamInfo video = probe.FirstVideoStreamInfo();
  EXPECT_EQ(video.CodecName, "mjpeg(MJPEG (Motion JPEG))");
  EXPECT_EQ(video.Width, 160);
  EXPECT_EQ(video.Height, 120);
  EXPECT_EQ(video.PixFmt, AV_PIX_FMT_YUVJ420P);
  // A single picture has no duration: -1 in the record and "N/A" in the report.
  EXPECT_EQ(probe.FileStreamInfo().Duration, -1);
  EXPECT_TRUE(HasLineStarting(ReportLines(probe.FileInfoText()), "Duration: N/A"));
}

TEST_F(Decoder, ProgramsListTheirStreamsWithTheirIdentifiers) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxMpegTs))) << probe.LastErrMsg();
  EXPECT_EQ(probe.ProgramCount(), 1);
  EXPECT_EQ(probe.StreamCount(), 2);
  std::vector<std::string> lines = ReportLines(probe.FileInfoText());
  std::vector<std::string> streamLines;
  // lines.size() marks "no Program line found"; the assertion below checks that one was found.
  std::size_t program = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Program ", 0) == 0) program = i;
    if (lines[i].rfind("Stream #", 0) == 0) streamLines.push_back(lines[i]);
  }
  ASSERT_LT(program, lines.size());
  // The muxer's default service: provider "FFmpeg", name "Service01".
  EXPECT_EQ(lines[program], "Program 1 FFmpeg@Service01");
  // Streams belonging to the program are not listed a second time outside it.
  ASSERT_EQ(streamLines.size(), 2u) << "each stream is shown once";
  EXPECT_EQ(streamLines[0].rfind("Stream #0[0x100], 1/90000: Video: mpeg2video", 0), 0u)
      << streamLines[0];
  EXPECT_NE(streamLines[0].find(", 25 fps, 25 tbr, 90k tbn"), std::string::npos);
  EXPECT_EQ(streamLines[1].rfind("Stream #1[0x101], 1/90000: Audio: mp2", 0), 0u) << streamLines[1];
}

TEST_F(Decoder, AFreshProbeHasNoFile) {
  TFFDecoder probe;
  // With no file every count and index is -1, not 0, which tells "no file" apart from "no streams
  // of this kind".
  for (int value :
       {probe.StreamCount(), probe.ProgramCount(), probe.VideoStreamCount(),
        probe.AudioStreamCount(), probe.SubtitleStreamCount(), probe.FirstVideoStreamIndex(),
        probe.FirstAudioStreamIndex(), probe.FirstSubtitleStreamIndex()})
    EXPECT_EQ(value, -1);
  EXPECT_EQ(probe.FileSize(), -1);
  EXPECT_EQ(probe.FileHandle(), nullptr);
  EXPECT_EQ(probe.FileName(), "");

  TLogRecorder log;
  EXPECT_EQ(probe.FileInfoText(), "");
  EXPECT_TRUE(log.Has(llWarning, "file not loaded."));
  EXPECT_EQ(probe.LastErrMsg(), "file not loaded.");
  TFileStreamInfo file = probe.FileStreamInfo();
  EXPECT_EQ(file.Duration, -1);
  EXPECT_EQ(file.StartTime, -1);
  EXPECT_EQ(file.BitRate, -1);
  EXPECT_EQ(file.TimeStamp, -1);
  EXPECT_EQ(file.Year, -1);
  EXPECT_EQ(file.Track, -1);
  EXPECT_EQ(file.Title, "");
  EXPECT_FALSE(probe.IsVideoStream(0));
  TVideoStreamInfo video = probe.FirstVideoStreamInfo();
  EXPECT_EQ(video.Width, -1);
  // Four entries in all from the four calls made after the recorder was created: the report, the
  // file record, the stream test and the video record.
  EXPECT_EQ(log.Entries().size(), 4u);
}

TEST_F(Decoder, AnAudioOnlyFileLeavesTheVideoRecordUnset) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxWav))) << probe.LastErrMsg();
  EXPECT_EQ(probe.FirstVideoStreamIndex(), -1);
  TLogRecorder log;
  TVideoStreamInfo video;
  // A value other than -1, to show that a failed query resets the record instead of leaving it
  // untouched.
  video.Width = 99;
  probe.GetVideoStreamInfo(-1, video);
  EXPECT_TRUE(log.Has(llError, "no video stream."));
  EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
  EXPECT_EQ(video.Width, -1);
  EXPECT_EQ(video.Height, -1);
  EXPECT_EQ(video.FrameRate.num, -1);
  EXPECT_EQ(video.FrameRate.den, -1);
  EXPECT_EQ(video.DurationScaled, -1);
  EXPECT_EQ(video.PixFmt, AV_PIX_FMT_NONE);
  EXPECT_EQ(video.AspectRatio, -1.0f);
  EXPECT_EQ(video.CodecName, "");
  // Asking for a missing subtitle stream also logs an error and returns an unset record.
  EXPECT_EQ(probe.FirstSubtitleStreamInfo().CodecName, "");
  EXPECT_TRUE(log.Has(llError, "no subtitle stream."));
}

TEST_F(Decoder, StreamQueriesOfTheWrongIndexOrKind) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxAviMpeg4Mp3))) << probe.LastErrMsg();
  TLogRecorder log;
  TVideoStreamInfo video;
  TAudioStreamInfo audio;
  TSubtitleStreamInfo subtitle;
  // The queries are lambdas so each one runs inside the loop, after the recorder exists, and its
  // message can be checked before the next one replaces it.
  const struct {
    std::function<void()> Query;
    const char* Message;
  } cases[] = {
      {[&] { probe.GetVideoStreamInfo(2, video); }, "stream index #2 is invalid."},
      {[&] { probe.GetVideoStreamInfo(1, video); }, "stream #1 is not video stream."},
      {[&] { probe.GetAudioStreamInfo(0, audio); }, "stream #0 is not audio stream."},
      {[&] { probe.GetSubtitleStreamInfo(0, subtitle); }, "stream #0 is not subtitle stream."},
      {[&] { EXPECT_FALSE(probe.IsAudioStream(-1)); }, "stream index #-1 is invalid."},
      {[&] { EXPECT_FALSE(probe.IsVideoStream(2)); }, "stream index #2 is invalid."},
  };
  for (const auto& c : cases) {
    c.Query();
    EXPECT_EQ(probe.LastErrMsg(), c.Message);
    EXPECT_TRUE(log.Has(llError, c.Message)) << c.Message;
  }
  // Queries of the wrong index or kind leave the records at -1; the right kind below fills them.
  EXPECT_EQ(video.Width, -1);
  EXPECT_EQ(audio.SampleRate, -1);
  EXPECT_TRUE(probe.IsVideoStream(0));
  EXPECT_TRUE(probe.IsAudioStream(1));
  EXPECT_FALSE(probe.IsSubtitleStream(1));
  probe.GetAudioStreamInfo(1, audio);
  EXPECT_EQ(audio.SampleRate, 44100);
}

TEST_F(Decoder, UnknownDurationIsReportedAsNotAvailable) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxUnknownDuration))) << probe.LastErrMsg();
  EXPECT_EQ(probe.FileStreamInfo().Duration, -1);
  TVideoStreamInfo video = probe.FirstVideoStreamInfo();
  // The raw duration keeps the library's "no value" marker, while the scaled one turns it into -1.
  EXPECT_EQ(video.Duration, AV_NOPTS_VALUE);
  EXPECT_EQ(video.DurationScaled, -1);
  EXPECT_EQ(video.Width, 160);
  std::vector<std::string> lines = ReportLines(probe.FileInfoText());
  EXPECT_TRUE(HasLineStarting(lines, "Duration: N/A"));
  EXPECT_TRUE(HasLineStarting(lines, "Bit Rate: N/A"));
  ASSERT_FALSE(lines.empty());
  // The last report line is the video stream line, which also shows the missing duration.
  EXPECT_TRUE(lines.back().ends_with(", Duration: N/A")) << lines.back();
}

TEST_F(Decoder, TagsFillTheFileRecordUnderOldAndNewNames) {
  TFFDecoder probe;
  ASSERT_TRUE(probe.LoadFile(FixturePath(fxMp3))) << probe.LastErrMsg();
  TFileStreamInfo mp3 = probe.FileStreamInfo();
  EXPECT_EQ(mp3.Title, "Tone");
  // Tags are read under the names the file uses, "artist" into Author and "date" into Year.
  EXPECT_EQ(mp3.Author, "Vorandel tests");  // written as "artist"
  EXPECT_EQ(mp3.Album, "Fixtures");
  EXPECT_EQ(mp3.Year, 2011);  // from "date"
  EXPECT_EQ(mp3.Track, 7);
  EXPECT_EQ(mp3.TimeStamp, 0);
  EXPECT_EQ(mp3.Genre, "");
  std::vector<std::string> lines = ReportLines(probe.FileInfoText());
  EXPECT_TRUE(HasLineStarting(lines, "Metadata:"));
  EXPECT_TRUE(HasLineStarting(lines, "  album           : Fixtures"));

  ASSERT_TRUE(probe.LoadFile(FixturePath(fxAviMpeg4Mp3))) << probe.LastErrMsg();
  TFileStreamInfo avi = probe.FileStreamInfo();
  EXPECT_EQ(avi.Title, "Moving pattern");
  EXPECT_EQ(avi.Author, "Vorandel tests");
  // Missing year and track tags give 0 on a loaded file, unlike -1 when no file is loaded.
  EXPECT_EQ(avi.Year, 0);
  EXPECT_EQ(avi.Track, 0);
  EXPECT_EQ(avi.StartTime, 0);
  EXPECT_TRUE(HasLineStarting(ReportLines(probe.FileInfoText()), "StartTime: 0.000000"));
}

TEST_F(Decoder, ForcedFormats) {
  TFFDecoder probe;
  const TPathFileName wav = FixturePath(fxWav);
  ASSERT_TRUE(probe.LoadFile(wav, "wav")) << probe.LastErrMsg();
  EXPECT_EQ(probe.ForceFormat(), "wav");
  {
    TLogRecorder log;
    // An unknown demuxer name fails before anything is opened; it sets the message but logs
    // nothing.
    EXPECT_FALSE(probe.LoadFile(wav, "no_such_demuxer"));
    EXPECT_EQ(probe.LastErrMsg(), "Unknown input format: no_such_demuxer");
    EXPECT_TRUE(log.Entries().empty());
  }
  // The failed load has still closed the WAV loaded before it and cleared the forced format.
  EXPECT_EQ(probe.FileHandle(), nullptr);
  EXPECT_EQ(probe.StreamCount(), -1);
  EXPECT_EQ(probe.ForceFormat(), "");
  ASSERT_TRUE(probe.LoadFile(wav)) << probe.LastErrMsg();
  // A forced format applies only to the load that asked for it.
  EXPECT_EQ(probe.ForceFormat(), "");
}

TEST_F(Decoder, AForeignContextIsDescribedButNeverClosed) {
  const TPathFileName path = FixturePath(fxAviMpeg4Mp3);
  AVFormatContext* raw = nullptr;
  ASSERT_EQ(FF.avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
  // TInputFormatPtr owns the context; the probe only borrows it through SetFileHandle.
  TInputFormatPtr foreign(raw);
  ASSERT_GE(FF.avformat_find_stream_info(foreign.get(), nullptr), 0);
  {
    TFFDecoder probe;
    ASSERT_TRUE(probe.LoadFile(FixturePath(fxWav))) << probe.LastErrMsg();
    probe.SetFileHandle(foreign.get());
    EXPECT_EQ(probe.FileHandle(), foreign.get());
    EXPECT_EQ(probe.StreamCount(), 2);
    // The probe describes the attached context as if it had opened the file: streams, size and
    // picture width.
    EXPECT_EQ(probe.FileSize(), FileSizeOf(path));
    EXPECT_EQ(probe.FirstVideoStreamInfo().Width, 160);
    // CloseFile detaches the foreign context without closing it, leaving the probe with no file.
    probe.CloseFile();
    EXPECT_EQ(probe.StreamCount(), -1);
    probe.SetFileHandle(foreign.get());
    ASSERT_TRUE(probe.LoadFile(FixturePath(fxWav))) << probe.LastErrMsg();
    // Attached again after a load of the probe's own file, so the destructor runs with a foreign
    // context in place.
    probe.SetFileHandle(foreign.get());
  }  // destroyed while attached
  // Still open and usable (the sanitizers catch a use after free here).
  TPacketPtr packet(FF.av_packet_alloc());
  // The context still reads packets after the probe is gone.
  EXPECT_EQ(FF.av_read_frame(foreign.get(), packet.get()), 0);
}

TEST_F(Decoder, BeforeFindStreamInfoRunsOnTheMainThreadWhenAsked) {
  const TPathFileName path = FixturePath(fxWav);
  // Both settings: the event runs either on the main thread or on the thread that called LoadFile.
  for (bool inMainThread : {true, false}) {
    TFFDecoder probe;
    probe.SetTriggerEventInMainThread(inMainThread);
    TThreadID eventThread = 0;
    AVFormatContext* eventContext = nullptr;
    int calls = 0;
    probe.SetOnBeforeFindStreamInfo([&](TObject* ASender, AVFormatContext* AContext) {
      EXPECT_EQ(ASender, &probe);
      eventThread = GetCurrentThreadID();
      eventContext = AContext;
      ++calls;
    });
    // done is atomic because the worker writes it while the main thread polls it. loaded and
    // workerThread are read only after join.
    std::atomic<bool> done{false};
    bool loaded = false;
    TThreadID workerThread = 0;
    std::thread worker([&] {
      workerThread = GetCurrentThreadID();
      loaded = probe.LoadFile(path);
      done = true;
    });
    while (!done) WaitForMainThreadCalls(std::chrono::milliseconds(10));
    worker.join();
    ASSERT_TRUE(loaded) << probe.LastErrMsg();
    EXPECT_EQ(calls, 1);
    // The event receives the context the probe keeps afterwards, and it fires once per load.
    EXPECT_EQ(eventContext, probe.FileHandle());
    EXPECT_EQ(eventThread, inMainThread ? GetCurrentThreadID() : workerThread);
  }
}

TEST_F(Decoder, MissingLibrariesRaise) {
  const struct {
    TLibrary Library;
    const char* Message;
  } cases[] = {{avCodec, "LibAVCodec not loaded."},
               {avFormat, "LibAVFormat not loaded."},
               {swScale, "LibSwScale not loaded."}};
  const TPathFileName path = FixturePath(fxWav);
  TFFDecoder probe;
  for (const auto& c : cases) {
    // Each library is unloaded in turn, and LoadFile must throw the message naming it.
    FFLoader().Unload(c.Library);
    EXPECT_FALSE(probe.AVLibLoaded());
    try {
      probe.LoadFile(path);
      ADD_FAILURE() << "no exception for " << c.Message;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    // All libraries are loaded again before the next case, so only one is missing at a time.
    ASSERT_TRUE(probe.LoadAVLib(ProgramFolder())) << probe.LastErrMsg();
  }
  probe.UnloadAVLib();
  // The pointer passed is the probe itself, not a real context: the test relies on the throw
  // coming before it is used.
  EXPECT_THROW(probe.SetFileHandle(reinterpret_cast<AVFormatContext*>(&probe)), Exception);
  ASSERT_TRUE(probe.LoadAVLib(ProgramFolder())) << probe.LastErrMsg();
  EXPECT_TRUE(probe.AVLibLoaded());
  EXPECT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
}

}  // namespace
