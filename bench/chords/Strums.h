#pragma once
// Strummed chords, single notes, noise and silence for the chord benchmark,
// rendered at run time with FluidSynth from the General MIDI sound fonts that
// Debian packages (nothing stored or downloaded), at 44100 Hz mono:
//   - voicings: every fingering of "Chord.dat", barre forms (E- and A-shapes)
//     at frets the chord file does not use, and closed triads and their
//     inversions on the top four strings;
//   - every voicing strummed twice, down and up (the direction alternates),
//     once in tune and once with every string detuned by up to +-8 cents
//     (pitch bend on a channel of its own), 10..50 ms between strings,
//     on steel, nylon, clean electric and jazz guitars in turn;
//   - stretches that must stay unnamed: digital silence, white noise at
//     three levels, and single guitar notes over the neck.
// Deterministic: a fixed seed.
#include <array>
#include <string>
#include <vector>

#include "bench/SoundFonts.h"

namespace tavro::bench {

inline constexpr double kStrumRate = 44100.0;
inline constexpr int kMuted = 99;

// Frets string 1 (high E) first, 99 = not played, as "Chord.dat" writes them.
using TFrets = std::array<int, 6>;

struct TVoicing {
  std::string Source;  // "Chord.dat", "barre", "top-four triad"
  std::string Label;   // the fingering as text, for the report
  TFrets Frets{};
};

// Every line of the chord file, then the barre forms and top-four triads.
std::vector<TVoicing> BenchVoicings(const std::vector<TFrets>& chordFile);

struct TClip {
  std::string Kind;      // "strum", "silence", "noise", "single note"
  std::string Font;      // sound font, empty for synthetic stretches
  std::string Label;     // what it holds, for the report
  int Voicing = -1;      // index into the voicings for a strum
  bool Detuned = false;  // strum with detuned strings
  bool Down = true;      // strum direction
  double AttackSeconds = 0.0;  // first sound of a strum or note
  std::vector<float> Samples;  // mono, -1..1, at kStrumRate
};

// Two strums of every voicing and one single note of each of a spread of
// notes on font; empty when FluidSynth cannot load it. seed: the random
// choices (detune, spacing, velocity, direction).
std::vector<TClip> RenderStrums(const TSoundFont& font, const std::vector<TVoicing>& voicings, unsigned seed);

// Silence and noise stretches (no font).
std::vector<TClip> NoiseClips(unsigned seed);

// Sounding MIDI notes of frets in standard tuning (string 1 first).
std::vector<int> VoicingNotes(const TFrets& frets);

}  // namespace tavro::bench
