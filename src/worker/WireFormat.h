// SPDX-License-Identifier: GPL-3.0-or-later
// The plain serialiser of the messages between a program and its worker processes: frames of a
// fixed header (magic, version, message type, payload length) and a payload of fields, each
// little-endian and fixed-size or length-prefixed. The reader trusts no size it reads: a length
// beyond what the frame holds, a frame beyond cMaxPayload, an enumeration value out of its range
// make the frame unreadable, never an allocation or a read past the end.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// The frame: "VW", the format's version, the message type, the payload's length (32 bits,
// little-endian), the payload.
inline constexpr std::uint8_t cWireMagic0 = 'V';
inline constexpr std::uint8_t cWireMagic1 = 'W';
inline constexpr std::uint8_t cWireVersion = 1;
inline constexpr std::size_t cFrameHeaderSize = 8;
// The largest payload either side accepts: option texts and log lines are far smaller.
inline constexpr std::uint32_t cMaxPayload = 4u << 20;

struct TFrame {
  std::uint8_t Type = 0;
  std::string Payload;
};

// The frame's bytes; the payload must not exceed cMaxPayload.
std::string EncodeFrame(std::uint8_t AType, std::string_view APayload);

enum TFrameParse {
  fpNeedMore,  // the buffer holds no whole frame yet
  fpFrame,     // AFrame holds the first frame; AUsed bytes of the buffer were it
  fpBroken,    // the buffer does not start with a frame of this version: the stream is lost
};
TFrameParse ParseFrame(std::string_view ABuffer, TFrame& AFrame, std::size_t& AUsed);

// The largest value of an enumeration sent as a field; each enumeration that is sent declares
// one (found by argument-dependent lookup): int WireEnumLast(TKind*).
template <class E>
concept TWireEnum = std::is_enum_v<E> && requires(E* e) {
  { WireEnumLast(e) } -> std::convertible_to<int>;
};

// A record sent as fields declares the order of its fields once, for both directions:
// template <class A> void WireFields(A& AArchive, TRecord& ARecord) { AArchive(ARecord.X, ...); }
class TWireWriter {
 public:
  template <class... T>
  void operator()(const T&... AValues) {
    (Put(AValues), ...);
  }
  const std::string& Bytes() const { return FBytes; }

  void Put(bool AValue) { PutUnsigned(AValue ? 1 : 0, 1); }
  void Put(std::int32_t AValue) { PutUnsigned(static_cast<std::uint32_t>(AValue), 4); }
  void Put(std::int64_t AValue) { PutUnsigned(static_cast<std::uint64_t>(AValue), 8); }
  void Put(float AValue);
  void Put(const std::string& AValue);
  template <TWireEnum E>
  void Put(E AValue) {
    Put(static_cast<std::int32_t>(AValue));
  }
  template <class T>
  void Put(const std::vector<T>& AValues) {
    Put(static_cast<std::int32_t>(AValues.size()));
    for (const T& value : AValues) Put(value);
  }
  template <class T>
  void Put(const std::optional<T>& AValue) {
    Put(AValue.has_value());
    if (AValue) Put(*AValue);
  }
  template <class... T>
  void Put(const std::variant<T...>& AValue) {
    Put(static_cast<std::int32_t>(AValue.index()));
    std::visit([this](const auto& AAlternative) { this->Put(AAlternative); }, AValue);
  }
  template <class R>
  requires std::is_class_v<R>
  void Put(const R& ARecord) {
    // The fields are only read.
    WireFields(*this, const_cast<R&>(ARecord));
  }

 private:
  void PutUnsigned(std::uint64_t AValue, int ABytes);
  std::string FBytes;
};

class TWireReader {
 public:
  explicit TWireReader(std::string_view ABytes) : FBytes(ABytes) {}

  template <class... T>
  void operator()(T&... AValues) {
    (Get(AValues), ...);
  }
  // Every field so far was read whole and the payload holds nothing more.
  bool Complete() const { return FOk && FAt == FBytes.size(); }
  bool Ok() const { return FOk; }

  void Get(bool& AValue);
  void Get(std::int32_t& AValue) { AValue = static_cast<std::int32_t>(GetUnsigned(4)); }
  void Get(std::int64_t& AValue) { AValue = static_cast<std::int64_t>(GetUnsigned(8)); }
  void Get(float& AValue);
  void Get(std::string& AValue);
  template <TWireEnum E>
  void Get(E& AValue) {
    std::int32_t value = 0;
    Get(value);
    if (value < 0 || value > WireEnumLast(static_cast<E*>(nullptr))) Fail();
    AValue = FOk ? static_cast<E>(value) : E{};
  }
  template <class T>
  void Get(std::vector<T>& AValues) {
    std::int32_t count = 0;
    Get(count);
    AValues.clear();
    // Each element takes at least one byte: a count beyond the rest of the payload is false.
    if (count < 0 || static_cast<std::size_t>(count) > FBytes.size() - FAt) Fail();
    for (std::int32_t i = 0; FOk && i < count; ++i) Get(AValues.emplace_back());
  }
  template <class T>
  void Get(std::optional<T>& AValue) {
    bool present = false;
    Get(present);
    AValue.reset();
    if (FOk && present) Get(AValue.emplace());
  }
  template <class... T>
  void Get(std::variant<T...>& AValue) {
    std::int32_t index = 0;
    Get(index);
    if (index < 0 || index >= static_cast<std::int32_t>(sizeof...(T))) Fail();
    if (FOk) GetAlternative<0, T...>(AValue, index);
  }
  template <class R>
  requires std::is_class_v<R>
  void Get(R& ARecord) { WireFields(*this, ARecord); }

 private:
  template <std::size_t I, class First, class... Rest, class V>
  void GetAlternative(V& AValue, std::int32_t AIndex) {
    if (static_cast<std::int32_t>(I) == AIndex) {
      Get(AValue.template emplace<I>());
    } else if constexpr (sizeof...(Rest) > 0) {
      GetAlternative<I + 1, Rest...>(AValue, AIndex);
    }
  }
  std::uint64_t GetUnsigned(int ABytes);
  void Fail() { FOk = false; }

  std::string_view FBytes;
  std::size_t FAt = 0;
  bool FOk = true;
};

// The payload of a record, and the record of a payload (none unless it was read whole).
template <class R>
std::string WireBytes(const R& ARecord) {
  TWireWriter writer;
  writer.Put(ARecord);
  return writer.Bytes();
}
template <class R>
std::optional<R> FromWireBytes(std::string_view ABytes) {
  TWireReader reader(ABytes);
  R record{};
  reader.Get(record);
  if (!reader.Complete()) return std::nullopt;
  return record;
}
