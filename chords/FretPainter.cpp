#include "chords/FretPainter.h"

#include <QRect>
#include <QString>
#include <algorithm>

namespace tavro_fret {
namespace {

QColor ColorOf(tavro::TDrawColor c) {
  switch (c) {
    case tavro::TDrawColor::Black: return QColor(0, 0, 0);
    case tavro::TDrawColor::Yellow: return QColor(255, 255, 0);
    case tavro::TDrawColor::Grey: return QColor(128, 128, 128);
    case tavro::TDrawColor::Red: return QColor(255, 0, 0);
  }
  return QColor(0, 0, 0);
}

// Lines are horizontal or vertical, so clamping each end to a range the
// raster engine handles keeps the visible part of the line exact.
constexpr std::int64_t kFar = 1 << 24;
int Clamp(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -kFar, kFar)); }

}  // namespace

void BeginFretCanvas(QPainter& painter, const QPen& pen) {
  painter.setPen(pen);
  painter.setBrush(QColor(255, 255, 255));       // the canvas brush: solid white
  painter.setBackground(QColor(255, 255, 255));  // texts on opaque white
  painter.setBackgroundMode(Qt::OpaqueMode);
}

void PaintFretSteps(QPainter& painter, QPen& pen, const QColor& textColor,
                    const std::vector<tavro::TDrawStep>& steps, std::int64_t w, std::int64_t h) {
  for (const tavro::TDrawStep& s : steps) {
    switch (s.Kind) {
      case tavro::TDrawKind::PenColor:
        pen.setColor(ColorOf(s.Color));
        painter.setPen(pen);
        break;
      case tavro::TDrawKind::PenWidth:
        pen.setWidth(s.Width);
        painter.setPen(pen);
        break;
      case tavro::TDrawKind::Line:
        painter.drawLine(Clamp(s.Line.From.X), Clamp(s.Line.From.Y), Clamp(s.Line.To.X), Clamp(s.Line.To.Y));
        break;
      case tavro::TDrawKind::Text: {
        const QString text = QString::fromLatin1(s.Label.Text.data(), static_cast<qsizetype>(s.Label.Text.size()));
        const QRect at(Clamp(s.Label.At.X), Clamp(s.Label.At.Y), 1, 1);
        if (!tavro::Overlaps({s.Label.At.X, s.Label.At.Y, s.Label.At.X, s.Label.At.Y}, 64, w, h)) break;
        // Texts take the font's colour, not the pen's.
        painter.setPen(textColor);
        painter.drawText(at, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        painter.setPen(pen);
        break;
      }
      case tavro::TDrawKind::Circle:
        // Circles wholly outside the view are skipped: the view clips them.
        if (!tavro::Overlaps(s.Box, pen.width(), w, h)) break;
        painter.drawEllipse(QRectF(static_cast<qreal>(s.Box.Left), static_cast<qreal>(s.Box.Top),
                                   static_cast<qreal>(s.Box.Right - s.Box.Left),
                                   static_cast<qreal>(s.Box.Bottom - s.Box.Top)));
        break;
    }
  }
}

}  // namespace tavro_fret
