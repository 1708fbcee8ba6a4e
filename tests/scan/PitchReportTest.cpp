// The text of tavro-scan --pitch's lines: signed cents with one decimal
// (never "-0.0"), the four tab-separated columns, and the empty columns of
// a frame without a pitch.
#include <gtest/gtest.h>

#include <cmath>

#include "scan/PitchReport.h"

namespace {

struct TCentsCase {
  double Cents;
  const char* Text;
};

class SignedCentsTest : public ::testing::TestWithParam<TCentsCase> {};

TEST_P(SignedCentsTest, OneDecimalWithASign) { EXPECT_EQ(tavro::SignedCents(GetParam().Cents), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(Cases, SignedCentsTest,
                         ::testing::Values(TCentsCase{3.24, "+3.2"}, TCentsCase{-0.44, "-0.4"},
                                           TCentsCase{0.0, "+0.0"}, TCentsCase{-0.0, "+0.0"},
                                           TCentsCase{-0.04, "+0.0"}, TCentsCase{0.04, "+0.0"},
                                           TCentsCase{-0.06, "-0.1"}, TCentsCase{49.96, "+50.0"},
                                           TCentsCase{-49.96, "-50.0"}, TCentsCase{12.0, "+12.0"}));

TEST(PitchReportLine, TimeHzNoteAndCentsTabSeparated) {
  tavro::TPitchFrame frame;
  frame.CentreSeconds = 1.0356;
  frame.Hz = 440.0 * std::exp2(4.7 / 1200.0);
  EXPECT_EQ(tavro::PitchReportLine(frame, 440.0), "1.036\t441.20\tA4\t+4.7");
  // A4 = 442 Hz: the same frequency is below its A4.
  EXPECT_EQ(tavro::PitchReportLine(frame, 442.0), "1.036\t441.20\tA4\t-3.2");
}

TEST(PitchReportLine, SharpsAndOctavesAsTheNoteBoxWritesThem) {
  tavro::TPitchFrame frame;
  frame.CentreSeconds = 0.0;
  frame.Hz = 440.0 * std::exp2(-15.0 / 12.0);  // F#3, exactly
  EXPECT_EQ(tavro::PitchReportLine(frame, 440.0), "0.000\t185.00\tF#3\t+0.0");
  frame.Hz = 261.6256;  // middle C
  EXPECT_EQ(tavro::PitchReportLine(frame, 440.0), "0.000\t261.63\tC4\t+0.0");
}

TEST(PitchReportLine, NoPitchLeavesTheLastThreeColumnsEmpty) {
  tavro::TPitchFrame frame;
  frame.CentreSeconds = 12.3456;
  EXPECT_EQ(tavro::PitchReportLine(frame, 440.0), "12.346\t\t\t");
}

}  // namespace
