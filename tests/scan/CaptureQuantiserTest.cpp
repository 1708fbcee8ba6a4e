// The last step into the capture format: full-scale float to unsigned 8
// bits, as GStreamer's audioconvert quantises (triangular dither of +-1
// step, rounding to the nearest), and unchanged for samples on the grid.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "scan/CaptureQuantiser.h"

namespace {

TEST(CaptureQuantiser, withoutDither_everyGridValueComesOutUnchanged) {
  tavro::TCaptureQuantiser q(false);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(q.Quantise(static_cast<float>(v - 128) / 128.0F), v) << v;
}

TEST(CaptureQuantiser, withoutDither_roundsToTheNearestStep_aHalfUp) {
  tavro::TCaptureQuantiser q(false);
  EXPECT_EQ(q.Quantise(0.3F / 128.0F), 128);
  EXPECT_EQ(q.Quantise(0.7F / 128.0F), 129);
  EXPECT_EQ(q.Quantise(0.5F / 128.0F), 129);
  EXPECT_EQ(q.Quantise(-0.5F / 128.0F), 128);
}

// The shares measured on audioconvert's U8 output for a constant input:
// 0.0 gives 127, 128, 129 about 12.5 %, 75 %, 12.5 % of the time; a quarter
// step above gives a mean a quarter step above 128.
TEST(CaptureQuantiser, dither_isTriangularOverOneStepEachWay_andUnbiased) {
  constexpr int kCount = 200000;
  for (const double step : {0.0, 0.25, 0.5, -0.75}) {
    tavro::TCaptureQuantiser q(true);
    std::map<int, int> seen;
    double sum = 0;
    for (int i = 0; i < kCount; ++i) {
      const int v = q.Quantise(static_cast<float>(step / 128.0));
      ++seen[v];
      sum += v;
    }
    EXPECT_NEAR(sum / kCount, 128.0 + step, 0.01) << step;
    for (const auto& [value, count] : seen) EXPECT_LE(std::abs(value - (128.0 + step)), 1.5) << step;
    if (step == 0.0) {
      EXPECT_NEAR(double(seen[128]) / kCount, 0.75, 0.01);
      EXPECT_NEAR(double(seen[127]) / kCount, 0.125, 0.01);
      EXPECT_NEAR(double(seen[129]) / kCount, 0.125, 0.01);
    }
  }
}

TEST(CaptureQuantiser, clipsAtBothEnds_andABrokenSampleIsNearSilence) {
  tavro::TCaptureQuantiser q(true);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(q.Quantise(1.0F), 255);
    EXPECT_EQ(q.Quantise(4.0F), 255);
    EXPECT_LE(q.Quantise(-1.0F), 1);
    EXPECT_EQ(q.Quantise(-4.0F), 0);
    EXPECT_NEAR(q.Quantise(std::numeric_limits<float>::quiet_NaN()), 128, 1);
  }
}

TEST(CaptureQuantiser, sameInput_sameBytes_everyTime) {
  std::vector<float> in(5000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.3F * std::sin(0.05F * float(i));
  std::vector<std::uint8_t> a(in.size()), b(in.size());
  tavro::TCaptureQuantiser(true).Quantise(in, a);
  tavro::TCaptureQuantiser(true).Quantise(in, b);
  EXPECT_EQ(a, b);
}

}  // namespace
