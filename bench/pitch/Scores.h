#pragma once
// Scoring of pitch frames for the tuner benchmarks: how a frame's note
// compares with the note played, percentiles, and the CPU time of a thread.
#include <optional>
#include <vector>

namespace tavro::bench {

enum class TVerdict { Right, Octave, Semitone, Other, NoPitch };

// The frame's nearest note (A4 = 440 Hz) against note: right, an octave
// error (same name, other octave), a semitone error (one semitone off),
// another wrong note, or no pitch.
TVerdict JudgeNote(std::optional<double> hz, int note);

struct TNoteTally {
  long Frames = 0;
  long Counts[5] = {};  // by TVerdict
  void Add(TVerdict verdict) {
    ++Frames;
    ++Counts[static_cast<int>(verdict)];
  }
  void Add(const TNoteTally& other) {
    Frames += other.Frames;
    for (int i = 0; i < 5; ++i) Counts[i] += other.Counts[i];
  }
  double Percent(TVerdict verdict) const {
    return Frames > 0 ? 100.0 * static_cast<double>(Counts[static_cast<int>(verdict)]) / static_cast<double>(Frames)
                      : 0.0;
  }
};

// The p-th percentile (0..100) of values, by linear interpolation; NaN when empty.
double Percentile(std::vector<double> values, double p);

// CPU seconds this thread has used.
double ThreadCpuSeconds();

}  // namespace tavro::bench
