// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-cli frame: the picture at a time written as PNG or BMP in its display size, read back
// with the probe; and the requests it refuses, each leaving the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "CliRun.h"
#include "FFDecode.h"
#include "Fixtures.h"
#include "MediaWriter.h"

namespace {

namespace fs = std::filesystem;

class CliFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetMainThread();
    TFFDecoder probe;
    ASSERT_TRUE(probe.AVLibLoaded() || probe.LoadAVLib(ProgramFolder())) << probe.LastErrMsg();
  }
  void SetUp() override {
    FFolder = fs::path(::testing::TempDir()) / ("cli-frame-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  std::string Path(const std::string& AName) const { return (FFolder / AName).string(); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(FFolder))
      names.insert(entry.path().filename().string());
    return names;
  }

  fs::path FFolder;
};

// The colour of a 24-bit bitmap's pixel (top-down coordinates).
TRGBColour PixelOf(TBitmap& ABitmap, int AX, int AY) {
  const std::uint8_t* p = ABitmap.ScanLine(AY) + 3 * AX;
  return {p[2], p[1], p[0]};
}

bool NearColour(TRGBColour AActual, TRGBColour AExpected) {
  return std::abs(AActual.R - AExpected.R) <= 12 && std::abs(AActual.G - AExpected.G) <= 12 &&
         std::abs(AActual.B - AExpected.B) <= 12;
}

TEST_F(CliFrame, WritesThePictureAtTheTimeInItsDisplaySize) {
  // Four seconds of four colours at 25 fps, 160x120 pixels of aspect 3:2.
  const std::string input = FixturePath(fxColourSeconds);
  const struct {
    const char* Arguments;
    const char* Output;
    int Second;  // whose colour the picture has
  } cases[] = {
      {"", "start.png", 0},
      {"--at 2.5", "middle.png", 2},
      {"--at 2.5", "middle.bmp", 2},
      // The picture at 0.96 s is still shown at 0.99 s; the first whose time reaches 0.99 s is
      // the one at 1 s.
      {"--at 0.99", "reaching.PNG", 1},
      {"--at 1 --stream 0", "second.BMP", 1},
      {"--at 3.96", "last.png", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Arguments) + " " + c.Output);
    const std::string output = Path(c.Output);
    TRun run =
        RunCli(std::string("frame ") + c.Arguments + " " + Quoted(input) + " " + Quoted(output));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Names(), std::set<std::string>{c.Output}) << "no temporary file is left";

    TFFDecoder picture;
    ASSERT_TRUE(picture.LoadFile(output)) << picture.LastErrMsg();
    EXPECT_NE(picture.FormatName().find(fs::path(output).extension() == ".png" ||
                                                fs::path(output).extension() == ".PNG"
                                            ? "png"
                                            : "bmp"),
              std::string::npos)
        << picture.FormatName();
    ASSERT_TRUE(picture.Decode()) << picture.LastErrMsg();
    TBitmap bitmap;
    ASSERT_TRUE(picture.CopyToBitmap(bitmap)) << picture.LastErrMsg();
    EXPECT_EQ(bitmap.Width(), 240);
    EXPECT_EQ(bitmap.Height(), 120);
    for (const auto& [x, y] : {std::pair{0, 0}, {239, 119}, {120, 60}, {239, 0}}) {
      const TRGBColour pixel = PixelOf(bitmap, x, y);
      EXPECT_TRUE(NearColour(pixel, ColourOfSecond(c.Second)))
          << "(" << x << ", " << y << "): " << pixel.R << " " << pixel.G << " " << pixel.B;
    }
    picture.CloseFile();
    fs::remove(output);
  }
}

// The number a numbered picture shows, read from the white and black columns of its bitmap.
int NumberInBitmap(TBitmap& ABitmap) {
  int number = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const TRGBColour pixel =
        PixelOf(ABitmap, (2 * bit + 1) * ABitmap.Width() / 16, ABitmap.Height() / 2);
    if (pixel.R + pixel.G + pixel.B > 3 * 128) number |= 1 << bit;
  }
  return number;
}

// A transport stream has no index: the picture at a time is still that one, also the last.
TEST_F(CliFrame, ThePictureAtATimeOfATransportStream) {
  const std::string input = FixturePath(fxNumberedTsH264);
  for (const auto& [at, number] : {std::pair{"0.04", 1}, {"1", 25}, {"2.3", 58}, {"3.96", 99}}) {
    SCOPED_TRACE(at);
    const std::string output = Path("picture.bmp");
    TRun run = RunCli(std::string("frame --overwrite --at ") + at + " " + Quoted(input) + " " +
                      Quoted(output));
    ASSERT_EQ(run.Status, 0) << run.Err;
    TFFDecoder picture;
    ASSERT_TRUE(picture.LoadFile(output)) << picture.LastErrMsg();
    ASSERT_TRUE(picture.Decode()) << picture.LastErrMsg();
    TBitmap bitmap;
    ASSERT_TRUE(picture.CopyToBitmap(bitmap)) << picture.LastErrMsg();
    EXPECT_EQ(NumberInBitmap(bitmap), number);
  }
  TRun beyond = RunCli("frame --at 4.5 " + Quoted(input) + " " + Quoted(Path("none.png")));
  EXPECT_EQ(beyond.Status, 1);
  EXPECT_EQ(beyond.Err,
            "vorandel-cli: " + input + ": no picture at 4.500 s: stream eof reached.\n");
}

TEST_F(CliFrame, RefusedRequestsLeaveEveryFileAsItWas) {
  const std::string clip = Quoted(FixturePath(fxColourSeconds));
  // Files already there: one of the user's, a picture, a link to it and a link to nothing.
  std::ofstream(Path("mine.png")) << "the user's own file\n";
  ASSERT_EQ(RunCli("frame " + clip + " " + Quoted(Path("picture.png"))).Status, 0);
  fs::create_symlink(Path("picture.png"), Path("link.png"));
  fs::create_symlink(Path("nowhere.png"), Path("dangling.png"));
  const std::string picture = ReadFile(Path("picture.png"));
  const std::set<std::string> before = Names();

  const struct {
    std::string Arguments;
    int Status;
    std::string Message;  // the start of standard error
  } cases[] = {
      {clip + " " + Quoted(Path("mine.png")), 1,
       Path("mine.png") + ": the file exists (--overwrite replaces it)\n"},
      {clip + " " + Quoted(Path("dangling.png")), 1, Path("dangling.png") + ": the file exists"},
      {"--overwrite " + Quoted(Path("picture.png")) + " " + Quoted(Path("link.png")), 1,
       Path("link.png") + ": the output is the input\n"},
      {"--overwrite " + Quoted(Path("link.png")) + " " + Quoted(Path("picture.png")), 1,
       Path("picture.png") + ": the output is the input\n"},
      {"--at 10 " + clip + " " + Quoted(Path("late.png")), 1,
       FixturePath(fxColourSeconds) + ": no picture at 10.000 s: stream eof reached.\n"},
      {Quoted(FixturePath(fxWav)) + " " + Quoted(Path("audio.png")), 1,
       FixturePath(fxWav) + ": no picture at 0.000 s: no video stream.\n"},
      {"--stream 1 " + Quoted(FixturePath(fxAviMpeg4Mp3)) + " " + Quoted(Path("audio.bmp")), 1,
       FixturePath(fxAviMpeg4Mp3) + ": no picture at 0.000 s: stream #1 is not video stream.\n"},
      {Quoted(FixturePath(fxTextAsRm)) + " " + Quoted(Path("text.png")), 1,
       FixturePath(fxTextAsRm) + ": Invalid data found when processing input\n"},
      {clip + " " + Quoted(Path("picture.jpg")), 2,
       "Unknown picture file type: " + Path("picture.jpg") +
           "\nTry 'vorandel-cli frame --help'.\n"},
      {"--at -1 " + clip + " " + Quoted(Path("early.png")), 2, "Not a time in seconds: -1\n"},
      {"--stream x " + clip + " " + Quoted(Path("x.png")), 2, "Not a stream number: x\n"},
      {clip, 2, "An input and an output file must be given\n"},
      {"--at", 2, "Missing value of --at\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    TRun run = RunCli("frame " + c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    // Every error message starts with the program's name.
    EXPECT_EQ(run.Err.rfind("vorandel-cli: " + c.Message, 0), 0u) << run.Err;
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(ReadFile(Path("mine.png")), "the user's own file\n");
    EXPECT_EQ(ReadFile(Path("picture.png")), picture);
    EXPECT_FALSE(fs::exists(Path("nowhere.png")));
  }

  // Asked for, the user's file and the link itself are replaced; the link's target stays.
  std::ofstream(Path("other.png")) << "another file\n";
  fs::remove(Path("link.png"));
  fs::create_symlink(Path("other.png"), Path("link.png"));
  for (const char* name : {"mine.png", "link.png"})
    EXPECT_EQ(RunCli("frame --overwrite " + clip + " " + Quoted(Path(name))).Status, 0) << name;
  EXPECT_EQ(ReadFile(Path("mine.png")), picture);
  EXPECT_FALSE(fs::is_symlink(Path("link.png")));
  EXPECT_EQ(ReadFile(Path("link.png")), picture);
  EXPECT_EQ(ReadFile(Path("other.png")), "another file\n");
}

}  // namespace
