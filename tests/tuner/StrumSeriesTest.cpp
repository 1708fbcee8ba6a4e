// One string's series in a strum read as the single-string tuner reads the
// string alone (TunerHz).
#include <gtest/gtest.h>

#include <cmath>

#include "tuner/StrumSeries.h"

namespace tavro {
namespace {

TSeriesPartial Partial(int number, double hz, double observed, double own) {
  TSeriesPartial p;
  p.Number = number;
  p.Hz = hz;
  p.Observed = observed;
  p.Own = own;
  p.Explained = own;
  return p;
}

// A D2 (73.4 Hz) with a faint fundamental, found 4.7 cents sharp, whose 3rd
// partial a lower string's partial (A1's 4th) covers and took entirely. The
// tuner, hearing the string alone, hears that 3rd partial too, finds the
// fundamental under 1 % of the power and reads the 4th partial, its
// strongest, divided by 4; counting only the shares left to the string, it
// would read the fundamental's peak.
TEST(StrumSeries, PartialTakenByAnotherStringStillCountsInThePowerTheTunerHears) {
  TStringSeries s;
  s.F = 73.4;
  s.Heard = true;
  s.Partials = {Partial(1, 73.4 * std::exp2(4.7 / 1200.0), 0.1, 0.1), Partial(2, 146.8, 0.5, 0.5),
                Partial(3, 220.2, 1.0, 0.0), Partial(4, 293.6, 0.8, 0.8)};
  EXPECT_NEAR(1200.0 * std::log2(TunerHz(s) / 73.4), 0.0, 0.1);
}

}  // namespace
}  // namespace tavro
