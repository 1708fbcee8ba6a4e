#pragma once
// The gauge (TGauge of the forms): a bar that fills by Progress within
// [MinValue, MaxValue], horizontal (filling from the left) or vertical
// (filling from the bottom), in a bar colour over a background colour, with
// an optional centred percentage text, inside a single one-pixel border.
//
// Used by the control form for the level meter Gauge1 (vertical, no text)
// and the media progress Gauge2 (horizontal, percentage text). It paints
// itself: a styled QProgressBar would move its text. The arithmetic lives in
// GaugeFill so it is tested without a widget.
#include <QColor>
#include <QWidget>

enum class TGaugeKind {
  gkHorizontalBar,  // fills from the left edge
  gkVerticalBar,    // fills from the bottom edge
};

// What a gauge shows for a progress: the whole percentage done and the
// filled length of the bar in pixels.
struct TGaugeFill {
  int PercentDone = 0;  // 0..100, truncated towards zero
  int FilledPixels = 0;  // 0..length
  bool operator==(const TGaugeFill&) const = default;
};

// The percentage done for progress in [minValue, maxValue] (progress already
// clamped; an empty range gives 0), truncated, and the filled part of a bar
// of length pixels (length >= 0), truncated from the percentage as the
// form library's gauge does: length * percent / 100.
TGaugeFill GaugeFill(long long minValue, long long maxValue, long long progress, int length);

// The percentage text drawn on a gauge: the number followed by "%" ("42%").
QString GaugeText(int percentDone);

class TGauge : public QWidget {
  Q_OBJECT
 public:
  explicit TGauge(QWidget* parent = nullptr);

  TGaugeKind Kind() const { return kind_; }
  void SetKind(TGaugeKind kind);
  // Colour of the filled bar.
  QColor ForeColor() const { return foreColor_; }
  void SetForeColor(const QColor& color);
  // Colour of the unfilled part.
  QColor BackColor() const { return backColor_; }
  void SetBackColor(const QColor& color);
  // Whether the percentage done is drawn, centred.
  bool ShowText() const { return showText_; }
  void SetShowText(bool show);

  // The range. A minimum above the maximum (or a maximum below the minimum)
  // is raised/lowered to the other bound, so the range is never inverted;
  // the progress is clamped again to the new range.
  int MinValue() const { return minValue_; }
  void SetMinValue(int value);
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int value);
  // Clamped into [MinValue, MaxValue] on writing.
  int Progress() const { return progress_; }
  void SetProgress(int value);
  // PercentDone of the current progress (0..100).
  int PercentDone() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TGaugeKind kind_ = TGaugeKind::gkHorizontalBar;
  QColor foreColor_ = Qt::black;
  QColor backColor_ = Qt::white;
  bool showText_ = true;
  int minValue_ = 0;
  int maxValue_ = 100;
  int progress_ = 0;
};
