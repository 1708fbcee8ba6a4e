/*
 * Builds the strum benchmark takes. For each reference pitch and tuning there is a run of strums
 * whose strings are detuned, delayed, weighted and sometimes left out by PlanStrum. These are
 * rendered either with FluidSynth or with the stiff-string model. ReadAlone reads each played
 * string's sound alone through the tuner's estimator, keeping its readings in take time and a
 * median truth. TruthOver later takes a narrower window of those readings. Each call drives one
 * seeded generator through a fixed order of draws. Each finished take is normalised to a 0.8 peak.
 */
#include "bench/strum/StrumTakes.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "synth/StiffStrings.h"
#include "tuner/PitchEstimator.h"
#include "tuner/Tunings.h"

namespace tavro::bench {

namespace {

constexpr double kFirstOnsetSeconds = 0.5;
constexpr double kNoteOffSeconds = 2.6;  // after the strum's start: the hand mutes before the next strum
// Each reference pitch crosses every tuning: 3 × 6 = 18 takes per call.
constexpr double kA4s[] = {440.0, 442.0, 415.0};

struct TBenchTuning {
  const char* Name;
  int Program;  // General MIDI program, 0-based
};
// FindTuning is called on each name and the result dereferenced, so every name must be a known
// tuning.
constexpr TBenchTuning kTunings[] = {
    {"Standard E", 25}, {"Drop D", 24}, {"DADGAD", 27}, {"Open G", 25}, {"7-string B", 27}, {"4-string bass", 33},
};

// The top 24 bits of a 32-bit draw over 2^24, so values lie in [0, 1) in steps of 2^-24.
double Uniform(std::mt19937& rng) { return static_cast<double>(rng() >> 8) * (1.0 / 16777216.0); }

// One strum's plan: each string's detuning, whether it is played, its
// velocity (0..1) and its delay after the strum's start.
struct TPlan {
  std::vector<double> Cents, Velocity, Delay;
  std::vector<bool> Played;
};

// Draws per string in a fixed order (range, cents, velocity) and then the muting, so the same rng
// state always gives the same plan.
TPlan PlanStrum(std::size_t strings, int index, std::mt19937& rng) {
  TPlan plan;
  // Sets a gap of 5 to 60 ms between neighbouring strings.
  const double spread = 0.005 + 0.055 * Uniform(rng);
  const bool up = index % 2 == 1;
  for (std::size_t i = 0; i < strings; ++i) {
    // About half the strings are detuned within ±25 cents, the rest within ±90.
    const double near = Uniform(rng) < 0.5 ? 25.0 : 90.0;
    plan.Cents.push_back(near * (2.0 * Uniform(rng) - 1.0));
    plan.Velocity.push_back(0.5 + 0.5 * Uniform(rng));
    // Odd strums go up. With 6 strings and a 20 ms spread, a down strum starts string 0 at 0 s and
    // string 5 at 0.1 s; an up strum does the reverse.
    plan.Delay.push_back(spread * static_cast<double>(up ? strings - 1 - i : i));
    plan.Played.push_back(true);
  }
  if (Uniform(rng) < 0.35) {
    // 35% of strums lose one string. With more than four strings they lose two half the time. The
    // indices are drawn independently and may coincide.
    const int out = strings > 4 && Uniform(rng) < 0.5 ? 2 : 1;
    for (int n = 0; n < out; ++n) plan.Played[static_cast<std::size_t>(rng() % strings)] = false;
  }
  return plan;
}

// Reads a string alone through the tuner's estimator: its frames within
// 150 cents of wantedHz, their centres shifted by offset seconds (the alone
// rendering's start in the take), and its truth, the median frequency
// between 0.3 and 1.8 s after onset (seconds in the take); the truth is 0
// when fewer than 10 frames read near the wanted frequency there.
void ReadAlone(const std::vector<float>& alone, double rate, double offset, double onset, double wantedHz, TBenchString& string) {
  TPitchEstimator estimator(rate, 0.02);
  std::vector<TPitchFrame> frames;
  estimator.Feed(alone, frames);
  for (const TPitchFrame& f : frames)
    if (f.Hz && std::abs(1200.0 * std::log2(*f.Hz / wantedHz)) < 150.0) {
      string.AloneSeconds.push_back(offset + f.CentreSeconds);
      string.AloneHz.push_back(*f.Hz);
    }
  std::vector<double> hz;
  for (std::size_t i = 0; i < string.AloneHz.size(); ++i)
    if (string.AloneSeconds[i] >= onset + 0.3 && string.AloneSeconds[i] <= onset + 1.8) hz.push_back(string.AloneHz[i]);
  string.TruthHz = 0.0;
  if (hz.size() < 10) return;
  // For an even count this picks the upper middle: 12 values give the 7th smallest.
  std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
  string.TruthHz = hz[hz.size() / 2];
}

// Scales the loudest sample to 0.8; an all-zero take is left as it is.
void Normalise(std::vector<float>& samples) {
  float peak = 0.0f;
  for (const float s : samples) peak = std::max(peak, std::abs(s));
  if (peak > 0.0f)
    for (float& s : samples) s *= 0.8f / peak;
}

}  // namespace

// Takes the median of the string's alone readings inside the window. With fewer than 5 readings
// there, it falls back to the whole-note truth, which is 0 if that read failed.
double TruthOver(const TBenchString& s, double fromSeconds, double untilSeconds) {
  std::vector<double> hz;
  for (std::size_t i = 0; i < s.AloneHz.size(); ++i)
    if (s.AloneSeconds[i] >= fromSeconds && s.AloneSeconds[i] <= untilSeconds) hz.push_back(s.AloneHz[i]);
  if (hz.size() < 5) return s.TruthHz;
  std::nth_element(hz.begin(), hz.begin() + static_cast<std::ptrdiff_t>(hz.size() / 2), hz.end());
  return hz[hz.size() / 2];
}

std::vector<TStrumTake> SampledTakes(const TSoundFont& font, std::uint32_t seed) {
  const double rate = 44100.0;
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setnum(settings, "synth.gain", 0.5);
  fluid_synth_t* synth = new_fluid_synth(settings);
  std::vector<TStrumTake> takes;
  std::mt19937 rng(seed);
  if (fluid_synth_sfload(synth, font.Path.c_str(), 1) >= 0) {
    // A string's render spans one strum period. left and right are reused and zeroed for each
    // string.
    const auto period = static_cast<std::size_t>(kStrumPeriodSeconds * rate);
    std::vector<float> left(period), right(period), drain(static_cast<std::size_t>(0.05 * rate)), drainRight(drain.size());
    for (const double a4 : kA4s) {
      for (const TBenchTuning& bt : kTunings) {
        const TTuning& tuning = *FindTuning(bt.Name);
        TStrumTake take;
        take.Source = font.Name;
        take.Tuning = bt.Name;
        take.A4 = a4;
        take.Rate = rate;
        // The first onset plus whole periods, so the last strum's strings fit exactly.
        take.Samples.assign(static_cast<std::size_t>((kFirstOnsetSeconds + kStrumsPerTake * kStrumPeriodSeconds) * rate), 0.0f);
        for (int k = 0; k < kStrumsPerTake; ++k) {
          const TPlan plan = PlanStrum(tuning.Strings.size(), k, rng);
          TBenchStrum strum;
          // A large sentinel, so the first played string's onset replaces it through min.
          strum.OnsetSeconds = 1e9;
          const double start = kFirstOnsetSeconds + k * kStrumPeriodSeconds;
          for (std::size_t i = 0; i < tuning.Strings.size(); ++i) {
            TBenchString string;
            string.Note = tuning.Strings[i];
            string.TargetHz = NoteHz(string.Note, a4);
            string.Played = plan.Played[i];
            if (string.Played) {
              const double wanted = string.TargetHz * std::exp2(plan.Cents[i] / 1200.0);
              const int key = NearestNote(wanted);
              const double bend = CentsBetween(wanted, NoteHz(key));  // -50..50, of the 200-cent bend range
              // Each string gets its own channel, so each bend applies to that string only.
              const int channel = static_cast<int>(i);
              fluid_synth_program_change(synth, channel, bt.Program);
              // Pitch bend is 14-bit with 8192 at centre. A +25-cent remainder becomes 8192 +
              // 25/200 × 8192 = 9216.
              fluid_synth_pitch_bend(synth, channel, static_cast<int>(std::lround(8192.0 + bend / 200.0 * 8192.0)));
              std::fill(left.begin(), left.end(), 0.0f);
              std::fill(right.begin(), right.end(), 0.0f);
              // The silence before the note-on is the string's strum delay.
              const auto lead = static_cast<int>(std::lround(plan.Delay[i] * rate));
              const auto off = static_cast<int>(kNoteOffSeconds * rate);
              fluid_synth_write_float(synth, lead, left.data(), 0, 1, right.data(), 0, 1);
              // Velocity 0.5..1 maps to MIDI 64..127.
              fluid_synth_noteon(synth, channel, key, static_cast<int>(std::lround(127.0 * plan.Velocity[i])));
              fluid_synth_write_float(synth, off - lead, left.data(), lead, 1, right.data(), lead, 1);
              fluid_synth_noteoff(synth, channel, key);
              fluid_synth_write_float(synth, static_cast<int>(period) - off, left.data(), off, 1, right.data(), off, 1);
              fluid_synth_all_sounds_off(synth, channel);
              // Silences the channel and drains 50 ms into scratch, so this string's tail stays
              // out of the next string's render.
              fluid_synth_write_float(synth, static_cast<int>(drain.size()), drain.data(), 0, 1, drainRight.data(), 0, 1);
              std::vector<float> alone(period);
              float peak = 0.0f;
              for (std::size_t n = 0; n < period; ++n) {
                alone[n] = 0.5f * (left[n] + right[n]);
                peak = std::max(peak, std::abs(alone[n]));
              }
              // Searches from the note-on for the first sample above 0.1% of this render's peak.
              std::size_t onset = static_cast<std::size_t>(lead);
              while (onset < period && std::abs(alone[onset]) <= 1e-3f * peak) ++onset;
              // The strum's onset is the onset of its earliest string.
              strum.OnsetSeconds = std::min(strum.OnsetSeconds, start + static_cast<double>(onset) / rate);
              // Shifts by start so AloneSeconds are in take time.
              ReadAlone(alone, rate, start, start + static_cast<double>(onset) / rate, wanted, string);
              const auto at = static_cast<std::size_t>(std::lround(start * rate));
              // Mixed in at the strum's start and clipped to the take's length.
              for (std::size_t n = 0; n < period && at + n < take.Samples.size(); ++n) take.Samples[at + n] += alone[n];
            }
            strum.Strings.push_back(string);
          }
          take.Strums.push_back(strum);
        }
        Normalise(take.Samples);
        takes.push_back(std::move(take));
      }
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return takes;
}

// Builds the same grid of takes from the stiff-string model. Every strum of a take is planned
// first; then each strum is rendered, and each of its strings is read alone.
std::vector<TStrumTake> StiffTakes(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<TStrumTake> takes;
  int count = 0;
  for (const double a4 : kA4s) {
    for (const TBenchTuning& bt : kTunings) {
      const TTuning& tuning = *FindTuning(bt.Name);
      TStrumTake take;
      take.Source = "stiff strings";
      take.Tuning = bt.Name;
      take.A4 = a4;
      // Every third take (count 2, 5, 8, …) runs at 96 kHz, the rest at 48 kHz.
      take.Rate = count++ % 3 == 2 ? 96000.0 : 48000.0;
      std::vector<TStiffString> strings;
      for (int k = 0; k < kStrumsPerTake; ++k) {
        const TPlan plan = PlanStrum(tuning.Strings.size(), k, rng);
        TBenchStrum strum;
        const double start = kFirstOnsetSeconds + k * kStrumPeriodSeconds;
        strum.OnsetSeconds = 1e9;
        const std::size_t n = tuning.Strings.size();
        for (std::size_t i = 0; i < n; ++i) {
          TBenchString string;
          string.Note = tuning.Strings[i];
          string.TargetHz = NoteHz(string.Note, a4);
          string.Played = plan.Played[i];
          if (string.Played) {
            // The first half of the tuning's strings draws inharmonicity from 2e-5..8e-5, the rest
            // from 8e-5..3.8e-4.
            TStiffString s;
            // Wound (lower) strings stretch less than plain ones.
            s.Inharmonicity = (i < n / 2 ? 2e-5 : 8e-5) + (i < n / 2 ? 6e-5 : 3e-4) * Uniform(rng);
            // Dividing by sqrt(1 + Inharmonicity) lowers Hz only slightly: for 1e-4 the factor is
            // about 0.99995, under a tenth of a cent.
            s.Hz = string.TargetHz * std::exp2(plan.Cents[i] / 1200.0) / std::sqrt(1.0 + s.Inharmonicity);
            s.StartSeconds = start + plan.Delay[i];
            // Level grows with velocity squared: 0.5 gives 0.05, 1 gives 0.2.
            s.Level = 0.2 * plan.Velocity[i] * plan.Velocity[i];
            s.PickPosition = 0.08 + 0.22 * Uniform(rng);
            s.Rolloff = 0.8 + 0.8 * Uniform(rng);
            s.DecaySeconds = 1.5 + 3.5 * Uniform(rng);
            string.TruthHz = StiffFundamentalHz(s);  // replaced by the string measured alone below
            strum.OnsetSeconds = std::min(strum.OnsetSeconds, s.StartSeconds);
            // Each strum mutes the one before: the strings of a strum end at the next.
            strings.push_back(s);
          }
          strum.Strings.push_back(string);
        }
        take.Strums.push_back(strum);
      }
      // Rendered strum by strum, each cut at the next strum's start.
      const double seconds = kFirstOnsetSeconds + kStrumsPerTake * kStrumPeriodSeconds;
      take.Samples.assign(static_cast<std::size_t>(seconds * take.Rate), 0.0f);
      std::size_t first = 0;
      for (int k = 0; k < kStrumsPerTake; ++k) {
        std::vector<TStiffString> one;
        // strings holds every played string of every strum, in order. first walks it across
        // strums, and one.size() indexes within this strum.
        for (const TBenchString& b : take.Strums[static_cast<std::size_t>(k)].Strings)
          if (b.Played) one.push_back(strings[first + one.size()]);
        first += one.size();
        const double start = kFirstOnsetSeconds + k * kStrumPeriodSeconds;
        // Makes times relative to the strum, so each part renders from its own start.
        for (TStiffString& s : one) s.StartSeconds -= start;
        // One phase seed per strum, drawn only after all plans. The mix and every alone render of
        // the strum use it.
        const std::uint32_t phases = rng();
        const std::vector<float> part = StrumStiffStrings(one, take.Rate, kNoteOffSeconds + 0.1, phases);
        // The truth: each string alone through the tuner's estimator.
        std::size_t o = 0;
        for (TBenchString& b : take.Strums[static_cast<std::size_t>(k)].Strings) {
          if (!b.Played) continue;
          TStiffString alone = one[o++];
          alone.StartSeconds = 0.0;
          // The take time of this string's start. The alone render begins there, so it serves as
          // both offset and onset.
          const double onset = start + one[o - 1].StartSeconds;
          // b.TruthHz, the model's fundamental, is the wanted pitch here, and ReadAlone then
          // overwrites it.
          ReadAlone(StrumStiffStrings({alone}, take.Rate, kNoteOffSeconds + 0.1, phases), take.Rate, onset, onset, b.TruthHz, b);
        }
        const auto at = static_cast<std::size_t>(std::lround(start * take.Rate));
        // Fades the last 0.1 s linearly: at 48 kHz, 2400 samples before the end the factor is 0.5.
        for (std::size_t n = 0; n < part.size() && at + n < take.Samples.size(); ++n) {
          // A 0.1 s fade at the end: the hand's mute.
          const double fade = std::min(1.0, (static_cast<double>(part.size() - n) / take.Rate) / 0.1);
          take.Samples[at + n] += static_cast<float>(fade * part[n]);
        }
      }
      Normalise(take.Samples);
      takes.push_back(std::move(take));
    }
  }
  return takes;
}

}  // namespace tavro::bench
