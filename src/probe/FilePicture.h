// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a file with the probe's frame decoding: the picture shown at a time, in its display
// size (the sample aspect honoured), and a file's preview (its streams, its tags when it has no
// video, and a picture at a tenth of its length fitted into a square). The preview opens the file
// with a probe of its own, so it may be made on any thread, or in a worker process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "FileSystem.h"

class TFFDecoder;

struct TPictureSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TPictureSize&, const TPictureSize&) = default;
};

// The size a coded picture is shown in: the coded height, the width from ADisplayAspect (width to
// height as shown; not positive or not finite: the coded width), then, when ABox is positive,
// scaled down to fit a square of ABox pixels with the aspect kept (never enlarged, at least one
// pixel each way). {0, 0} without a picture (a coded size not positive).
TPictureSize FittedDisplaySize(int ACodedWidth, int ACodedHeight, double ADisplayAspect,
                               int ABox = 0);

// Decodes up to the first picture whose time (microseconds) reaches AAt: from the start when that
// is the first picture already, else from the key frame at or before AAt. A still image gives its
// one picture again and again: a picture that is not a new one is the picture at any later time.
// AGoOn is asked before each further picture; false (with the probe's message, or when AGoOn said
// no) when there is none.
bool DecodePictureAt(TFFDecoder& AProbe, int AStream, std::int64_t AAt,
                     const std::function<bool()>& AGoOn);

// The current picture in FittedDisplaySize (ABox 0: its display size). False with a message.
bool DisplayBitmap(TFFDecoder& AProbe, TBitmap& ABitmap, std::string& AError, int ABox = 0);

// A file as its tooltip shows it.
struct TFilePreview {
  bool Opened = false;             // the probe could open the file
  std::vector<std::string> Lines;  // its streams; its tags too when it has no video
  bool HasPicture = false;         // Picture holds the picture at a tenth of its length
  TBitmap Picture;
  std::string Error;  // why there is no picture (a file with video), or the probe's message
};
// Why a file that is not a regular one (a pipe, a device) has no preview.
inline constexpr const char* cNotARegularFile =
    "Not a regular file: it is read by its conversion alone";
// The picture's share of the file's length.
inline constexpr int cPreviewAtPercent = 10;

// Called with the preview once its lines are known and its picture is still to be decoded.
using TPreviewLinesKnown = std::function<void(const TFilePreview& APreview)>;

// Opens the file with a probe of its own and fills APreview (a file that is not a regular one is
// not opened); the picture fits a square of ABox pixels. AGoOn as for DecodePictureAt; ALinesKnown,
// when given, tells the lines before the picture is decoded. Loads nothing: the libraries must be
// loaded.
void MakeFilePreview(const TPathFileName& AFile, int ABox, const std::function<bool()>& AGoOn,
                     TFilePreview& APreview, const TPreviewLinesKnown& ALinesKnown = nullptr);
