// The masked refit of each heard string (MeasureStrings): it stands only
// when its first partials, the ones that decide "heard", hold a share of
// the first fit's.
#include <gtest/gtest.h>

#include <vector>

#include "tests/tuner/StrumCases.h"
#include "tuner/NoteNames.h"

namespace tavro {
namespace {

// D2 20 cents flat, its partials as loud as its fundamental, under D3, A2
// and D4 (16 cents sharp): with the other strings' first partials masked,
// the refit through what is left of D2's would read it 23 cents off; what
// it finds among D2's first partials is faint beside the first fit's, so
// the first fit stands.
TEST(StrumRefit, RefitOnlyThroughHighPartialsKeepsTheFirstFit) {
  const TCase c{"DADGAD", 440.0, 44100.0, {-20, 5, -3, 4, -6, 16}, {}, 1e-4, 0.02, 4.0, 0.0};
  const TTuning& tuning = *FindTuning(c.Tuning);
  std::vector<double> truth;
  const std::vector<float> audio = Strum(c, tuning, truth);
  const std::vector<TStrumReading> readings = Analyse(audio, c.Rate, tuning, c.A4, 1920);
  ASSERT_FALSE(readings.empty());
  const TStrumReading& last = readings.back();
  ASSERT_EQ(last.Strings.size(), truth.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    ASSERT_TRUE(last.Strings[i].Heard) << "string " << i;
    EXPECT_NEAR(CentsBetween(last.Strings[i].Hz, truth[i]), 0.0, 1.0) << "string " << i;
  }
}

}  // namespace
}  // namespace tavro
