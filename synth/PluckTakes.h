#pragma once
// Takes of plucked guitar notes as the capture would deliver them: a note
// held past its attack, cut into whole capture buffers of 8-bit samples.
//
// The settings of a take are drawn at random from guitar-like ranges by a
// seed. The table generator (tools/tavro-tune-notes-table) learns from the seeds
// from kTuningSeedBase on; the note accuracy benchmark and the core test
// score a table on the seeds from kHeldOutSeedBase on, which the generator
// never uses, so the score is for notes the table has not seen. Core: no Qt.
#include <array>
#include <cstdint>
#include <vector>

#include "sampler/BufferAnalysis.h"
#include "synth/PluckedString.h"

namespace tavro {

inline constexpr std::uint32_t kTuningSeedBase = 1;
inline constexpr std::uint32_t kHeldOutSeedBase = 1000001;
inline constexpr int kBuffersPerTake = 3;  // about 0.56 s of a held note

using TCaptureBuffer = std::array<std::uint8_t, kSamplesPerBuffer>;

struct TPluckTake {
  TPluckSettings Settings;
  double StartSeconds = 0.2;  // where the first buffer starts after the pluck, 0.1..0.6
  double Peak = 60.0;         // largest excursion from 128 over the take, in sample steps, 15..110
};

// The take number index (0, 1, ...) of note (MIDI 40..85) from the seeds
// starting at seedBase: model, tuning (-10..+10 cents), pick position,
// brightness, decay, body, stiffness, noise, start and loudness all drawn
// from the seed. Same arguments, same take.
TPluckTake RandomTake(int note, std::uint32_t seedBase, int index);

// The take's kBuffersPerTake consecutive capture buffers.
std::vector<TCaptureBuffer> TakeBuffers(const TPluckTake& take);

}  // namespace tavro
