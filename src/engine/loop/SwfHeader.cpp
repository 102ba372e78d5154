// SPDX-License-Identifier: GPL-3.0-or-later
// The header of an SWF file of audio alone, mended after the muxer's trailer.
#include "loop/SwfHeader.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace {

constexpr int cShowFrame = 1;
constexpr int cEnd = 0;
constexpr int cSoundStreamBlock = 19;
constexpr int cSoundStreamHead = 18;
constexpr int cSoundStreamHead2 = 45;

std::uint32_t ReadLE(std::fstream& AFile, int ABytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < ABytes; ++i)
    value |= static_cast<std::uint32_t>(AFile.get() & 0xFF) << (8 * i);
  return value;
}

void WriteLE(std::fstream& AFile, std::streamoff AAt, std::uint32_t AValue, int ABytes) {
  AFile.seekp(AAt);
  for (int i = 0; i < ABytes; ++i) AFile.put(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

}  // namespace

bool MendAudioOnlySwfHeader(const TPathFileName& AFile, int ASampleRate, int ASamplesPerFrame) {
  if (ASampleRate <= 0 || ASamplesPerFrame <= 0) return false;
  std::fstream file(AFile, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0);
  char signature[3];
  if (!file.read(signature, 3) || signature[0] != 'F' || signature[1] != 'W' || signature[2] != 'S')
    return false;
  // After the version and the file length: the frame rectangle, whose first 5 bits give the
  // size of its 4 numbers, then the frame rate (8.8) and the frame count.
  file.seekg(8);
  const int bits = (file.peek() & 0xFF) >> 3;
  const std::streamoff rate = 8 + (5 + 4 * bits + 7) / 8;
  const std::streamoff count = rate + 2;
  // The tags: each a 16-bit code and length, the length in a further 32 bits when it is 63.
  std::streamoff at = count + 2, streamHead = -1;
  int frames = 0, blocks = 0;
  for (;;) {
    file.seekg(at);
    const std::uint32_t header = ReadLE(file, 2);
    if (!file) return false;
    std::uint32_t length = header & 0x3F;
    if (length == 0x3F) length = ReadLE(file, 4);
    const std::streamoff body = file.tellg();
    const int code = static_cast<int>(header >> 6);
    if (code == cShowFrame) ++frames;
    if (code == cSoundStreamBlock) ++blocks;
    if ((code == cSoundStreamHead || code == cSoundStreamHead2) && length >= 4) streamHead = body;
    at = body + length;
    if (code == cEnd || at >= size) break;
  }
  if (frames == 0 || frames != blocks || streamHead < 0 || frames > 0xFFFF) return false;
  WriteLE(file, 4, static_cast<std::uint32_t>(size), 4);
  WriteLE(file, rate,
          static_cast<std::uint32_t>(std::lround(256.0 * ASampleRate / ASamplesPerFrame)), 2);
  WriteLE(file, count, static_cast<std::uint32_t>(frames), 2);
  WriteLE(file, streamHead + 2, static_cast<std::uint32_t>(ASamplesPerFrame), 2);
  file.flush();
  return static_cast<bool>(file);
}
