/*
 * Checks how chart data coordinates become pixel positions and how a list of MoveTo and DrawTo
 * items becomes line segments. DataToPixel maps the low x bound to pixel 0 and the high one to
 * width minus 1, and flips y so the low bound lands on the bottom row, height minus 1.
 * TraceSegments keeps a pen: each DrawTo adds one segment from the pen to its point, and each
 * MoveTo only moves the pen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ChartTrace.h"

using tavro::DataToPixel;
using tavro::TChartItem;
using tavro::TChartOp;
using tavro::TChartRanges;
using tavro::TPixelPoint;
using tavro::TraceSegments;

namespace {

// Field order is x low, x high, y low, y high: 2048 samples across, levels 0 to 255 up.
const TChartRanges kInput{0.0, 2048.0, 0.0, 255.0};

TEST(ChartMapping, RangesSpanTheWholePlotArea) {
  EXPECT_EQ(DataToPixel(kInput, 395, 217, 0, 0), (TPixelPoint{0, 216}));
  EXPECT_EQ(DataToPixel(kInput, 395, 217, 2048, 255), (TPixelPoint{394, 0}));
  // X is x / 2048 * 394, so 1024 gives exactly 197.
  EXPECT_EQ(DataToPixel(kInput, 395, 217, 1024, 0).X, 197.0);
  // 128 of 255 lies about halfway up.
  EXPECT_NEAR(DataToPixel(kInput, 395, 217, 0, 128).Y, 216.0 * 127.0 / 255.0, 1e-9);
  // Sample 2047 stops just short of the right edge.
  EXPECT_LT(DataToPixel(kInput, 395, 217, 2047, 0).X, 394.0);
  EXPECT_GT(DataToPixel(kInput, 395, 217, 2047, 0).X, 393.0);
}

TEST(ChartMapping, FollowsTheSize) {
  EXPECT_EQ(DataToPixel(kInput, 801, 256, 2048, 0), (TPixelPoint{800, 255}));
  EXPECT_EQ(DataToPixel(kInput, 801, 256, 1024, 255), (TPixelPoint{400, 0}));
}

TEST(ChartMapping, EmptyRange_mapsToTheLowEdge) {
  const TChartRanges flat{5.0, 5.0, 1.0, 1.0};
  // A range of zero width maps any value to the low edge, X 0 and Y 49 on a 50-row area, rather
  // than dividing by zero.
  EXPECT_EQ(DataToPixel(flat, 100, 50, 7.0, 9.0), (TPixelPoint{0, 49}));
}

// The handler's trace: move to (0, 128), then draw to (n, sn) for every sample.
std::vector<TChartItem> Trace(const std::vector<int>& samples) {
  // Starting at level 128 puts the pen on the middle row, so the first segment runs from there to
  // sample 0.
  std::vector<TChartItem> items{{TChartOp::MoveTo, 0.0, 128.0}};
  for (std::size_t n = 0; n < samples.size(); ++n)
    items.push_back({TChartOp::DrawTo, static_cast<double>(n), static_cast<double>(samples[n])});
  return items;
}

TEST(ChartTrace, Silence_isOneHorizontalLineHalfwayUp) {
  const auto segments = TraceSegments(Trace(std::vector<int>(2048, 128)), kInput, 395, 217);
  ASSERT_EQ(segments.size(), 2048u);
  const double half = 216.0 * 127.0 / 255.0;
  for (const auto& s : segments) {
    EXPECT_DOUBLE_EQ(s.From.Y, half);
    EXPECT_DOUBLE_EQ(s.To.Y, half);
  }
  EXPECT_EQ(segments.front().From, (TPixelPoint{0, half}));
  // 2047 / 2048 * 394 is about 393.8, so the last sample stops short of the right edge.
  EXPECT_DOUBLE_EQ(segments.back().To.X, 2047.0 / 2048.0 * 394.0);
}

TEST(ChartTrace, Zigzag_runsFromBottomToTop) {
  std::vector<int> samples(2048);
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = n % 2 == 0 ? 0 : 255;
  const auto segments = TraceSegments(Trace(samples), kInput, 395, 217);
  ASSERT_EQ(segments.size(), 2048u);
  EXPECT_DOUBLE_EQ(segments[0].To.Y, 216.0);  // from the start point down to sample 0
  for (std::size_t n = 1; n < segments.size(); ++n) {
    EXPECT_DOUBLE_EQ(segments[n].From.Y, n % 2 == 1 ? 216.0 : 0.0);
    EXPECT_DOUBLE_EQ(segments[n].To.Y, n % 2 == 1 ? 0.0 : 216.0);
    EXPECT_EQ(segments[n].From, segments[n - 1].To);
  }
}

TEST(ChartTrace, MoveToBreaksTheLine_andThePenStartsAtTheLowCorner) {
  const std::vector<TChartItem> items = {{TChartOp::DrawTo, 2048, 255},
                                         {TChartOp::MoveTo, 0, 255},
                                         {TChartOp::MoveTo, 1024, 0},
                                         {TChartOp::DrawTo, 2048, 0}};
  const auto segments = TraceSegments(items, kInput, 395, 217);
  // The leading DrawTo starts from data (0, 0), the bottom-left pixel; of the two MoveTos only the
  // last counts, and neither adds a segment.
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].From, (TPixelPoint{0, 216}));
  EXPECT_EQ(segments[0].To, (TPixelPoint{394, 0}));
  EXPECT_EQ(segments[1].From, (TPixelPoint{197, 216}));
  EXPECT_TRUE(TraceSegments({}, kInput, 395, 217).empty());
}

}  // namespace
