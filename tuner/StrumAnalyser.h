#pragma once
// The strum analyser: mono float audio in (8 to 96 kHz), a tuning and A4;
// for every strum (an attack on two or more strings at once), every string
// of the tuning as "not heard" or with its frequency and its cents from the
// target. Core: no Qt. Not thread-safe: one thread feeds it.
//
// Streaming: Feed() takes blocks of any size (the Tuner window's ~40 ms
// blocks, or a file's) and appends the readings decided so far. A strum
// starts at its first attack (TStrumOnsets); attacks closer than 0.1 s to
// the one before, or within 0.45 s of the first, belong to the same strum.
// The first reading of a strum comes once 0.4 s of it are heard, with at
// least 0.28 s after its last attack (at most 1 s after the first attack);
// then it is refined on longer stretches of the ringing strings (1, 1.6 and
// 2.4 s from after the last attack, from 0.25 s after it, past the attack's
// pitch glide), each reading replacing the one before.
// The last reading of a strum is marked Final: after the longest stretch,
// when the next strum starts, or at Finish(). A strum with fewer than two
// strings heard in its first reading is dropped (a single note is no strum).
//
// Inside: the input is decimated to about 11 kHz (TDecimator); each reading
// is one spectrum of the stretch from just after the strum's last attack
// (TStrumSpectrum) in which every string is measured (MeasureStrings).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tuner/Decimator.h"
#include "tuner/StrumOnsets.h"
#include "tuner/StrumSpectrum.h"
#include "tuner/Tunings.h"

namespace tavro {

struct TStringReading {
  int Note = 0;            // the string's target note (MIDI number)
  double TargetHz = 0.0;   // its frequency for the reference A4
  bool Heard = false;
  double Hz = 0.0;         // measured, when heard
  double Cents = 0.0;      // Hz against TargetHz, when heard
};

struct TStrumReading {
  std::int64_t Strum = 0;        // 0 for the first strum reported, then 1, 2, ...
  double OnsetSeconds = 0.0;     // the strum's first attack, seconds from the first sample fed
  double FromSeconds = 0.0;      // the reading uses the audio from this time (seconds from the first sample fed)
  double UntilSeconds = 0.0;     // ... up to this time
  bool Final = false;            // the strum's last reading
  std::vector<TStringReading> Strings;  // the tuning's strings, lowest first
};

class TStrumAnalyser {
 public:
  // sampleRate: 8000 .. 96000 Hz; tuning: at least two strings; a4Hz > 0.
  // Throws std::invalid_argument otherwise.
  TStrumAnalyser(double sampleRate, const TTuning& tuning, double a4Hz);

  double SampleRate() const { return sampleRate_; }

  // Adds samples (values about -1..1) and appends every reading decided.
  void Feed(std::span<const float> samples, std::vector<TStrumReading>& readings);
  // The end of the stream: the open strum's last reading, if any.
  void Finish(std::vector<TStrumReading>& readings);

 private:
  struct TOpenStrum {
    std::int64_t Id = -1;         // TStrumReading::Strum, once its first reading is made
    std::int64_t Start = 0;       // decimated samples
    std::int64_t LastAttack = 0;
    std::size_t Readings = 0;     // readings made
    std::int64_t LastEnd = 0;     // the end of the last reading's stretch
    std::int64_t Limit = -1;      // the next strum's attack, when known
    std::optional<TStrumReading> Last;
  };

  void Decimate();
  void DetectAttacks(std::vector<TStrumReading>& readings);
  void Attack(std::int64_t at, std::vector<TStrumReading>& readings);
  void ReadDue(std::vector<TStrumReading>& readings);
  std::int64_t StretchStart() const;
  std::int64_t DueEnd() const;
  bool Read(std::int64_t end, bool final, std::vector<TStrumReading>& readings);
  void Close(std::vector<TStrumReading>& readings);
  void Trim();
  std::int64_t Samples(double seconds) const;

  double sampleRate_;
  double rate_;  // decimated
  std::vector<int> notes_;
  std::vector<double> targets_;
  double highestHz_;
  TDecimator decimator_;
  TStrumOnsets onsets_;
  TStrumSpectrum spectrum_;
  std::vector<float> input_;  // input_[0] is input sample inputBase_
  std::int64_t inputBase_ = 0, inputEnd_ = 0;
  std::vector<float> decimated_;  // decimated_[0] is decimated sample decimatedBase_
  std::int64_t decimatedBase_ = 0;
  std::int64_t nextOnsetFrame_ = 0;
  std::optional<TOpenStrum> open_;
  std::int64_t strums_ = 0;
};

}  // namespace tavro
