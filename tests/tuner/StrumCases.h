// Synthetic strums of stiff strings for the strum analyser's tests: a case
// (tuning, A4, rate, each string's cents, the strings left out), its audio
// with each string's truth as the tuner reads it alone, and the analyser's
// readings of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "synth/StiffStrings.h"
#include "tuner/PitchEstimator.h"
#include "tuner/StrumAnalyser.h"
#include "tuner/Tunings.h"

namespace tavro {

struct TCase {
  const char* Tuning;
  double A4;
  double Rate;
  std::vector<double> Cents;   // per string, lowest first
  std::vector<int> LeftOut;    // string indices (lowest = 0) not played
  double Inharmonicity;        // B of every string
  double SpreadSeconds;        // between two strings' attacks; negative: an up strum
  double LowestDecaySeconds = 4.0;  // the lowest string's time to fall by 60 dB (the others' 4 s)
  double LowestRolloff = 1.0;       // the lowest string's partials fall as 1 / j^this (the others' 1 or 1.4)
};

// What the tuner's estimator reads on the string alone: the median of its
// frames from 0.3 to 1.8 s (a stiff string reads a little above its
// fundamental, as a single-string tuner shows it).
inline double AloneHz(TStiffString s, double rate) {
  s.StartSeconds = 0.0;
  TPitchEstimator estimator(rate, 0.02);
  std::vector<TPitchFrame> frames;
  estimator.Feed(StrumStiffStrings({s}, rate, 2.0, 7), frames);
  std::vector<double> hz;
  for (const TPitchFrame& f : frames)
    if (f.Hz && f.CentreSeconds >= 0.3 && f.CentreSeconds <= 1.8) hz.push_back(*f.Hz);
  if (hz.empty()) return 0.0;
  std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
  return hz[hz.size() / 2];
}

// One strum of the case's strings, the lowest at 0.3 s (or the highest, for
// an up strum), 3 s long; truthHz: each string alone, 0 for one left out.
inline std::vector<float> Strum(const TCase& c, const TTuning& tuning, std::vector<double>& truthHz) {
  std::vector<TStiffString> strings;
  const std::size_t n = tuning.Strings.size();
  truthHz.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double target = NoteHz(tuning.Strings[i], c.A4);
    TStiffString s;
    s.Inharmonicity = c.Inharmonicity * (i < n / 2 ? 0.5 : 1.0);  // wound strings stretch less
    s.Hz = target * std::exp2(c.Cents[i] / 1200.0) / std::sqrt(1.0 + s.Inharmonicity);
    const double order = c.SpreadSeconds >= 0 ? static_cast<double>(i) : static_cast<double>(n - 1 - i);
    s.StartSeconds = 0.3 + order * std::abs(c.SpreadSeconds);
    s.Level = 0.12 + 0.05 * static_cast<double>((i * 7) % 3);
    s.PickPosition = 0.13 + 0.02 * static_cast<double>(i);
    s.Rolloff = i < 3 ? 1.0 : 1.4;
    if (i == 0) {
      s.DecaySeconds = c.LowestDecaySeconds;
      s.Rolloff = c.LowestRolloff;
    }
    bool left = false;
    for (const int l : c.LeftOut) left = left || l == static_cast<int>(i);
    truthHz[i] = left ? 0.0 : AloneHz(s, c.Rate);
    if (!left) strings.push_back(s);
  }
  return StrumStiffStrings(strings, c.Rate, 3.0, 7);
}

inline std::vector<TStrumReading> Analyse(const std::vector<float>& audio, double rate, const TTuning& tuning, double a4,
                                   std::size_t block) {
  TStrumAnalyser analyser(rate, tuning, a4);
  std::vector<TStrumReading> readings;
  for (std::size_t at = 0; at < audio.size(); at += block)
    analyser.Feed(std::span<const float>(audio).subspan(at, std::min(block, audio.size() - at)), readings);
  analyser.Finish(readings);
  return readings;
}

}  // namespace tavro
