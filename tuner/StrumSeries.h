#pragma once
// One string's harmonic series as MeasureStrings (tuner/StrumStrings) finds
// it in a strum's spectrum: the search for its fundamental, its partials
// and the fit of its frequency and stretch, and the reading a single-string
// tuner would show for it. Core: no Qt. Used by MeasureStrings only.
#include <cstddef>
#include <span>
#include <vector>

#include "tuner/StrumSpectrum.h"

namespace tavro {

struct TSeriesPartial {
  int Number = 1;          // j, 1 for the fundamental
  double Hz = 0.0;         // where its peak was found
  double Observed = 0.0;   // the peak's amplitude
  double Own = 0.0;        // what is left after the other strings' share
  double Explained = 0.0;  // the share the strings above may not claim (Own until SetExplained caps it)
};

struct TStringSeries {
  double F = 0.0;  // Hz; partial j at j F (1 + B j^2)
  double B = 0.0;  // the stretch of a stiff string, about 0 .. 1e-3
  std::vector<TSeriesPartial> Partials;  // by Number, ascending
  bool Heard = false;
  double OwnEnergy = 0.0;  // of the partials that decide "heard"
  double UpperEnergy = 0.0;  // the part of OwnEnergy in the partials above the first
  // Partials above the fitted ones, as high as the strings above weigh
  // theirs for "heard", each with the share (Explained) it claims there.
  std::vector<TSeriesPartial> Beyond;
  double PartialHz(int j) const { return j * F * (1.0 + B * j * j); }
};

// Partials of a string fitted at most (MeasureStrings fits them in rounds
// of FindPartials and Fit; FindBeyond takes those above).
inline constexpr int kMostPartials = 16;

// A lower string's partial may stand this many times above its larger
// neighbour before the rest of it is left to an upper string (the spectral
// smoothness of a plucked string's partials).
inline constexpr double kSmoothness = 1.25;

// The half width of the analysis window's main lobe, in resolutions of the
// stretch (TStrumSpectrum::ResolutionHz): two partials closer than this
// blend into one peak.
inline constexpr double kMainLobeResolutions = 2.0;

// The amplitude that partials explain at hz (Hz): their Explained shares
// through the window's kernel (resolution: ResolutionHz of the spectrum).
double ExplainedAt(std::span<const TSeriesPartial> partials, double hz, double resolution);

// The other heard strings' amplitude at hz (Hz): their explained partials
// (ExplainedAt).
double OthersAt(const std::vector<TStringSeries>& series, std::size_t self, double hz, double resolution);

// The fundamental, Hz, in [lo, hi] Hz whose first partials (up to 6, below
// highestHz) gather the most of residual (magnitudes at binHz spacing),
// each partial above the first counting no more than kSmoothness times its
// larger neighbour, and one in upperBands (pairs of lowest and highest Hz:
// where an upper string's first partials may sound) no more than
// kSmoothness times the first.
double SearchFundamental(const std::vector<float>& residual, double binHz, double lo, double hi, double highestHz,
                         std::span<const double> upperBands = {});

// Each of s's partials' share that is plausibly the string's own, in the
// same order: its Own amplitude, and for a partial above the first no more
// than its Explained share nor than kSmoothness times the larger amplitude
// observed at its neighbours (the spectral smoothness of a plucked string;
// a neighbour not found or masked tells nothing). With ownFundamental, the
// fundamental counts as a neighbour by its Own share only: the 2nd partial
// of a string whose fundamental is a lower string's partial (D4 on D2's
// 4th) needs a fundamental of its own or a 3rd beside it, as a lone tone
// at a string's octave is no string.
std::vector<double> SmoothShares(const TStringSeries& s, bool ownFundamental = false);

// Weighted least squares of p_j / j = F + F B j^2 over s's partials (each
// weighed by its smooth share (SmoothShares), its number and that share of
// what was observed);
// B is fitted when fitStretch and three partials or more are found, and
// kept within -5e-5 .. 1e-3.
void Fit(TStringSeries& s, bool fitStretch);

// How far from its predicted frequency predictedHz (Hz) a partial is
// sought, Hz: 0.2 % of it (0.4 % in a first round, wide), at least 0.6
// resolutions (ResolutionHz of the spectrum).
double PartialTolerance(double predictedHz, double resolution, bool wide);

// Finds s's partials (up to partials of them, below highestHz) as peaks of
// m (the spectrum's magnitudes, or a masked copy) near the frequencies its
// F and B predict, within the wider tolerance of a first round when wide,
// and what of each the other heard strings of all (s being all[self])
// leave (Own; Explained is set to it).
void FindPartials(TStringSeries& s, const std::vector<TStringSeries>& all, std::size_t self, const TStrumSpectrum& spectrum,
                  const std::vector<float>& m, int partials, double highestHz, bool wide);

// The partials the reading (TunerHz) weighs from 2 to its 6th, found again
// as the tuner's estimator finds them: the largest peak of m within
// TPitchEstimator::kFineAgreementCents of where s's fit puts it replaces
// the one found nearer when it is larger (what the other heard strings of
// all leave of it is its Own). The estimator measures each partial through
// a window whose main lobe spans tens of Hz and takes one that lies within
// that many cents of the period, so a sampled string's partial a few cents
// off its fitted series (a pitch that drifts while the note rings, partials
// not at whole multiples) is the one it weighs, where the fit's narrow
// search finds only its skirt. When s has no fundamental (the masked
// refit moved onto another string's partials, or the fundamental lies a
// few cents off the series the upper partials set, as a sampled string's
// may), it takes the one of all[self], the string's first fit on the
// whole spectrum, or else the largest peak of m within the window's main
// lobe of where s puts it, as the tuner reads that partial alone on the
// string: when it is mostly the string's own (what the other strings
// leave of it) with no other heard string's partial within three
// resolutions (the main lobe and first sidelobe), and clearly above the
// tuner's weak fundamental, at least twice TPitchEstimator::kWeakPartial
// of the power of s's partials (the masks hide some of them). Below 70 Hz,
// where the reading is the waveform's period, s is left as it is.
void FindReadingPartials(TStringSeries& s, const std::vector<TStringSeries>& all, std::size_t self,
                         const TStrumSpectrum& spectrum, const std::vector<float>& m, double highestHz);

// The pitch, Hz, that a single-string tuner (TPitchEstimator) shows for
// the series alone. From 70 Hz up it reads the first partial alone, or,
// when that holds less than TPitchEstimator::kWeakPartial of the string's
// power (a partial another string took counting as much as its neighbours
// make plausible), the strongest of the next partials up to the 6th (below 4.4 kHz)
// divided by its number; a partial that another string shares is read
// where the fit puts it. Below 70 Hz it reads one period of the waveform,
// whose length the partials set together by their power: the lag that best
// repeats sum_j A_j^2 cos(2 pi p_j t) lies near sum A_j^2 p_j j / sum A_j^2
// p_j^2, so a stiff string reads a little sharp of its fundamental there.
double TunerHz(const TStringSeries& s);

}  // namespace tavro
