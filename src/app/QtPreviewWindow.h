// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window on Qt: a stay-on-top tool window with only a close box, sized to the first
// picture, that the user can drag by pressing anywhere inside it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "PreviewWindow.h"

// The bitmap as a picture Qt can draw (rows top-down, colours in Qt's order).
QImage BitmapToImage(const TBitmap& ABitmap);

class TPreviewForm : public QWidget {
 public:
  TPreviewForm(int AClientWidth, int AClientHeight);
  void ShowPicture(const TBitmap& ABitmap, const QString& ACaption);
  bool Closed() const { return FClosed; }
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  QImage FPicture;
  bool FClosed = false;
  bool FDragging = false;
  QPoint FDragOffset;  // cursor position relative to the window's top left corner
};

class TQtPreviewWindows : public TPreviewWindows {
 public:
  std::unique_ptr<TPreviewWindow> CreatePreviewWindow(int AClientWidth, int AClientHeight) override;
};
