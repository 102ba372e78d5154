// SPDX-License-Identifier: GPL-3.0-or-later
// The batch controller's numbers and texts: size panel, frames cell, missing folder message.
#include <gtest/gtest.h>

#include <cstdint>

#include "BatchRules.h"

namespace {

// Sizes are decimal megabytes of 1,000,000 bytes, and ties round to even: 500000 is 0.5 and gives
// 0, 1500000 gives 2, 2500000 stays 2 but one byte more gives 3, and 1048576000 is 1048.576, so
// 1049.
TEST(BatchRules, FileSizeRoundsHalvesToEven) {
  const struct {
    std::int64_t Bytes;
    const char* Text;
  } cases[] = {{0, "File Size : 0 MBytes"},       {499999, "File Size : 0 MBytes"},
               {500000, "File Size : 0 MBytes"},  {1500000, "File Size : 2 MBytes"},
               {2500000, "File Size : 2 MBytes"}, {2500001, "File Size : 3 MBytes"},
               {3500000, "File Size : 4 MBytes"}, {1048576000, "File Size : 1049 MBytes"}};
  for (const auto& c : cases) EXPECT_EQ(FileSizePanelText(c.Bytes), c.Text) << c.Bytes;
}

TEST(BatchRules, FramesCell) {
  // -1 leaves the cell as a single space, while 0 still shows as a number.
  EXPECT_EQ(FramesCellText(-1), " ");
  EXPECT_EQ(FramesCellText(0), "0");
  EXPECT_EQ(FramesCellText(1234), "1234");
}

TEST(BatchRules, MissingFolderMessageNamesTheFolderAsTyped) {
  // The folder keeps its surrounding spaces, and the lines break with "\n\r".
  EXPECT_EQ(MissingOutputFolderMessage(" /out "),
            "The output folder \" /out \"\n\rdoes not exist or has been deleted!\n\rPlease "
            "choose a new output folder.");
}

}  // namespace
