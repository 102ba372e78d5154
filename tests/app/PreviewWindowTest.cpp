// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt preview window: the bitmap's pixels as Qt draws them, the window's kind and size, the
// close box and dragging by a press anywhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>

#include "QtPreviewWindow.h"
#include "TestApplication.h"

namespace {

// A 2 x 2 bitmap whose pixel in row 0, column 1 has these bytes, the others zero.
void OnePixel(TBitmap& ABitmap, TBMPPixelFormat AFormat,
              std::initializer_list<std::uint8_t> ABytes) {
  ABitmap.SetPixelFormat(AFormat);
  ABitmap.SetSize(2, 2);
  const int bytes = ABitmap.BitsPerPixel() / 8;
  int i = 0;
  for (std::uint8_t b : ABytes) ABitmap.ScanLine(0)[bytes + i++] = b;
}

TEST(PreviewWindow, EveryPixelFormatShowsItsColours) {
  struct TCase {
    TBMPPixelFormat Format;
    std::initializer_list<std::uint8_t> Bytes;
    QRgb Expected;
  };
  const TCase cases[] = {
      {pf24bit, {0x10, 0x20, 0x30}, qRgb(0x30, 0x20, 0x10)},  // B, G, R
      {pf32bit, {0x10, 0x20, 0x30, 0xff}, qRgb(0x30, 0x20, 0x10)},
      {pf16bit, {0x1f, 0x00}, qRgb(255, 0, 0)},  // red in the low 5 bits
      {pf16bit, {0xe0, 0x07}, qRgb(0, 255, 0)},  // 6 green bits
      {pf16bit, {0x00, 0xf8}, qRgb(0, 0, 255)},
      {pf15bit, {0x00, 0x7c}, qRgb(0, 0, 255)},  // 5 blue bits below the unused top bit
      {pf15bit, {0xe0, 0x03}, qRgb(0, 255, 0)},
      {pf8bit, {0x07}, qRgb(255, 0, 0)},  // red in the low 3 bits, blue in the top 2
      {pf8bit, {0xc0}, qRgb(0, 0, 255)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "format " << c.Format << " value " << std::hex << c.Expected);
    TBitmap bitmap;
    OnePixel(bitmap, c.Format, c.Bytes);
    const QImage image = BitmapToImage(bitmap);
    EXPECT_EQ(image.pixel(1, 0), c.Expected);  // row 0 is the top row
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));
  }
}

TEST(PreviewWindow, AToolWindowOnTopSizedToTheFirstPicture) {
  TestApplication();
  TQtPreviewWindows windows;
  std::unique_ptr<TPreviewWindow> window = windows.CreatePreviewWindow(320, 240);
  TBitmap picture;
  picture.SetSize(320, 240);
  window->Paint(picture, "00:00:01.040");
  auto* form = qobject_cast<QWidget*>(QApplication::topLevelWidgets().back());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "00:00:01.040");
  EXPECT_EQ(form->size(), QSize(320, 240));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  // A later picture of another size does not resize the window.
  picture.SetSize(640, 480);
  window->Paint(picture, "00:00:01.080");
  EXPECT_EQ(form->size(), QSize(320, 240));

  // A press anywhere and a move drag the window along.
  const QPoint start = form->pos();
  const QPointF inside(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, inside, form->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form, &press);
  const QPointF moved = form->mapToGlobal(inside) + QPointF(30, 20);
  QMouseEvent move(QEvent::MouseMove, inside + QPointF(30, 20), moved, Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(form, &move);
  EXPECT_EQ(form->pos(), start + QPoint(30, 20));

  EXPECT_FALSE(window->Closed());
  form->close();
  EXPECT_TRUE(window->Closed());
}

}  // namespace
