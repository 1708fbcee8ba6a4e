/*
 * Draws each button's glyph as filled triangles, rectangles or an ellipse on a 15 x 11 grid,
 * translated so that the grid sits centred in the given area. A disabled glyph is drawn twice:
 * first in white one pixel down and right, then in grey at the origin, so a white edge shows below
 * and to the right of it. The other looks fill the shape once, in the glyph colour or in black.
 * The painter's state is saved before all of this and restored after it.
 */
#include "player/ButtonGlyphs.h"

#include <QPainter>
#include <QPolygon>

namespace {

// Glyph shapes on a 15 x 11 grid, left-top at the origin.
void DrawShape(QPainter& p, TMPBtnType button, const QColor& c) {
  // No pen, so shapes are only filled and keep exactly their grid size.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  auto tri = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
    p.drawPolygon(QPolygon({QPoint(x0, y0), QPoint(x1, y1), QPoint(x2, y2)}));
  };
  switch (button) {
    case btPlay: tri(4, 0, 4, 10, 10, 5); break;
    case btPause:
      p.drawRect(4, 0, 3, 11);
      p.drawRect(9, 0, 3, 11);
      break;
    case btStop: p.drawRect(3, 1, 9, 9); break;
    case btNext:
      tri(2, 0, 2, 10, 8, 5);
      tri(7, 0, 7, 10, 13, 5);
      p.drawRect(13, 0, 2, 11);
      break;
    case btPrev:
      p.drawRect(0, 0, 2, 11);
      tri(8, 0, 8, 10, 2, 5);
      tri(13, 0, 13, 10, 7, 5);
      break;
    case btStep:
      tri(3, 0, 3, 10, 8, 5);
      p.drawRect(10, 0, 2, 11);
      break;
    case btBack:
      p.drawRect(3, 0, 2, 11);
      tri(12, 0, 12, 10, 7, 5);
      break;
    case btRecord: p.drawEllipse(QRect(3, 0, 10, 10)); break;
    case btEject:
      tri(2, 6, 13, 6, 7, 0);
      p.drawRect(2, 8, 12, 3);
      break;
  }
}

}  // namespace

QColor GlyphColor(TMPBtnType button) {
  switch (button) {
    case btPlay: return QColor(0, 128, 0);
    case btPause: return QColor(192, 160, 0);
    case btStop: return QColor(192, 0, 0);
    case btNext:
    case btPrev: return QColor(0, 0, 192);
    case btStep:
    case btBack: return QColor(0, 128, 128);
    case btRecord: return QColor(224, 0, 0);
    case btEject: return QColor(128, 0, 128);
  }
  return Qt::black;
}

void DrawButtonGlyph(QPainter& painter, const QRect& area, TMPBtnType button, TGlyphLook look) {
  constexpr int kW = 15, kH = 11;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Integer centring: a 26 x 27 face puts the grid 5 pixels right and 8 down.
  const QPoint origin(area.left() + (area.width() - kW) / 2, area.top() + (area.height() - kH) / 2);
  if (look == TGlyphLook::Disabled) {
    painter.translate(origin + QPoint(1, 1));
    DrawShape(painter, button, Qt::white);
    // Undoes the (1, 1) offset so the grey copy lands on the grid origin.
    painter.translate(-1, -1);
    DrawShape(painter, button, QColor(128, 128, 128));
  } else {
    painter.translate(origin);
    DrawShape(painter, button, look == TGlyphLook::Colored ? GlyphColor(button) : QColor(Qt::black));
  }
  painter.restore();
}
