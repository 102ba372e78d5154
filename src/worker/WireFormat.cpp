// SPDX-License-Identifier: GPL-3.0-or-later
// Frames and fields of the worker messages.
#include "WireFormat.h"

#include <bit>

// Writes the 8-byte header and then the payload. The length goes least significant byte first, so
// a 300-byte payload (0x12C) gives the length bytes 2C 01 00 00.
std::string EncodeFrame(std::uint8_t AType, std::string_view APayload) {
  std::string frame;
  frame.reserve(cFrameHeaderSize + APayload.size());
  frame += static_cast<char>(cWireMagic0);
  frame += static_cast<char>(cWireMagic1);
  frame += static_cast<char>(cWireVersion);
  frame += static_cast<char>(AType);
  const auto length = static_cast<std::uint32_t>(APayload.size());
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((length >> (8 * i)) & 0xFF);
  frame += APayload;
  return frame;
}

// Each of the first three bytes is checked as soon as it has arrived, so a stream that starts
// wrong is reported before a whole header is there. AFrame and AUsed are set only on fpFrame.
TFrameParse ParseFrame(std::string_view ABuffer, TFrame& AFrame, std::size_t& AUsed) {
  const auto byte = [&ABuffer](std::size_t AAt) { return static_cast<std::uint8_t>(ABuffer[AAt]); };
  // A wrong start is told as soon as its bytes are there.
  if (!ABuffer.empty() && byte(0) != cWireMagic0) return fpBroken;
  if (ABuffer.size() > 1 && byte(1) != cWireMagic1) return fpBroken;
  if (ABuffer.size() > 2 && byte(2) != cWireVersion) return fpBroken;
  if (ABuffer.size() < cFrameHeaderSize) return fpNeedMore;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(byte(4 + i)) << (8 * i);
  // Checked before waiting for the payload, so a false length cannot make the caller buffer
  // gigabytes.
  if (length > cMaxPayload) return fpBroken;
  // The subtraction cannot wrap, because the line above it ensures at least cFrameHeaderSize
  // bytes.
  if (ABuffer.size() - cFrameHeaderSize < length) return fpNeedMore;
  AFrame.Type = byte(3);
  AFrame.Payload.assign(ABuffer.substr(cFrameHeaderSize, length));
  AUsed = cFrameHeaderSize + length;
  return fpFrame;
}

// Least significant byte first: the int32 value -1 becomes four 0xFF bytes.
void TWireWriter::PutUnsigned(std::uint64_t AValue, int ABytes) {
  for (int i = 0; i < ABytes; ++i) FBytes += static_cast<char>((AValue >> (8 * i)) & 0xFF);
}

void TWireWriter::Put(float AValue) {
  PutUnsigned(std::bit_cast<std::uint32_t>(AValue), 4);
}

void TWireWriter::Put(const std::string& AValue) {
  PutUnsigned(AValue.size(), 4);
  FBytes += AValue;
}

std::uint64_t TWireReader::GetUnsigned(int ABytes) {
  // Compares the bytes left, not FAt plus ABytes, so the check itself cannot overflow. After a
  // failure every read gives 0 and stays where it is.
  if (!FOk || FBytes.size() - FAt < static_cast<std::size_t>(ABytes)) {
    Fail();
    return 0;
  }
  std::uint64_t value = 0;
  for (int i = 0; i < ABytes; ++i)
    value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(FBytes[FAt + i])) << (8 * i);
  FAt += ABytes;
  return value;
}

void TWireReader::Get(bool& AValue) {
  const std::uint64_t value = GetUnsigned(1);
  // Any byte other than 0 or 1 makes the payload unreadable.
  if (value > 1) Fail();
  AValue = value == 1;
}

void TWireReader::Get(float& AValue) {
  AValue = std::bit_cast<float>(static_cast<std::uint32_t>(GetUnsigned(4)));
}

void TWireReader::Get(std::string& AValue) {
  const std::uint64_t length = GetUnsigned(4);
  AValue.clear();
  // AValue stays empty on failure, and no allocation is made for a length that is not there.
  if (!FOk || length > FBytes.size() - FAt) {
    Fail();
    return;
  }
  AValue.assign(FBytes.substr(FAt, length));
  FAt += length;
}
