#pragma once
// Sampled guitar and bass notes for the tuner benchmarks, rendered at run
// time with FluidSynth from the General MIDI sound fonts that Debian
// packages (nothing stored or downloaded): every note of a range on several
// programs, each note alone after a short silence, held, then released, and
// delivered as the capture formats the estimator meets:
//   - 16-bit at 44100 Hz;
//   - 8-bit at 11025 Hz as a capture makes it: rendered at 44100 Hz, then
//     resampled (libsoxr, its anti-alias filter) and quantised;
//   - 8-bit at 11025 Hz rendered by FluidSynth at that rate, whose
//     interpolation folds the upper harmonics of high notes back as
//     inharmonic partials (up to a third of the energy on C6).
#include <string>
#include <vector>

#include "bench/SoundFonts.h"

namespace tavro::bench {

struct TInstrument {
  std::string Name;   // "nylon guitar", ...
  int Program = 24;   // General MIDI program, 0-based
  int LowNote = 40;   // MIDI notes played, inclusive
  int HighNote = 85;
};

enum class TCaptureFormat { SixteenBit44100, EightBit11025, EightBit11025Direct };
const char* FormatName(TCaptureFormat format);
double FormatRate(TCaptureFormat format);

struct TSampledNote {
  std::string Font, Instrument;
  int Note = 0;                 // MIDI number (the played key, A4 = 440 Hz)
  double OnsetSeconds = 0.0;    // note-on
  double ReleaseSeconds = 0.0;  // note-off
  std::vector<float> Samples;   // mono, quantised to the format, -1..1
  // Level of the float rendering before quantisation: RMS over 20 ms
  // windows every 5 ms, and the note's loudest such RMS.
  std::vector<float> Envelope;
  float PeakRms = 0.0f;
  // Whether the note sounds at time t: between onset and release, and
  // within kSoundingDb of its loudest.
  bool Sounding(double t) const;
};

inline constexpr double kSoundingDb = 40.0;
inline constexpr double kEnvelopeStepSeconds = 0.005;

std::vector<TInstrument> GuitarsAndBasses();

// Every note of every instrument on font, in format. Empty when FluidSynth
// cannot load the font.
std::vector<TSampledNote> RenderNotes(const TSoundFont& font, const std::vector<TInstrument>& instruments,
                                      TCaptureFormat format);

}  // namespace tavro::bench
