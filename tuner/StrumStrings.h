#pragma once
// Every string of a tuning measured in the spectrum of one stretch of a
// strum (TStrumSpectrum): heard or not, and the frequency a tuner would show
// for that string alone. Core: no Qt. Called by TStrumAnalyser.
//
// The strings are taken lowest first, each as a harmonic series with the
// stretch of a stiff string (partial j at j f (1 + b j^2)):
//  1. Search: the fundamental in the string's band (its target +- 1.1
//     semitones, never past the middle to a neighbour's target) that
//     gathers the most amplitude at its first partials in what the lower
//     strings leave (their partials subtracted: iterative spectral
//     subtraction).
//  2. Fit: the partials are found near their predicted frequencies, read
//     between bins, and f and b fitted jointly by weighted least squares,
//     more partials each round as the stretch becomes known; a partial
//     weighs by its amplitude, its number and how little of it another
//     string explains, and counts no louder than its neighbours allow
//     (spectral smoothness, as in step 3): an upper string's partial that
//     stands out on the series (E4 on E2's 4th and 8th) does not pull it.
//  3. Heard: enough of the series' amplitude is left after the lower
//     strings' share is taken away, each partial above the first counting
//     no louder than its neighbours allow (a lone tone at a string's
//     octave is no string, nor one whose fundamental is only a lower
//     string's partial: the 2nd counts beside what the lower strings leave
//     of the fundamental), and it is not far below the strongest
//     string. A lower string's share of a partial is capped by its
//     neighbouring partials (spectral smoothness): an upper string that
//     sounds on a lower one's harmonic (E4 on E2's 4th) raises that partial
//     above its neighbours, and one that does not leaves it in line.
//     A heard string's partials above those it is fitted with, up to the
//     highest string's 6th, take their share too, each capped the same way
//     by its neighbouring partials: a bright low string rings far up its
//     series (B3's 6th on E2's 18th).
//     A string heard before (a longer stretch of the same strum) may lie a
//     little further below the strongest: it may decay faster.
//  3b. Own partials: a heard string needs some amplitude in partials where
//     no heard string above it has one (its fundamental at least); a lower
//     string's comb laid over the partials of strings above (E1 on A1's
//     3rd, 6th, ...) has none: it is left out and the strings measured
//     again without it. A string an octave above shares every even
//     partial, so when its fundamental lies on the 2nd, the 3rd and 5th
//     count as the lower string's own too (a faint fundamental under it).
//  4. Search and fit again of every heard string with every other heard
//     string's first partials masked out, so shared partials do not count.
//     The refit stands when its first partials hold a share of the first
//     fit's; when the first fit's fundamental is another string's partial
//     (masked: a faint D4 beside D3's 2nd, which the first fit could not
//     part) and the refit finds a fundamental of its own, the share is of
//     the first fit's partials that the masks leave.
//  5. The reading: the pitch the tuner's estimator (TPitchEstimator) shows
//     for the string alone: its first partial, or the strongest of the next
//     ones divided by its number when the first is weak (each taken where
//     the tuner finds it, up to 20 cents off the fitted series, as a
//     sampled string's partials may lie; a fundamental that the refit
//     with the masks lost, or that lies off the series within the
//     window's main lobe, is read all the same when it is the string's
//     own and clearly strong); below 70 Hz the
//     period of its partials taken together (a stiff string's sharp upper
//     partials raise it a little above the fundamental there).
#include <span>
#include <vector>

#include "tuner/StrumSpectrum.h"

namespace tavro {

struct TStringMeasure {
  bool Heard = false;
  double Hz = 0.0;       // the pitch a tuner shows for the string alone, Hz (when heard)
  double Stretch = 0.0;  // b, partial j at j f (1 + b j^2) (when heard)
  double Level = 0.0;    // the string's own amplitude over its first partials (0 when not heard)
};

// targetsHz: each string's target, Hz, lowest string first, ascending.
// highestHz: partials above this are not used (the spectrum's useful
// band). previousHz: the strings' last readings of the same strum (0 for
// one not heard), so that a longer stretch refines them (each is searched
// within 15 cents of it), or empty. One result per target, in the same
// order.
std::vector<TStringMeasure> MeasureStrings(const TStrumSpectrum& spectrum, std::span<const double> targetsHz,
                                           double highestHz, std::span<const double> previousHz = {});

}  // namespace tavro
