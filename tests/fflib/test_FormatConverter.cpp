// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of TFormatConverter: the use-unchanged rule, row placement in the bottom-up bitmap, the
// format table and a round trip through an edited bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Exceptions.h"
#include "FFLoad.h"
#include "FormatConverter.h"

namespace {

// A picture over memory of its own.
struct TTestPicture {
  // Memory owns the bytes and Picture points into it. Returning the struct moves the vector, whose
  // buffer keeps its address, so the pointers stay valid.
  std::vector<std::uint8_t> Memory;
  TPicture Picture;
};

// One packed plane, 3 bytes per pixel: byte b of pixel c in row r is (r * 7 + c * 3 + b) & 0xFF;
// the padding bytes past the pixels are 0xEE.
TTestPicture PackedPicture(int AWidth, int AHeight, int ALineSize) {
  TTestPicture p;
  // The whole buffer is filled with 0xEE first, so the bytes between the end of the pixels and the
  // line size keep that value.
  p.Memory.assign(static_cast<std::size_t>(ALineSize) * AHeight, 0xEE);
  // Byte i of row r gets r * 7 + i, because i / 3 * 3 + i % 3 is i again; for example, row 2, byte
  // 4 is 18. Only plane 0 is set, as a packed format needs.
  for (int r = 0; r < AHeight; ++r)
    for (int i = 0; i < AWidth * 3; ++i)
      p.Memory[static_cast<std::size_t>(r) * ALineSize + i] =
          static_cast<std::uint8_t>(r * 7 + i / 3 * 3 + i % 3);
  p.Picture.data[0] = p.Memory.data();
  p.Picture.linesize[0] = ALineSize;
  return p;
}

// A YUV 4:2:0 picture with neutral chroma and the luma of each row from ALuma.
TTestPicture YUV420Picture(int AWidth, int AHeight, const std::function<int(int)>& ALuma) {
  // Chroma sizes are rounded up: 642x480 gives 321x240.
  const int cw = (AWidth + 1) / 2, ch = (AHeight + 1) / 2;
  TTestPicture p;
  // Every byte starts at 128, neutral chroma; the luma rows are then overwritten. The three planes
  // follow one another in Memory.
  p.Memory.assign(static_cast<std::size_t>(AWidth) * AHeight + 2 * cw * ch, 128);
  for (int r = 0; r < AHeight; ++r)
    std::memset(p.Memory.data() + static_cast<std::size_t>(r) * AWidth, ALuma(r), AWidth);
  p.Picture.data[0] = p.Memory.data();
  p.Picture.data[1] = p.Picture.data[0] + AWidth * AHeight;
  p.Picture.data[2] = p.Picture.data[1] + cw * ch;
  p.Picture.linesize[0] = AWidth;
  p.Picture.linesize[1] = p.Picture.linesize[2] = cw;
  return p;
}

// The 8-bit RGB level of a studio-range luma value.
int GrayOf(int ALuma) {
  // Maps 16 to 0 and 235 to 255, clamping values outside that range; luma 128 gives 112 * 255 /
  // 219 = 130.
  return std::clamp((ALuma - 16) * 255 / 219, 0, 255);
}

class FormatConverter : public testing::Test {
 protected:
  void SetUp() override {
    // Only avUtil and swScale are loaded.
    ASSERT_TRUE(FFLoader().Load(TLibraries{avUtil, swScale})) << FFLoader().LastErrMsg();
  }
  TFormatConverter Converter;
};

}  // namespace

// Only BGR24 with even width and height and lines of exactly width * 3 bytes is used in place. Any
// other case is converted into the converter's own buffer with lines of width * 3: 1923 for width
// 641, or 1920 for the padded 1952.
TEST_F(FormatConverter, UsesAnRGBPictureUnchangedOnlyWhenItHasTheBitmapLayout) {
  const struct {
    int Width, Height;
    AVPixelFormat Format;
    int LineSize;
    bool Unchanged;
  } Cases[] = {
      {640, 480, AV_PIX_FMT_BGR24, 1920, true},
      {641, 480, AV_PIX_FMT_BGR24, 1923, false},  // odd width
      {640, 481, AV_PIX_FMT_BGR24, 1920, false},  // odd height
      {640, 480, AV_PIX_FMT_BGR24, 1952, false},  // padded lines
      {640, 480, AV_PIX_FMT_RGB24, 1920, false},  // another format
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " line " << c.LineSize);
    // A new converter per case, so no earlier buffer or context carries over.
    TFormatConverter converter;
    TTestPicture source = PackedPicture(c.Width, c.Height, c.LineSize);
    ASSERT_TRUE(converter.PictureToRGB(source.Picture, c.Format, true, c.Height, c.Width));

    const TPicture* ref = converter.RGBPictureRef();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(converter.UsesCallerPicture(), c.Unchanged);
    const std::uint8_t* expected =
        c.Unchanged ? source.Picture.data[0] : converter.RGBPicture().data[0];
    EXPECT_EQ(ref->data[0], expected);
    EXPECT_EQ(ref->linesize[0], c.Unchanged ? c.LineSize : c.Width * 3);
    const TDIB& dib = converter.DIB();
    EXPECT_EQ(dib.bmType, 0);
    EXPECT_EQ(dib.bmWidth, c.Width);
    EXPECT_EQ(dib.bmHeight, c.Height);
    // The DIB describes the same memory and row length as the reference picture.
    EXPECT_EQ(dib.bmWidthBytes, ref->linesize[0]);
    EXPECT_EQ(dib.bmPlanes, 1);
    EXPECT_EQ(dib.bmBitsPixel, 24);
    EXPECT_EQ(dib.bmBits, ref->data[0]);

    // Every pixel reaches the bitmap in BGR order, whichever way it went.
    const bool swapped = c.Format == AV_PIX_FMT_RGB24;
    const TBitmap& bitmap = converter.Bitmap();
    int wrong = 0;
    for (int r = 0; r < c.Height; ++r)
      for (int i = 0; i < c.Width * 3; ++i) {
        // For RGB24 the three bytes of each pixel are reversed: bitmap byte 0 comes from source
        // byte 2, and byte 5 from source byte 3.
        const int from = swapped ? i / 3 * 3 + 2 - i % 3 : i;
        // ScanLine(r) must hold source row r, whether the picture was used in place or converted.
        wrong += bitmap.ScanLine(r)[i] != source.Memory[r * c.LineSize + from];
      }
    EXPECT_EQ(wrong, 0);
  }
}

// 642 pixels make 1926-byte RGB lines, but bitmap rows are padded to 1928, a multiple of 4.
TEST_F(FormatConverter, EveryRowLandsInTheBitmapRowOfTheSameIndex) {
  const int width = 642, height = 480;
  // Luma climbs 37 per row modulo 220, staying within 16 to 235: row 0 is 16 and row 1 is 53,
  // which GrayOf maps to 43.
  const auto luma = [](int ARow) { return 16 + ARow * 37 % 220; };
  TTestPicture source = YUV420Picture(width, height, luma);
  ASSERT_TRUE(Converter.PictureToRGB(source.Picture, AV_PIX_FMT_YUV420P, true, height, width));
  EXPECT_FALSE(Converter.UsesCallerPicture());
  EXPECT_EQ(Converter.RGBPicture().linesize[0], 1926);
  EXPECT_EQ(Converter.DIB().bmWidthBytes, 1926);
  ASSERT_EQ(Converter.Bitmap().RowSize(), 1928);

  int wrong = 0;
  for (int r = 0; r < height; ++r) {
    // Row r from the top is row height - 1 - r of the memory.
    const std::uint8_t* row = Converter.Bitmap().Bits() + (height - 1 - r) * 1928;
    // The bytes of the first pixel, one in the middle and the last pixel are compared, allowing 3
    // levels for the scaler's rounding.
    for (int i : {0, 1, 2, 960, 1923, 1924, 1925}) wrong += std::abs(row[i] - GrayOf(luma(r))) > 3;
    wrong += row[1926] != 0 || row[1927] != 0;  // the bitmap's own padding stays clear
  }
  EXPECT_EQ(wrong, 0);
}

// Setting either the bit count or the bitmap format picks the same table row. 15 bits is stored as
// 16 but keeps its 555 formats.
TEST_F(FormatConverter, BitsPixelSelectsARowOfTheFormatTable) {
  const struct {
    int BitsPixel;
    int Stored;
    AVPixelFormat AVFormat;
    TBMPPixelFormat BMPFormat;
  } Cases[] = {
      {8, 8, AV_PIX_FMT_BGR8, pf8bit},        {15, 16, AV_PIX_FMT_BGR555LE, pf15bit},
      {16, 16, AV_PIX_FMT_BGR565LE, pf16bit}, {24, 24, AV_PIX_FMT_BGR24, pf24bit},
      {32, 32, AV_PIX_FMT_BGRA, pf32bit},
  };
  // A new converter starts at 24 bits.
  EXPECT_EQ(Converter.BitsPixel(), 24);
  EXPECT_EQ(Converter.BMPPixFmt(), pf24bit);
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.BitsPixel);
    for (bool byBits : {true, false}) {
      TFormatConverter converter;
      TTestPicture source = PackedPicture(4, 4, 12);
      ASSERT_TRUE(converter.PictureToRGB(source.Picture, AV_PIX_FMT_RGB24, true, 4, 4));
      if (byBits)
        converter.SetBitsPixel(c.BitsPixel);
      else
        converter.SetBMPPixFmt(c.BMPFormat);
      EXPECT_EQ(converter.BitsPixel(), c.Stored);
      EXPECT_EQ(converter.AVPixFmt(), c.AVFormat);
      EXPECT_EQ(converter.BMPPixFmt(), c.BMPFormat);
      EXPECT_EQ(converter.Bitmap().PixelFormat(), c.BMPFormat);
      // Only a change of format forgets the converted picture.
      const bool changed = c.BitsPixel != 24;
      // Switching to another format forgets the converted picture and the DIB's bits; setting 24
      // again keeps them.
      EXPECT_EQ(converter.RGBPictureRef() == nullptr, changed);
      EXPECT_EQ(converter.DIB().bmBits == nullptr, changed);
    }
  }
}

// Starting from 32 bits, each invalid bit count or format ordinal must throw with the value in its
// message and leave all three settings as they were.
TEST_F(FormatConverter, InvalidFormatsRaiseAndChangeNothing) {
  Converter.SetBitsPixel(32);
  for (int bits : {12, 0, 7, 33, -24}) {
    try {
      Converter.SetBitsPixel(bits);
      ADD_FAILURE() << bits << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid BitsPixel " + std::to_string(bits));
    }
  }
  for (int ordinal : {2, 8, 0}) {
    try {
      Converter.SetBMPPixFmt(static_cast<TBMPPixelFormat>(ordinal));
      ADD_FAILURE() << ordinal << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid PixelFormat " + std::to_string(ordinal));
    }
  }
  EXPECT_EQ(Converter.BitsPixel(), 32);
  EXPECT_EQ(Converter.AVPixFmt(), AV_PIX_FMT_BGRA);
  EXPECT_EQ(Converter.BMPPixFmt(), pf32bit);
}

// Before any conversion, RGBToBitmap throws. A missing format, a hardware format and a zero width
// each make PictureToRGB fail with the context message and leave no picture.
TEST_F(FormatConverter, FailedContextsReportTheirMessage) {
  EXPECT_THROW(Converter.RGBToBitmap(), Exception);  // nothing converted yet
  TTestPicture source = PackedPicture(8, 8, 24);
  const struct {
    AVPixelFormat Format;
    int Width;
  } Refused[] = {{AV_PIX_FMT_NONE, 8}, {AV_PIX_FMT_VAAPI, 8}, {AV_PIX_FMT_RGB24, 0}};
  for (const auto& c : Refused) {
    EXPECT_FALSE(Converter.PictureToRGB(source.Picture, c.Format, true, 8, c.Width));
    EXPECT_EQ(Converter.LastErrMsg(), "Cannot initialize the toRGB conversion context");
    EXPECT_EQ(Converter.RGBPictureRef(), nullptr);
  }

  // The fromRGB path is checked after a good conversion, so its failure comes from the target
  // format alone.
  ASSERT_TRUE(Converter.PictureToRGB(source.Picture, AV_PIX_FMT_RGB24, true, 8, 8));
  TTestPicture target = PackedPicture(8, 8, 24);
  EXPECT_FALSE(Converter.RGBToPicture(target.Picture, AV_PIX_FMT_NONE, 8, 8));
  EXPECT_EQ(Converter.LastErrMsg(), "Cannot initialize the fromRGB conversion context");
}

// The large picture needs 1923 * 101 bytes and the small one 99 * 21. The second conversion reuses
// the same buffer with the smaller line size.
TEST_F(FormatConverter, TheBufferGrowsButNeverShrinks) {
  TTestPicture large = PackedPicture(641, 101, 1923);
  ASSERT_TRUE(Converter.PictureToRGB(large.Picture, AV_PIX_FMT_RGB24, false, 101, 641));
  const std::uint8_t* buffer = Converter.RGBPicture().data[0];
  TTestPicture small = PackedPicture(33, 21, 99);
  ASSERT_TRUE(Converter.PictureToRGB(small.Picture, AV_PIX_FMT_RGB24, false, 21, 33));
  EXPECT_EQ(Converter.RGBPicture().data[0], buffer);
  EXPECT_EQ(Converter.RGBPicture().linesize[0], 99);
}

TEST_F(FormatConverter, AnEditedBitmapChangesThePicture) {
  // Each pass starts from a mid-gray source at 16, 24 or 32 bits. Setting every byte to 0xFF
  // paints a row white in each of these formats.
  const int width = 642, height = 48, white = 16;  // the top 16 rows are painted white
  for (int bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    TFormatConverter converter;
    converter.SetBitsPixel(bits);
    TTestPicture source = YUV420Picture(width, height, [](int) { return 128; });
    ASSERT_TRUE(converter.PictureToRGB(source.Picture, AV_PIX_FMT_YUV420P, true, height, width));
    TBitmap& bitmap = converter.Bitmap();
    // RowSize includes the row padding, so whole stored rows are set.
    for (int r = 0; r < white; ++r) std::memset(bitmap.ScanLine(r), 0xFF, bitmap.RowSize());
    // BitmapToRGB carries the edits into the RGB picture that RGBToPicture converts from.
    converter.BitmapToRGB();

    // Target luma starts at 0, so a row the conversion left untouched would fail the check.
    TTestPicture target = YUV420Picture(width, height, [](int) { return 0; });
    ASSERT_TRUE(converter.RGBToPicture(target.Picture, AV_PIX_FMT_YUV420P, height, width));
    for (int r = 0; r < height; ++r) {
      // Rows 14 to 17 are the ones skipped.
      if (r >= white - 2 && r < white + 2) continue;  // chroma is shared across the edge
      // White converts to studio-range luma 235 and gray stays at 128, each within 4 levels.
      const int expected = r < white ? 235 : 128;
      for (int c : {0, 320, 641})
        EXPECT_NEAR(target.Picture.data[0][r * width + c], expected, 4) << r << "," << c;
    }
  }
}

// An in-place BGR24 picture is used without a copy, so bitmap row 5 is row 5 of the caller's
// memory.
TEST_F(FormatConverter, AnUnchangedPictureTakesBitmapEditsDirectly) {
  TTestPicture source = PackedPicture(640, 480, 1920);
  ASSERT_TRUE(Converter.PictureToRGB(source.Picture, AV_PIX_FMT_BGR24, true, 480, 640));
  ASSERT_TRUE(Converter.UsesCallerPicture());
  std::memset(Converter.Bitmap().ScanLine(5), 0x42, 1920);
  Converter.BitmapToRGB();
  EXPECT_EQ(source.Memory[5 * 1920], 0x42);
  EXPECT_EQ(source.Memory[5 * 1920 + 1919], 0x42);
  // The neighbouring rows keep their pattern, with row 4 starting at 28 and row 6 at 42, so only
  // the edited row changed.
  EXPECT_EQ(source.Memory[4 * 1920], 4 * 7);
  EXPECT_EQ(source.Memory[6 * 1920], 6 * 7);
}
