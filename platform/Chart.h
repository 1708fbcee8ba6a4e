#pragma once
// A chart of ours for the input waveform: linear data ranges, no margins,
// scales or grid, a trace in one colour and width drawn from a display list,
// over a background picture tiled from the top-left corner.
//
// The display list is kept in data coordinates and mapped to pixels at the
// current size whenever the chart is painted (platform/ChartTrace.h), so the
// trace follows the widget when it is resized.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/ChartTrace.h"

class TChart : public QWidget {
  Q_OBJECT

 public:
  explicit TChart(QWidget* parent = nullptr);

  // --- settings ---
  tavro::TChartRanges Ranges;             // data units; default 0..1 on both axes
  QColor DataColor = QColor(0, 255, 0);   // colour of the trace (lime)
  int LineWidth = 1;                      // width of the trace in pixels
  // The background picture's file name, opened as given (a bare name is
  // looked for in the current directory). Read whenever a redraw is
  // prepared; when it cannot be read the plot area is plain white and the
  // file is not tried again for the life of the chart. Empty: plain white.
  QString BackgroundFile;

  // --- the four operations (called by the data-notification handler) ---
  // Empties the display list.
  void ClearGraph();
  // Appends an item that sets the pen position to (x, y) without drawing.
  void MoveTo(double x, double y);
  // Appends an item that draws a line from the pen position to (x, y).
  void DrawTo(double x, double y);
  // When the chart is visible, redraws it at once: background, then the
  // items in order. Later repaints draw the current list in the same way.
  void ShowGraph();

  const std::vector<tavro::TChartItem>& DisplayList() const { return items_; }
  // True once the background picture failed to be read (never tried again).
  bool BackgroundGivenUp() const { return backgroundGivenUp_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<tavro::TChartItem> items_;
  bool backgroundGivenUp_ = false;
};
