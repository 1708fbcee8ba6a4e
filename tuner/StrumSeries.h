#pragma once
// One string's harmonic series as MeasureStrings (tuner/StrumStrings) finds
// it in a strum's spectrum, and the reading a single-string tuner would
// show for it. Core: no Qt. Used by MeasureStrings only.
#include <vector>

namespace tavro {

struct TSeriesPartial {
  int Number = 1;          // j, 1 for the fundamental
  double Hz = 0.0;         // where its peak was found
  double Observed = 0.0;   // the peak's amplitude
  double Own = 0.0;        // what is left after the other strings' share
  double Explained = 0.0;  // the share this string lends to strings above (set once heard)
};

struct TStringSeries {
  double F = 0.0;  // Hz; partial j at j F (1 + B j^2)
  double B = 0.0;  // the stretch of a stiff string, about 0 .. 1e-3
  std::vector<TSeriesPartial> Partials;  // by Number, ascending
  bool Heard = false;
  double OwnEnergy = 0.0;  // of the partials that decide "heard"
  double PartialHz(int j) const { return j * F * (1.0 + B * j * j); }
};

// The pitch, Hz, that a single-string tuner (TPitchEstimator) shows for
// the series alone. From 70 Hz up it reads the first partial alone, or,
// when that holds less than TPitchEstimator::kWeakPartial of the string's
// power, the strongest of the next partials up to the 6th (below 4.4 kHz)
// divided by its number; a partial that another string shares is read
// where the fit puts it. Below 70 Hz it reads one period of the waveform,
// whose length the partials set together by their power: the lag that best
// repeats sum_j A_j^2 cos(2 pi p_j t) lies near sum A_j^2 p_j j / sum A_j^2
// p_j^2, so a stiff string reads a little sharp of its fundamental there.
double TunerHz(const TStringSeries& s);

}  // namespace tavro
