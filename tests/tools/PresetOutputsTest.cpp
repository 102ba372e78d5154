// SPDX-License-Identifier: GPL-3.0-or-later
// Presets with their default settings over generated inputs whose outputs were once wrong, each
// output probed for what was wrong: the shape pictures are shown in, a disc's norm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

struct TPresetOutputCase {
  const char* Preset;
  TFixture Input;
  std::function<void(const TOutputFacts& AOut)> Check;
};

class PresetOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
    FFolder = fs::path(::testing::TempDir()) / ("preset-outputs-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  // Converts each input with the preset's defaults; the row must be "Done".
  void Run(const std::vector<TPresetOutputCase>& ACases) {
    for (const TPresetOutputCase& c : ACases) {
      const std::string input = FixturePath(c.Input);
      SCOPED_TRACE(std::string(c.Preset) + " from " + FixtureFacts(c.Input).FileName);
      TRun run = RunCli("convert --preset " + Quoted(c.Preset) + " --overwrite -o " +
                        Quoted(FFolder.string()) + " " + Quoted(input));
      const std::vector<std::string> lines = StatusLines(run.Out);
      ASSERT_EQ(lines.size(), 1u) << run.Out << run.Err;
      const std::string prefix = input + " -> ";
      ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
      const std::size_t status = lines[0].rfind(": ");
      const std::string output = lines[0].substr(prefix.size(), status - prefix.size());
      ASSERT_EQ(lines[0].substr(status + 2), "Done") << run.Err;
      c.Check(ProbeOutput(output));
      fs::remove(output);
    }
  }

  fs::path FFolder;
};

const double cWide = 16.0 / 9, cStandard = 4.0 / 3;

std::function<void(const TOutputFacts&)> ShownAt(double AAspect) {
  // MPEG-1 names pixel shapes from a table: its nearest differs by up to 2 %.
  return [AAspect](const TOutputFacts& AOut) { EXPECT_NEAR(AOut.DisplayAspect, AAspect, 0.04); };
}

// An anamorphic source (720x576 shown 16:9) keeps its shape in every preset's output, at its
// own size or the preset's.
TEST_F(PresetOutputs, AnAnamorphicSourceKeepsItsShape) {
  std::vector<TPresetOutputCase> cases;
  for (const char* preset :
       {"AVI - Audio Video Interleave (*.avi)", "FLV - Flash Video (*.flv)",
        "MKV - Matroska Video (*.mkv)", "MOV - QuickTime Video (*.mov)",
        "MP4 - MPEG4 Video (*.mp4)", "MPEG-1 Movie (*.mpg)", "MPEG-2 Movie (*.mpg)",
        "SWF - Flash Swf (*.swf)", "WMV - Windows Media Video (*.wmv)", "iPod (*.mp4)",
        "3GP - Mobile Video Format (*.3gp)", "PS3 Video (*.mp4)"})
    cases.push_back({preset, fxAnamorphic, ShownAt(cWide)});
  Run(cases);
}

// A disc preset left on "Auto" gives one norm, chosen by the source's rate: 576 lines (288 for
// VCD) at 25 fps for a 25 fps source, 480 (240) at 29.97 for the others. The DVD's aspect is the
// source's shape, 4:3 or 16:9.
TEST_F(PresetOutputs, ADiscPresetOnAutoGivesTheNormOfTheSource) {
  const auto norm = [](int AHeight, double ARate, double AAspect) {
    return [=](const TOutputFacts& AOut) {
      EXPECT_EQ(AOut.Height, AHeight);
      EXPECT_NEAR(AOut.FrameRate, ARate, 0.01);
      EXPECT_NEAR(AOut.DisplayAspect, AAspect, 0.04);
    };
  };
  const char* dvd = "DVD - DVD Mpeg2 Format (*.mpg)";
  const char* svcd = "SVCD (*.mpg)";
  const char* vcd = "VCD (*.mpg)";
  const double ntsc = 30000.0 / 1001;
  Run({
      {dvd, fxAviMpeg4Mp3, norm(576, 25, cStandard)},
      {dvd, fxAnamorphic, norm(576, 25, cWide)},
      {dvd, fxMp4H264Aac640x360, norm(480, ntsc, cWide)},
      {dvd, fxFilmRate, norm(480, ntsc, cWide)},
      {svcd, fxAviMpeg4Mp3, norm(576, 25, cStandard)},
      {svcd, fxMp4H264Aac640x360, norm(480, ntsc, cWide)},
      {svcd, fxFilmRate, norm(480, ntsc, cWide)},
      {vcd, fxAviMpeg4Mp3, norm(288, 25, cStandard)},
      {vcd, fxMp4H264Aac640x360, norm(240, ntsc, cWide)},
      {vcd, fxFilmRate, norm(240, ntsc, cWide)},
  });
}

// "Original Video Size" of an odd source for an encoder that takes only even sizes: the size
// rounded down to even, not a failure.
TEST_F(PresetOutputs, AnOddOriginalSizeIsRoundedDownToEven) {
  const auto even = [](const TOutputFacts& AOut) {
    EXPECT_EQ(AOut.Width, 320);
    EXPECT_EQ(AOut.Height, 240);
  };
  Run({{"MKV - Matroska Video (*.mkv)", fxOddSize, even},
       {"WMV - Windows Media Video (*.wmv)", fxOddSize, even}});
}

// A conversion whose encoder refuses its parameters: the file's reason, on standard error and in
// the JSON line, carries the library's own words.
TEST_F(PresetOutputs, TheReasonOfAFailedEncoderIsTheLibrarys) {
  const std::string input = FixturePath(fxOddSize);
  const std::string output = (FFolder / "odd.mkv").string();
  const std::string line = "libx264: width not divisible by 2 (321x241)";
  TRun text = RunCli("convert -i " + Quoted(input) + " --options 'vcodec=libx264<CRLF>s=321x241' " +
                     Quoted(output));
  EXPECT_EQ(text.Status, 1);
  EXPECT_NE(text.Err.find("detail information. " + line + "\n"), std::string::npos) << text.Err;
  TRun json = RunCli("convert --progress=json --log-level quiet -i " + Quoted(input) +
                     " --options 'vcodec=libx264<CRLF>s=321x241' " + Quoted(output));
  EXPECT_EQ(json.Status, 1);
  EXPECT_NE(json.Out.find("information. " + line + "\",\"kind\":\"codec\"}"), std::string::npos)
      << json.Out;
}

// The header of an uncompressed SWF file: the file length it claims, and its length in seconds
// (frame count over frame rate).
struct TSwfHeader {
  std::uint32_t FileLength = 0;
  double Seconds = -1;
};

TSwfHeader ReadSwfHeader(const std::string& AFile) {
  const std::string data = ReadFile(AFile);
  TSwfHeader header;
  if (data.size() < 21 || data.compare(0, 3, "FWS") != 0) return header;
  const auto byte = [&](std::size_t AAt) { return static_cast<std::uint8_t>(data.at(AAt)); };
  header.FileLength =
      byte(4) | byte(5) << 8 | byte(6) << 16 | static_cast<std::uint32_t>(byte(7)) << 24;
  const std::size_t rate = 8 + (5 + 4 * (byte(8) >> 3) + 7) / 8;
  const double fps = byte(rate + 1) + byte(rate) / 256.0;
  header.Seconds = (byte(rate + 2) | byte(rate + 3) << 8) / fps;
  return header;
}

// Audio alone through the SWF preset, and copied: its header tells the file's length and the
// sound's.
TEST_F(PresetOutputs, AnSwfOfAudioAloneTellsItsLength) {
  for (const TFixture input : {fxWav, fxMp3}) {
    SCOPED_TRACE(FixtureFacts(input).FileName);
    const std::string path = FixturePath(input);
    TRun run = RunCli("convert --preset swf --overwrite -o " + Quoted(FFolder.string()) + " " +
                      Quoted(path));
    const std::string output = (FFolder / (fs::path(path).stem().string() + ".swf")).string();
    ASSERT_EQ(StatusLines(run.Out), std::vector{StatusLine(path, output, "Done")}) << run.Err;
    const TSwfHeader header = ReadSwfHeader(output);
    EXPECT_EQ(header.FileLength, fs::file_size(output));
    // Within a frame of MP3 (26 ms) and the encoder's priming.
    EXPECT_NEAR(header.Seconds, FixtureFacts(input).Seconds, 0.06);
  }
  // MP3 copied as it is: the header follows the stream's frames the same way.
  const std::string copy = (FFolder / "copy.swf").string();
  TRun run =
      RunCli("convert --options acodec=copy -i " + Quoted(FixturePath(fxMp3)) + " " + Quoted(copy));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const TSwfHeader header = ReadSwfHeader(copy);
  EXPECT_EQ(header.FileLength, fs::file_size(copy));
  EXPECT_NEAR(header.Seconds, FixtureFacts(fxMp3).Seconds, 0.06);
}

}  // namespace
