// SPDX-License-Identifier: GPL-3.0-or-later
// The report's tag block: which tags it shows, under which names and how they are laid out.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "FFOwners.h"
#include "ProbeReport.h"
#include "ProbeTestSupport.h"

namespace {

// Lines builds a dictionary from the given pairs in order, runs AppendMetadataLines over it with
// the indent, and returns what was appended to a fresh, empty TReportLines.
class MetadataLines : public TProbeLibraries {
 protected:
  TReportLines Lines(std::initializer_list<std::pair<const char*, const char*>> ATags,
                     const char* AIndent) {
    AVDictionary* tags = nullptr;
    // av_dict_set with flags 0 overwrites an existing value, so a key given twice ends as one
    // entry holding the later value.
    for (const auto& [key, value] : ATags) FF.av_dict_set(&tags, key, value, 0);
    TDictionaryPtr owner(tags);
    TReportLines lines;
    AppendMetadataLines(lines, tags, AIndent);
    return lines;
  }
};

TEST_F(MetadataLines, NativeKeysShowTheirGenericNamesInDictionaryOrder) {
  // The key column is padded to sixteen characters before " : ", and the block's lines are
  // indented two spaces deeper than its "Metadata:" heading.
  EXPECT_EQ(Lines({{"WM/AlbumTitle", "Fixtures"}, {"title", "Tone"}, {"language", "eng"}}, "  "),
            (TReportLines{"  Metadata:", "    album           : Fixtures",
                          "    title           : Tone"}));
}

TEST_F(MetadataLines, NoBlockWithoutTagsOrWithALoneLanguageTag) {
  EXPECT_TRUE(Lines({}, "").empty());
  EXPECT_TRUE(Lines({{"language", "eng"}}, "").empty());
  EXPECT_TRUE(Lines({{"LANGUAGE", "eng"}}, "").empty());
}

// With another tag beside it, "Language" in this case is shown under its own name.
TEST_F(MetadataLines, OnlyTheExactKeyLanguageIsLeftOut) {
  EXPECT_EQ(Lines({{"Language", "eng"}, {"comment", "x"}}, ""),
            (TReportLines{"Metadata:", "  Language        : eng", "  comment         : x"}));
}

// A key wider than the sixteen-character column is printed whole and followed straight by ": ",
// with no padding.
TEST_F(MetadataLines, LongKeysAreNotCut) {
  EXPECT_EQ(Lines({{"a_key_longer_than_sixteen", "v"}}, ""),
            (TReportLines{"Metadata:", "  a_key_longer_than_sixteen: v"}));
}

}  // namespace
