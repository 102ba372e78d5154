// SPDX-License-Identifier: GPL-3.0-or-later
// A 24-bit bitmap as the bytes of a BMP file.
#include "BitmapFile.h"

#include <algorithm>

#include "Exceptions.h"

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;

// Little-endian fields, written at the end of the bytes.
void Put16(std::vector<std::uint8_t>& ABytes, std::uint32_t AValue) {
  ABytes.push_back(AValue & 0xFF);
  ABytes.push_back((AValue >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& ABytes, std::uint32_t AValue) {
  Put16(ABytes, AValue & 0xFFFF);
  Put16(ABytes, AValue >> 16);
}

}  // namespace

std::vector<std::uint8_t> BMPFileBytes(const TBitmap& ABitmap) {
  if (ABitmap.PixelFormat() != pf24bit)
    throw Exception("BMP files are written from 24-bit bitmaps");
  const std::uint32_t pixels = static_cast<std::uint32_t>(ABitmap.RowSize()) * ABitmap.Height();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(FileHeaderSize + InfoHeaderSize + pixels);
  bytes.push_back('B');
  bytes.push_back('M');
  Put32(bytes, FileHeaderSize + InfoHeaderSize + pixels);  // file size
  Put32(bytes, 0);                                         // reserved
  Put32(bytes, FileHeaderSize + InfoHeaderSize);           // offset of the pixels
  Put32(bytes, InfoHeaderSize);
  Put32(bytes, ABitmap.Width());
  Put32(bytes, ABitmap.Height());  // positive: rows bottom-up
  Put16(bytes, 1);                 // planes
  Put16(bytes, 24);                // bits per pixel
  Put32(bytes, 0);                 // no compression
  Put32(bytes, pixels);
  Put32(bytes, 2835);  // 72 dots per inch, in dots per metre
  Put32(bytes, 2835);
  Put32(bytes, 0);  // no palette
  Put32(bytes, 0);
  bytes.insert(bytes.end(), ABitmap.Bits(), ABitmap.Bits() + pixels);
  return bytes;
}
