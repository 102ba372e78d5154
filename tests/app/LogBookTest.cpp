// SPDX-License-Identifier: GPL-3.0-or-later
// The log window's lines: what is kept, how a line reads, and the level filter.
#include <gtest/gtest.h>

#include "LogBook.h"

namespace {

// The capacity of 3 keeps only the newest entries, yet OnAdded sees every line, including the
// first one, which is dropped later. Trailing blanks and breaks are stripped while leading ones
// stay, so "\n" becomes an empty entry.
TEST(LogBook, KeepsTheNewestLinesWithoutTrailingBreaks) {
  TLogBook book(3);
  std::vector<std::string> added;
  book.OnAdded = [&](const TLogEntry& AEntry) { added.push_back(AEntry.Text); };
  book.Add("10:00:00", llInfo, "first\n");
  book.Add("10:00:01", llError, "second \r\n");
  book.Add("10:00:02", llWarning, "  third\tline\n\n");
  book.Add("10:00:03", llQuiet, "\n");
  ASSERT_EQ(book.Entries().size(), 3u);
  EXPECT_EQ(book.Entries().front().Text, "second");
  EXPECT_EQ(book.Entries()[1].Text, "  third\tline");
  EXPECT_EQ(book.Entries().back().Text, "");
  EXPECT_EQ(added, (std::vector<std::string>{"first", "second", "  third\tline", ""}));
}

TEST(LogBook, LinesAndFilter) {
  TLogBook book;
  book.Add("10:00:00", llQuiet, "engine gave up");
  book.Add("10:00:01", llError, "clip.avi: Fail");
  book.Add("10:00:02", llWarning, "odd timestamps");
  book.Add("10:00:03", llInfo, "Stream mapping");
  book.Add("10:00:04", llVerbose, "details");
  // A line is the time, two spaces, then the level name padded to nine characters, as in "error
  // ", and then the text.
  EXPECT_EQ(LogLineText(book.Entries()[1]), "10:00:01  error    clip.avi: Fail");
  // LogText keeps entries at the given level or more severe, each ended by a newline. llQuiet,
  // shown as "fatal", passes the llError filter, while verbose lines appear only from llDebug.
  EXPECT_EQ(LogText(book, llError),
            "10:00:00  fatal    engine gave up\n10:00:01  error    clip.avi: Fail\n");
  EXPECT_EQ(LogText(book, llWarning).find("odd timestamps") != std::string::npos, true);
  EXPECT_EQ(LogText(book, llInfo).find("details"), std::string::npos);
  EXPECT_NE(LogText(book, llDebug).find("10:00:04  verbose  details"), std::string::npos);
  // There are four filter choices, and the default one is Warnings at llWarning.
  const std::vector<TLogFilterChoice>& choices = LogFilterChoices();
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_STREQ(choices[cDefaultLogFilter].Caption, "Warnings");
  EXPECT_EQ(choices[cDefaultLogFilter].Level, llWarning);
  for (int level = llQuiet; level <= llDebug; ++level)
    EXPECT_STRNE(LogLevelName(static_cast<TLogLevel>(level)), "?");
}

}  // namespace
