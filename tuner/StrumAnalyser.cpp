/*
 * Turns a stream of samples into per-strum tuning readings. Feed appends input, Decimate extends
 * the decimated buffer, and DetectAttacks steps the onset detector frame by frame; each attack
 * either joins the open strum or closes it and opens a new one. After every onset frame, ReadDue
 * makes each reading whose stretch lies before the attacks already known, and Read measures the
 * strings on one spectrum of that stretch. Both buffers are indexed by absolute sample numbers
 * through inputBase_ and decimatedBase_, so Trim can drop their fronts without moving any position
 * held in open_. Finish closes the strum still open at the end of the stream.
 */
#include "tuner/StrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tuner/StrumStrings.h"

namespace tavro {

namespace {

constexpr double kAnalysisRate = 11025.0;   // the input is decimated to this rate or a little above
constexpr double kAttackGapSeconds = 0.1;   // attacks this close to the one before belong to its strum
constexpr double kStrumSpreadSeconds = 0.45;  // ... and so do attacks this close to the strum's first
constexpr double kAfterAttackSeconds = 0.08;  // the stretch measured starts this long after the last attack,
constexpr double kSettledSeconds = 0.25;      // a refined reading's this long, past the pitch glide of the attack,
constexpr double kSettledStretchSeconds = 0.5;  // when that leaves at least this much stretch
constexpr double kFirstReadingSeconds = 0.4;  // the first reading: this long after the first attack,
constexpr double kShortestStretchSeconds = 0.28; // with at least this much stretch,
constexpr double kLatestReadingSeconds = 1.0;     // but never later than this after the first attack
constexpr double kRefinedStretches[] = {1.0, 1.6, 2.4};  // the refined readings' stretches, seconds
constexpr double kBeforeNextSeconds = 0.03;  // a stretch ends this long before the next strum's attack
constexpr double kShortestFinalSeconds = 0.25;  // a strum cut shorter than this before its first reading is dropped

// The largest whole factor that keeps the rate at or above kAnalysisRate: 48 kHz gives 4 (12 kHz),
// 44.1 kHz gives exactly 4 thanks to the small epsilon, and 8 kHz gives 1.
int DecimationFactor(double sampleRate) {
  return std::max(1, static_cast<int>(std::floor(sampleRate / kAnalysisRate + 1e-9)));
}

}  // namespace

TStrumAnalyser::TStrumAnalyser(double sampleRate, const TTuning& tuning, double a4Hz)
    : sampleRate_(sampleRate),
      rate_(sampleRate / DecimationFactor(sampleRate)),
      decimator_(DecimationFactor(sampleRate)),
      onsets_(sampleRate / DecimationFactor(sampleRate)) {
  if (!(sampleRate >= 8000.0 && sampleRate <= 96000.0)) throw std::invalid_argument("sample rate out of range");
  if (tuning.Strings.size() < 2) throw std::invalid_argument("a strum needs a tuning of two strings or more");
  if (!(a4Hz > 0.0)) throw std::invalid_argument("A4 must be positive");
  notes_ = tuning.Strings;
  for (const int note : notes_) targets_.push_back(NoteHz(note, a4Hz));
  // The decimator's pass band (at 0.8 of the new Nyquist frequency, or 0.65
  // without decimation), less a margin, and no higher than partials matter.
  highestHz_ = std::min(4000.0, (decimator_.Factor() == 1 ? 0.28 : 0.36) * rate_);
  // The lead-in of zeros lets decimated sample 0 read its look-back taps; inputBase_ goes negative
  // so that input_[0] still maps to its sample number.
  input_.assign(static_cast<std::size_t>(decimator_.HalfLength()), 0.0f);
  inputBase_ = -decimator_.HalfLength();
}

// Seconds to decimated samples, rounded: at 12 kHz, kAttackGapSeconds is 1200 samples.
std::int64_t TStrumAnalyser::Samples(double seconds) const { return std::llround(seconds * rate_); }

void TStrumAnalyser::Feed(std::span<const float> samples, std::vector<TStrumReading>& readings) {
  const std::size_t piece = 8192;
  for (std::size_t offset = 0; offset < samples.size(); offset += piece) {
    const auto part = samples.subspan(offset, std::min(piece, samples.size() - offset));
    input_.insert(input_.end(), part.begin(), part.end());
    inputEnd_ += static_cast<std::int64_t>(part.size());
    Decimate();
    DetectAttacks(readings);
    Trim();
  }
}

void TStrumAnalyser::Decimate() {
  const int factor = decimator_.Factor();
  const std::int64_t half = decimator_.HalfLength();
  // Decimated sample j is made only once input sample j * factor + HalfLength has arrived, so all
  // its look-ahead taps are present; j resumes after the last sample made.
  for (std::int64_t j = decimatedBase_ + static_cast<std::int64_t>(decimated_.size()); j * factor + half < inputEnd_; ++j)
    decimated_.push_back(decimator_.At(input_, static_cast<std::size_t>(j * factor - inputBase_)));
}

void TStrumAnalyser::DetectAttacks(std::vector<TStrumReading>& readings) {
  const std::int64_t decimatedEnd = decimatedBase_ + static_cast<std::int64_t>(decimated_.size());
  for (;;) {
    const std::int64_t start = nextOnsetFrame_ * onsets_.HopSamples();
    // Steps the onset detector once per complete frame of decimated samples; the attack it reports
    // is a decimated sample position.
    if (start + onsets_.FrameSamples() > decimatedEnd) return;
    const std::optional<double> attack = onsets_.Step(std::span<const float>(decimated_).subspan(
        static_cast<std::size_t>(start - decimatedBase_), static_cast<std::size_t>(onsets_.FrameSamples())));
    ++nextOnsetFrame_;
    if (attack) Attack(std::llround(*attack), readings);
    // Reading after every frame, rather than once per block, keeps readings in order with the
    // attacks that close strums.
    ReadDue(readings);
  }
}

void TStrumAnalyser::Attack(std::int64_t at, std::vector<TStrumReading>& readings) {
  // An attack joins the open strum only before its first reading; once a reading exists, any new
  // attack starts a new strum. Example: attacks at 0 and 0.3 s join (0.3 s is past the gap but
  // within the spread), and LastAttack becomes 0.3 s.
  if (open_ && open_->Readings == 0 &&
      (at - open_->LastAttack <= Samples(kAttackGapSeconds) || at - open_->Start <= Samples(kStrumSpreadSeconds))) {
    open_->LastAttack = std::max(open_->LastAttack, at);
    return;
  }
  if (open_) {
    // The new attack bounds the old strum's last stretch.
    open_->Limit = at;
    Close(readings);
  }
  TOpenStrum strum;
  strum.Start = at;
  strum.LastAttack = at;
  open_ = strum;
}

std::int64_t TStrumAnalyser::StretchStart() const { return open_->LastAttack + Samples(kAfterAttackSeconds); }

std::int64_t TStrumAnalyser::DueEnd() const {
  const std::int64_t from = StretchStart();
  // For the first reading, a lone attack at 0 gives max(0.4, 0.08 + 0.28) = 0.4 s, and a last
  // attack at 0.3 s gives max(0.4, 0.66) = 0.66 s, capped at 1 s after the first attack. Refined
  // readings 1, 2 and 3 end 1, 1.6 and 2.4 s after StretchStart.
  if (open_->Readings == 0)
    return std::min(open_->Start + Samples(kLatestReadingSeconds),
                    std::max(open_->Start + Samples(kFirstReadingSeconds), from + Samples(kShortestStretchSeconds)));
  return from + Samples(kRefinedStretches[open_->Readings - 1]);
}

void TStrumAnalyser::ReadDue(std::vector<TStrumReading>& readings) {
  // Attacks are known about one frame late: read only stretches before that.
  const std::int64_t known = (nextOnsetFrame_ - 2) * onsets_.HopSamples() + onsets_.FrameSamples() / 2;
  while (open_ && DueEnd() <= known) {
    // With three refined stretches, the reading made when Readings is 3 is the fourth and last;
    // the strum then ends here without a Close call.
    const bool final = open_->Readings == std::size(kRefinedStretches);
    Read(DueEnd(), final, readings);
    if (final) open_.reset();
  }
}

bool TStrumAnalyser::Read(std::int64_t end, bool final, std::vector<TStrumReading>& readings) {
  end = std::min(end, decimatedBase_ + static_cast<std::int64_t>(decimated_.size()));
  std::int64_t from = StretchStart();
  const std::int64_t settled = open_->LastAttack + Samples(kSettledSeconds);
  // Refined readings skip the attack's glide when enough remains. For the 1 s stretch, end is
  // LastAttack + 1.08 s, which leaves 0.83 s past the settled point, so the stretch starts at
  // LastAttack + 0.25 s.
  if (open_->Readings > 0 && end - settled >= Samples(kSettledStretchSeconds)) from = settled;
  // Never before samples that Trim has dropped.
  from = std::max(from, decimatedBase_);
  if (end - from < 64) return false;
  spectrum_.Analyse(std::span<const float>(decimated_).subspan(static_cast<std::size_t>(from - decimatedBase_),
                                                               static_cast<std::size_t>(end - from)),
                    rate_);
  // The last reading's frequencies, with 0 for strings not heard, go to MeasureStrings alongside
  // the targets.
  std::vector<double> previous;
  if (open_->Last)
    for (const TStringReading& string : open_->Last->Strings) previous.push_back(string.Heard ? string.Hz : 0.0);
  const std::vector<TStringMeasure> measures = MeasureStrings(spectrum_, targets_, highestHz_, previous);
  TStrumReading reading;
  reading.OnsetSeconds = static_cast<double>(open_->Start) / rate_;
  reading.FromSeconds = static_cast<double>(from) / rate_;
  reading.UntilSeconds = static_cast<double>(end) / rate_;
  reading.Final = final;
  int heard = 0;
  for (std::size_t s = 0; s < measures.size(); ++s) {
    TStringReading string;
    string.Note = notes_[s];
    string.TargetHz = targets_[s];
    string.Heard = measures[s].Heard;
    if (string.Heard) {
      string.Hz = measures[s].Hz;
      string.Cents = CentsBetween(string.Hz, string.TargetHz);
      ++heard;
    }
    reading.Strings.push_back(string);
  }
  // Ids are given only when a first reading hears two strings or more, so dropped strums leave no
  // gap in the numbering.
  if (open_->Readings == 0) {
    if (heard < 2) {
      open_.reset();
      return false;
    }
    open_->Id = strums_++;
  }
  reading.Strum = open_->Id;
  ++open_->Readings;
  open_->LastEnd = end;
  open_->Last = reading;
  readings.push_back(reading);
  return true;
}

void TStrumAnalyser::Close(std::vector<TStrumReading>& readings) {
  const std::int64_t available = decimatedBase_ + static_cast<std::int64_t>(decimated_.size());
  // Without a known next attack, as at Finish, the stretch runs to the last decimated sample;
  // otherwise it stops kBeforeNextSeconds short of the next strum's attack.
  const std::int64_t end = std::min(available, open_->Limit >= 0 ? open_->Limit - Samples(kBeforeNextSeconds) : available);
  const std::int64_t from = StretchStart();
  if (open_->Readings == 0) {
    if (end - from >= Samples(kShortestFinalSeconds)) Read(end, true, readings);
  } else if (end - open_->LastEnd >= Samples(0.3)) {
    Read(end, true, readings);
  } else {
    TStrumReading last = *open_->Last;
    last.Final = true;
    readings.push_back(last);
  }
  open_.reset();
}

void TStrumAnalyser::Finish(std::vector<TStrumReading>& readings) {
  if (open_) Close(readings);
}

void TStrumAnalyser::Trim() {
  const int factor = decimator_.Factor();
  const std::int64_t nextFrame = nextOnsetFrame_ * onsets_.HopSamples();
  // Keeps decimated samples from the open strum's start (every stretch starts at or after it) or
  // from the next onset frame, whichever is earlier, less a margin of 16.
  const std::int64_t keep = std::min(open_ ? open_->Start : nextFrame, nextFrame) - 16;
  const std::int64_t dropDecimated = keep - decimatedBase_;
  // Erasing only once more than 65536 samples can go batches the moves of the buffer's tail.
  if (dropDecimated > 65536) {
    decimated_.erase(decimated_.begin(), decimated_.begin() + dropDecimated);
    decimatedBase_ += dropDecimated;
  }
  const std::int64_t nextDecimated = decimatedBase_ + static_cast<std::int64_t>(decimated_.size());
  // Input before what the next decimated sample's taps need, less 4, can go.
  const std::int64_t dropInput = nextDecimated * factor - decimator_.HalfLength() - 4 - inputBase_;
  if (dropInput > 65536) {
    input_.erase(input_.begin(), input_.begin() + dropInput);
    inputBase_ += dropInput;
  }
}

}  // namespace tavro
