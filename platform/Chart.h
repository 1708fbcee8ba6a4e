#pragma once
// A chart of ours for the input waveform: linear data ranges, no margins,
// scales or grid, a trace in one colour and width drawn from a display list,
// over a background picture tiled from the top-left corner.
//
// The display list is kept in data coordinates and mapped to pixels at the
// current size whenever the chart is painted (platform/ChartTrace.h), so the
// trace follows the widget when it is resized.
#include <sys/types.h>

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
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
  // looked for in the current directory). Looked at whenever a redraw is
  // prepared, and decoded again when it has changed; when it cannot be read
  // the plot area is plain white and the file is not tried again for the
  // life of the chart. Empty: plain white.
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

  // Identity of one version of the background file (stat's device, inode,
  // size, modification time).
  struct TFileStamp {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    time_t Seconds;
    long Nanoseconds;
    bool operator==(const TFileStamp&) const = default;
  };
  // True once the background picture failed to be read (never tried again).
  bool BackgroundGivenUp() const { return backgroundGivenUp_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The background tiled at the chart's size; null when the plot area is to
  // be plain white. Called by paintEvent.
  const QPixmap* Background();

  std::vector<tavro::TChartItem> items_;
  bool backgroundGivenUp_ = false;
  QPixmap tile_;                          // the picture as last decoded
  QString tileFile_;                      // the name it was decoded from
  std::optional<TFileStamp> tileStamp_;   // that file's version then
  QPixmap backdrop_;                      // tile_ tiled over the plot area
};
