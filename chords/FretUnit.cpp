#include "chords/FretUnit.h"

#include <QHideEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <limits>

#include "platform/OuterSize.h"

namespace {

constexpr int kDesignedLeft = 40;
constexpr int kDesignedTop = 351;
constexpr int kDesignedWidth = 703;   // outer
constexpr int kDesignedHeight = 178;  // outer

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

TFretboard::TFretboard(QWidget* parent) : QWidget(parent, Qt::Window), pen_(QColor(0, 0, 0), 1) {
  setObjectName(QStringLiteral("Fretboard"));
  setWindowTitle(QStringLiteral("Fretboard"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);  // the background is erased before each paint
  // Without a frame the client is the whole designed outer size; once the
  // window manager has framed the window, the frame is taken off.
  move(kDesignedLeft, kDesignedTop);
  resize(kDesignedWidth, kDesignedHeight);
  TOuterSize::Keep(this, QSize(kDesignedWidth, kDesignedHeight));
}

QSize TFretboard::OuterSize() const {
  // frameGeometry() is the widget's geometry until the window manager has
  // told Qt the frame; without a window manager there is none.
  return frameGeometry().size();
}

void TFretboard::Replay(QPainter& painter, const std::vector<tavro::TDrawStep>& steps) {
  const std::int64_t w = width();
  const std::int64_t h = height();
  for (const tavro::TDrawStep& s : steps) {
    switch (s.Kind) {
      case tavro::TDrawKind::PenColor:
        pen_.setColor(ColorOf(s.Color));
        painter.setPen(pen_);
        break;
      case tavro::TDrawKind::PenWidth:
        pen_.setWidth(s.Width);
        painter.setPen(pen_);
        break;
      case tavro::TDrawKind::Line:
        painter.drawLine(Clamp(s.Line.From.X), Clamp(s.Line.From.Y), Clamp(s.Line.To.X), Clamp(s.Line.To.Y));
        break;
      case tavro::TDrawKind::Text: {
        const QString text = QString::fromLatin1(s.Label.Text.data(), static_cast<qsizetype>(s.Label.Text.size()));
        const QRect at(Clamp(s.Label.At.X), Clamp(s.Label.At.Y), 1, 1);
        if (!tavro::Overlaps({s.Label.At.X, s.Label.At.Y, s.Label.At.X, s.Label.At.Y}, 64, w, h)) break;
        // Texts take the font's colour (the window-text colour), not the pen's.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(at, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        painter.setPen(pen_);
        break;
      }
      case tavro::TDrawKind::Circle:
        // Circles wholly outside the window are skipped: the window clips them.
        if (!tavro::Overlaps(s.Box, pen_.width(), w, h)) break;
        painter.drawEllipse(QRectF(static_cast<qreal>(s.Box.Left), static_cast<qreal>(s.Box.Top),
                                   static_cast<qreal>(s.Box.Right - s.Box.Left),
                                   static_cast<qreal>(s.Box.Bottom - s.Box.Top)));
        break;
    }
  }
}

void TFretboard::FormPaint() {
  QPainter painter(this);
  painter.setPen(pen_);
  painter.setBrush(QColor(255, 255, 255));          // the canvas brush: solid white
  painter.setBackground(QColor(255, 255, 255));     // texts on opaque white
  painter.setBackgroundMode(Qt::OpaqueMode);
  const QSize outer = OuterSize();
  const tavro::TFretGeometry g = tavro::ComputeFretGeometry(outer.width(), outer.height());
  Replay(painter, tavro::NeckSteps(g));
  if (marks_) Replay(painter, tavro::MarkSteps(tavro::FingeringMarks(g, outer.height(), *marks_)));
}

void TFretboard::paintEvent(QPaintEvent*) { FormPaint(); }

void TFretboard::FormResize() {
  if (isVisible()) repaint();
}

void TFretboard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new outer size takes the marks off. The resize that gives the window
  // its designed outer size once the frame is known keeps that size, and so
  // the marks.
  if (marks_ && OuterSize() != marksOuter_) marks_.reset();
  FormResize();
}

void TFretboard::MarkFrets(const tavro::TFingering& fingering) {
  if (!isVisible()) {
    marks_.reset();  // nothing of them reaches the screen, now or later
    return;
  }
  marks_ = fingering;
  marksOuter_ = OuterSize();
  // A window shown a moment ago (the chord choice shows it and marks at
  // once) is not on the screen yet and Qt drops a repaint before that; its
  // first paint, the expose, draws the marks.
  if (testAttribute(Qt::WA_Mapped)) {
    repaint();
  } else {
    update();
  }
}

void TFretboard::hideEvent(QHideEvent* event) {
  // Closed or minimized: the window comes back without the marks. A window
  // that is only minimized keeps its picture, so it is drawn afresh.
  if (marks_) {
    marks_.reset();
    update();
  }
  QWidget::hideEvent(event);
}

void TFretboard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Restored from minimized: the window is drawn afresh, without the marks.
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
    marks_.reset();
    update();
  }
}
