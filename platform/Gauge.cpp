/*
 * Computes a gauge's whole percentage and filled length in GaugeFill, and paints a bordered bar
 * widget from them. Each setter stores its value and schedules a repaint. The range setters keep
 * the minimum at or below the maximum, then re-clamp the progress through SetProgress. paintEvent
 * fills the whole rect with the palette's Dark colour and the one-pixel inset with the back
 * colour. It then draws the filled part from the left or from the bottom, and the centred
 * percentage when enabled.
 */
#include "platform/Gauge.h"

#include <QPainter>
#include <algorithm>

TGaugeFill GaugeFill(long long minValue, long long maxValue, long long progress, int length) {
  TGaugeFill fill;
  const long long span = maxValue - minValue;
  // An empty or inverted range returns a zero percentage and zero pixels, which also avoids
  // dividing by zero.
  if (span <= 0) return fill;
  // Example: range 0..200, progress 150, length 50 gives done 150 and percent 75. The filled
  // length is 50*75/100 = 37, since 37.5 is truncated.
  const long long done = std::clamp(progress, minValue, maxValue) - minValue;
  fill.PercentDone = static_cast<int>(done * 100 / span);
  // Pixels come from the truncated percentage, not from done, so bar and text always agree. A
  // negative length counts as 0.
  fill.FilledPixels = static_cast<int>(static_cast<long long>(std::max(length, 0)) * fill.PercentDone / 100);
  return fill;
}

QString GaugeText(int percentDone) { return QString::number(percentDone) + QLatin1Char('%'); }

// paintEvent covers every pixel, so Qt need not clear the background first.
TGauge::TGauge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TGauge::SetKind(TGaugeKind kind) {
  kind_ = kind;
  update();
}
void TGauge::SetForeColor(const QColor& color) {
  foreColor_ = color;
  update();
}
void TGauge::SetBackColor(const QColor& color) {
  backColor_ = color;
  update();
}
void TGauge::SetShowText(bool show) {
  showText_ = show;
  update();
}
void TGauge::SetMinValue(int value) {
  minValue_ = value;
  // Raising the maximum keeps the range from inverting. SetProgress then re-clamps the progress
  // into the new range and repaints.
  maxValue_ = std::max(maxValue_, minValue_);
  SetProgress(progress_);
}
void TGauge::SetMaxValue(int value) {
  maxValue_ = value;
  minValue_ = std::min(minValue_, maxValue_);
  SetProgress(progress_);
}
void TGauge::SetProgress(int value) {
  progress_ = std::clamp(value, minValue_, maxValue_);
  update();
}
// Length 0 because only the percentage is wanted here.
int TGauge::PercentDone() const { return GaugeFill(minValue_, maxValue_, progress_, 0).PercentDone; }

QSize TGauge::sizeHint() const {
  return kind_ == TGaugeKind::gkVerticalBar ? QSize(17, 100) : QSize(100, 17);
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A single dark border, then the bar inside it: filled areas, which cover
  // every device pixel at any device pixel ratio (the widget paints all of
  // itself).
  const QRect outer = rect();
  p.fillRect(outer, palette().color(QPalette::Dark));
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  // A widget two pixels or less across shows only the border.
  if (inner.isEmpty()) return;
  p.fillRect(inner, backColor_);
  const bool vertical = kind_ == TGaugeKind::gkVerticalBar;
  const TGaugeFill fill =
      GaugeFill(minValue_, maxValue_, progress_, vertical ? inner.height() : inner.width());
  if (fill.FilledPixels > 0) {
    // bottom() is inclusive, so the top is bottom - filled + 1. For example, inner rows 1..98 with
    // 10 filled give rows 89..98.
    const QRect bar = vertical
                          ? QRect(inner.left(), inner.bottom() - fill.FilledPixels + 1, inner.width(), fill.FilledPixels)
                          : QRect(inner.left(), inner.top(), fill.FilledPixels, inner.height());
    p.fillRect(bar, foreColor_);
  }
  if (showText_) {
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(inner, Qt::AlignCenter, GaugeText(fill.PercentDone));
  }
}
