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
#include "FFDecode.h"
#include "PictureFiles.h"
#include "SafeOutput.h"
#include "TextFormat.h"

namespace {

constexpr const char* FrameUsage =
    "Usage: vorandel-cli frame [--at SECONDS] [--stream N] [--overwrite] INPUT OUTPUT\n"
    "OUTPUT ends in .png or .bmp\n";

enum TPictureFileKind { pkPNG, pkBMP };

struct TFrameArgs {
  std::int64_t At = 0;  // microseconds
  int Stream = -1;      // -1: the first video stream
  bool Overwrite = false;
  std::string Input;
  std::string Output;
  TPictureFileKind Kind = pkPNG;
};

bool EndsWithNoCase(const std::string& AText, const char* AEnd) {
  const std::size_t n = std::strlen(AEnd);
  return AText.size() > n && strcasecmp(AText.c_str() + AText.size() - n, AEnd) == 0;
}

std::optional<TFrameArgs> ParseFrameArgs(const TCommandArgs& AArgs, std::string& AError) {
  TFrameArgs result;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if ((a == "--at" || a == "--stream") && i + 1 >= AArgs.size()) {
      AError = "Missing value of " + a;
      return std::nullopt;
    }
    if (a == "--at") {
      const std::string& value = AArgs[++i];
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      if (value.empty() || *end || !(seconds >= 0) || seconds > 1e9) {
        AError = "Not a time in seconds: " + value;
        return std::nullopt;
      }
      result.At = std::llround(seconds * 1000000);
    } else if (a == "--stream") {
      const std::string& value = AArgs[++i];
      char* end = nullptr;
      const long stream = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || stream < 0 || stream > 65535) {
        AError = "Not a stream number: " + value;
        return std::nullopt;
      }
      result.Stream = static_cast<int>(stream);
    } else if (a == "--overwrite") {
      result.Overwrite = true;
    } else if (a.size() > 1 && a[0] == '-') {
      AError = "Unknown argument: " + a;
      return std::nullopt;
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 2) {
    AError = "An input and an output file must be given";
    return std::nullopt;
  }
  result.Input = names[0];
  result.Output = names[1];
  if (EndsWithNoCase(result.Output, ".bmp")) {
    result.Kind = pkBMP;
  } else if (!EndsWithNoCase(result.Output, ".png")) {
    AError = "Unknown picture file type: " + result.Output;
    return std::nullopt;
  }
  return result;
}

// Decodes up to the first picture whose time reaches AAt: from the start when that is the first
// picture already, else from the key frame at or before AAt. False with the probe's message.
bool DecodePictureAt(TFFDecoder& AProbe, int AStream, std::int64_t AAt) {
  if (!AProbe.Decode(AStream)) return false;
  const auto early = [&] {
    const std::int64_t pts = AProbe.FrameInfo().PTS;
    return pts != AV_NOPTS_VALUE && pts < AAt;
  };
  if (!early()) return true;
  // A file that cannot seek is decoded on from where it is.
  if (AProbe.Seek(AAt, {sfBackward}) && !AProbe.Decode(AStream)) return false;
  while (early())
    if (!AProbe.Decode(AStream)) return false;
  return true;
}

// The current picture in its display size: the width stretched by the sample aspect.
bool DisplayBitmap(TFFDecoder& AProbe, TBitmap& ABitmap, std::string& AError) {
  TBitmap coded;
  if (!AProbe.CopyToBitmap(coded)) {
    AError = AProbe.LastErrMsg();
    return false;
  }
  TVideoStreamInfo info;
  AProbe.GetVideoStreamInfo(AProbe.FrameInfo().StreamIndex, info);
  int width = coded.Width();
  if (std::isfinite(info.AspectRatio) && info.AspectRatio > 0)
    width = std::max(1, static_cast<int>(std::lround(coded.Height() * info.AspectRatio)));
  if (width == coded.Width()) {
    ABitmap.Assign(coded);
    return true;
  }
  return ScaleBitmap(coded, width, coded.Height(), ABitmap, AError);
}

}  // namespace

int RunFrameCommand(const TCommandArgs& AArgs) {
  std::string error;
  const std::optional<TFrameArgs> args = ParseFrameArgs(AArgs, error);
  if (!args) {
    std::cerr << error << "\n" << FrameUsage;
    return ExitUsage;
  }
  TFFDecoder probe;
  if (!LoadProgramLibraries(probe)) return ExitFailure;
  if (SameFileOnDisk(args->Input, args->Output)) {
    std::cerr << args->Output << ": the output is the input\n";
    return ExitFailure;
  }
  // A link there counts too, even one to nothing.
  std::error_code ignored;
  if (!args->Overwrite &&
      std::filesystem::exists(std::filesystem::symlink_status(args->Output, ignored))) {
    std::cerr << args->Output << ": the file exists (--overwrite replaces it)\n";
    return ExitFailure;
  }
  if (!probe.LoadFile(args->Input)) {
    std::cerr << probe.LastErrMsg() << "\n";
    return ExitFailure;
  }
  if (!DecodePictureAt(probe, args->Stream, args->At)) {
    std::cerr << args->Input << ": no picture at " << Format("%.3f", args->At / 1000000.0)
              << " s: " << probe.LastErrMsg() << "\n";
    return ExitFailure;
  }
  TBitmap bitmap;
  std::vector<std::uint8_t> bytes;
  bool made = DisplayBitmap(probe, bitmap, error);
  if (made && args->Kind == pkBMP) bytes = BMPFileBytes(bitmap);
  if (made && args->Kind == pkPNG) made = PNGFileBytes(bitmap, bytes, error);
  if (!made ||
      !WriteFileSafely(args->Output, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                       args->Overwrite, error)) {
    std::cerr << error << "\n";
    return ExitFailure;
  }
  return ExitOK;
}
