// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-cli run on generated media and on files it cannot read: output and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/TestFiles.h"
#include "AVCodecs.h"
#include "CliFacts.h"
#include "CliRun.h"
#include "FFDecode.h"
#include "FFEncode.h"
#include "FFLoad.h"
#include "Fixtures.h"
#include "MediaWriter.h"

namespace {

TEST(Cli, ProbePrintsTheReportOfEachFile) {
  const std::string avi = FixturePath(fxAviMpeg4Mp3), wav = FixturePath(fxWav);
  TRun run = RunCli("probe " + Quoted(avi) + " " + Quoted(wav));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out.find("File Name: " + avi + "\nFormat Name: avi\n"), 0u) << run.Out;
  EXPECT_NE(run.Out.find("\nStream #0, 1/25: Video: mpeg4"), std::string::npos);
  EXPECT_NE(run.Out.find("\n\nFile Name: " + wav + "\nFormat Name: wav\n"), std::string::npos);
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
}

TEST(Cli, AFileItCannotOpenGivesItsMessageAndAFailureStatus) {
  const std::string text = FixturePath(fxTextAsRm), wav = FixturePath(fxWav);
  TRun run = RunCli("probe " + Quoted(text) + " " + Quoted(wav));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "vorandel-cli: " + text + ": Invalid data found when processing input\n");
  EXPECT_NE(run.Out.find("File Name: " + wav), std::string::npos) << "later files are probed";
}

TEST(Cli, BrokenLibrariesInTheProgramFolderStopIt) {
  // A copy of the program next to a file that only has the name of libavutil: the loader takes
  // the program folder's file first and fails on it.
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("cli-libs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path program = folder / "vorandel-cli";
  fs::copy_file(VORANDEL_CLI, program, fs::copy_options::overwrite_existing);
  const std::string library = (folder / TFFLoader::LibraryFileName(avUtil)).string();
  std::ofstream(library) << "not a library\n";
  TRun run = RunProgram(program.string(), "probe " + Quoted(FixturePath(fxWav)));
  fs::remove_all(folder);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err.find("vorandel-cli: Load library " + library + " error: "), 0u) << run.Err;
  EXPECT_TRUE(run.Err.ends_with(
      "\nvorandel-cli: Some files are missing. Please re-install this software\n"))
      << run.Err;
}

TEST(Cli, UsageErrors) {
  EXPECT_EQ(RunCli("").Status, 2);
  EXPECT_EQ(RunCli("probe").Status, 2);
  TRun unknown = RunCli("frobnicate");
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_NE(unknown.Err.find("Unknown command: frobnicate"), std::string::npos);
}

}  // namespace

// ---- convert -------------------------------------------------------------------------------

namespace {

// An 8 s Matroska file at AWhole (MPEG-4 video, MP3 audio) and its first 35 % at ACut, whose
// header still tells 8 s: an input cut short, or truncated while it is read.
void WriteWholeAndCut(const std::string& AWhole, const std::string& ACut) {
  ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();  // for the writer
  WriteMedia(AWhole, {"matroska",
                      TVideoSpec{"mpeg4", 160, 120, {25, 1}, AV_PIX_FMT_YUV420P, {}},
                      TAudioSpec{"libmp3lame", 44100, 2},
                      8.0,
                      {}});
  const std::string data = ReadFile(AWhole);
  std::ofstream(ACut, std::ios::binary).write(data.data(), std::streamsize(data.size() * 0.35));
}

}  // namespace

class CliConvert : public ::testing::Test {
 protected:
  std::string Output(const std::string& AName) {
    return ::testing::TempDir() + "cli-convert-" + std::to_string(::getpid()) + "-" + AName;
  }
};

TEST_F(CliConvert, ConvertsAndReportsProgressLines) {
  const std::string out = Output("rm.avi");
  TRun run =
      RunCli("convert -i " + Quoted(FixturePath(fxRealMediaRv10Ac3)) +
             " --options 'vcodec=mpeg4<CRLF>b=1000000<CRLF>acodec=libmp3lame' " + Quoted(out));
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Not a terminal: one plain line per report, the last one at 100 %.
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
  EXPECT_NE(run.Out.find("frame="), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("100%\n"), std::string::npos) << run.Out;
  TRun probe = RunCli("probe " + Quoted(out));
  EXPECT_NE(probe.Out.find("Video: mpeg4"), std::string::npos) << probe.Out;
  EXPECT_NE(probe.Out.find("Audio: mp3"), std::string::npos) << probe.Out;
  std::remove(out.c_str());
}

TEST_F(CliConvert, FilterTextCanNameTheEnginesOwnFilters) {
  const std::string out = Output("filters.avi");
  TRun run = RunCli("convert --log-level quiet -i " + Quoted(FixturePath(fxRealMediaRv10Ac3)) +
                    " --options 'vf=nativeeq=0:50,nativehue=0:-100,rotate=90<CRLF>vcodec=mpeg4' " +
                    Quoted(out));
  EXPECT_EQ(run.Status, 0) << run.Err;
  TRun probe = RunCli("probe " + Quoted(out));
  EXPECT_NE(probe.Out.find("144x176"), std::string::npos) << probe.Out;
  std::remove(out.c_str());
}

TEST_F(CliConvert, FailuresAndUsage) {
  const std::string out = Output("fail.avi");
  TRun missing = RunCli("convert -i /nonexistent/in.rm " + Quoted(out));
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("No such file or directory"), std::string::npos) << missing.Err;
  // A fatal error of the run: its message is the last line on stderr.
  TRun fatal = RunCli("convert --log-level quiet -i " + Quoted(FixturePath(fxRealMediaRv10Ac3)) +
                      " --options vcodec=copy " + Quoted(Output("copy.mkv")));
  EXPECT_EQ(fatal.Status, 1);
  EXPECT_NE(fatal.Err.find("Could not write header for output file #0"), std::string::npos)
      << fatal.Err;
  EXPECT_EQ(RunCli("convert").Status, 2);
  EXPECT_EQ(RunCli("convert -i " + Quoted(FixturePath(fxWav))).Status, 2);  // no output
  EXPECT_EQ(RunCli("convert --log-level loud -i a b").Status, 2);
}

TEST_F(CliConvert, InterruptStopsCleanlyWithTrailer) {
  const std::string out = Output("long.avi");
  // Ten minutes of generated video cannot finish before the interrupt.
  TRun run = RunProgram("timeout", "--preserve-status -s INT 2 " + Quoted(VORANDEL_CLI) +
                                       " convert --input-options f=lavfi -i "
                                       "testsrc=duration=600:size=320x240 --options vcodec=mpeg4 " +
                                       Quoted(out));
  EXPECT_EQ(run.Status, 130) << run.Err;
  TRun probe = RunCli("probe " + Quoted(out));
  EXPECT_EQ(probe.Status, 0);
  EXPECT_EQ(probe.Out.find("Duration: N/A"), std::string::npos) << probe.Out;
  std::remove(out.c_str());
}

// ---- presets and convert --preset ------------------------------------------------------------

namespace {

namespace fs = std::filesystem;

TEST(CliPresets, ListsTheCatalogueTextsWithoutSeparators) {
  TRun run = RunCli("presets");
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::vector<std::string> lines;
  std::istringstream out(run.Out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 30u) << run.Out;
  EXPECT_EQ(lines.front(), "AVI - Audio Video Interleave (*.avi)");
  EXPECT_EQ(lines[12], "AAC - Advance Audio Coding (*.aac)") << "the separator rows are left out";
  EXPECT_EQ(lines.back(), "PS3 Video (*.mp4)");
  for (const std::string& line : lines) EXPECT_NE(FindAVCodec(line), nullptr) << line;
  EXPECT_EQ(RunCli("presets extra").Status, 2);
}

// What a preset's default selections give. A size of 0 x 0 is the input's own size, a height of
// cDiscNormHeight and a rate of cDiscNormRate those of the disc norm the input's frame rate picks
// (576 lines, 288 for VCD, at 25 fps for a 25 fps input, otherwise 480 or 240 at 29.97); no video
// codec means no video stream. Codecs are the names of the streams' codecs as the engine resolves
// the preset's encoders: the catalogue's "libfaac" is "aac", and its AMR-NB encoder is "aac" too
// where the libraries have none.
struct TPresetCase {
  const char* Preset;
  const char* Extension;
  const char* Format;
  const char* Video;
  int Width, Height;
  double FrameRate;  // frames per second
  const char* Audio;
  int SampleRate, Channels;
};

const char* const cMp4Format = "mov,mp4,m4a,3gp,3g2,mj2";
// "29.97 fps" and, outside the disc entries, "Auto" ask for 29.97 fps.
constexpr double cNtscRate = 29.97;
constexpr int cDiscNormHeight = -2;
constexpr double cDiscNormRate = -2;

// Every entry of the catalogue, in its order, with the defaults the window selects.
const TPresetCase cPresetCases[] = {
    {"AVI - Audio Video Interleave (*.avi)", ".avi", "avi", "mpeg4", 0, 0, cNtscRate, "mp3", 48000,
     2},
    // No frame size is selected: the DVD target sizes the picture for the norm of the input's
    // frame rate, and "Auto" asks for that norm's rate.
    {"DVD - DVD Mpeg2 Format (*.mpg)", ".mpg", "mpeg", "mpeg2video", 720, cDiscNormHeight,
     cDiscNormRate, "ac3", 48000, 2},
    {"FLV - Flash Video (*.flv)", ".flv", "flv", "flv1", 0, 0, 15, "mp3", 44100, 2},
    {"MKV - Matroska Video (*.mkv)", ".mkv", "matroska,webm", "h264", 0, 0, cNtscRate, "ac3", 44100,
     2},
    {"MOV - QuickTime Video (*.mov)", ".mov", cMp4Format, "mpeg4", 0, 0, cNtscRate, "aac", 44100,
     2},
    {"MP4 - MPEG4 Video (*.mp4)", ".mp4", cMp4Format, "mpeg4", 0, 0, cNtscRate, "aac", 44100, 2},
    {"MPEG-1 Movie (*.mpg)", ".mpg", "mpeg", "mpeg1video", 0, 0, 25, "mp2", 44100, 2},
    {"MPEG-2 Movie (*.mpg)", ".mpg", "mpeg", "mpeg2video", 0, 0, 25, "mp2", 44100, 2},
    {"SWF - Flash Swf (*.swf)", ".swf", "swf", "flv1", 0, 0, 15, "mp3", 44100, 2},
    {"SVCD (*.mpg)", ".mpg", "mpeg", "mpeg2video", 480, cDiscNormHeight, cDiscNormRate, "mp2",
     44100, 2},
    {"VCD (*.mpg)", ".mpg", "mpeg", "mpeg1video", 352, cDiscNormHeight, cDiscNormRate, "mp2", 44100,
     2},
    {"WMV - Windows Media Video (*.wmv)", ".wmv", "asf", "wmv2", 0, 0, cNtscRate, "wmav2", 48000,
     2},
    {"AAC - Advance Audio Coding (*.aac)", ".aac", "aac", "", -1, -1, 0, "aac", 44100, 2},
    {"M4A - Mpeg4 Audio File (*.m4a)", ".m4a", cMp4Format, "", -1, -1, 0, "aac", 48000, 2},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", ".mp3", "mp3", "", -1, -1, 0, "mp3", 48000, 2},
    {"OGG - Ogg Vorbis Audio (*.ogg)", ".ogg", "ogg", "", -1, -1, 0, "vorbis", 48000, 2},
    {"WAV - Waveform Audio (*.wav)", ".wav", "wav", "", -1, -1, 0, "pcm_s16le", 44100, 2},
    {"WMA - Windows Media Audio (*.wma)", ".wma", "asf", "", -1, -1, 0, "wmav2", 48000, 2},
    // The 3GP rule: 8000 Hz, mono AMR-NB.
    {"3GP - Mobile Video Format (*.3gp)", ".3gp", cMp4Format, "mpeg4", 176, 144, cNtscRate,
     "amr_nb", 8000, 1},
    {"3G2 - Mobile Video Format (*.3g2)", ".3g2", cMp4Format, "mpeg4", 176, 144, cNtscRate,
     "amr_nb", 8000, 1},
    {"Apple TV (*.mp4)", ".mp4", cMp4Format, "mpeg4", 640, 480, cNtscRate, "aac", 44100, 2},
    {"iPad (*.mp4)", ".mp4", cMp4Format, "mpeg4", 640, 480, cNtscRate, "aac", 44100, 2},
    {"iPhone (*.mp4)", ".mp4", cMp4Format, "mpeg4", 640, 480, cNtscRate, "aac", 44100, 2},
    {"iPod (*.mp4)", ".mp4", cMp4Format, "mpeg4", 320, 240, cNtscRate, "ac3", 44100, 2},
    {"MP4 for Android (*.mp4)", ".mp4", cMp4Format, "mpeg4", 640, 480, cNtscRate, "aac", 44100, 2},
    {"Samsung Galaxy Series (*.mp4)", ".mp4", cMp4Format, "mpeg4", 640, 480, 30, "aac", 44100, 2},
    {"BlackBerry MPEG-4 Video (*.mp4)", ".mp4", cMp4Format, "mpeg4", 320, 240, 24, "aac", 44100, 2},
    // The 3GP rule with the kept "Stereo": AAC at 8000 Hz.
    {"BlackBerry 3GP Video (*.3gp)", ".3gp", cMp4Format, "mpeg4", 176, 144, 15, "aac", 8000, 2},
    {"PSP Video (*.mp4)", ".mp4", cMp4Format, "mpeg4", 368, 208, cNtscRate, "aac", 24000, 2},
    {"PS3 Video (*.mp4)", ".mp4", cMp4Format, "h264", 720, 480, cNtscRate, "aac", 44100, 2},
};
static_assert(std::size(cPresetCases) == 30);

// The codec an AMR-NB request gives: AAC where the libraries have no AMR-NB encoder.
std::string ResolvedAudio(const std::string& ACodec) {
  if (ACodec == "amr_nb" && !FF.avcodec_find_encoder_by_name("libopencore_amrnb")) return "aac";
  return ACodec;
}

bool PalSource(const TFixtureFacts& ASource) {
  return av_q2d(ASource.FrameRate) == 25;
}

int ExpectedHeight(const TPresetCase& ACase, const TFixtureFacts& ASource) {
  if (ACase.Height == cDiscNormHeight)
    return (PalSource(ASource) ? 576 : 480) / (ACase.Width == 352 ? 2 : 1);
  return ACase.Height ? ACase.Height : ASource.Height;
}

double ExpectedFrameRate(const TPresetCase& ACase, const TFixtureFacts& ASource) {
  if (ACase.FrameRate == cDiscNormRate) return PalSource(ASource) ? 25 : cNtscRate;
  return ACase.FrameRate;
}

// Samples per frame of the audio encoders; PCM has no frames.
int AudioFrameSamples(const std::string& ACodec) {
  static const std::pair<const char*, int> cFrames[] = {
      {"mp3", 1152},   {"mp2", 1152},    {"aac", 1024},   {"ac3", 1536},
      {"wmav2", 2048}, {"vorbis", 2048}, {"amr_nb", 160}, {"pcm_s16le", 0},
  };
  for (const auto& [codec, samples] : cFrames)
    if (ACodec == codec) return samples;
  ADD_FAILURE() << "no frame size for " << ACodec;
  return 0;
}

// How far the output's duration may be from the input's: one video frame (30 ms without video),
// plus two frames of the audio encoder, whose start delay and silence-filled last frame the
// container's duration includes.
double DurationTolerance(const TPresetCase& ACase, const TFixtureFacts& ASource) {
  const double frame = *ACase.Video ? 1 / ExpectedFrameRate(ACase, ASource) : 0.03;
  return frame + 2.0 * AudioFrameSamples(ResolvedAudio(ACase.Audio)) / ACase.SampleRate;
}

// Matroska keeps millisecond timestamps: 33 ms frames read back as 30.3 fps.
double FrameRateTolerance(const std::string& AFormat) {
  return AFormat == "matroska,webm" ? 0.34 : 0.01;
}

TEST_F(CliPresetConvert, EveryPresetConvertsWithItsDefaults) {
  ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
  const TFixture inputs[] = {fxRealMediaRv10Ac3, fxMp4H264Aac640x360};
  // Every catalogue entry has a row.
  std::vector<std::string> covered;
  for (const TPresetCase& c : cPresetCases) covered.push_back(c.Preset);
  std::vector<std::string> catalogue;
  for (const TheAVCodec& entry : AVCodecs)
    if (entry.Number != cSeparatorNumber) catalogue.emplace_back(entry.ComboText);
  EXPECT_EQ(covered, catalogue);

  for (const TFixture input : inputs) {
    const std::string inputPath = FixturePath(input);
    const TFixtureFacts& source = FixtureFacts(input);
    for (const TPresetCase& c : cPresetCases) {
      SCOPED_TRACE(std::string(c.Preset) + " from " + source.FileName);
      const std::string output = Out(fs::path(inputPath).stem().string() + c.Extension);
      TRun run = Convert(c.Preset, Quoted(inputPath));
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(StatusLines(run.Out), std::vector{StatusLine(inputPath, output, "Done")})
          << run.Out;
      EXPECT_NE(run.Out.find("size="), std::string::npos) << "progress is shown";
      const TOutputFacts facts = ProbeOutput(output);
      EXPECT_EQ(facts.Format, c.Format);
      EXPECT_EQ(facts.Video, c.Video);
      EXPECT_EQ(facts.Width, c.Width ? c.Width : source.Width);
      EXPECT_EQ(facts.Height, ExpectedHeight(c, source));
      EXPECT_EQ(facts.Audio, ResolvedAudio(c.Audio));
      EXPECT_EQ(facts.SampleRate, c.SampleRate);
      EXPECT_EQ(facts.Channels, c.Channels);
      if (*c.Video) {
        EXPECT_NEAR(facts.FrameRate, ExpectedFrameRate(c, source), FrameRateTolerance(c.Format));
      }
      if (c.Extension != std::string(".swf")) {  // the SWF demuxer reads no duration
        EXPECT_NEAR(facts.Seconds, source.Seconds, DurationTolerance(c, source));
      }
      fs::remove(output);  // the next case may write the same name
    }
  }
}

// A source without video: every preset puts its audio alone into the preset's container, with
// the preset's audio settings.
TEST_F(CliPresetConvert, EveryPresetConvertsAnAudioOnlySource) {
  ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
  const TFixture inputs[] = {fxMp3, fxWav};
  for (const TPresetCase& c : cPresetCases) {
    SCOPED_TRACE(c.Preset);
    // Both inputs in one run; the second one's output takes the next free name.
    std::string inputPaths;
    for (const TFixture input : inputs) {
      inputPaths += ' ';
      inputPaths += Quoted(FixturePath(input));
    }
    TRun run = Convert(c.Preset, inputPaths);
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> expected, outputs;
    for (const TFixture input : inputs) {
      const std::string path = FixturePath(input);
      std::string output = Out(fs::path(path).stem().string() + c.Extension);
      if (!outputs.empty()) output = Out(fs::path(path).stem().string() + "-1" + c.Extension);
      expected.push_back(StatusLine(path, output, "Done"));
      outputs.push_back(output);
    }
    EXPECT_EQ(StatusLines(run.Out), expected) << run.Err;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      SCOPED_TRACE(FixtureFacts(inputs[i]).FileName);
      const TOutputFacts facts = ProbeOutput(outputs[i]);
      EXPECT_EQ(facts.Format, c.Format);
      EXPECT_EQ(facts.Video, "");
      EXPECT_EQ(facts.Audio, ResolvedAudio(c.Audio));
      EXPECT_EQ(facts.SampleRate, c.SampleRate);
      EXPECT_EQ(facts.Channels, c.Channels);
      if (c.Extension != std::string(".swf")) {  // the SWF demuxer reads no duration
        EXPECT_NEAR(facts.Seconds, FixtureFacts(inputs[i]).Seconds,
                    0.03 + 2.0 * AudioFrameSamples(ResolvedAudio(c.Audio)) / c.SampleRate);
      }
      fs::remove(outputs[i]);
    }
  }
}

TEST_F(CliPresetConvert, AnExistingOutputGivesTheNextFreeNameUnlessOverwriting) {
  const std::string wav = FixturePath(fxWav);
  const std::string mp3 = "MP3 - Mpeg Layer3 Audio (*.mp3)";
  const std::string stem = fs::path(wav).stem().string();
  std::ofstream(Out(stem + ".mp3")) << "taken";
  std::ofstream(Out(stem + "-1.mp3")) << "taken";
  TRun unique = Convert(mp3, Quoted(wav));
  EXPECT_EQ(unique.Status, 0) << unique.Err;
  EXPECT_EQ(StatusLines(unique.Out), std::vector{StatusLine(wav, Out(stem + "-2.mp3"), "Done")});
  EXPECT_EQ(ProbeOutput(Out(stem + "-2.mp3")).Audio, "mp3");

  TRun overwrite = Convert(mp3, Quoted(wav), "--overwrite");
  EXPECT_EQ(overwrite.Status, 0) << overwrite.Err;
  EXPECT_EQ(StatusLines(overwrite.Out), std::vector{StatusLine(wav, Out(stem + ".mp3"), "Done")});
  EXPECT_EQ(ProbeOutput(Out(stem + ".mp3")).Audio, "mp3");
  EXPECT_FALSE(fs::exists(Out(stem + "-3.mp3")));
}

TEST_F(CliPresetConvert, OverwritingTheInputItselfFailsAndLeavesItUntouched) {
  const std::string input = Out("tone.wav");
  fs::copy_file(FixturePath(fxWav), input);
  const std::string before = ReadFile(input);
  TRun run = Convert("WAV - Waveform Audio (*.wav)", Quoted(input), "--overwrite");
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(StatusLines(run.Out), std::vector{StatusLine(input, Out("tone.wav"), "Fail")});
  EXPECT_NE(run.Err.find("would overwrite the input"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadFile(input), before);
  // Without --overwrite the free name keeps the input safe.
  TRun unique = Convert("WAV - Waveform Audio (*.wav)", Quoted(input));
  EXPECT_EQ(unique.Status, 0) << unique.Err;
  EXPECT_EQ(StatusLines(unique.Out), std::vector{StatusLine(input, Out("tone-1.wav"), "Done")});
  EXPECT_EQ(ReadFile(input), before);
}

TEST_F(CliPresetConvert, EachFileGetsItsOwnStatusAndTheOthersStillConvert) {
  const std::string text = FixturePath(fxTextAsRm), wav = FixturePath(fxWav),
                    silent = FixturePath(fxUnknownDuration);
  auto outOf = [&](const std::string& AInput) {
    return Out(fs::path(AInput).stem().string() + ".mp3");
  };
  TRun run = Convert("MP3 - Mpeg Layer3 Audio (*.mp3)",
                     Quoted(text) + " " + Quoted(wav) + " " + Quoted(silent));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(StatusLines(run.Out),
            (std::vector{StatusLine(text, outOf(text), "Fail"), StatusLine(wav, outOf(wav), "Done"),
                         StatusLine(silent, outOf(silent), "Fail-This file has no audio")}))
      << run.Out;
  EXPECT_NE(run.Err.find("Invalid data found when processing input"), std::string::npos) << run.Err;
  EXPECT_EQ(ProbeOutput(outOf(wav)).Audio, "mp3");
  EXPECT_FALSE(fs::exists(outOf(text)));
  EXPECT_FALSE(fs::exists(outOf(silent)));
  // A video preset fails the file without audio the same way.
  TRun video = Convert("AVI - Audio Video Interleave (*.avi)", Quoted(silent));
  EXPECT_EQ(video.Status, 1);
  EXPECT_EQ(StatusLines(video.Out),
            std::vector{StatusLine(silent, Out(fs::path(silent).stem().string() + ".avi"),
                                   "Fail-This file has no audio")});
}

// Each "Done" output is checked as the window checks it, against what was really read: an input
// whose header tells more than it holds (cut short, or truncated while it was read) fails with
// the length read, while a VBR MP3 whose duration is only estimated from its first frames'
// bit rate is "Done" with all of it.
TEST_F(CliPresetConvert, TheOutputCheckTellsAShortInputAndTrustsNoEstimate) {
  const std::string vbr = FixturePath(fxMp3VbrNoDurationHeader);
  const std::string cut = FFolder + "cut.mkv";
  ASSERT_NO_FATAL_FAILURE(WriteWholeAndCut(FFolder + "whole.mkv", cut));
  ASSERT_NEAR(ProbeOutput(cut).Seconds, 8.0, 0.1);  // the header tells the whole length
  const double vbrSeconds = FixtureFacts(fxMp3VbrNoDurationHeader).Seconds;
  ASSERT_GT(std::abs(ProbeOutput(vbr).Seconds - vbrSeconds), 2.0);

  TRun run = Convert("MP3 - Mpeg Layer3 Audio (*.mp3)", Quoted(cut) + " " + Quoted(vbr));
  EXPECT_EQ(run.Status, 1);
  const std::string vbrOut = Out(fs::path(vbr).stem().string() + ".mp3");
  EXPECT_EQ(StatusLines(run.Out),
            (std::vector{StatusLine(cut, Out("cut.mp3"), "Fail"), StatusLine(vbr, vbrOut, "Done")}))
      << run.Out << run.Err;
  EXPECT_NE(run.Err.find(cut + ": Output check: the input ends after "), std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find(" of its 8.0 s"), std::string::npos) << run.Err;
  EXPECT_NEAR(ProbeOutput(vbrOut).Seconds, vbrSeconds, 0.2);
  // Alone, the whole estimated file converts with status 0.
  fs::remove(vbrOut);
  EXPECT_EQ(Convert("MP3 - Mpeg Layer3 Audio (*.mp3)", Quoted(vbr)).Status, 0);
}

// Option text's "Done" output is checked by the same rule, against the piece the options ask for
// ("ss" of the input or the output, "t"): an input truncated while it converts fails with the
// length read, a piece of a whole input is "Done". An output the probe cannot read back as media
// (a device, an image pattern, segments, a checksum, the null muxer) is not checked: the
// truncated input converts "Done" into it.
using CliOptionTextCheck = CliPresetConvert;

TEST_F(CliOptionTextCheck, TheOutputCheckMeasuresThePieceAskedFor) {
  ASSERT_NO_FATAL_FAILURE(WriteWholeAndCut(FFolder + "whole.mkv", FFolder + "cut.mkv"));
  const std::string avi = "vcodec=mpeg4<CRLF>acodec=libmp3lame";
  const struct {
    const char* What;
    std::string Arguments;  // run in the folder
    std::string Output;
    const char* Failure;  // the start of the reason on stderr; empty: "Done", exit 0
    double Seconds;       // of a "Done" output; -1: not a file the probe reads
  } cases[] = {
      {"an input truncated while it converts", "-i cut.mkv --options '" + avi + "'", "cut.avi",
       "vorandel-cli: Output check: the input ends after ", -1},
      {"the whole input", "-i whole.mkv --options '" + avi + "'", "whole.avi", "", 8},
      {"a start of the output", "-i whole.mkv --options 'ss=2<CRLF>" + avi + "'", "late.avi", "",
       6},
      {"a start of the input", "--input-options ss=3 -i whole.mkv --options '" + avi + "'",
       "seek.avi", "", 5},
      {"a length", "-i whole.mkv --options 't=3<CRLF>" + avi + "'", "short.avi", "", 3},
      {"a start and a length", "-i whole.mkv --options 'ss=4<CRLF>t=2.5<CRLF>" + avi + "'",
       "middle.avi", "", 2.5},
      {"a length within what the truncated input holds",
       "-i cut.mkv --options 't=1.5<CRLF>" + avi + "'", "head.avi", "", 1.5},
      {"a device", "-i cut.mkv --options 'f=avi<CRLF>" + avi + "'", "/dev/null", "", -1},
      {"an image pattern", "-i cut.mkv --options 'vcodec=png<CRLF>r=2'", "img%03d.png", "", -1},
      {"segments",
       "-i cut.mkv --options "
       "'vcodec=mpeg2video<CRLF>acodec=mp2<CRLF>f=segment<CRLF>segment_time=1'",
       "seg%d.ts", "", -1},
      {"the md5 muxer", "-i cut.mkv --options f=md5", "cut.md5", "", -1},
      {"the null muxer", "-i cut.mkv --options f=null", "nothing", "", -1},
      {"headerless G.726",
       "-i whole.mkv --options 'vn<CRLF>acodec=g726<CRLF>ar=8000<CRLF>ac=1<CRLF>f=g726'",
       "whole.g726", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TRun run = RunProgram(
        VORANDEL_CLI, "convert --log-level error " + c.Arguments + " " + c.Output, FFolder);
    if (*c.Failure) {
      EXPECT_EQ(run.Status, 1);
      EXPECT_NE(run.Err.find(c.Failure), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find(" of its 8.0 s\n"), std::string::npos) << run.Err;
      continue;
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err.find("Output check"), std::string::npos) << run.Err;
    if (c.Seconds >= 0) {
      EXPECT_NEAR(ProbeOutput(FFolder + c.Output).Seconds, c.Seconds, 0.2);
    }
  }
  EXPECT_TRUE(fs::exists(FFolder + "img001.png"));
  EXPECT_TRUE(fs::exists(FFolder + "seg0.ts"));
}

// --jobs 2: a long first input converts while the inputs after it end on the other encoder, some
// failing before they start; each input still gets its own status line in input order and its own
// output (the lengths differ, so another input's output shows), an input of a name already taken
// gets the next free name, and a failure among them gives status 1. With every input converted
// the status is 0, "auto" included.
TEST_F(CliPresetConvert, SeveralAtOnceKeepEachInputsStatusAndOutput) {
  const std::string in = FFolder + "in/";
  fs::create_directories(in + "again");
  const std::string longer = in + "long.avi", shorter = in + "short.avi";
  const std::string again = in + "again/short.avi";
  ASSERT_EQ(MakeGeneratedAvi(longer, 12).Status, 0);
  ASSERT_EQ(MakeGeneratedAvi(shorter, 3).Status, 0);
  fs::copy_file(shorter, again);
  const std::string text = FixturePath(fxTextAsRm), silent = FixturePath(fxUnknownDuration),
                    wav = FixturePath(fxWav);
  const std::string avi = "AVI - Audio Video Interleave (*.avi)";

  TRun run = Convert(avi,
                     Quoted(longer) + " " + Quoted(shorter) + " " + Quoted(text) + " " +
                         Quoted(silent) + " " + Quoted(again) + " " + Quoted(wav),
                     "--jobs 2");
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(
      StatusLines(run.Out),
      (std::vector{StatusLine(longer, Out("long.avi"), "Done"),
                   StatusLine(shorter, Out("short.avi"), "Done"),
                   StatusLine(text, Out("text.avi"), "Fail"),
                   StatusLine(silent, Out("unknown-duration.avi"), "Fail-This file has no audio"),
                   StatusLine(again, Out("short-1.avi"), "Done"),
                   StatusLine(wav, Out("audio.avi"), "Done")}))
      << run.Out;
  const struct {
    const char* Name;
    const char* Video;
    double Seconds;
  } outputs[] = {
      {"long.avi", "mpeg4", 12},
      {"short.avi", "mpeg4", 3},
      {"short-1.avi", "mpeg4", 3},
      {"audio.avi", "", FixtureFacts(fxWav).Seconds},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.Name);
    const TOutputFacts facts = ProbeOutput(Out(o.Name));
    EXPECT_EQ(facts.Format, "avi");
    EXPECT_EQ(facts.Video, o.Video);
    EXPECT_EQ(facts.Audio, "mp3");
    EXPECT_NEAR(facts.Seconds, o.Seconds, 0.5);
  }
  EXPECT_FALSE(fs::exists(Out("text.avi")));
  EXPECT_FALSE(fs::exists(Out("unknown-duration.avi")));

  TRun all = Convert(avi, Quoted(longer) + " " + Quoted(shorter), "--jobs auto --overwrite");
  EXPECT_EQ(all.Status, 0) << all.Err;
  EXPECT_EQ(StatusLines(all.Out), (std::vector{StatusLine(longer, Out("long.avi"), "Done"),
                                               StatusLine(shorter, Out("short.avi"), "Done")}))
      << all.Out;
  EXPECT_NEAR(ProbeOutput(Out("long.avi")).Seconds, 12, 0.5);
}

TEST_F(CliPresetConvert, UsageErrorsAndAMissingFolder) {
  const std::string wav = Quoted(FixturePath(fxWav));
  TRun unknown = RunCli("convert --preset 'iPods' -o " + Quoted(FFolder) + " " + wav);
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_NE(unknown.Err.find("Unknown preset: iPods"), std::string::npos) << unknown.Err;
  EXPECT_EQ(RunCli("convert --preset 'iPod (*.mp4)' " + wav).Status, 2);  // no folder
  EXPECT_EQ(RunCli("convert --preset 'iPod (*.mp4)' -o " + Quoted(FFolder)).Status, 2);
  EXPECT_EQ(RunCli("convert --preset").Status, 2);
  EXPECT_EQ(
      RunCli("convert --preset 'iPod (*.mp4)' --bogus -o " + Quoted(FFolder) + " " + wav).Status,
      2);
  TRun missing =
      RunCli("convert --preset 'iPod (*.mp4)' -o " + Quoted(FFolder + "gone") + " " + wav);
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("does not exist or has been deleted!"), std::string::npos)
      << missing.Err;
}

TEST_F(CliPresetConvert, MissingLibrariesStopItBeforeAnyFile) {
  // A copy of the program whose folder holds a file that only has the name of libavutil.
  const fs::path program = fs::path(FFolder) / "vorandel-cli";
  fs::copy_file(VORANDEL_CLI, program);
  std::ofstream((fs::path(FFolder) / TFFLoader::LibraryFileName(avUtil)).string())
      << "not a library\n";
  TRun run = RunProgram(program.string(), "convert --preset 'iPod (*.mp4)' -o " + Quoted(FFolder) +
                                              " " + Quoted(FixturePath(fxWav)));
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(run.Err.ends_with(
      "\nvorandel-cli: Some files are missing. Please re-install this software\n"))
      << run.Err;
  EXPECT_FALSE(fs::exists(Out(fs::path(FixturePath(fxWav)).stem().string() + ".mp4")));
}

TEST_F(CliPresetConvert, InterruptAbortsTheCurrentFileAndConvertsNoFurther) {
  // Two minutes of generated media take far longer to convert than the first progress report.
  const std::string input = Out("long.avi");
  const TRun made = MakeGeneratedAvi(input, 120);
  ASSERT_EQ(made.Status, 0) << made.Err;
  const std::string wav = FixturePath(fxWav);
  TRun run = RunInterruptedAtFirstProgress(
      {"convert", "--preset", "iPod (*.mp4)", "-o", FFolder, input, wav});
  EXPECT_EQ(run.Status, 130);
  // The input the stop came before gets its line too.
  EXPECT_EQ(StatusLines(run.Out),
            (std::vector{StatusLine(input, Out("long.mp4"), "Abort"),
                         StatusLine(wav, Out(fs::path(wav).stem().string() + ".mp4"), "Abort")}))
      << run.Out;
  const TOutputFacts facts = ProbeOutput(Out("long.mp4"));
  EXPECT_EQ(facts.Video, "mpeg4") << "the stopped output is closed properly";
  EXPECT_LT(facts.Seconds, 120);
  EXPECT_FALSE(fs::exists(Out(fs::path(wav).stem().string() + ".mp4")));
}

// ---- nothing of the user's is lost -------------------------------------------------------------

// Ten minutes of generated video: a conversion that is still running when the test acts.
const std::vector<std::string> cLongConvert = {"convert",
                                               "--log-level",
                                               "quiet",
                                               "--input-options",
                                               "f=lavfi",
                                               "-i",
                                               "testsrc=duration=600:size=320x240",
                                               "--options",
                                               "vcodec=mpeg4"};

class CliSafety : public CliPresetConvert {
 protected:
  // Runs the program in the folder, so that relative names are the folder's files.
  TRun RunHere(const std::string& AArguments) {
    return RunProgram(VORANDEL_CLI, AArguments, FFolder);
  }
};

// A name whose bytes are not UTF-8 (Latin-1 "caf\xe9.wav") is a local file like any other: as its
// own output it is refused also when overwriting, and an existing output gets the next free name.
TEST_F(CliSafety, ANameThatIsNotUtf8IsALocalFileToo) {
  const std::string cafe = "caf\xe9.wav";
  fs::copy_file(FixturePath(fxWav), FFolder + cafe);
  const std::string tone = ReadFile(FFolder + cafe);
  TRun run =
      RunHere("convert --log-level error -i " + Quoted(cafe) + " --overwrite " + Quoted(cafe));
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("would overwrite the input file"), std::string::npos) << run.Err;
  EXPECT_TRUE(ReadFile(FFolder + cafe) == tone) << "the input's bytes are unchanged";
  run = RunHere("convert --preset wav -o . " + Quoted(cafe) + " " + Quoted(cafe));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(ReadFile(FFolder + cafe) == tone) << "the input's bytes are unchanged";
  EXPECT_EQ(FolderEntries(FFolder),
            (std::vector<std::string>{"caf\xe9-1.wav", "caf\xe9-2.wav", cafe}));
}

// The requests found to lose files, through the real command line: each leaves the inputs'
// bytes as they were and exactly the files listed, and a refusal names the file.
TEST_F(CliSafety, EveryRequestKeepsTheInputsAndLeavesExactlyTheFilesExpected) {
  struct TCase {
    const char* What;
    std::string Arguments;  // run in the folder
    int Status;
    const char* Message;  // in the error output; empty: none expected
    std::vector<std::string> After;
  };
  const std::vector<std::string> start{"clip.mp4",  "dangling.wav->gone/x.wav",
                                       "gone",      "link.mp4->clip.mp4",
                                       "other.wav", "tone.wav"};
  const auto with = [&](std::vector<std::string> AMore) {
    AMore.insert(AMore.end(), start.begin(), start.end());
    std::sort(AMore.begin(), AMore.end());
    return AMore;
  };
  const std::string mp4 = "-i clip.mp4 --options 'vcodec=mpeg4<CRLF>acodec=aac' ";
  const TCase cases[] = {
      {"output is the input", mp4 + "clip.mp4", 1,
       "clip.mp4: The output file would overwrite the input file \"clip.mp4\"", start},
      {"output is the input, overwriting", mp4 + "--overwrite clip.mp4", 1,
       "would overwrite the input file", start},
      {"output is a link to the input", mp4 + "--overwrite link.mp4", 1,
       "would overwrite the input file", start},
      {"an unrelated file", "-i tone.wav other.wav", 1, "other.wav: File exists", start},
      {"an unrelated file, overwriting", "-i tone.wav --overwrite other.wav", 0, "", start},
      {"a dangling link", "-i tone.wav dangling.wav", 1, "dangling.wav: File exists", start},
      {"a dangling link, overwriting",
       "-i tone.wav --overwrite dangling.wav",
       0,
       "",
       {"clip.mp4", "dangling.wav", "gone", "link.mp4->clip.mp4", "other.wav", "tone.wav"}},
      {"a name with a colon", "-i tone.wav wide:out.wav", 0, "", with({"wide:out.wav"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(FFolder);
    fs::create_directories(FFolder + "gone");
    fs::copy_file(FixturePath(fxMp4H264Aac), FFolder + "clip.mp4");
    fs::copy_file(FixturePath(fxWav), FFolder + "tone.wav");
    std::ofstream(FFolder + "other.wav") << "other";
    fs::create_symlink("clip.mp4", FFolder + "link.mp4");
    fs::create_symlink("gone/x.wav", FFolder + "dangling.wav");
    const std::string clip = ReadFile(FFolder + "clip.mp4"), tone = ReadFile(FFolder + "tone.wav");
    TRun run = RunHere("convert --log-level error " + c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    if (*c.Message) {
      EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
    EXPECT_TRUE(ReadFile(FFolder + "clip.mp4") == clip) << "the input's bytes are unchanged";
    EXPECT_TRUE(ReadFile(FFolder + "tone.wav") == tone) << "the input's bytes are unchanged";
    EXPECT_EQ(FolderEntries(FFolder), c.After);
    EXPECT_TRUE(fs::is_empty(FFolder + "gone")) << "nothing written through the dangling link";
    if (c.Status == 0) {
      const std::string written = c.Arguments.substr(c.Arguments.rfind(' ') + 1);
      EXPECT_EQ(ProbeOutput(FFolder + written).Audio, "pcm_s16le");
    } else {
      EXPECT_EQ(ReadFile(FFolder + "other.wav"), "other");
    }
  }
  // The probe reads a name with a colon as the file too.
  fs::copy_file(FixturePath(fxWav), FFolder + "wide:in.wav");
  TRun probe = RunHere("probe wide:in.wav");
  EXPECT_EQ(probe.Status, 0) << probe.Err;
  EXPECT_NE(probe.Out.find("File Name: wide:in.wav\n"), std::string::npos) << probe.Out;
}

// Overwriting, a row never writes over an input still to come (nor its own input): both fail
// and both inputs keep their bytes. Without overwriting both take free names.
TEST_F(CliSafety, APresetBatchNeverWritesOverItsLaterInputs) {
  fs::create_directories(FFolder + "a");
  fs::copy_file(FixturePath(fxAviMpeg4Mp3), FFolder + "a/clip.avi");
  fs::copy_file(FixturePath(fxMp4H264Aac), FFolder + "clip.mp4");
  const std::string first = FFolder + "a/clip.avi", second = FFolder + "clip.mp4";
  const std::string avi = ReadFile(first), mp4 = ReadFile(second);
  const std::string preset = "MP4 - MPEG4 Video (*.mp4)";
  TRun overwrite = Convert(preset, Quoted(first) + " " + Quoted(second), "--overwrite");
  EXPECT_EQ(overwrite.Status, 1);
  EXPECT_EQ(StatusLines(overwrite.Out), (std::vector{StatusLine(first, Out("clip.mp4"), "Fail"),
                                                     StatusLine(second, Out("clip.mp4"), "Fail")}));
  EXPECT_NE(overwrite.Err.find("would overwrite the input file \"" + second + "\""),
            std::string::npos)
      << overwrite.Err;
  EXPECT_TRUE(ReadFile(first) == avi) << "the input's bytes are unchanged";
  EXPECT_TRUE(ReadFile(second) == mp4) << "the input's bytes are unchanged";
  EXPECT_EQ(FolderEntries(FFolder), (std::vector<std::string>{"a", "clip.mp4"}));

  TRun unique = Convert(preset, Quoted(first) + " " + Quoted(second));
  EXPECT_EQ(unique.Status, 0) << unique.Err;
  EXPECT_EQ(StatusLines(unique.Out), (std::vector{StatusLine(first, Out("clip-1.mp4"), "Done"),
                                                  StatusLine(second, Out("clip-2.mp4"), "Done")}));
  EXPECT_TRUE(ReadFile(second) == mp4) << "the input's bytes are unchanged";
  EXPECT_EQ(FolderEntries(FFolder),
            (std::vector<std::string>{"a", "clip-1.mp4", "clip-2.mp4", "clip.mp4"}));
  EXPECT_EQ(ProbeOutput(Out("clip-2.mp4")).Video, "mpeg4");
}

// Several conversions of the same input name into one folder, started together, round after
// round: each gets a name of its own and a complete file.
TEST_F(CliSafety, SimultaneousConversionsOfOneNameGetFilesOfTheirOwn) {
  constexpr int cProcesses = 4, cRounds = 3;
  const std::string input = FixturePath(fxWav);
  std::vector<std::string> printed;
  for (int round = 0; round < cRounds; ++round) {
    std::vector<pid_t> children;
    for (int p = 0; p < cProcesses; ++p) {
      const std::string out =
          FFolder + "../cli-race-" + std::to_string(::getpid()) + "-" + std::to_string(p) + ".out";
      const pid_t child = ::fork();
      if (child == 0) {
        const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::execl(VORANDEL_CLI, VORANDEL_CLI, "convert", "--preset",
                "MP3 - Mpeg Layer3 Audio (*.mp3)", "-o", FFolder.c_str(), input.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
      }
      children.push_back(child);
    }
    for (int p = 0; p < cProcesses; ++p) {
      int status = 0;
      ::waitpid(children[p], &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      const std::string out =
          FFolder + "../cli-race-" + std::to_string(::getpid()) + "-" + std::to_string(p) + ".out";
      for (const std::string& line : StatusLines(ReadFile(out))) printed.push_back(line);
      std::remove(out.c_str());
    }
  }
  const std::string stem = fs::path(input).stem().string();
  std::vector<std::string> expected{stem + ".mp3"},
      lines{StatusLine(input, Out(stem + ".mp3"), "Done")};
  for (int n = 1; n < cProcesses * cRounds; ++n) {
    expected.push_back(stem + "-" + std::to_string(n) + ".mp3");
    lines.push_back(StatusLine(input, Out(expected.back()), "Done"));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(lines.begin(), lines.end());
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, lines) << "each names the file it wrote";
  EXPECT_EQ(FolderEntries(FFolder), expected);
  for (const std::string& name : expected) {
    const TOutputFacts facts = ProbeOutput(Out(name));
    EXPECT_EQ(facts.Audio, "mp3") << name;
    EXPECT_NEAR(facts.Seconds, FixtureFacts(fxWav).Seconds, 0.1) << name;
  }
}

// A stop signal during a conversion: the output is closed properly and put in place, the exit
// status tells the signal. SIGKILL cannot be caught: only the temporary is left, never a broken
// file under the output's name, and the next run of that output removes it.
TEST_F(CliSafety, SignalsDuringAConversion) {
  const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& [signal, status] : signals) {
    SCOPED_TRACE(signal);
    const std::string out = Out("long.avi");
    std::vector<std::string> args = cLongConvert;
    args.push_back(out);
    TRun run = RunInterruptedAtFirstProgress(args, signal);
    EXPECT_EQ(run.Status, status);
    const TOutputFacts facts = ProbeOutput(out);
    EXPECT_EQ(facts.Video, "mpeg4");
    EXPECT_GT(facts.Seconds, 0);
    EXPECT_LT(facts.Seconds, 600);
    EXPECT_EQ(FolderEntries(FFolder), std::vector<std::string>{"long.avi"});
    fs::remove(out);
  }
  std::vector<std::string> args = cLongConvert;
  args.push_back(Out("killed.avi"));
  TRun killed = RunInterruptedAtFirstProgress(args, SIGKILL);
  EXPECT_EQ(killed.Status, -1);
  const std::vector<std::string> left = FolderEntries(FFolder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".killed.avi.") && left[0].ends_with(".part")) << left[0];
  TRun next = RunCli("convert --log-level error -i " + Quoted(FixturePath(fxWav)) + " " +
                     Quoted(Out("killed.avi")));
  EXPECT_EQ(next.Status, 0) << next.Err;
  EXPECT_EQ(FolderEntries(FFolder), std::vector<std::string>{"killed.avi"});
}

// A signal that came before the program could act on it (pending as it starts) still stops it:
// nothing is converted and nothing written.
// A stop (SIGINT) while two inputs convert at once stops both: each ends "Abort", in input order,
// with its file closed and in place under its final name; no temporary is left, the input after
// them does not start, and the status is 130.
TEST_F(CliSafety, InterruptDuringSeveralAtOnceAbortsEachAndLeavesWholeFiles) {
  const std::string in = FFolder + "in/";
  fs::create_directories(in);
  const std::string first = in + "first.avi", second = in + "second.avi";
  const TRun made = MakeGeneratedAvi(first, 60);
  ASSERT_EQ(made.Status, 0) << made.Err;
  fs::copy_file(first, second);
  const std::string wav = FixturePath(fxWav);
  // Both convert once both temporaries are there (each input's worker prepares it first).
  const auto bothConvert = [this] {
    const std::vector<std::string> entries = FolderEntries(FFolder);
    return std::count_if(entries.begin(), entries.end(),
                         [](const std::string& AName) { return AName.ends_with(".part"); }) == 2;
  };
  const TRun run =
      RunInterruptedAtFirstProgress({"convert", "--preset", "AVI - Audio Video Interleave (*.avi)",
                                     "--jobs", "2", "-o", FFolder, first, second, wav},
                                    SIGINT, bothConvert);
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(StatusLines(run.Out), (std::vector{StatusLine(first, Out("first.avi"), "Abort"),
                                               StatusLine(second, Out("second.avi"), "Abort"),
                                               StatusLine(wav, Out("audio.avi"), "Abort")}))
      << run.Out;
  EXPECT_EQ(FolderEntries(FFolder), (std::vector<std::string>{"first.avi", "in", "second.avi"}));
  for (const char* name : {"first.avi", "second.avi"}) {
    SCOPED_TRACE(name);
    const TOutputFacts facts = ProbeOutput(Out(name));
    EXPECT_EQ(facts.Video, "mpeg4") << "the stopped output is closed properly";
    EXPECT_EQ(facts.Audio, "mp3");
    EXPECT_GT(facts.Seconds, 0);
    EXPECT_LT(facts.Seconds, 60);
  }
}

TEST_F(CliSafety, ASignalPendingAtTheStartStopsTheProgram) {
  const pid_t child = ::fork();
  if (child == 0) {
    sigset_t interrupt;
    ::sigemptyset(&interrupt);
    ::sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);
    ::raise(SIGINT);
    const std::string input = FixturePath(fxWav), out = Out("early.wav");
    ::execl(VORANDEL_CLI, VORANDEL_CLI, "convert", "--log-level", "quiet", "-i", input.c_str(),
            out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(FolderEntries(FFolder).empty());
}

}  // namespace

// ---- option text: the command line reads it as the component does ---------------------------

namespace {

// Every stream of a file: its kind and codec, and the size of a picture.
std::vector<std::string> StreamList(const std::string& AFileName) {
  std::vector<std::string> streams;
  AVFormatContext* opened = nullptr;
  if (FF.avformat_open_input(&opened, AFileName.c_str(), nullptr, nullptr) < 0) return {"none"};
  const TInputFormatPtr ic(opened);
  FF.avformat_find_stream_info(ic.get(), nullptr);
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const AVCodecParameters* par = ic->streams[i]->codecpar;
    const AVCodecDescriptor* d = FF.avcodec_descriptor_get(par->codec_id);
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "text" + string.
    std::string s = par->codec_type == AVMEDIA_TYPE_VIDEO ? "video " : "audio ";
    s += d ? d->name : "?";
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      s += ' ';
      s += std::to_string(par->width);
      s += 'x';
      s += std::to_string(par->height);
    }
    streams.push_back(s);
  }
  return streams;
}

struct TOptionTextCase {
  const char* What;
  const char* Options;               // "<CRLF>" separates the lines
  std::vector<std::string> Streams;  // empty: the output is refused with Error
  const char* Error;
};

// The cases run in order through the component, then each through vorandel-cli: both must give
// the same. A rejection names its own option even right after another rejection.
const TOptionTextCase cOptionTextCases[] = {
    {"empty lines around and between",
     "<CRLF>vcodec=mpeg4<CRLF> <CRLF>acodec=mp2<CRLF><CRLF>",
     {"video mpeg4 160x120", "audio mp2"},
     ""},
    {"an invalid value", "vcodec=mpeg4<CRLF>b=fast", {}, "Invalid value \"fast\" for option \"b\""},
    {"an empty name", "vcodec=mpeg4<CRLF>=x", {}, "Unrecognized option \"\""},
    {"an unknown name", "bogus=1<CRLF>vcodec=mpeg4", {}, "Unrecognized option \"bogus\""},
    {"audio streams added by markers, each mapped",
     "vn=1<CRLF>acodec=mp2<CRLF>newaudio=1<CRLF>acodec=libmp3lame<CRLF>newaudio=1<CRLF>"
     "map=0:1<CRLF>map=0:1<CRLF>map=0:1",
     {"audio mp2", "audio mp2", "audio mp3"},
     ""},
    {"video streams added by markers",
     "an=1<CRLF>vcodec=mpeg4<CRLF>newvideo=1<CRLF>vcodec=mpeg1video<CRLF>newvideo=1",
     {"video mpeg4 160x120", "video mpeg4 160x120", "video mpeg1video 160x120"},
     ""},
    {"the filter option in capitals",
     "VF=scale=80:60<CRLF>vcodec=mpeg4<CRLF>an=1",
     {"video mpeg4 80x60"},
     ""},
};

class OptionText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    FFolder = ::testing::TempDir() + "cli-options-" + std::to_string(::getpid()) + "/";
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }
  std::string FFolder;
};

TEST_F(OptionText, TheCommandLineReadsItAsTheComponentDoes) {
  const std::string input = FixturePath(fxAviMpeg4Mp3);
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadAVLib(""));
  for (const TOptionTextCase& c : cOptionTextCases) {
    SCOPED_TRACE(c.What);
    const std::string output = FFolder + "component.avi";
    encoder.ClearTasks();
    ASSERT_EQ(encoder.AddTask(input, ""), 0) << encoder.LastErrMsg();
    const bool set = encoder.SetOutputFile(0, output, c.Options);
    if (c.Streams.empty()) {
      EXPECT_FALSE(set);
      EXPECT_EQ(encoder.LastErrMsg(), c.Error);
      continue;
    }
    ASSERT_TRUE(set) << encoder.LastErrMsg();
    encoder.Start(0);
    EXPECT_EQ(StreamList(output), c.Streams);
    fs::remove(output);
  }
  for (const TOptionTextCase& c : cOptionTextCases) {
    SCOPED_TRACE(std::string("vorandel-cli: ") + c.What);
    const std::string output = FFolder + "cli.avi";
    TRun run = RunCli("convert --log-level quiet -i " + Quoted(input) + " --options " +
                      Quoted(c.Options) + " " + Quoted(output));
    if (c.Streams.empty()) {
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, "vorandel-cli: " + std::string(c.Error) + "\n");
      continue;
    }
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(StreamList(output), c.Streams);
    fs::remove(output);
  }
}

}  // namespace
