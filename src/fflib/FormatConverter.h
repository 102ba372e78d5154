// SPDX-License-Identifier: GPL-3.0-or-later
// TFormatConverter: converts library pictures into RGB bitmaps for hooks and previews and back,
// keeping its RGB buffer and scaler contexts between pictures.
#pragma once

#include <cstdint>
#include <string>

#include "Bitmap.h"
#include "FFOwners.h"

// A picture as the libraries lay it out: four plane addresses and four line sizes (the layout of
// the old AVPicture, which hook libraries receive).
struct TPicture {
  std::uint8_t* data[4] = {};
  int linesize[4] = {};
};

// Description of the current RGB picture.
struct TDIB {
  int bmType = 0;
  int bmWidth = 0;
  int bmHeight = 0;
  int bmWidthBytes = 0;
  std::uint16_t bmPlanes = 0;
  std::uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;
};

class TFormatConverter {
 public:
  TFormatConverter();  // pf24bit, an empty bitmap
  ~TFormatConverter();
  TFormatConverter(const TFormatConverter&) = delete;
  TFormatConverter& operator=(const TFormatConverter&) = delete;

  // 8, 15, 16, 24 or 32; raises Exception "Invalid BitsPixel %d" otherwise (nothing changed).
  // Reads back the bits stored per pixel (15 reads 16).
  int BitsPixel() const { return FBitsPixel; }
  void SetBitsPixel(int AValue);
  // Raises Exception "Invalid PixelFormat %d" with the ordinal outside pf8bit..pf32bit.
  TBMPPixelFormat BMPPixFmt() const { return FBMPPixFmt; }
  void SetBMPPixFmt(TBMPPixelFormat AValue);
  AVPixelFormat AVPixFmt() const { return FAVPixFmt; }

  TBitmap& Bitmap() { return FBitmap; }
  const TDIB& DIB() const { return FDIB; }
  const TPicture& RGBPicture() const { return FRGBPicture; }
  // The picture holding the current RGB pixels (the caller's own one when it could be used
  // unchanged); null until a conversion succeeded.
  const TPicture* RGBPictureRef() const { return FHasRGB ? &FRGBPictureRef : nullptr; }
  // True when the last PictureToRGB used the caller's picture unchanged: the RGB pixels are the
  // caller's, and BitmapToRGB writes straight into them.
  bool UsesCallerPicture() const { return FHasRGB && FUsesCallerPicture; }
  const std::string& LastErrMsg() const { return FLastErrMsg; }

  // Sizes the bitmap to AWidth × AHeight and makes the RGB picture from APicture (used unchanged
  // when it is already in the RGB format with the bitmap's row size and even dimensions);
  // with AToBitmap copies it into the bitmap. False with LastErrMsg "Cannot initialize the toRGB
  // conversion context".
  bool PictureToRGB(const TPicture& APicture, AVPixelFormat AFormat, bool AToBitmap, int AHeight,
                    int AWidth);
  // Row by row between the RGB picture and the bitmap (same row index, each side its own row
  // size). Both need a current RGB picture.
  void RGBToBitmap();
  void BitmapToRGB();
  // Scales the RGB picture into APicture; false with LastErrMsg "Cannot initialize the fromRGB
  // conversion context".
  bool RGBToPicture(TPicture& APicture, AVPixelFormat AFormat, int AHeight, int AWidth);

 private:
  void SelectFormat(TBMPPixelFormat AValue);
  void CopyBitmapRows(bool AToBitmap);
  void RequireRGB() const;

  int FBitsPixel;
  AVPixelFormat FAVPixFmt;
  TBMPPixelFormat FBMPPixFmt;
  TBitmap FBitmap;
  TDIB FDIB;
  TAVMemPtr<std::uint8_t> FRGBBuffer;
  int FRGBBufSize = 0;
  TPicture FRGBPicture;
  TPicture FRGBPictureRef;
  bool FHasRGB = false;
  bool FUsesCallerPicture = false;
  SwsContext* FtoRGB_convert_ctx = nullptr;  // from sws_getCachedContext, freed by the destructor
  SwsContext* FfromRGB_convert_ctx = nullptr;
  std::string FLastErrMsg;
};
