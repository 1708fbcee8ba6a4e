#include "chords/FretUnit.h"

#include <QHideEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include "chords/FretPainter.h"
#include "platform/OuterSize.h"

namespace {

constexpr int kDesignedLeft = 40;
constexpr int kDesignedTop = 351;
constexpr int kDesignedWidth = 703;   // outer
constexpr int kDesignedHeight = 178;  // outer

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
  tavro_fret::PaintFretSteps(painter, pen_, palette().color(QPalette::WindowText), steps, width(), height());
}

void TFretboard::FormPaint() {
  QPainter painter(this);
  tavro_fret::BeginFretCanvas(painter, pen_);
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
  // The same marks at the same size on a window on the screen: the picture
  // already shows them (the sampler marks every loud buffer, mostly with the
  // note it marked last).
  if (marks_ == fingering && marksOuter_ == OuterSize() && testAttribute(Qt::WA_Mapped)) return;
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
