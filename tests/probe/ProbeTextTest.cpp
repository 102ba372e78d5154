// SPDX-License-Identifier: GPL-3.0-or-later
// The probe report's pure text helpers, case by case.
#include <gtest/gtest.h>

#include <cstdint>

#include "ProbeReport.h"
#include "ProbeText.h"

// Up to 1024 the size stays in bytes; above each power of 1024 it moves up a unit with two
// decimals, so 1048576 is still "1024.00 KB" and one byte more is "1.00 MB"; 5368709120 /
// 1073741824 = 5 gives "5.00 GB".
TEST(ProbeText, FormatFileSize) {
  const struct {
    std::int64_t Size;
    const char* Text;
  } cases[] = {
      {-1, "-1 Byte"},
      {0, "0 Byte"},
      {1024, "1024 Byte"},
      {1025, "1.00 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {5368709120, "5.00 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.Size), c.Text) << c.Size;
}

// Times are microseconds: 3723456789 is 1 h 2 min 3 s and 456789 µs, shown as "01:02:03.456", so
// the fraction is cut to milliseconds, not rounded; hours do not wrap, so 360000000000 µs is
// "100:00:00.000".
TEST(ProbeText, FormatTimeText) {
  const struct {
    std::int64_t Time;
    const char* Text;
  } cases[] = {
      {INT64_MIN, "N/A"},        {0, "00:00:00.000"},          {2000000, "00:00:02.000"},
      {2023219, "00:00:02.023"}, {3723456789, "01:02:03.456"}, {360000000000, "100:00:00.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTimeText(c.Time), c.Text) << c.Time;
}

// Whole rates have no decimals, the tbn cases of 90000 and 1000 shorten to "k" while 44100 stays
// whole, and other rates get two decimals, e.g. 30000/1001 ≈ 29.97003 gives "29.97".
TEST(ProbeText, FormatRateSuffix) {
  const struct {
    double Rate;
    const char* Unit;
    const char* Text;
  } cases[] = {
      {30000.0 / 1001, "fps", ", 29.97 fps"},
      {29.97, "tbr", ", 29.97 tbr"},
      {25, "fps", ", 25 fps"},
      {23.976, "fps", ", 23.98 fps"},
      {90000, "tbn", ", 90k tbn"},
      {1000, "tbn", ", 1k tbn"},
      {44100, "tbn", ", 44100 tbn"},
      {0.5, "fps", ", 0.50 fps"},
      {0.125, "fps", ", 0.12 fps"},  // 12.5 hundredths go to the even neighbour
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRateSuffix(c.Rate, c.Unit), c.Text) << c.Rate;
}

// Microseconds become seconds with six decimals; -23220 keeps its sign below one second as
// "-0.023220".
TEST(ProbeText, FormatSecondsText) {
  EXPECT_EQ(FormatSecondsText(0), "0.000000");
  EXPECT_EQ(FormatSecondsText(1500000), "1.500000");
  EXPECT_EQ(FormatSecondsText(-23220), "-0.023220");
  EXPECT_EQ(FormatSecondsText(INT64_MIN + 1), "-9223372036854.775807");
}

// The first argument is seconds since the Unix epoch and the second an offset in seconds added to
// it, so 3600 moves the clock one hour on and -3600 from 0 lands before the epoch.
TEST(ProbeText, FormatDateTimeText) {
  EXPECT_EQ(FormatDateTimeText(1304251200, 0), "2011-05-01 12:00:00");
  EXPECT_EQ(FormatDateTimeText(1304251200, 3600), "2011-05-01 13:00:00");
  EXPECT_EQ(FormatDateTimeText(0, -3600), "1969-12-31 23:00:00");
}

// Native tag names of several formats map to one generic name; keys match with case, so "Author"
// becomes "artist" while "author" and keys without an alias come back as given.
TEST(ProbeText, MetadataKeyAliases) {
  const struct {
    const char* Key;
    const char* Generic;
  } cases[] = {
      {"WM/AlbumTitle", "album"},
      {"TALB", "album"},
      {"Author", "artist"},
      {"TPE1", "artist"},
      {"ICRD", "date"},
      {"TRCK", "track"},
      {"WM/Track", "track"},
      {"X-UsesFont", "usesfont"},
      {"TDEN", "creation_time"},
      {"TSOT", "title-sort"},
      {"INAM", "title"},
      {"strn", "title"},
      {"WM/MediaStationName", "service_name"},
      {"author", "author"},  // keys match case-sensitively
      {"title", "title"},
      {"encoder", "encoder"},
  };
  for (const auto& c : cases) EXPECT_EQ(MetadataKeyAliases(c.Key), c.Generic) << c.Key;
}

// A leading space and a sign are accepted; trailing characters, an empty text, a lone sign or a
// value beyond the int range give 0, while 2147483647, the largest int, parses.
TEST(ProbeText, TagToInt) {
  const struct {
    const char* Text;
    int Value;
  } cases[] = {
      {"7", 7},    {" 2011", 2011}, {"-3", -3}, {"+4", 4},          {"", 0},
      {"3/12", 0}, {"20x", 0},      {"-", 0},   {"99999999999", 0}, {"2147483647", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(TagToInt(c.Text), c.Value) << c.Text;
}

// Zero gives "0x0000"; otherwise the tag is shown as eight lower-case hex digits, with four
// characters before " / " in the cases that have them.
TEST(ProbeText, CodecTagText) {
  EXPECT_EQ(CodecTagText(0x44495658), "XVID / 0x44495658");
  EXPECT_EQ(CodecTagText(0), "0x0000");
  EXPECT_EQ(CodecTagText(0x1F000041), "0x1f000041");
  EXPECT_EQ(CodecTagText(0x30315652), "RV10 / 0x30315652");
}
