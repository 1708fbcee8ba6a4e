#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "tests/tuner/StrumCases.h"
#include "tuner/Decimator.h"
#include "tuner/StrumAnalyser.h"
#include "tuner/StrumSpectrum.h"
#include "tuner/StrumStrings.h"
#include "tuner/Tunings.h"

namespace tavro {
namespace {

class StrumAnalyserCases : public ::testing::TestWithParam<TCase> {};

TEST_P(StrumAnalyserCases, EveryStringReadsItsCentsOrNotHeard) {
  const TCase& c = GetParam();
  const TTuning* tuning = FindTuning(c.Tuning);
  ASSERT_NE(tuning, nullptr);
  std::vector<double> truth;
  const std::vector<float> audio = Strum(c, *tuning, truth);
  const std::vector<TStrumReading> readings = Analyse(audio, c.Rate, *tuning, c.A4, 1920);
  ASSERT_FALSE(readings.empty());
  const TStrumReading& first = readings.front();
  EXPECT_NEAR(first.OnsetSeconds, 0.3, 0.05);
  EXPECT_LE(first.UntilSeconds, first.OnsetSeconds + 1.0);
  const TStrumReading& last = readings.back();
  EXPECT_TRUE(last.Final);
  EXPECT_EQ(last.Strum, 0);
  ASSERT_EQ(last.Strings.size(), tuning->Strings.size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    const TStringReading& s = last.Strings[i];
    EXPECT_EQ(s.Note, tuning->Strings[i]);
    if (truth[i] == 0.0) {
      EXPECT_FALSE(s.Heard) << "string " << i << " was left out; reads " << s.Hz;
      continue;
    }
    ASSERT_TRUE(s.Heard) << "string " << i;
    EXPECT_NEAR(CentsBetween(s.Hz, truth[i]), 0.0, 1.0) << "string " << i;
    EXPECT_NEAR(s.Cents, CentsBetween(truth[i], s.TargetHz), 1.0) << "string " << i;
    // The first reading, within a second, is close already.
    ASSERT_TRUE(first.Strings[i].Heard) << "string " << i;
    EXPECT_NEAR(CentsBetween(first.Strings[i].Hz, truth[i]), 0.0, 2.0) << "string " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, StrumAnalyserCases,
    ::testing::Values(
        // in tune, a down strum
        TCase{"Standard E", 440.0, 44100.0, {0, 0, 0, 0, 0, 0}, {}, 0.0, 0.02},
        // E4 played 3 cents off E2's 4th harmonic, beating against it
        TCase{"Standard E", 440.0, 44100.0, {0, 0, 0, 0, 0, 3}, {1, 2, 3, 4}, 0.0, 0.005},
        TCase{"4-string bass", 440.0, 8000.0, {-10, 20, 0, 5}, {}, 5e-5, 0.03},
        // E1 left out: its comb meets A1's 3rd, 6th, ... partials (a fourth
        // above) and has no partial of its own
        TCase{"4-string bass", 440.0, 48000.0, {0, 5, 76, 82}, {0}, 1e-4, 0.01},
        // E2 45 cents sharp above a B1 that fades in 2 s: the lower strings'
        // partials the search weighs down lie where E2's first two sound,
        // not all over its comb (B1's partials every 62 Hz)
        TCase{"7-string B", 440.0, 44100.0, {0, 45, 0, 0, 0, 0, -7}, {}, 1e-4, 0.02, 2.0},
        // E4 6 cents above E2's 4th harmonic, louder than E2's own partials
        // there: E4's partials on E2's 4th, 8th, 12th ... must not pull
        // E2's fit (nor its reading) onto E4's quarter
        TCase{"Standard E", 440.0, 48000.0, {16, -14, -22, 32, -1, 23}, {}, 1e-4, 0.02}));

// Strums the analyser does not yet measure to the cent: E2 beside its
// harmonics' left-out strings (it reads 1.7 cents off), a low string far
// off under an up strum, strings left out where others' harmonics sound
// in an open tuning, seven strings at 22 kHz. Run with --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(
    DISABLED_Open, StrumAnalyserCases,
    ::testing::Values(
        TCase{"Standard E", 442.0, 44100.0, {3, -2, 5, 1, 0, 0}, {4, 5}, 1e-4, 0.01},
        TCase{"Standard E", 440.0, 48000.0, {-35, 12, 90, -8, 4, -60}, {}, 2e-4, -0.04},
        TCase{"Open D", 415.0, 32000.0, {0, -6, 7, 0, 2, -3}, {2, 4}, 1e-4, 0.03},
        TCase{"DADGAD", 440.0, 96000.0, {-20, 5, 0, 15, -15, 8}, {5}, 5e-5, 0.06},
        TCase{"7-string B", 440.0, 22050.0, {4, 0, -7, 3, 0, 1, -2}, {}, 1e-4, 0.015}));

// The harmonic traps: E4 (E2's 4th harmonic) and B3 (near E2's 3rd) left
// out of a strum, and G3 left out where B1's 3rd partial sounds 108 cents
// below it (past the semitone a string may be off), are not heard, and
// every string played is.
TEST(StrumAnalyser, StringsLeftOutUnderOthersHarmonicsAreNotHeard) {
  const TCase cases[] = {
      {"Standard E", 442.0, 44100.0, {3, -2, 5, 1, 0, 0}, {4, 5}, 1e-4, 0.01},
      {"7-string B", 442.0, 44100.0, {-8, 0, 0, 0, 0, 0, 0}, {4}, 1e-4, 0.02},
  };
  for (const TCase& c : cases) {
    const TTuning& tuning = *FindTuning(c.Tuning);
    std::vector<double> truth;
    const std::vector<TStrumReading> readings = Analyse(Strum(c, tuning, truth), c.Rate, tuning, c.A4, 1920);
    ASSERT_FALSE(readings.empty()) << c.Tuning;
    for (std::size_t i = 0; i < truth.size(); ++i)
      EXPECT_EQ(readings.back().Strings[i].Heard, truth[i] > 0.0) << c.Tuning << ", string " << i;
  }
}

// A lone tone (another instrument, a resonance) at twice the pitch of a
// string left out, with a faint one (-50 dB) at its fundamental and nothing
// at its 3rd partial, does not make that string heard: a plucked string's
// 2nd partial does not stand alone far above its neighbours.
TEST(StrumAnalyser, LoneToneAtAnOctaveOfAStringLeftOutIsNotHeard) {
  const TCase c{"Drop D", 440.0, 44100.0, {-5, 8, 0, 3, 0, -2}, {3, 4}, 1e-4, 0.02};
  const TTuning& tuning = *FindTuning(c.Tuning);
  std::vector<double> truth;
  std::vector<float> audio = Strum(c, tuning, truth);
  const double toneHz = 2.0 * NoteHz(tuning.Strings[4], c.A4) * std::exp2(50.0 / 1200.0);
  for (std::size_t i = 0; i < audio.size(); ++i) {
    const double t = static_cast<double>(i) / c.Rate;
    if (t >= 0.3)
      audio[i] += static_cast<float>(std::exp(-(t - 0.3) / 1.5) * (0.03 * std::sin(2.0 * M_PI * toneHz * t) +
                                                                    1e-4 * std::sin(M_PI * toneHz * t)));
  }
  const std::vector<TStrumReading> readings = Analyse(audio, c.Rate, tuning, c.A4, 1920);
  ASSERT_FALSE(readings.empty());
  for (std::size_t i = 0; i < truth.size(); ++i)
    EXPECT_EQ(readings.back().Strings[i].Heard, truth[i] > 0.0) << "string " << i << " reads " << readings.back().Strings[i].Hz;
}

// A bright low string rings far up its series: E2 (its partials at whole
// multiples, as a sampled string's) with its 17th to 22nd partials ringing
// on, loud and even, B3 left out. B3's 6th partial lies on E2's 18th,
// above the partials E2 is fitted with; E2 claims it (its series is smooth
// there), which leaves B3 nothing of its own: B3 is not heard.
TEST(StrumAnalyser, LowStringsPartialsAboveItsFitDoNotMakeAStringLeftOutHeard) {
  const TCase c{"Standard E", 440.0, 44100.0, {0, 4, -3, 2, 0, -5}, {4}, 0.0, 0.02};
  const TTuning& tuning = *FindTuning(c.Tuning);
  std::vector<double> truth;
  std::vector<float> audio = Strum(c, tuning, truth);
  const double e2 = NoteHz(tuning.Strings[0], c.A4);
  for (std::size_t i = 0; i < audio.size(); ++i) {
    const double t = static_cast<double>(i) / c.Rate;
    if (t < 0.3) continue;
    double high = 0.0;
    for (int j = 17; j <= 22; ++j) high += std::sin(2.0 * M_PI * j * e2 * (t - 0.3) + j);
    audio[i] += static_cast<float>(0.01 * std::exp(-(t - 0.3) / 3.0) * high);
  }
  const std::vector<TStrumReading> readings = Analyse(audio, c.Rate, tuning, c.A4, 1920);
  ASSERT_FALSE(readings.empty());
  for (std::size_t i = 0; i < truth.size(); ++i)
    EXPECT_EQ(readings.back().Strings[i].Heard, truth[i] > 0.0) << "string " << i << " reads " << readings.back().Strings[i].Cents;
}

// A sampled string's partials are not always whole multiples (its pitch
// drifts while it rings): A2 with a faint fundamental and its 2nd partial,
// the strongest, 8 cents sharp of twice the fundamental, the others at
// whole multiples. A tuner reads that 2nd partial, halved, on the string
// alone; so does the analyser in a strum, though the series' fit puts the
// 2nd partial 8 cents lower.
TEST(StrumAnalyser, StrongestPartialOffTheSeriesIsReadAsTheTunerReadsIt) {
  const TCase c{"Standard E", 440.0, 44100.0, {-5, 0, 6, -3, 2, 4}, {1}, 1e-4, 0.02};
  const TTuning& tuning = *FindTuning(c.Tuning);
  std::vector<double> truth;
  std::vector<float> audio = Strum(c, tuning, truth);
  const double f = NoteHz(tuning.Strings[1], c.A4) * std::exp2(-20.0 / 1200.0), start = 0.32;
  const double amplitudes[] = {0.002, 0.05, 0.04, 0.035, 0.03, 0.025, 0.02, 0.015, 0.01, 0.008};
  std::vector<float> alone(audio.size(), 0.0f);
  for (std::size_t i = static_cast<std::size_t>(start * c.Rate); i < audio.size(); ++i) {
    const double t = static_cast<double>(i) / c.Rate - start;
    double sum = 0.0;
    for (int j = 1; j <= 10; ++j) {
      const double hz = j * f * (j == 2 ? std::exp2(8.0 / 1200.0) : 1.0);
      sum += amplitudes[j - 1] * std::exp(-t * (0.8 + 0.2 * j)) * std::sin(2.0 * M_PI * hz * t + j);
    }
    alone[i] = static_cast<float>(sum);
    audio[i] += alone[i];
  }
  TPitchEstimator estimator(c.Rate, 0.02);
  std::vector<TPitchFrame> frames;
  estimator.Feed(alone, frames);
  std::vector<double> hz;
  for (const TPitchFrame& frame : frames)
    if (frame.Hz && frame.CentreSeconds >= start + 0.3 && frame.CentreSeconds <= start + 1.8) hz.push_back(*frame.Hz);
  ASSERT_FALSE(hz.empty());
  std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
  const double aloneHz = hz[hz.size() / 2];
  ASSERT_NEAR(CentsBetween(aloneHz, f), 8.0, 1.0);  // the tuner reads the 2nd partial
  const std::vector<TStrumReading> readings = Analyse(audio, c.Rate, tuning, c.A4, 1920);
  ASSERT_FALSE(readings.empty());
  const TStringReading& a2 = readings.back().Strings[1];
  ASSERT_TRUE(a2.Heard);
  EXPECT_NEAR(CentsBetween(a2.Hz, aloneHz), 0.0, 1.0);
}

// D3 with a faint fundamental, a 4th partial standing far above its
// neighbours (a body resonance) and no 6th (plucked at a sixth of its
// length), with G3, in DADGAD: D4, left out, would have its fundamental on
// D3's 2nd and its 2nd on D3's 4th. What stands out at D3's 4th counts as
// D4's 2nd partial no louder than what D3 leaves at D4's fundamental or
// D4's 3rd (a lone tone at a string's octave is no string): D4 is not heard.
TEST(StrumAnalyser, LowerStringsResonanceAtAnOctaveOfAStringLeftOutIsNotHeard) {
  const double rate = 44100.0, a4 = 440.0;
  const TTuning& tuning = *FindTuning("DADGAD");
  struct TTone {
    std::size_t String;
    double Cents, Start;
  };
  const TTone tones[] = {{2, 0.0, 0.30}, {3, 3.0, 0.33}};
  std::vector<float> audio(static_cast<std::size_t>(3.0 * rate), 0.0f);
  for (const TTone& tone : tones) {
    const double f = NoteHz(tuning.Strings[tone.String], a4) * std::exp2(tone.Cents / 1200.0);
    for (int j = 1; j <= 10; ++j) {
      const bool d3 = tone.String == 2;
      const double amplitude = 0.1 / j * (d3 && j == 4 ? 6.0 : 1.0) * (d3 && j == 6 ? 0.0 : 1.0) * (d3 && j == 1 ? 0.3 : 1.0) * (d3 && j == 2 ? 0.7 : 1.0);
      for (auto i = static_cast<std::size_t>(tone.Start * rate); i < audio.size(); ++i) {
        const double t = static_cast<double>(i) / rate - tone.Start;
        audio[i] += static_cast<float>(amplitude * std::exp(-t * (0.6 + 0.2 * j)) * std::sin(2.0 * M_PI * j * f * t + j));
      }
    }
  }
  const std::vector<TStrumReading> readings = Analyse(audio, rate, tuning, a4, 1920);
  ASSERT_FALSE(readings.empty());
  for (std::size_t i = 0; i < tuning.Strings.size(); ++i)
    EXPECT_EQ(readings.back().Strings[i].Heard, i == 2 || i == 3) << "string " << i << " reads " << readings.back().Strings[i].Hz;
  EXPECT_NEAR(readings.back().Strings[3].Cents, 3.0, 1.0);
}

// A low string with a faint fundamental (a sampled guitar's, through a
// small body) whose 2nd partial lies on a string played an octave above it
// is heard by its odd partials, which the upper string does not share.
TEST(StrumAnalyser, FaintFundamentalUnderAStringAnOctaveAboveIsHeard) {
  const double rate = 44100.0, a4 = 440.0;
  const TTuning& tuning = *FindTuning("DADGAD");
  struct TTone {
    std::size_t String;
    double Cents, Start, FirstPartial;  // the fundamental's amplitude relative to 1 / j
  };
  const TTone tones[] = {{0, -4.0, 0.30, 1.0}, {1, 2.0, 0.32, 0.005}, {4, 5.0, 0.36, 1.0}, {5, -7.0, 0.38, 1.0}};
  std::vector<float> audio(static_cast<std::size_t>(3.0 * rate), 0.0f);
  for (const TTone& tone : tones) {
    const double f = NoteHz(tuning.Strings[tone.String], a4) * std::exp2(tone.Cents / 1200.0);
    for (int j = 1; j <= 10; ++j) {
      const double amplitude = 0.1 / j * (j == 1 ? tone.FirstPartial : 1.0);
      for (auto i = static_cast<std::size_t>(tone.Start * rate); i < audio.size(); ++i) {
        const double t = static_cast<double>(i) / rate - tone.Start;
        audio[i] += static_cast<float>(amplitude * std::exp(-t * (0.6 + 0.2 * j)) * std::sin(2.0 * M_PI * j * f * t + j));
      }
    }
  }
  const std::vector<TStrumReading> readings = Analyse(audio, rate, tuning, a4, 1920);
  ASSERT_FALSE(readings.empty());
  const TStringReading& low = readings.back().Strings[1];
  ASSERT_TRUE(low.Heard);
  EXPECT_NEAR(low.Cents, 2.0, 1.0);
  EXPECT_TRUE(readings.back().Strings[4].Heard);
}

// Each string of the case measured in the strum's stretch from 0.5 to 2 s
// (decimated by 4, as the analyser reads a guitar), following previousHz
// when it is given; truthHz: each string alone.
std::vector<TStringMeasure> MeasureStretch(const TCase& c, std::vector<double>& truthHz,
                                           std::span<const double> previousHz = {}) {
  const TTuning& tuning = *FindTuning(c.Tuning);
  const std::vector<float> audio = Strum(c, tuning, truthHz);
  const int factor = 4;
  const TDecimator decimator(factor);
  std::vector<float> decimated;
  for (std::size_t at = static_cast<std::size_t>(0.5 * c.Rate); at < static_cast<std::size_t>(2.0 * c.Rate); at += factor)
    decimated.push_back(decimator.At(audio, at));
  TStrumSpectrum spectrum;
  spectrum.Analyse(decimated, c.Rate / factor);
  std::vector<double> targets;
  for (const int note : tuning.Strings) targets.push_back(NoteHz(note, c.A4));
  return MeasureStrings(spectrum, targets, 0.36 * c.Rate / factor, previousHz);
}

// A string whose last reading lies on a lower string's partial (a short
// first stretch could not part them) moves to the fundamental in its band
// whose partials above the first are its own, even when that one lies on a
// lower partial too: A3 14 cents sharp, 2 cents above A2's 2nd partial,
// followed from D2's 3rd (D2 55 cents flat, with partials as loud as its
// fundamental, as a guitar body leaves a low string's). Also when the
// lower string's fit found no peak of its own at that partial: D4 26
// cents sharp in Open G, followed from D2's 4th, whose peak blends into
// D4's fundamental.
TEST(StrumAnalyser, StringFollowedOntoALowerPartialMovesToItsOwnSeries) {
  struct TFollow {
    TCase Case;
    std::size_t String;
    int LowerPartial;  // of the lowest string, where the string is followed from
  };
  const TFollow follows[] = {
      {{"DADGAD", 440.0, 44100.0, {-55, 12, 4, -12, 14, 63}, {}, 1e-4, 0.02, 4.0, 0.0}, 4, 3},
      {{"Open G", 440.0, 44100.0, {0, 3, -2, 4, -5, 26}, {}, 1e-4, 0.02}, 5, 4},
  };
  for (const TFollow& f : follows) {
    std::vector<double> truth;
    std::vector<double> previous;
    for (const TStringMeasure& m : MeasureStretch(f.Case, truth)) previous.push_back(m.Heard ? m.Hz : 0.0);
    ASSERT_NEAR(CentsBetween(previous[f.String], truth[f.String]), 0.0, 1.0) << f.Case.Tuning;
    previous[f.String] = f.LowerPartial * truth[0];
    const std::vector<TStringMeasure> followed = MeasureStretch(f.Case, truth, previous);
    ASSERT_TRUE(followed[f.String].Heard) << f.Case.Tuning;
    EXPECT_NEAR(CentsBetween(followed[f.String].Hz, truth[f.String]), 0.0, 1.0) << f.Case.Tuning;
  }
}

TEST(StrumAnalyser, RefusesWhatItCannotAnalyse) {
  const TTuning& standard = *FindTuning("Standard E");
  EXPECT_THROW(TStrumAnalyser(7999.0, standard, 440.0), std::invalid_argument);
  EXPECT_THROW(TStrumAnalyser(96001.0, standard, 440.0), std::invalid_argument);
  EXPECT_THROW(TStrumAnalyser(44100.0, *FindTuning("Chromatic"), 440.0), std::invalid_argument);
  EXPECT_THROW(TStrumAnalyser(44100.0, standard, 0.0), std::invalid_argument);
}

TEST(StrumAnalyser, ReadingsDoNotDependOnTheBlockSize) {
  const TCase c{"Drop D", 440.0, 44100.0, {5, -5, 0, 0, 10, 0}, {}, 1e-4, 0.02};
  std::vector<double> truth;
  std::vector<float> audio = Strum(c, *FindTuning(c.Tuning), truth);
  // Two strums, the second 3 s after the first.
  const std::vector<float> again = audio;
  audio.insert(audio.end(), again.begin(), again.end());
  const auto a = Analyse(audio, c.Rate, *FindTuning(c.Tuning), c.A4, 441);
  const auto b = Analyse(audio, c.Rate, *FindTuning(c.Tuning), c.A4, audio.size());
  ASSERT_EQ(a.size(), b.size());
  int finals = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Strum, b[i].Strum);
    EXPECT_EQ(a[i].Final, b[i].Final);
    EXPECT_EQ(a[i].UntilSeconds, b[i].UntilSeconds);
    for (std::size_t s = 0; s < a[i].Strings.size(); ++s) EXPECT_EQ(a[i].Strings[s].Hz, b[i].Strings[s].Hz);
    finals += a[i].Final ? 1 : 0;
  }
  EXPECT_EQ(finals, 2);
  EXPECT_NEAR(a.back().OnsetSeconds, 3.3, 0.05);
}

// A strum sounding from the stream's first sample (a recording cut at the
// attack) is a strum at 0 s, read like any other.
TEST(StrumAnalyser, StrumAtTheStreamsStartIsRead) {
  const TCase c{"Standard E", 440.0, 44100.0, {0, 0, 12, 0, -8, 0}, {}, 1e-4, 0.02};
  std::vector<double> truth;
  std::vector<float> audio = Strum(c, *FindTuning(c.Tuning), truth);
  audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(0.3 * c.Rate));
  const auto readings = Analyse(audio, c.Rate, *FindTuning(c.Tuning), c.A4, 4096);
  ASSERT_FALSE(readings.empty());
  const TStrumReading& last = readings.back();
  EXPECT_TRUE(last.Final);
  EXPECT_NEAR(last.OnsetSeconds, 0.0, 0.03);
  for (std::size_t s = 0; s < last.Strings.size(); ++s) {
    ASSERT_TRUE(last.Strings[s].Heard) << last.Strings[s].Note;
    EXPECT_NEAR(CentsBetween(last.Strings[s].Hz, truth[s]), 0.0, 1.0) << last.Strings[s].Note;
  }
}

TEST(StrumAnalyser, SilenceAndOneStringAreNoStrum) {
  const TTuning& standard = *FindTuning("Standard E");
  const std::vector<float> silence(44100 * 3, 0.0f);
  EXPECT_TRUE(Analyse(silence, 44100.0, standard, 440.0, 4096).empty());
  TStiffString a;
  a.Hz = 110.0;
  a.StartSeconds = 0.3;
  EXPECT_TRUE(Analyse(StrumStiffStrings({a}, 44100.0, 3.0), 44100.0, standard, 440.0, 4096).empty());
  // Also one string sounding from the stream's start.
  a.StartSeconds = 0.0;
  EXPECT_TRUE(Analyse(StrumStiffStrings({a}, 44100.0, 3.0), 44100.0, standard, 440.0, 4096).empty());
}

}  // namespace
}  // namespace tavro
