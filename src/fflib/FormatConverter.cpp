// SPDX-License-Identifier: GPL-3.0-or-later
// TFormatConverter: library pictures to RGB bitmaps and back, with a buffer and scaler contexts
// kept between pictures.
#include "FormatConverter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Exceptions.h"
#include "TextFormat.h"

namespace {

// One bitmap pixel format: the BitsPixel value that selects it, the bits stored per pixel and the
// library's pixel format of its RGB pictures.
struct TFormatRow {
  TBMPPixelFormat BMPPixFmt;
  int Selector;
  int BitsPixel;
  AVPixelFormat AVPixFmt;
};

constexpr TFormatRow FormatRows[] = {
    {pf8bit, 8, 8, AV_PIX_FMT_BGR8},        {pf15bit, 15, 16, AV_PIX_FMT_BGR555LE},
    {pf16bit, 16, 16, AV_PIX_FMT_BGR565LE}, {pf24bit, 24, 24, AV_PIX_FMT_BGR24},
    {pf32bit, 32, 32, AV_PIX_FMT_BGRA},
};

const TFormatRow& RowOf(TBMPPixelFormat AFormat) {
  return FormatRows[AFormat - pf8bit];
}

// The scaler context for one direction, reused while the geometry and formats stay the same.
// Formats the scaler does not offer are refused here: the scaler aborts the process on some of
// them (no format at all) instead of failing.
SwsContext* CachedContext(SwsContext* AContext, int AWidth, int AHeight, AVPixelFormat AFrom,
                          AVPixelFormat ATo) {
  if (!FF.sws_isSupportedInput(AFrom) || !FF.sws_isSupportedOutput(ATo)) {
    FF.sws_freeContext(AContext);
    return nullptr;
  }
  // Accurate rounding keeps the scaler off its fast unscaled YUV-to-RGB path, which leaves the
  // last pixels of a row unwritten when the row (width x bytes per pixel, unpadded) is not a
  // whole number of 8-pixel blocks.
  return FF.sws_getCachedContext(AContext, AWidth, AHeight, AFrom, AWidth, AHeight, ATo,
                                 SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
}

// Copies AHeight rows of ABytes each between pictures with their own row strides.
void CopyRows(std::uint8_t* ATo, int AToStride, const std::uint8_t* AFrom, int AFromStride,
              int ABytes, int AHeight) {
  for (int row = 0; row < AHeight; ++row)
    std::memcpy(ATo + static_cast<std::ptrdiff_t>(row) * AToStride,
                AFrom + static_cast<std::ptrdiff_t>(row) * AFromStride, ABytes);
}

}  // namespace

TFormatConverter::TFormatConverter() {
  const TFormatRow& row = RowOf(pf24bit);
  FBMPPixFmt = row.BMPPixFmt;
  FBitsPixel = row.BitsPixel;
  FAVPixFmt = row.AVPixFmt;
  FBitmap.SetPixelFormat(row.BMPPixFmt);
}

TFormatConverter::~TFormatConverter() {
  // Contexts that outlive an Unload are left to the process end.
  if (FF.sws_freeContext) {
    FF.sws_freeContext(FtoRGB_convert_ctx);
    FF.sws_freeContext(FfromRGB_convert_ctx);
  }
}

void TFormatConverter::SetBitsPixel(int AValue) {
  if (AValue == FBitsPixel) return;
  const auto row = std::find_if(std::begin(FormatRows), std::end(FormatRows),
                                [AValue](const TFormatRow& r) { return r.Selector == AValue; });
  if (row == std::end(FormatRows)) throw Exception(Format("Invalid BitsPixel %d", AValue));
  SelectFormat(row->BMPPixFmt);
}

void TFormatConverter::SetBMPPixFmt(TBMPPixelFormat AValue) {
  if (AValue == FBMPPixFmt) return;
  if (AValue < pf8bit || AValue > pf32bit)
    throw Exception(Format("Invalid PixelFormat %d", static_cast<int>(AValue)));
  SelectFormat(AValue);
}

void TFormatConverter::SelectFormat(TBMPPixelFormat AValue) {
  const TFormatRow& row = RowOf(AValue);
  FDIB = {};
  FRGBPicture = {};
  FHasRGB = false;
  FUsesCallerPicture = false;
  FBMPPixFmt = row.BMPPixFmt;
  FBitsPixel = row.BitsPixel;
  FAVPixFmt = row.AVPixFmt;
  FBitmap.SetPixelFormat(row.BMPPixFmt);
}

bool TFormatConverter::PictureToRGB(const TPicture& APicture, AVPixelFormat AFormat, bool AToBitmap,
                                    int AHeight, int AWidth) {
  FBitmap.SetSize(AWidth, AHeight);
  const bool unchanged = AFormat == FAVPixFmt && AWidth % 2 == 0 && AHeight % 2 == 0 &&
                         APicture.linesize[0] == FBitmap.RowSize();
  if (unchanged) {
    FRGBPictureRef = APicture;
  } else {
    // The context first: it refuses the geometries that have no picture size either.
    FtoRGB_convert_ctx = CachedContext(FtoRGB_convert_ctx, AWidth, AHeight, AFormat, FAVPixFmt);
    if (!FtoRGB_convert_ctx) {
      FHasRGB = false;
      FLastErrMsg = "Cannot initialize the toRGB conversion context";
      return false;
    }
    const int size = FF.av_image_get_buffer_size(FAVPixFmt, AWidth, AHeight, 1);
    if (!FRGBBuffer || FRGBBufSize < size) {
      FRGBBuffer.reset();
      FRGBBuffer.reset(static_cast<std::uint8_t*>(FF.av_malloc(size)));
      if (!FRGBBuffer) {
        FRGBBufSize = 0;
        FHasRGB = false;
        throw std::bad_alloc();
      }
      FRGBBufSize = size;
    }
    FF.av_image_fill_arrays(FRGBPicture.data, FRGBPicture.linesize, FRGBBuffer.get(), FAVPixFmt,
                            AWidth, AHeight, 1);
    FF.sws_scale(FtoRGB_convert_ctx, APicture.data, APicture.linesize, 0, AHeight, FRGBPicture.data,
                 FRGBPicture.linesize);
    FRGBPictureRef = FRGBPicture;
  }
  FHasRGB = true;
  FUsesCallerPicture = unchanged;
  FDIB = {0,
          AWidth,
          AHeight,
          FRGBPictureRef.linesize[0],
          1,
          static_cast<std::uint16_t>(FBitsPixel),
          FRGBPictureRef.data[0]};
  if (AToBitmap) RGBToBitmap();
  return true;
}

void TFormatConverter::RGBToBitmap() {
  CopyBitmapRows(true);
}

void TFormatConverter::BitmapToRGB() {
  CopyBitmapRows(false);
}

void TFormatConverter::CopyBitmapRows(bool AToBitmap) {
  RequireRGB();
  FBitmap.Lock();
  // A hook may have resized the bitmap: only the rows and bytes both sides have are copied.
  const int rows = std::min(FDIB.bmHeight, FBitmap.Height());
  const int bytes = std::min(FRGBPictureRef.linesize[0], FBitmap.RowSize());
  if (rows > 0) {
    // Row 0 of the bitmap is the last one in memory: its rows are walked with a negative stride.
    std::uint8_t* const bitmap = FBitmap.ScanLine(0);
    const int bitmapStride = -FBitmap.RowSize();
    if (AToBitmap)
      CopyRows(bitmap, bitmapStride, FRGBPictureRef.data[0], FRGBPictureRef.linesize[0], bytes,
               rows);
    else
      CopyRows(FRGBPictureRef.data[0], FRGBPictureRef.linesize[0], bitmap, bitmapStride, bytes,
               rows);
  }
  FBitmap.Unlock();
}

bool TFormatConverter::RGBToPicture(TPicture& APicture, AVPixelFormat AFormat, int AHeight,
                                    int AWidth) {
  RequireRGB();
  FfromRGB_convert_ctx = CachedContext(FfromRGB_convert_ctx, AWidth, AHeight, FAVPixFmt, AFormat);
  if (!FfromRGB_convert_ctx) {
    FLastErrMsg = "Cannot initialize the fromRGB conversion context";
    return false;
  }
  FF.sws_scale(FfromRGB_convert_ctx, FRGBPictureRef.data, FRGBPictureRef.linesize, 0, AHeight,
               APicture.data, APicture.linesize);
  return true;
}

void TFormatConverter::RequireRGB() const {
  if (!FHasRGB) throw Exception("Assertion failed: the converter holds no RGB picture");
}
