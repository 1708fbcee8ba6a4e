#pragma once
// Synthetic plucked guitar strings, for building and scoring the note table
// against notes that behave like a guitar rather than like a sine: a strong
// second harmonic, a weak fundamental on the low strings, upper harmonics that
// die away faster than the fundamental.
//
// Two models, so that the table is not tuned to the quirks of one:
// - Additive: harmonics h = 1, 2, ... of a string plucked at a point along
//   its length (amplitude |sin(pi h p)| / h^rolloff), each decaying on its own,
//   slightly stretched (inharmonicity), through a body that radiates little
//   below a cut-off. Pitch is exact by construction.
// - KarplusStrong: a noise burst, shaped by the pick position and the
//   brightness, circulating in a delay loop with a damping filter and an
//   allpass for the fractional part of the period, solved so that the loop's
//   phase delay at the fundamental is exactly one period: the pitch is right
//   to well under a cent also for the short loops of the top notes.
//
// Used by tools/tavro-tune-notes-table (the table generator), by the note accuracy
// benchmark and by the core tests. Core: no Qt. Deterministic: the same
// settings give the same samples bit for bit.
#include <cstdint>
#include <vector>

#include "base/CaptureFormat.h"

namespace tavro {

enum class TStringModel { Additive, KarplusStrong };

struct TPluckSettings {
  int Note = 69;               // MIDI note, 40 (E2) .. 85 (C#6)
  double Cents = 0.0;          // tuning off equal temperament (A4 = 440 Hz), -50..50
  TStringModel Model = TStringModel::Additive;
  double PickPosition = 0.2;   // pluck point as a fraction of the string from the bridge, 0.03..0.5
  double Brightness = 0.5;     // 0 (dull, thumb) .. 1 (bright, pick)
  double DecaySeconds = 3.0;   // time for the fundamental to fall by 60 dB, 0.3..20
  double BodyCutoffHz = 90.0;  // the body radiates little below this, 0..300 (0: flat)
  double Inharmonicity = 0.0;  // stiffness B: harmonic h at h f0 sqrt(1 + B h^2), 0..1e-3 (Additive only)
  double NoiseLevel = 0.0;     // added white noise, as a fraction of the peak, 0..0.1
  std::uint32_t Seed = 1;      // harmonic phases, excitation noise, added noise
};

// Frequency of the settings' note in Hz, with Cents applied.
double PluckHz(const TPluckSettings& settings);

// count samples at 11025 Hz of the string, starting startSeconds after the
// pluck (>= 0; a held note skips the attack), scaled so that the largest
// magnitude among the returned samples is 1 (all zero stays zero).
std::vector<double> PluckedString(const TPluckSettings& settings, double startSeconds, std::size_t count);

// wave as unsigned 8-bit capture samples: 128 + peak * x, rounded half to
// even, clamped to 0..255. peak: 0..127 for an unclipped wave of magnitude 1.
std::vector<std::uint8_t> ToCaptureSamples(const std::vector<double>& wave, double peak);

}  // namespace tavro
