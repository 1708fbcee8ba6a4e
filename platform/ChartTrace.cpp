/*
 * Turns the chart's display list into pixel segments. Each item's point is mapped by DataToPixel,
 * and TraceSegments walks the list, carrying the pen from item to item.
 */
#include "platform/ChartTrace.h"

namespace tavro {
namespace {

double Scale(double v, double lo, double hi, int pixels) {
  if (hi == lo) return 0.0;
  // Scaling by pixels - 1 puts Hi on the last column: with a width of 101 and a range of 0..1, x =
  // 0.5 lands on column 50.
  return (v - lo) / (hi - lo) * static_cast<double>(pixels - 1);
}

}  // namespace

TPixelPoint DataToPixel(const TChartRanges& r, int width, int height, double x, double y) {
  // Rows run downward, so the y value is subtracted from the bottom row.
  return {Scale(x, r.LoX, r.HiX, width), static_cast<double>(height - 1) - Scale(y, r.LoY, r.HiY, height)};
}

std::vector<TPixelSegment> TraceSegments(const std::vector<TChartItem>& items, const TChartRanges& ranges, int width,
                                         int height) {
  std::vector<TPixelSegment> segments;
  // The pen starts at the bottom-left pixel, (0, height - 1).
  TPixelPoint pen = DataToPixel(ranges, width, height, ranges.LoX, ranges.LoY);
  for (const TChartItem& item : items) {
    const TPixelPoint to = DataToPixel(ranges, width, height, item.X, item.Y);
    // A MoveTo draws nothing but still moves the pen.
    if (item.Op == TChartOp::DrawTo) segments.push_back({pen, to});
    pen = to;
  }
  return segments;
}

}  // namespace tavro
