#pragma once
// Plucked stiff strings at any sample rate, alone or strummed together, for
// the strum analyser's tests and benchmark: each string a sum of partials
// j f sqrt(1 + B j^2) (j = 1 is the fundamental, at f sqrt(1 + B)), with
// amplitudes |sin(pi j p)| / j^rolloff for the pluck point p, each decaying
// on its own (upper partials faster), starting at the string's own attack.
// Core: no Qt. Deterministic: the same settings give the same samples.
#include <cstdint>
#include <vector>

namespace tavro {

struct TStiffString {
  double Hz = 110.0;            // f, Hz (the partials' base; the fundamental sounds at f sqrt(1 + B))
  double Inharmonicity = 0.0;   // B, 0 .. 1e-3
  double StartSeconds = 0.0;    // the attack, seconds from the start of the result
  double Level = 0.5;           // peak amplitude of the string alone (about), 0 .. 1
  double PickPosition = 0.2;    // pluck point from the bridge, fraction of the length, 0.05 .. 0.5
  double Rolloff = 1.2;         // partial amplitudes fall as 1 / j^rolloff
  double DecaySeconds = 4.0;    // the fundamental's time to fall by 60 dB
};

// The fundamental a single-string tuner hears: f sqrt(1 + B).
double StiffFundamentalHz(const TStiffString& string);

// seconds of the strings sounding together at rate Hz, partials up to
// 0.45 of the rate; seed sets the partials' phases.
std::vector<float> StrumStiffStrings(const std::vector<TStiffString>& strings, double rate, double seconds,
                                     std::uint32_t seed = 1);

}  // namespace tavro
