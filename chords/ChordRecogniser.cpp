#include "chords/ChordRecogniser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tuner/PitchEstimator.h"

namespace tavro {

namespace {

constexpr std::size_t kEnergyHistory = 4;  // hops before the newest that an attack is measured against

bool RateTaken(double rate) { return rate >= kLowestSampleRate && rate <= kHighestSampleRate; }

// Decimation factor for sampleRate: the largest that keeps kAnalysisRate.
int FactorFor(double sampleRate) {
  const double rate = RateTaken(sampleRate) ? sampleRate : kLowestSampleRate;
  return std::max(1, static_cast<int>(rate / TChordRecogniser::kAnalysisRate));
}

double MeanSquare(std::span<const float> samples) {
  double sum = 0.0;
  for (const float x : samples) sum += static_cast<double>(x) * x;
  return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

// True when every note lies on the harmonic series of the lowest (an
// octave, a twelfth, two octaves, ... above it): one string's partials
// read as notes, not a chord. Intervals of a chord within an octave of its
// lowest note are never on that series.
bool OneHarmonicSeries(std::span<const TSoundingNote> notes) {
  if (notes.empty()) return false;
  int lowest = notes.front().Note;
  for (const TSoundingNote& n : notes) lowest = std::min(lowest, n.Note);
  for (const TSoundingNote& n : notes) {
    const double ratio = std::exp2((n.Note - lowest) / 12.0);
    if (std::abs(12.0 * std::log2(ratio / std::round(ratio))) > 0.3) return false;
  }
  return true;
}

}  // namespace

TChordRecogniser::TChordRecogniser(std::vector<TChordTemplate> chords, double sampleRate)
    : chords_(std::move(chords)),
      inputRate_(sampleRate),
      decimator_(FactorFor(sampleRate)),
      rate_((RateTaken(sampleRate) ? sampleRate : kLowestSampleRate) / FactorFor(sampleRate)),
      frameSamples_(static_cast<int>(std::lround(kFrameSeconds * rate_))),
      hopSamples_(static_cast<int>(std::lround(kHopSeconds * rate_))),
      peaks_(rate_, static_cast<int>(std::lround(kFrameSeconds * rate_))) {
  if (!RateTaken(sampleRate)) throw std::invalid_argument("the chord recogniser takes 8000 to 96000 samples a second");
  // The filter's margin before the first sample is silence.
  input_.assign(static_cast<std::size_t>(decimator_.HalfLength()), 0.0f);
  nextCentre_ = input_.size();
  history_.assign(static_cast<std::size_t>(frameSamples_), 0.0f);
  hop_.reserve(static_cast<std::size_t>(hopSamples_));
}

void TChordRecogniser::Feed(std::span<const float> block, std::vector<TChordEvent>& events) {
  if (decimator_.Factor() == 1) {
    FeedAnalysed(block, events);
    return;
  }
  input_.insert(input_.end(), block.begin(), block.end());
  const auto half = static_cast<std::size_t>(decimator_.HalfLength());
  const auto factor = static_cast<std::size_t>(decimator_.Factor());
  decimated_.clear();
  for (; nextCentre_ + half < input_.size(); nextCentre_ += factor) decimated_.push_back(decimator_.At(input_, nextCentre_));
  // Keep what the next centres' filter still reads.
  const std::size_t keep = nextCentre_ - half;
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(keep));
  nextCentre_ -= keep;
  FeedAnalysed(decimated_, events);
}

void TChordRecogniser::FeedAnalysed(std::span<const float> block, std::vector<TChordEvent>& events) {
  while (!block.empty()) {
    const std::size_t take = std::min(block.size(), static_cast<std::size_t>(hopSamples_) - hop_.size());
    hop_.insert(hop_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
    block = block.subspan(take);
    fed_ += static_cast<std::int64_t>(take);
    if (hop_.size() < static_cast<std::size_t>(hopSamples_)) break;
    std::copy(history_.begin() + hopSamples_, history_.end(), history_.begin());
    std::copy(hop_.begin(), hop_.end(), history_.end() - hopSamples_);
    AnalyseFrame(events);
    hop_.clear();
  }
}

TPitchClasses TChordRecogniser::NotesOf(int chord) const {
  const TChordTemplate& c = chords_[static_cast<std::size_t>(chord)];
  return static_cast<TPitchClasses>(c.Required | c.Optional);
}

void TChordRecogniser::Tell(int chord, double seconds, std::vector<TChordEvent>& events) {
  TChordEvent event;
  event.Seconds = std::max(seconds, lastEventSeconds_);
  event.DecidedSeconds = static_cast<double>(fed_) / rate_;
  event.Chord = chord;
  if (chord >= 0) event.Name = chords_[static_cast<std::size_t>(chord)].Name;
  events.push_back(std::move(event));
  lastEventSeconds_ = events.back().Seconds;
  named_ = chord;
}

void TChordRecogniser::AnalyseFrame(std::vector<TChordEvent>& events) {
  const double now = static_cast<double>(fed_) / rate_;
  const double frameMiddle = now - 0.5 * kFrameSeconds;
  const double silence = std::pow(10.0, kSilenceDb / 10.0);

  // An attack: this hop's energy jumps over the hops before it.
  const double energy = MeanSquare(hop_);
  double before = 0.0;
  for (const double e : hopEnergy_) before += e;
  before = hopEnergy_.empty() ? 0.0 : before / static_cast<double>(hopEnergy_.size());
  if (energy > silence && energy > kOnsetRatio * before) {
    // A strum's strings arrive over up to a quarter of a second: no new
    // attack within its time.
    if (attackSeconds_ < 0.0 || (now - lastOnsetSeconds_ > kStrumSeconds && now - attackSeconds_ > kAttackSeconds)) {
      attackSeconds_ = now - kHopSeconds;
      attackSettled_ = false;
      toldSinceAttack_ = false;
      candidateHops_ = 0;
      votes_.clear();
      ring_.Clear();
    }
    lastOnsetSeconds_ = now;
  }
  hopEnergy_.push_back(energy);
  if (hopEnergy_.size() > kEnergyHistory) hopEnergy_.erase(hopEnergy_.begin());

  // What the frame names. Less than a frame since the attack: the sound
  // since the attack alone, whose level is also what tells silence.
  const double sinceAttack = attackSeconds_ < 0.0 ? kFrameSeconds : now - attackSeconds_;
  const bool young = sinceAttack < kFrameSeconds;
  const auto recent = static_cast<std::size_t>(std::lround(std::max(sinceAttack, kLeastRecentSeconds) * rate_));
  const std::span<const float> analysed =
      young ? std::span<const float>(history_).last(std::min(recent, history_.size())) : std::span<const float>(history_);
  const bool silent = MeanSquare(analysed) < silence;
  int chord = -1;
  TPitchClasses heard = 0;
  std::array<float, 128> level{};
  TPitchClasses rising = 0;  // pitch classes of notes whose peaks rose over the last kRiseHops hops
  if (!silent) {
    const std::span<const TSpectralPeak> peaks = young ? peaks_.AnalyseRecent(analysed) : peaks_.Analyse(analysed);
    for (const TSpectralPeak& p : peaks) {
      const long note = std::lround(p.Pitch);
      if (note < 0 || note >= 128) continue;
      float& l = level[static_cast<std::size_t>(note)];
      l = std::max(l, static_cast<float>(p.Amplitude));
    }
    const std::span<const TSoundingNote> notes = notes_.Estimate(peaks);
    if (levels_.size() > static_cast<std::size_t>(kRiseHops)) {
      const std::array<float, 128>& then = levels_.front();
      for (const TSoundingNote& note : notes) {
        // The note's own peak or its octave's (a note read an octave off).
        const auto n = static_cast<std::size_t>(note.Note);
        const float nowLevel = std::max(level[n], n + 12 < 128 ? level[n + 12] : 0.0f);
        const float thenLevel = std::max(then[n], n + 12 < 128 ? then[n + 12] : 0.0f);
        if (nowLevel > kRiseRatio * thenLevel) rising |= static_cast<TPitchClasses>(1u << (note.Note % 12));
      }
    }
    TPitchWeights weights{};
    int lowest = -1;
    double strongest = 0.0;
    for (const TSoundingNote& note : notes) {
      weights[static_cast<std::size_t>(note.Note % 12)] += note.Salience;
      if (lowest < 0 || note.Note < lowest) lowest = note.Note;
    }
    for (const double w : weights) strongest = std::max(strongest, w);
    if (strongest > 0.0)
      for (double& w : weights) w /= strongest;
    heard = HeardPitchClasses(weights);
    // A pitch class may stand for another only when every note of it may.
    TPartialOf partialOf{};
    std::array<bool, 12> seen{};
    for (const TSoundingNote& note : notes) {
      TPitchClasses others = 0;
      for (const int below : note.PartialOf)
        if (below >= 0) others |= static_cast<TPitchClasses>(1u << (below % 12));
      const auto pc = static_cast<std::size_t>(note.Note % 12);
      partialOf[pc] = seen[pc] ? static_cast<TPitchClasses>(partialOf[pc] & others) : others;
      seen[pc] = true;
    }
    if (sinceAttack >= kLeastRecentSeconds && !OneHarmonicSeries(notes)) chord = MatchChord(chords_, weights, lowest < 0 ? -1 : lowest % 12, partialOf);
  }
  levels_.push_back(level);
  if (levels_.size() > static_cast<std::size_t>(kRiseHops) + 1) levels_.erase(levels_.begin());
  if (chord == candidate_) {
    ++candidateHops_;
  } else {
    candidate_ = chord;
    candidateHops_ = 1;
  }

  if (silent) {
    if (named_ >= 0) Tell(-1, frameMiddle, events);
    // Within a frame of an attack a silent frame is a soft start, whose
    // sound since the attack is still faint: the attack's time goes on.
    if (!young) attackSettled_ = true;
    ring_.Clear();
    foreignHops_ = 0;
    foreignRose_ = false;
    return;
  }
  const bool inAttack = !attackSettled_ && now - attackSeconds_ <= kAttackSeconds;
  if (inAttack) {
    // A name told after the attack gives way to a better one only when that
    // one was heard more of late: two names read in turn do not swap at
    // every hop, and the one in force when the attack's time ends is the
    // one heard most.
    for (auto& [c, v] : votes_) v *= kVoteDecay;
    if (chord >= 0) votes_[chord] += 1.0;
    const auto VoteOf = [this](int c) {
      const auto it = votes_.find(c);
      return it == votes_.end() ? 0.0 : it->second;
    };
    if (chord >= 0 && candidateHops_ >= kSettleHops) {
      if (!toldSinceAttack_ || (chord != named_ && VoteOf(chord) > VoteOf(named_))) {
        Tell(chord, attackSeconds_, events);
        events.back().Heard = heard;
        toldSinceAttack_ = true;
        ring_.ToldInAttack(NotesOf(chord));
      }
    }
    foreignHops_ = 0;
    foreignRose_ = false;
    return;
  }
  if (!attackSettled_) {
    // The attack's time is over: if it named nothing and what sounds does
    // not fit the chord named before it (a single note, noise), no chord
    // sounds.
    attackSettled_ = true;
    if (named_ >= 0 && !toldSinceAttack_) {
      if ((heard & ~NotesOf(named_)) != 0 || __builtin_popcount(heard) < 2) {
        Tell(-1, attackSeconds_, events);
        events.back().Heard = heard;
      }
    }
  }
  // The ring after the attack's time may rename the strum (TChordRing).
  if (chord >= 0) {
    const int renamed = ring_.Count(chord, NotesOf(chord), named_, named_ < 0 ? 0 : NotesOf(named_));
    if (renamed >= 0) {
      Tell(renamed, attackSeconds_, events);
      events.back().Heard = heard;
      foreignHops_ = 0;
      return;
    }
  }
  if (named_ >= 0) {
    const TPitchClasses all = NotesOf(named_);
    foreignHops_ = (heard & ~all) != 0 ? foreignHops_ + 1 : 0;
    foreignRose_ = foreignHops_ > 0 && (foreignRose_ || (heard & rising & ~all) != 0);
    if (foreignHops_ >= kChangeHops && foreignRose_ && chord >= 0 && candidateHops_ >= kChangeHops) {
      Tell(chord, frameMiddle, events);
      events.back().Heard = heard;
      foreignHops_ = 0;
    }
  } else if (chord >= 0 && candidateHops_ >= kChangeHops) {
    Tell(chord, frameMiddle, events);
    events.back().Heard = heard;
  }
}

}  // namespace tavro
