#pragma once
// The chord recogniser: names the chord that sounds in a stream of mono
// audio, from the chord library, at every chord change. Core: no Qt.
// Called by tavro-scan --chords (a whole file, block after block) and by
// the Chord Finder window (blocks of the live capture, about 40 ms each).
//
// The sound is first decimated to kAnalysisRate or a little above (the
// partials it reads lie below 4.2 kHz), then every hop (kHopSeconds) it
// analyses the last kFrameSeconds of it:
// spectral peaks (TSpectralPeaks), the notes they make (TNoteEstimator),
// their pitch classes weighted by salience, and the chord they name
// (MatchChord). Until a frame has passed since an attack, it analyses the
// sound since the attack alone, under a low-delay window
// (TSpectralPeaks::AnalyseRecent): the sound before the attack is not the
// chord, and the strings struck last count sooner. It names nothing from
// less than kLeastRecentSeconds of that sound, too short a window to
// resolve the low strings' partials (one string's upper partials would
// read as a chord). A chord change is an attack (a jump in level) or the
// sounding notes changing:
//  - after an attack, the first name that holds for kSettleHops hops is
//    told, with the attack's time; a better name within kAttackSeconds
//    replaces it (the rest of a strum arriving) once it has more frames
//    than the name told, counted since the attack with the older frames
//    fading (kVoteDecay);
//  - later, a name stays while what is heard fits it (notes dying away at
//    their own speeds leave a part of the chord), and gives way to another
//    chord only when notes outside it sound for kChangeHops hops and one of
//    them rose (its peak kRiseRatio times stronger than kRiseHops before):
//    in a ringing chord every partial decays, so a partial that outlasts
//    its note and reads as a note of its own never starts a change;
//  - in the ring after the attack's time, a name that the frames hardly
//    ever read gives way to the one nearly all of them read, unless that
//    one adds a note no name of the attack had (TChordRing), told with the
//    attack's time;
//  - no name is told when no chord sounds: silence (below kSilenceDb), an
//    attack that names nothing within kAttackSeconds (a single note,
//    noise, when the notes heard then do not fit the chord named before).
// The end of the stream tells nothing: a chord ringing at the end of a file
// keeps its name.
#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "chords/ChordLibrary.h"
#include "chords/ChordMatch.h"
#include "chords/ChordRing.h"
#include "chords/NoteEstimator.h"
#include "chords/SpectralPeaks.h"
#include "tuner/Decimator.h"

namespace tavro {

struct TChordEvent {
  // Where the chord starts, in seconds from the stream's start: the attack's
  // time, or, for a change without an attack, the middle of the frame that
  // showed it. Never earlier than the previous event's.
  double Seconds = 0.0;
  // The stream time, in seconds, of the last sample fed before the event was
  // known (what a live display waits for).
  double DecidedSeconds = 0.0;
  int Chord = -1;         // index into the library's chords; -1: no chord sounds from Seconds on
  std::string Name;       // the chord list's name; empty for no chord
  TPitchClasses Heard = 0;  // the pitch classes heard in the deciding frame
};

class TChordRecogniser {
 public:
  static constexpr double kAnalysisRate = 10500.0;  // Hz, the least rate analysed after decimation
  static constexpr double kFrameSeconds = 0.15;    // analysis frame
  static constexpr double kHopSeconds = 0.010;     // frame step
  static constexpr double kSilenceDb = -60.0;      // frame RMS, dBFS, below which nothing sounds
  static constexpr double kOnsetRatio = 3.0;       // hop energy over the mean of the hops before it for an attack
  static constexpr double kStrumSeconds = 0.12;    // attacks closer than this to the last are one strum
  static constexpr double kAttackSeconds = 0.5;   // after an attack, names may still improve this long
  static constexpr int kSettleHops = 1;            // a name after an attack holds this many hops
  static constexpr double kLeastRecentSeconds = 0.09;  // the least sound since an attack that names a chord
  static constexpr double kVoteDecay = 0.85;        // a frame's weight in the count of a name's frames, a hop later
  static constexpr int kChangeHops = 10;            // a change without an attack holds this many hops
  static constexpr int kRiseHops = 8;               // hops over which a new note's rise is measured
  static constexpr double kRiseRatio = 2.0;         // peak amplitude growth that makes a note new

  // chords: the library's chords (ReadChordLibrary); sampleRate: 8000 ..
  // 96000 Hz, else std::invalid_argument.
  TChordRecogniser(std::vector<TChordTemplate> chords, double sampleRate);

  // Analyses block (mono samples, -1..1, any length) after what was fed
  // before, and appends the chord changes it shows to events.
  void Feed(std::span<const float> block, std::vector<TChordEvent>& events);

  const std::vector<TChordTemplate>& Chords() const { return chords_; }
  // The rate fed, Hz.
  double SampleRate() const { return inputRate_; }

 private:
  void AnalyseFrame(std::vector<TChordEvent>& events);
  void FeedAnalysed(std::span<const float> block, std::vector<TChordEvent>& events);
  void Tell(int chord, double seconds, std::vector<TChordEvent>& events);
  // The pitch classes of chord (an index into chords_).
  TPitchClasses NotesOf(int chord) const;

  std::vector<TChordTemplate> chords_;
  double inputRate_;
  TDecimator decimator_;
  double rate_;                  // after decimation
  std::vector<float> input_;     // input samples not yet decimated, with the filter's margin before them
  std::size_t nextCentre_ = 0;   // index in input_ of the next decimated sample's centre
  std::vector<float> decimated_;
  int frameSamples_;
  int hopSamples_;
  TSpectralPeaks peaks_;
  TNoteEstimator notes_;
  std::vector<float> history_;   // the last frameSamples_ samples, oldest first
  std::vector<float> hop_;       // samples of the hop being filled
  std::int64_t fed_ = 0;         // samples fed so far
  std::vector<double> hopEnergy_;  // mean square of the last few hops, oldest first

  int named_ = -1;                // the chord told last, -1 none
  double lastEventSeconds_ = 0.0;
  double attackSeconds_ = -1.0;   // the current strum's attack, -1 before any
  double lastOnsetSeconds_ = -1.0;
  bool attackSettled_ = true;     // the current attack has named a chord, or its time is over
  bool toldSinceAttack_ = false;  // a name was told since the current attack
  int candidate_ = -1;            // the name of the last frames
  int candidateHops_ = 0;         // how many hops in a row it held
  // Since the attack, for each chord (index) named by a frame, its frames'
  // count, every older frame weighing kVoteDecay times less a hop.
  std::map<int, double> votes_;
  int foreignHops_ = 0;           // hops in a row with notes outside the named chord
  bool foreignRose_ = false;      // one of those notes rose during those hops
  // The strongest peak within half a semitone of every MIDI note (0..127),
  // for the last kRiseHops + 1 hops, oldest first.
  std::vector<std::array<float, 128>> levels_;
  // The frames since the attack's time ended (until silence or the next attack).
  TChordRing ring_;
};

}  // namespace tavro
