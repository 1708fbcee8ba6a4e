/*
 * Checks the fret diagram's layout for a window size. ComputeFretGeometry turns an outer width and
 * height into fret, string, border, label and dot positions held in 64-bit coordinates.
 * FingeringMarks places an 8 by 8 box for each string that has a fret, using that geometry.
 * NeckSteps and MarkSteps turn the geometry and the marks into an ordered list of pen, line, text
 * and circle draw steps. Every expected value is worked by hand from the pitch formulas, so a
 * change to rounding or margins fails here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "chords/FretGeometry.h"

using tavro::ComputeFretGeometry;
using tavro::FingeringMarks;
using tavro::TFretGeometry;
using tavro::TMark;
using tavro::TRect64;

namespace {

// Returns each fret line's X in order, and fails the test if any fret line is not vertical.
std::vector<std::int64_t> FretXs(const TFretGeometry& g) {
  std::vector<std::int64_t> xs;
  for (const auto& l : g.FretLines) {
    EXPECT_EQ(l.From.X, l.To.X);
    xs.push_back(l.From.X);
  }
  return xs;
}

TEST(FretGeometry, DesignedSize_703x178) {
  const TFretGeometry g = ComputeFretGeometry(703, 178);
  // FretPitch rounds (W - 30) / 21, so 673 / 21 = 32.05 gives 32; StringPitch rounds (H - 60) / 5,
  // so 118 / 5 = 23.6 gives 24.
  EXPECT_EQ(g.FretPitch, 32);
  EXPECT_EQ(g.StringPitch, 24);
  const auto xs = FretXs(g);
  for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_EQ(xs[k], 10 + 32 * static_cast<std::int64_t>(k));
  EXPECT_EQ(xs.back(), 682);
  // Fret lines and both borders run from y = 10 down to H - 40 = 138.
  EXPECT_EQ(g.FretLines[5].From.Y, 10);
  EXPECT_EQ(g.FretLines[5].To.Y, 138);
  EXPECT_EQ(g.UpperBorder, (tavro::TLine64{{10, 10}, {682, 10}}));
  EXPECT_EQ(g.LowerBorder, (tavro::TLine64{{10, 138}, {682, 138}}));

  // The string gaps here are 19, 24, 24, 24 and 17, so the outer gaps differ from the pitch; each
  // label sits at x = 2, 8 pixels above its string.
  const std::int64_t strings[] = {20, 39, 63, 87, 111, 128};
  const char* names[] = {"E", "B", "G", "D", "A", "E"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(g.StringLines[i], (tavro::TLine64{{10, strings[i]}, {682, strings[i]}})) << "string " << i + 1;
    EXPECT_EQ(g.StringLabels[i].At, (tavro::TPoint64{2, strings[i] - 8}));
    EXPECT_EQ(g.StringLabels[i].Text, names[i]);
  }
  EXPECT_EQ(g.StringLabels[0].At, (tavro::TPoint64{2, 12}));
  EXPECT_EQ(g.StringLabels[5].At, (tavro::TPoint64{2, 120}));

  // Each fret number sits on the top row, 4 pixels left of its fret line.
  EXPECT_EQ(g.FretNumbers[0].At, (tavro::TPoint64{6, 0}));
  EXPECT_EQ(g.FretNumbers[21].At, (tavro::TPoint64{678, 0}));
  EXPECT_EQ(g.FretNumbers[21].Text, "21");

  // Each dot is a 6 by 6 box; dots 5 and 6 share a column, one above and one below the row the
  // other dots share.
  const std::int64_t lefts[] = {87, 151, 215, 279, 376, 376, 472, 536, 600, 664};
  const std::int64_t tops[] = {72, 72, 72, 72, 48, 96, 72, 72, 72, 72};
  for (std::size_t d = 0; d < 10; ++d) {
    EXPECT_EQ(g.Dots[d], (TRect64{lefts[d], tops[d], lefts[d] + 6, tops[d] + 6})) << "dot " << d + 1;
  }
}

TEST(FretGeometry, RoundsHalfToEven_713x175) {
  const TFretGeometry g = ComputeFretGeometry(713, 175);
  // 683 / 21 = 32.52 rounds up to 33, and 115 / 5 = 23 exactly.
  EXPECT_EQ(g.FretPitch, 33);
  EXPECT_EQ(g.StringPitch, 23);
  EXPECT_EQ(g.Dots[0].Top, 70) << "57.5 rounds to 58";
  EXPECT_EQ(g.Dots[4].Top, 46) << "34.5 rounds to 34";
  EXPECT_EQ(g.Dots[5].Top, 92) << "80.5 rounds to 80";
  EXPECT_EQ(g.Dots[9].Left, 674);
  EXPECT_EQ(g.Dots[9].Right, 680);
  EXPECT_EQ(g.FretLines[20].From.X, 670);
  EXPECT_EQ(g.FretLines[21].From.X, 703);
}

TEST(FretGeometry, OuterGapsAreNarrower_whenHMinus60IsAMultipleOf5) {
  // With H - 60 = 120 the pitch is exactly 24, yet the first and last gaps are still 19.
  const TFretGeometry g = ComputeFretGeometry(703, 180);  // S = 24 exactly
  EXPECT_EQ(g.StringPitch, 24);
  EXPECT_EQ(g.StringLines[1].From.Y - g.StringLines[0].From.Y, 19);
  EXPECT_EQ(g.StringLines[2].From.Y - g.StringLines[1].From.Y, 24);
  EXPECT_EQ(g.StringLines[5].From.Y - g.StringLines[4].From.Y, 19);
}

TEST(FretGeometry, TinyAndHugeSizes_doNotOverflow) {
  const TFretGeometry small = ComputeFretGeometry(0, 0);
  EXPECT_EQ(small.FretPitch, -1);   // -30/21 = -1.43
  EXPECT_EQ(small.StringPitch, -12);
  const TFretGeometry big = ComputeFretGeometry(INT32_MAX, INT32_MAX);
  EXPECT_EQ(big.FretPitch, 102261125);  // (2^31 - 31) / 21 = 102261125.0
  EXPECT_EQ(big.LowerBorder.From.Y, std::int64_t{INT32_MAX} - 40);
  EXPECT_EQ(big.FretLines[21].From.X, 10 + 21 * 102261125LL);
  EXPECT_EQ(big.Dots[9].Left, 2096353062LL);  // Round(20.5 * p) + 7
}

// One fingering: the fret for each of strings 1 to 6, with 99 for a string left unmarked, and the
// marks expected from it in string order.
struct MarkCase {
  const char* name;
  tavro::TFingering frets;
  std::vector<TMark> marks;
};

class Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(Marks, atTheDesignedSize) {
  const MarkCase& c = GetParam();
  EXPECT_EQ(FingeringMarks(ComputeFretGeometry(703, 178), 178, c.frets), c.marks);
}

// A box spans FretPitch * fret + 2 to + 10, so its right edge meets that fret's line (fret 3: 98
// to 106, with the line at 106). It reaches 4 pixels above and below its string (string 1 at y 20
// gives 16 to 24). Frets past 21 or below 0 still get boxes, off the neck.
INSTANTIATE_TEST_SUITE_P(
    Fingerings, Marks,
    ::testing::Values(
        MarkCase{"c_major", {0, 1, 0, 2, 3, 99},
                 {{1, {2, 16, 10, 24}}, {2, {34, 35, 42, 43}}, {3, {2, 59, 10, 67}}, {4, {66, 83, 74, 91}},
                  {5, {98, 107, 106, 115}}}},
        MarkCase{"nothing", {99, 99, 99, 99, 99, 99}, {}},
        MarkCase{"bottom_string", {99, 99, 99, 99, 99, 5}, {{6, {162, 124, 170, 132}}}},
        MarkCase{"beyond_fret_21", {24, 99, 99, 99, 99, 99}, {{1, {770, 16, 778, 24}}}},
        MarkCase{"negative", {99, -1, 99, 99, 99, 99}, {{2, {-30, 35, -22, 43}}}},
        MarkCase{"huge",
                 {INT32_MAX, INT32_MIN, 99, 99, 99, 99},
                 {{1, {32LL * INT32_MAX + 2, 16, 32LL * INT32_MAX + 10, 24}},
                  {2, {32LL * INT32_MIN + 2, 35, 32LL * INT32_MIN + 10, 43}}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FretGeometry, HugeFretsAtHugeSize_stayExact) {
  const TFretGeometry g = ComputeFretGeometry(INT32_MAX, INT32_MAX);
  // String 6 lies at H - 50, so its box top is H - 54; the lefts multiply a pitch near 10^8 by a
  // 32-bit fret without wrapping.
  const auto marks = FingeringMarks(g, INT32_MAX, {INT32_MAX, 99, 99, 99, 99, INT32_MIN});
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].Box.Left, 102261125LL * INT32_MAX + 2);
  EXPECT_EQ(marks[1].Box.Right, 102261125LL * INT32_MIN + 10);
  EXPECT_EQ(marks[1].Box.Top, std::int64_t{INT32_MAX} - 54);
}

TEST(FretSteps, NeckOrderAndPenChanges) {
  const auto steps = tavro::NeckSteps(ComputeFretGeometry(703, 178));
  using K = tavro::TDrawKind;
  // The order is a black pen, two borders, width 2, yellow, then 44 fret steps that open with the
  // text "0" and a line, then grey, twelve string steps, black, and the ten dots as circles.
  ASSERT_EQ(steps.size(), 1u + 2 + 1 + 1 + 44 + 1 + 12 + 1 + 10);
  EXPECT_EQ(steps[0].Kind, K::PenColor);
  EXPECT_EQ(steps[0].Color, tavro::TDrawColor::Black);
  EXPECT_EQ(steps[1].Kind, K::Line);  // borders before the width changes
  EXPECT_EQ(steps[2].Kind, K::Line);
  EXPECT_EQ(steps[3].Kind, K::PenWidth);
  EXPECT_EQ(steps[3].Width, 2);
  EXPECT_EQ(steps[4].Color, tavro::TDrawColor::Yellow);
  EXPECT_EQ(steps[5].Kind, K::Text);
  EXPECT_EQ(steps[5].Label.Text, "0");
  EXPECT_EQ(steps[6].Kind, K::Line);
  EXPECT_EQ(steps[49].Color, tavro::TDrawColor::Grey);
  EXPECT_EQ(steps[62].Color, tavro::TDrawColor::Black);
  EXPECT_EQ(steps.back().Kind, K::Circle);
  // MarkSteps puts one red pen change before one circle per mark, so 5 marks give 6 steps.
  const auto marks = tavro::MarkSteps(FingeringMarks(ComputeFretGeometry(703, 178), 178, {0, 1, 0, 2, 3, 99}));
  ASSERT_EQ(marks.size(), 6u);
  EXPECT_EQ(marks[0].Color, tavro::TDrawColor::Red);
  for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_EQ(marks[i].Kind, K::Circle);
}

// A box ending at x = 0 still counts as overlapping, while one ending at -22 does not; boxes at
// the INT64 limits must compare without wrapping.
TEST(FretSteps, Overlaps_cullsWhatLiesWhollyOutside) {
  EXPECT_TRUE(tavro::Overlaps({2, 16, 10, 24}, 1, 695, 151));
  EXPECT_TRUE(tavro::Overlaps({-8, 16, 0, 24}, 1, 695, 151));
  EXPECT_FALSE(tavro::Overlaps({-30, 16, -22, 24}, 1, 695, 151));
  EXPECT_FALSE(tavro::Overlaps({770, 16, 778, 24}, 1, 695, 151));
  EXPECT_FALSE(tavro::Overlaps({INT64_MAX - 8, 0, INT64_MAX, 8}, 1, 695, 151));
  EXPECT_FALSE(tavro::Overlaps({INT64_MIN, 0, INT64_MIN + 8, 8}, 1, 695, 151));
}

}  // namespace
