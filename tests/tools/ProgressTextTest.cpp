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

// Names and messages on the text lines: a control character or a stray byte never reaches the
// terminal as it is, and a name that has one is quoted as the shell would take it back.
TEST(ProgressText, PrintableNamesAndMessages) {
  const struct {
    std::string Text;
    const char* Name;
    const char* Message;
  } cases[] = {
      {"clip.mp4", "clip.mp4", "clip.mp4"},
      {"it's a \\ \"clip\".mp4", "it's a \\ \"clip\".mp4", "it's a \\ \"clip\".mp4"},
      {"caf\xc3\xa9 \xf0\x9f\x8e\xac.mp4", "caf\xc3\xa9 \xf0\x9f\x8e\xac.mp4",
       "caf\xc3\xa9 \xf0\x9f\x8e\xac.mp4"},
      {"two\nlines.mp4", "$'two\\nlines.mp4'", "two\\nlines.mp4"},
      {"tab\there\r", "$'tab\\there\\r'", "tab\\there"},
      {"\x1b[31mred\x1b[0m.mp4", "$'\\e[31mred\\e[0m.mp4'", "\\e[31mred\\e[0m.mp4"},
      {"bell\a del\x7f", "$'bell\\a del\\x7F'", "bell\\a del\\x7F"},
      // A C1 control (CSI, U+009B) and Latin-1 bytes that are no UTF-8.
      {"csi\xc2\x9b"
       "2J",
       "$'csi\\xC2\\x9B2J'", "csi\\xC2\\x9B2J"},
      {"Latin-1 \xe9t\xe9", "$'Latin-1 \\xE9t\\xE9'", "Latin-1 \\xE9t\\xE9"},
      // Quoted, a backslash and a quote are escaped too, so that the shell reads the name back.
      {"it's\n\\", "$'it\\'s\\n\\\\'", "it's\\n\\"},
      {"ends with lines\n\r\n", "$'ends with lines\\n\\r\\n'", "ends with lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PrintableName(c.Text), c.Name);
    EXPECT_EQ(PrintableText(c.Text), c.Message);
  }
}

TEST(ProgressText, TheTextLine) {
  EXPECT_EQ(ProgressLine(120, 30, 524288, 1048.6f, 4 * cSecond, 5 * cSecond),
            "frame=  120 fps= 30 size=     512kB time=00:00:04.00 bitrate=1048.6kbits/s  80%");
  // Without video and without an expected duration.
  EXPECT_EQ(ProgressLine(-1, 0, 2048, 128.0f, 3723 * cSecond + 450000, 0),
            "size=       2kB time=01:02:03.45 bitrate= 128.0kbits/s");
}

}  // namespace
