// SPDX-License-Identifier: GPL-3.0-or-later
// "vorandel-cli frame": the picture shown at a time of a media file (the first picture whose time
// reaches it), in its display size, as a PNG or BMP file chosen by the output's extension.
#include "FrameCommand.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "BitmapFile.h"
#include "CliLibraries.h"
#include "CliOptions.h"
#include "CliUsage.h"
#include "FFDecode.h"
#include "FilePicture.h"
#include "PictureFiles.h"
#include "SafeOutput.h"
#include "StopSignals.h"
#include "TextFormat.h"

namespace {

// The start of the help: the options part is added from FrameOptions when the help is printed.
constexpr const char* cFrameHelp =
    "Usage: vorandel-cli frame [OPTION]... INPUT OUTPUT\n"
    "Writes the first picture of INPUT whose time reaches the given time, in its\n"
    "display size, as a PNG or BMP file by OUTPUT's extension (.png or .bmp, in any\n"
    "case).\n"
    "\n"
    "Options:\n";

enum TPictureFileKind { pkPNG, pkBMP };

// The arguments as parsed. Kind stays pkPNG unless the output ends in ".bmp".
struct TFrameArgs {
  std::int64_t At = 0;  // microseconds
  int Stream = -1;      // -1: the first video stream
  bool Overwrite = false;
  std::vector<std::string> Names;  // the input and the output
  TPictureFileKind Kind = pkPNG;
};

const TCliOption<TFrameArgs> FrameOptions[] = {
    {"--at", "SECONDS", "the time of the picture (default 0)",
     [](TFrameArgs& A, const std::string& V) {
       char* end = nullptr;
       // The whole text must be a number. The check rejects empty text, trailing characters,
       // negative values, NaN (where !(seconds >= 0) holds) and anything above 1e9. For example,
       // "1.5" becomes 1500000 microseconds.
       const double seconds = std::strtod(V.c_str(), &end);
       if (V.empty() || *end || !(seconds >= 0) || seconds > 1e9)
         return "Not a time in seconds: " + V;
       A.At = std::llround(seconds * 1000000);
       return std::string();
     }},
    {"--stream", "N", "the number of the video stream (default: the first)",
     [](TFrameArgs& A, const std::string& V) {
       char* end = nullptr;
       const long stream = std::strtol(V.c_str(), &end, 10);
       // Only whole decimal numbers from 0 to 65535 are accepted. Values outside that range,
       // including "-1", are rejected.
       if (V.empty() || *end || stream < 0 || stream > 65535) return "Not a stream number: " + V;
       A.Stream = static_cast<int>(stream);
       return std::string();
     }},
    {"--overwrite", nullptr, "replace an existing OUTPUT",
     [](TFrameArgs& A, const std::string&) {
       A.Overwrite = true;
       return std::string();
     }},
};

// The name must be longer than the ending, so ".png" alone does not count. The match ignores case:
// "Shot.PNG" fits ".png".
bool EndsWithNoCase(const std::string& AText, const char* AEnd) {
  const std::size_t n = std::strlen(AEnd);
  return AText.size() > n && strcasecmp(AText.c_str() + AText.size() - n, AEnd) == 0;
}

std::string TakeName(TFrameArgs& AArgs, const std::string& AName) {
  AArgs.Names.push_back(AName);
  return "";
}

TCliParse ParseFrameArgs(const TCommandArgs& AArgs, TFrameArgs& AResult, std::string& AError) {
  const TCliParse parse =
      ParseCliArguments<TFrameArgs>(AArgs, FrameOptions, TakeName, AResult, AError);
  if (parse != cpArguments) return parse;
  // Exactly two names are needed, the input and then the output. The output's extension picks the
  // kind, and any ending other than .bmp or .png is an error.
  if (AResult.Names.size() != 2) {
    AError = "An input and an output file must be given";
  } else if (EndsWithNoCase(AResult.Names[1], ".bmp")) {
    AResult.Kind = pkBMP;
  } else if (!EndsWithNoCase(AResult.Names[1], ".png")) {
    AError = "Unknown picture file type: " + AResult.Names[1];
  }
  return AError.empty() ? cpArguments : cpError;
}

}  // namespace

int RunFrameCommand(const TCommandArgs& AArgs) {
  std::string error;
  TFrameArgs args;
  switch (ParseFrameArgs(AArgs, args, error)) {
    case cpHelp:
      return PrintHelp(cFrameHelp + CliOptionsHelp<TFrameArgs>(FrameOptions));
    case cpError:
      return UsageError(error, "frame");
    case cpArguments:
      break;
  }
  const std::string& input = args.Names[0];
  const std::string& output = args.Names[1];
  TFFDecoder probe;
  // The libraries are loaded before any file is looked at, and a loading failure ends the command
  // with ExitFailure.
  if (!LoadProgramLibraries(probe)) return ExitFailure;
  // Checked before the overwrite rule, so not even --overwrite can write over the input.
  if (SameFileOnDisk(input, output)) {
    CliError() << output << ": the output is the input\n";
    return ExitFailure;
  }
  // A link there counts too, even one to nothing.
  std::error_code ignored;
  if (!args.Overwrite &&
      std::filesystem::exists(std::filesystem::symlink_status(output, ignored))) {
    CliError() << output << ": the file exists (--overwrite replaces it)\n";
    return ExitFailure;
  }
  if (!probe.LoadFile(input)) {
    CliError() << probe.LastErrMsg() << "\n";
    return ExitFailure;
  }
  // The callback lets the search go on only while no stop signal has come, so Ctrl+C ends a long
  // search.
  if (!DecodePictureAt(probe, args.Stream, args.At, [] { return !StopSignal(); })) {
    // The time is printed with three decimals: At 1500000 prints "1.500 s".
    CliError() << input << ": no picture at " << Format("%.3f", args.At / 1000000.0)
               << " s: " << probe.LastErrMsg() << "\n";
    return ExitFailure;
  }
  TBitmap bitmap;
  std::vector<std::uint8_t> bytes;
  // Each step runs only while the ones before it succeeded. BMPFileBytes has no failure result,
  // while PNGFileBytes and DisplayBitmap report theirs in error, which is then printed.
  bool made = DisplayBitmap(probe, bitmap, error);
  if (made && args.Kind == pkBMP) bytes = BMPFileBytes(bitmap);
  if (made && args.Kind == pkPNG) made = PNGFileBytes(bitmap, bytes, error);
  // --overwrite is passed on again, so the write itself also keeps the no-overwrite rule.
  if (!made || !WriteFileSafely(output, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                args.Overwrite, error)) {
    CliError() << error << "\n";
    return ExitFailure;
  }
  return ExitOK;
}
