// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text: strings written as JSON, a reader of JSON values (the program's own records: the
// queue file, the journal), and file names as JSON without losing a byte of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The length of the UTF-8 character at the start of the text; 0 when it is none (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t UTF8CharLength(std::string_view AText);
// Whether the whole text is UTF-8.
bool IsUTF8(std::string_view AText);

// The text as a JSON string: in quotes, with quotes, backslashes and control characters
// escaped; a byte that does not belong to a UTF-8 character becomes U+FFFD.
std::string JsonString(std::string_view AText);

struct TJsonMember;

// One JSON value as read.
struct TJsonValue {
  enum TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject };
  TKind Kind = jkNull;
  bool Bool = false;
  std::string Text;  // a string's text (UTF-8), a number's digits as written
  std::vector<TJsonValue> Items;
  std::vector<TJsonMember> Members;  // in the order written

  // The member of that name (the last one when it is there twice); null when there is none or
  // this is no object.
  const TJsonValue* Find(std::string_view AName) const;
  // A number that is a whole number within 64 bits.
  std::optional<std::int64_t> Integer() const;
};

// A member of an object: its name and its value. (A pair of a name and a value that is not yet
// complete cannot be a member of the value in every standard library.)
struct TJsonMember {
  std::string Name;
  TJsonValue Value;
};

// Reads one JSON value that takes the whole text (blanks around it allowed); none when the text
// is not JSON, or nests deeper than 64 levels.
std::optional<TJsonValue> ParseJson(std::string_view AText);

// A file name (any bytes) as the members of a JSON object: "AKey":"NAME" (JsonString), and when
// the name is not UTF-8, which a JSON string cannot hold exactly, also "AKey_bytes":"BASE64" with
// its exact bytes. Without a leading comma.
std::string JsonNameMembers(std::string_view AKey, std::string_view AName);
// The name the members of JsonNameMembers hold in AObject: the bytes when they are there,
// otherwise the string; none when AKey is missing or not a string (or the bytes are no base64).
std::optional<std::string> JsonNameOf(const TJsonValue& AObject, std::string_view AKey);

std::string Base64(std::string_view ABytes);
std::optional<std::string> FromBase64(std::string_view AText);
