// SPDX-License-Identifier: GPL-3.0-or-later
// The window's button glyphs, drawn at run time.
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// All coordinates in the Draw functions below are in this 32 by 32 square.
constexpr int GlyphSize = 32;

// Two 6-wide bars crossing at the centre: 13 + 6/2 = 16 = 4 + 24/2 on both axes.
void DrawPlus(QPainter& APainter, QColor AColor) {
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(AColor);
  APainter.drawRoundedRect(QRectF(13, 4, 6, 24), 2, 2);
  APainter.drawRoundedRect(QRectF(4, 13, 24, 6), 2, 2);
}

void DrawMinus(QPainter& APainter, QColor AColor) {
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(AColor);
  APainter.drawRoundedRect(QRectF(4, 13, 24, 6), 2, 2);
}

// darker(140) divides the colour's brightness by 1.4, giving an outline of the same hue that sets
// the shape off from its fill.
void DrawPlay(QPainter& APainter, QColor AColor) {
  QPainterPath arrow;
  arrow.moveTo(8, 4);
  arrow.lineTo(27, 16);
  arrow.lineTo(8, 28);
  arrow.closeSubpath();
  APainter.setPen(QPen(AColor.darker(140), 1.5));
  APainter.setBrush(AColor);
  APainter.drawPath(arrow);
}

void DrawSquare(QPainter& APainter, QColor AColor) {
  APainter.setPen(QPen(AColor.darker(140), 1.5));
  APainter.setBrush(AColor);
  APainter.drawRoundedRect(QRectF(6, 6, 20, 20), 3, 3);
}

// Drawn with the pen only; round caps soften the ends of the 5-wide strokes.
void DrawCross(QPainter& APainter, QColor AColor) {
  APainter.setPen(QPen(AColor, 5, Qt::SolidLine, Qt::RoundCap));
  APainter.drawLine(QPointF(8, 8), QPointF(24, 24));
  APainter.drawLine(QPointF(24, 8), QPointF(8, 24));
}

void DrawFolder(QPainter& APainter, QColor AColor) {
  QPainterPath folder;
  folder.moveTo(3, 9);
  folder.lineTo(12, 9);
  folder.lineTo(15, 12);
  folder.lineTo(29, 12);
  folder.lineTo(29, 26);
  folder.lineTo(3, 26);
  folder.closeSubpath();
  APainter.setPen(QPen(AColor.darker(150), 1.5));
  APainter.setBrush(AColor);
  APainter.drawPath(folder);
}

void DrawTick(QPainter& APainter, QColor AColor) {
  QPainterPath tick;
  tick.moveTo(5, 17);
  tick.lineTo(13, 25);
  tick.lineTo(27, 8);
  APainter.setPen(QPen(AColor, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  APainter.drawPath(tick);
}

// A warning sign: a triangle with an exclamation mark.
void DrawWarning(QPainter& APainter, QColor AColor) {
  QPainterPath triangle;
  triangle.moveTo(16, 3);
  triangle.lineTo(30, 28);
  triangle.lineTo(2, 28);
  triangle.closeSubpath();
  APainter.setPen(QPen(AColor.darker(160), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  APainter.setBrush(AColor);
  APainter.drawPath(triangle);
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(Qt::black);
  // The mark is black on the yellow fill: a bar from y 10 to 21 and a dot from 22.5 to 26.5, both
  // above the triangle's base at 28.
  APainter.drawRoundedRect(QRectF(14, 10, 4, 11), 1.5, 1.5);
  APainter.drawEllipse(QRectF(14, 22.5, 4, 4));
}

struct TGlyphDef {
  void (*Draw)(QPainter&, QColor);
  QColor Colour;
};

// Indexed by TGlyph, so the entries must follow the enum's order: glAddFiles is the plus,
// glOptions the tick, glWarning the last.
const TGlyphDef GlyphDefs[] = {
    {DrawPlus, QColor(46, 160, 67)},  {DrawMinus, QColor(200, 60, 50)},
    {DrawPlay, QColor(40, 110, 200)}, {DrawSquare, QColor(200, 60, 50)},
    {DrawCross, QColor(200, 60, 50)}, {DrawFolder, QColor(230, 180, 60)},
    {DrawTick, QColor(40, 110, 200)}, {DrawWarning, QColor(240, 190, 30)},
};

}  // namespace

QIcon MakeGlyph(TGlyph AGlyph) {
  QPixmap pixmap(GlyphSize, GlyphSize);
  // A new QPixmap's content is undefined, so it is cleared to transparent before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // AGlyph is used straight as an index; it must be one of the eight TGlyph values.
  GlyphDefs[AGlyph].Draw(painter, GlyphDefs[AGlyph].Colour);
  // The painter ends before the pixmap is wrapped, so the icon gets the finished drawing.
  painter.end();
  return QIcon(pixmap);
}
