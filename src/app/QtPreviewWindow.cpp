// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPreviewWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

// 5- and 6-bit channels widened to 8 bits.
int Widen(int AValue, int ABits) {
  // Scales a channel of ABits bits to 0..255 by shifting it to the top and filling the low bits
  // with its own top bits: 5-bit 31 gives (31 << 3) | (31 >> 2) = 248 | 7 = 255, 6-bit 63 gives
  // 252 | 3 = 255, and 0 stays 0.
  return (AValue << (8 - ABits)) | (AValue >> (2 * ABits - 8));
}

// One pixel of a bitmap row as a Qt colour; AColumn counts pixels, so it is scaled by the format's
// bytes per pixel.
QRgb PixelOf(const std::uint8_t* ARow, int AColumn, TBMPPixelFormat AFormat) {
  switch (AFormat) {
    case pf8bit: {  // 2 bits blue, 3 green, 3 red from the top
      const int v = ARow[AColumn];
      // Red comes from the low 3 bits, green from the next 3 and blue from the top 2, each scaled
      // to 0..255: v = 255 gives white.
      return qRgb((v & 7) * 255 / 7, ((v >> 3) & 7) * 255 / 7, (v >> 6) * 255 / 3);
    }
    case pf15bit:
    case pf16bit: {  // little-endian, blue in the high bits
      // Two bytes, low byte first, make the 16-bit value; red is its low 5 bits, green the next 5
      // (pf15bit) or 6 (pf16bit), and blue the 5 above them.
      const int v = ARow[2 * AColumn] | (ARow[2 * AColumn + 1] << 8);
      const int greenBits = AFormat == pf16bit ? 6 : 5;
      const int red = v & 31;
      const int green = (v >> 5) & ((1 << greenBits) - 1);
      const int blue = (v >> (5 + greenBits)) & 31;
      return qRgb(Widen(red, 5), Widen(green, greenBits), Widen(blue, 5));
    }
    case pf24bit:
      // The bytes of a pixel lie as blue, green, red, so they are read in reverse.
      return qRgb(ARow[3 * AColumn + 2], ARow[3 * AColumn + 1], ARow[3 * AColumn]);
    case pf32bit:
      // Same byte order as 24 bits; the fourth byte of each pixel is skipped.
      return qRgb(ARow[4 * AColumn + 2], ARow[4 * AColumn + 1], ARow[4 * AColumn]);
  }
  // A format outside the cases gives 0, which an RGB32 image draws as black.
  return 0;
}

// The TPreviewWindow interface over a TPreviewForm it owns by value, so the form lives and goes
// with this object.
class TQtPreviewWindow : public TPreviewWindow {
 public:
  TQtPreviewWindow(int AClientWidth, int AClientHeight) : FForm(AClientWidth, AClientHeight) {}
  void Paint(const TBitmap& ABitmap, const std::string& ACaption) override {
    FForm.ShowPicture(ABitmap, QString::fromStdString(ACaption));
  }
  bool Closed() const override { return FForm.Closed(); }

 private:
  TPreviewForm FForm;
};

}  // namespace

// Converts the bitmap row by row and pixel by pixel through PixelOf; Format_RGB32 ignores alpha,
// so every pixel is opaque.
QImage BitmapToImage(const TBitmap& ABitmap) {
  QImage image(ABitmap.Width(), ABitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < ABitmap.Height(); ++y) {
    const std::uint8_t* row = ABitmap.ScanLine(y);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < ABitmap.Width(); ++x) line[x] = PixelOf(row, x, ABitmap.PixelFormat());
  }
  return image;
}

// A top-level tool window; with CustomizeWindowHint only the title, system menu and close button
// are asked for, so it has no minimize or maximize box.
TPreviewForm::TPreviewForm(int AClientWidth, int AClientHeight)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
  // The size is fixed from the constructor's arguments; a later picture is drawn at the top left
  // without scaling.
  setFixedSize(AClientWidth, AClientHeight);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Centred on the primary screen's area left free by panels.
  move(screen.center() - rect().center());
}

void TPreviewForm::ShowPicture(const TBitmap& ABitmap, const QString& ACaption) {
  // The whole bitmap is converted anew on each call.
  FPicture = BitmapToImage(ABitmap);
  setWindowTitle(ACaption);
  // Shown on the first picture only; later calls just repaint.
  if (!isVisible()) show();
  update();
}

void TPreviewForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
}

void TPreviewForm::closeEvent(QCloseEvent* AEvent) {
  // Closed() reports true from now on; the event is accepted, so the window is hidden.
  FClosed = true;
  AEvent->accept();
}

void TPreviewForm::mousePressEvent(QMouseEvent* AEvent) {
  // Other buttons keep QWidget's handling.
  if (AEvent->button() != Qt::LeftButton) return QWidget::mousePressEvent(AEvent);
  // A press anywhere moves the window, as a press on its caption bar would.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  // When the window system cannot move the window itself, the move events drag it by hand.
  FDragging = true;
  FDragOffset = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TPreviewForm::mouseMoveEvent(QMouseEvent* AEvent) {
  // Keeps the cursor at the same spot of the frame as when it was pressed.
  if (FDragging) move(AEvent->globalPosition().toPoint() - FDragOffset);
}

void TPreviewForm::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton) FDragging = false;
}

std::unique_ptr<TPreviewWindow> TQtPreviewWindows::CreatePreviewWindow(int AClientWidth,
                                                                       int AClientHeight) {
  // Each call makes an independent window.
  return std::make_unique<TQtPreviewWindow>(AClientWidth, AClientHeight);
}
