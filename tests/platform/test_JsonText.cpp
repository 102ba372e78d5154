// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text: strings as JSON, the reader of JSON values, and file names of any bytes as JSON.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "JsonText.h"

namespace {

TEST(JsonText, StringsAreEscapedValidUTF8) {
  const struct {
    std::string Text;
    const char* Json;
  } cases[] = {
      {"clip.mp4", R"("clip.mp4")"},
      {"", R"("")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("nul\0bell\a\x1f", 10), R"("nul\u0000bell\u0007\u001f")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac\""},
      {"/ and \x7f", "\"/ and \x7f\""},
      // Bytes of no UTF-8 character: a lone continuation, a cut sequence, an overlong form, a
      // surrogate, a code beyond U+10FFFF.
      {"a\x80z", R"("a\ufffdz")"},
      {"a\xc3", R"("a\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"Latin-1 \xe9t\xe9", R"("Latin-1 \ufffdt\ufffd")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Json);
    EXPECT_EQ(JsonString(c.Text), c.Json);
  }
}

// What the reader takes, and what it refuses: anything that is not one whole JSON value.
TEST(JsonText, ReadsValuesAndRefusesAnythingElse) {
  const std::optional<TJsonValue> object =
      ParseJson(R"( {"a": [1, -2.5e3, true, false, null], "b": {"c": "x\u00e9\ud83c\udfac\n"},)"
                R"( "a": 7, "n": 9223372036854775807} )");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Kind, TJsonValue::jkObject);
  ASSERT_EQ(object->Members.size(), 4u);
  EXPECT_EQ(object->Members[0].Value.Items.size(), 5u);
  EXPECT_EQ(object->Members[0].Value.Items[1].Text, "-2.5e3");
  EXPECT_EQ(object->Members[0].Value.Items[1].Integer(), std::nullopt);
  EXPECT_TRUE(object->Members[0].Value.Items[2].Bool);
  EXPECT_EQ(object->Members[0].Value.Items[4].Kind, TJsonValue::jkNull);
  EXPECT_EQ(object->Find("a")->Integer(), 7) << "the last of a name twice";
  EXPECT_EQ(object->Find("b")->Find("c")->Text, "x\xc3\xa9\xf0\x9f\x8e\xac\n");
  EXPECT_EQ(object->Find("n")->Integer(), 9223372036854775807LL);
  EXPECT_EQ(object->Find("missing"), nullptr);

  const char* const refused[] = {
      "",
      "{",
      "{\"a\":1,}",
      "[1,]",
      "{\"a\" 1}",
      "{a:1}",
      "'a'",
      "\"open",
      "\"raw\nline\"",
      "\"bad \\q escape\"",
      "\"lone \\udc00\"",
      "\"cut \\ud83c\"",
      "\"\xe9\"",
      "01",
      "1.",
      "-",
      "1e",
      "tru",
      "nul",
      "{} {}",
      "{\"a\":1} x",
  };
  for (const char* text : refused) EXPECT_EQ(ParseJson(text), std::nullopt) << text;
  EXPECT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']')));
  EXPECT_FALSE(ParseJson(std::string(100000, '['))) << "deep nesting is refused, not recursed";
}

// Every text JsonString writes reads back as it was, control characters included.
TEST(JsonText, StringsReadBackAsWritten) {
  const std::string texts[] = {"",
                               "plain",
                               std::string("nul\0and\x01\x1f", 9),
                               "q\"b\\s/",
                               "caf\xc3\xa9 \xf0\x9f\x8e\xac",
                               "\x7f\t\r\n"};
  for (const std::string& text : texts) {
    const std::optional<TJsonValue> read = ParseJson(JsonString(text));
    ASSERT_TRUE(read) << JsonString(text);
    EXPECT_EQ(read->Text, text);
  }
}

// A file name is bytes: one that is not UTF-8 keeps every byte through its JSON members, and
// still shows as a readable string; a UTF-8 name has no second member.
TEST(JsonText, FileNamesOfAnyBytesRoundTrip) {
  const std::string names[] = {
      "/in/clip.mp4",
      "/in/caf\xc3\xa9.mp4",
      "/in/Latin-1 \xe9t\xe9.avi",
      "/in/\x80\xff\xfe",
      std::string("/in/new\nline\x1b[0m"),
      "",
  };
  for (const std::string& name : names) {
    const std::string members = JsonNameMembers("input", name);
    SCOPED_TRACE(members);
    const std::optional<TJsonValue> object = ParseJson("{" + members + "}");
    ASSERT_TRUE(object);
    EXPECT_EQ(JsonNameOf(*object, "input"), name);
    EXPECT_EQ(object->Find("input_bytes") != nullptr, !IsUTF8(name));
    EXPECT_EQ(object->Find("input")->Kind, TJsonValue::jkString);
  }
  const std::optional<TJsonValue> object = ParseJson(R"({"input":"x","input_bytes":"!!!!"})");
  EXPECT_EQ(JsonNameOf(*object, "input"), std::nullopt) << "damaged bytes are no name";
  EXPECT_EQ(JsonNameOf(*ParseJson(R"({"input":1})"), "input"), std::nullopt);
  EXPECT_EQ(JsonNameOf(*ParseJson(R"({})"), "input"), std::nullopt);
}

TEST(JsonText, Base64) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64(bytes), text);
    EXPECT_EQ(FromBase64(text), bytes);
  }
  for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "=Zg="})
    EXPECT_EQ(FromBase64(bad), std::nullopt) << bad;
}

}  // namespace
