// The masked refit of each heard string (MeasureStrings): it stands only
// when its first partials, the ones that decide "heard", hold a share of
// the first fit's; and the fundamental its reading takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Strums of sampled strings (their partials a few cents off whole
// multiples, as a sampled guitar's lie), one string of which the tuner
// reads by its fundamental on the string alone, and so must the analyser:
//  - D2 67 cents flat in Drop D, its 2nd partial ten times its
//    fundamental, under D3 8 cents above that partial: the masked refit of
//    D2 moves onto D3's partials beside its 4th and 6th and loses the
//    fundamental that the first fit found clear of every other string;
//  - A2 61 cents sharp in Drop D at 415 Hz, D2 left out, its fundamental
//    5 cents sharp of the series its upper partials set: neither fit finds
//    it where the series puts it, but within the window's main lobe;
//  - D4 10 cents sharp in DADGAD at 415 Hz, faint, its fundamental 24
//    cents above D3's 2nd partial (23 dB louder) and D2's 4th between:
//    the first fit cannot part D4 from D3's 2nd, and the masked refit
//    finds D4's own fundamental, faint beside the first fit's partials
//    but not beside those the masks leave.
struct TTone {
  double Start;
  std::vector<double> Hz, Amplitude;
};
struct TSampledStrum {
  const char* Tuning;
  double A4;
  std::size_t String;  // the string read, lowest = 0
  std::vector<TTone> Tones;  // one per string played, the string read first
};

TEST(StrumRefit, FundamentalTheTunerReadsIsReadWhereTheFitsMissIt) {
  const TSampledStrum strums[] = {
      {"Drop D", 442.0, 0,
       {{0.30, {70.954, 141.843, 213.337, 283.554, 355.146, 426.061, 496.302, 567.835},
         {0.0041, 0.0422, 0.0103, 0.0042, 0.0014, 0.0019, 0.0017, 0.0020}},
        {0.32, {106.849, 213.053, 319.518, 426.711, 532.653, 639.411, 746.108, 853.660},
         {0.0022, 0.0063, 0.0039, 0.0035, 0.0009, 0.0007, 0.0005, 0.0005}},
        {0.34, {142.545, 285.176, 427.613, 569.796, 711.916, 855.106, 997.667, 1140.621},
         {0.0134, 0.0074, 0.0045, 0.0018, 0.0003, 0.0003, 0.0010, 0.0003}},
        {0.36, {198.709, 398.350, 597.159, 797.230}, {0.0078, 0.0026, 0.0008, 0.0007}},
        {0.38, {239.337, 479.704, 719.131, 960.144}, {0.0062, 0.0019, 0.0005, 0.0005}},
        {0.40, {331.288, 662.362, 993.524, 1324.695}, {0.0006, 0.0012, 0.0026, 0.0018}}}},
      {"Drop D", 415.0, 1,
       {{0.30, {107.546, 214.524, 321.726, 429.689, 536.366, 643.820, 751.314, 859.558},
         {0.0023, 0.0065, 0.0042, 0.0036, 0.0010, 0.0008, 0.0004, 0.0005}},
        {0.32, {143.202, 286.498, 429.590, 572.426, 715.198, 859.034, 1002.280, 1145.848},
         {0.0362, 0.0192, 0.0114, 0.0049, 0.0007, 0.0008, 0.0028, 0.0008}},
        {0.34, {184.868, 370.606, 555.572, 741.701}, {0.0176, 0.0058, 0.0018, 0.0016}},
        {0.36, {234.546, 470.106, 704.743, 940.925}, {0.0069, 0.0021, 0.0006, 0.0005}},
        {0.38, {306.488, 612.691, 919.017, 1225.343}, {0.0002, 0.0005, 0.0010, 0.0007}}}},
      {"DADGAD", 415.0, 5,
       {{0.40, {278.70, 557.60, 836.50, 1115.60}, {0.0006, 0.0002, 0.0001, 0.00005}},
        {0.30, {69.22, 138.45, 207.70, 276.90, 346.20, 415.50, 484.70, 554.00},
         {0.0020, 0.0100, 0.0080, 0.0060, 0.0030, 0.0020, 0.0015, 0.0010}},
        {0.32, {103.80, 207.62, 311.45, 415.30}, {0.0040, 0.0050, 0.0030, 0.0020}},
        {0.34, {137.40, 274.80, 412.30, 549.80, 687.30, 824.90, 962.50, 1100.00},
         {0.0060, 0.0140, 0.0060, 0.0030, 0.0015, 0.0010, 0.0007, 0.0005}}}},
  };
  const double rate = 44100.0;
  for (const TSampledStrum& strum : strums) {
    const TTuning& tuning = *FindTuning(strum.Tuning);
    std::vector<float> audio(static_cast<std::size_t>(3.0 * rate), 0.0f), alone(audio.size(), 0.0f);
    auto add = [&](const TTone& tone, std::vector<float>& into) {
      for (std::size_t j = 0; j < tone.Hz.size(); ++j)
        for (auto i = static_cast<std::size_t>(tone.Start * rate); i < into.size(); ++i) {
          const double t = static_cast<double>(i) / rate - tone.Start;
          into[i] += static_cast<float>(10.0 * tone.Amplitude[j] * std::exp(-t * (0.4 + 0.1 * static_cast<double>(j))) *
                                        std::sin(2.0 * M_PI * tone.Hz[j] * t + static_cast<double>(j)));
        }
    };
    const TTone& read = strum.Tones.front();
    add(read, alone);
    for (const TTone& tone : strum.Tones) add(tone, audio);
    TPitchEstimator estimator(rate, 0.02);
    std::vector<TPitchFrame> frames;
    estimator.Feed(alone, frames);
    std::vector<double> hz;
    for (const TPitchFrame& frame : frames)
      if (frame.Hz && frame.CentreSeconds >= read.Start + 0.3 && frame.CentreSeconds <= read.Start + 1.8)
        hz.push_back(*frame.Hz);
    ASSERT_FALSE(hz.empty()) << strum.Tuning;
    std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
    const double aloneHz = hz[hz.size() / 2];
    ASSERT_NEAR(CentsBetween(aloneHz, read.Hz[0]), 0.0, 1.0) << strum.A4;  // the tuner reads the fundamental
    const std::vector<TStrumReading> readings = Analyse(audio, rate, tuning, strum.A4, 1920);
    ASSERT_FALSE(readings.empty()) << strum.A4;
    const TStringReading& s = readings.back().Strings[strum.String];
    ASSERT_TRUE(s.Heard) << strum.A4;
    EXPECT_NEAR(CentsBetween(s.Hz, aloneHz), 0.0, 1.0) << strum.A4;
  }
}

}  // namespace
}  // namespace tavro
