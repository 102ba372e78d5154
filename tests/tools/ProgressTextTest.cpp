// SPDX-License-Identifier: GPL-3.0-or-later
// The progress rules of vorandel-cli: time left in seconds, the text line and the JSON lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "ProgressText.h"

namespace {

constexpr std::int64_t cSecond = 1000000;
constexpr std::optional<std::int64_t> cUnknown = std::nullopt;

TEST(ProgressText, TimeLeftInWholeSecondsRoundsToTheNearest) {
  const struct {
    std::optional<std::int64_t> Time, Seconds;
  } cases[] = {
      {6 * cSecond, 6},
      {333333, 0},  // a third of a second rounds to 0
      {1499999, 1},
      {1500000, 2},  // a half rounds up
      {0, 0},
      {std::numeric_limits<std::int64_t>::max(), 9223372036855},  // no overflow
      {cUnknown, cUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Time ? std::to_string(*c.Time) : "none");
    EXPECT_EQ(RoundedSeconds(c.Time), c.Seconds);
  }
}

TEST(ProgressText, JsonStringsAreEscapedValidUTF8) {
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

TEST(ProgressText, JsonLinesHaveEveryFieldNullWhenUnknown) {
  TProgressRecord step;
  step.File = "in \"1\".rm";
  step.Status = cConverting;
  step.Size = 0;
  EXPECT_EQ(ProgressJson(step),
            R"({"file":"in \"1\".rm","output":null,"status":"Converting","percent":null,)"
            R"("frame":null,"size":0,"time_left":null,"reason":null,"kind":null})");
  TProgressRecord result{"a.wav",    "out/a.mp3", "Fail",      42,     120,
                         5000000000, 3,           "Disk full", "write"};
  EXPECT_EQ(ProgressJson(result),
            R"({"file":"a.wav","output":"out/a.mp3","status":"Fail","percent":42,"frame":120,)"
            R"("size":5000000000,"time_left":3,"reason":"Disk full","kind":"write"})");
}

TEST(ProgressText, TheProgressFormatIsTextOrJson) {
  TProgressFormat format = pfJson;
  EXPECT_EQ(ReadProgressFormat("text", format), "");
  EXPECT_EQ(format, pfText);
  EXPECT_EQ(ReadProgressFormat("json", format), "");
  EXPECT_EQ(format, pfJson);
  EXPECT_EQ(ReadProgressFormat("JSON", format), "Unknown progress format: JSON (text or json)");
  EXPECT_EQ(ReadProgressFormat("", format), "Unknown progress format:  (text or json)");
  EXPECT_EQ(format, pfJson);
}

TEST(ProgressText, TheTextLine) {
  EXPECT_EQ(ProgressLine(120, 30, 524288, 1048.6f, 4 * cSecond, 5 * cSecond),
            "frame=  120 fps= 30 size=     512kB time=00:00:04.00 bitrate=1048.6kbits/s  80%");
  // Without video and without an expected duration.
  EXPECT_EQ(ProgressLine(-1, 0, 2048, 128.0f, 3723 * cSecond + 450000, 0),
            "size=       2kB time=01:02:03.45 bitrate= 128.0kbits/s");
}

}  // namespace
