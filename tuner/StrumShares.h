#pragma once
// Which share of a partial that several strings of a strum may sound at a
// string claims for itself, so that the strings above it count only the
// rest as their own (MeasureStrings, tuner/StrumStrings). Core: no Qt.
// Called by MeasureStrings only.
#include <cstddef>
#include <span>
#include <vector>

#include "tuner/StrumSeries.h"
#include "tuner/StrumSpectrum.h"

namespace tavro {

// Sets each of s's partials' Explained share, the part that strings above
// may not claim: what the other strings leave of it (Own), the fundamental
// in full; a partial that lies in an upper string's band (upperBands:
// pairs of lowest and highest Hz, where that string's first partials may
// sound) is capped by kSmoothness times the larger of its nearest partials
// below and above that lie in no such band (a partial not found counts as
// silent). A series that only collects other strings' partials (E2's 4th
// on A2's 3rd) claims little this way, and a lower string's harmonic under
// an upper string's fundamental (E2's 4th under E4) claims no more than
// its own series' envelope allows.
void SetExplained(TStringSeries& s, std::span<const double> upperBands);

// Sets s.Beyond: s's partials above the fitted ones (kMostPartials) up to
// explainedHz (Hz; where the strings above weigh their partials for
// "heard") and below highestHz, at most the 48th, found as peaks of the
// spectrum, each claiming its peak up to kSmoothness times the larger peak
// at its neighbouring partials: a low string's partials reach far above
// its fitted ones (E2's 18th under B3's 6th), and one that stands out of
// its series there is an upper string's (D4's 6th on G2's 18th).
void FindBeyond(TStringSeries& s, const TStrumSpectrum& spectrum, double highestHz, double explainedHz);

// What the heard strings of series other than series[self] claim at hz
// (Hz) with their partials above the fitted ones (Beyond), through the
// window's kernel (resolution: ResolutionHz of the spectrum).
double BeyondAt(const std::vector<TStringSeries>& series, std::size_t self, double hz, double resolution);

}  // namespace tavro
