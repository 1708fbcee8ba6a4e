#pragma once
// The chart's display list and its mapping from data coordinates to pixels,
// apart from any widget. Core: no Qt. Used by TChart (platform/Chart.h).
#include <vector>

namespace tavro {

// One item of the display list, in data coordinates (the units of the
// chart's ranges).
enum class TChartOp {
  MoveTo,  // sets the pen position without drawing
  DrawTo,  // a straight line from the pen position to (X, Y), which becomes the pen position
};
struct TChartItem {
  TChartOp Op = TChartOp::MoveTo;
  double X = 0.0;
  double Y = 0.0;
  bool operator==(const TChartItem&) const = default;
};

// The data ranges: LoX at the left edge, HiX at the right edge, LoY at the
// bottom edge, HiY at the top edge (linear axes).
struct TChartRanges {
  double LoX = 0.0;
  double HiX = 1.0;
  double LoY = 0.0;
  double HiY = 1.0;
};

// A point in pixels of the plot area, origin top-left, x to the right, y down.
struct TPixelPoint {
  double X = 0.0;
  double Y = 0.0;
  bool operator==(const TPixelPoint&) const = default;
};

struct TPixelSegment {
  TPixelPoint From;
  TPixelPoint To;
  bool operator==(const TPixelSegment&) const = default;
};

// Maps (x, y) onto a plot area of width x height pixels, linearly: LoX to
// pixel column 0, HiX to column width - 1, HiY to row 0, LoY to row
// height - 1. An empty range (Lo == Hi) maps everything to its low edge.
TPixelPoint DataToPixel(const TChartRanges& ranges, int width, int height, double x, double y);

// The line segments the display list draws at the given size, in list order.
// The pen starts at (LoX, LoY).
std::vector<TPixelSegment> TraceSegments(const std::vector<TChartItem>& items, const TChartRanges& ranges, int width,
                                         int height);

}  // namespace tavro
