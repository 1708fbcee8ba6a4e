/*
 * Builds the chord benchmark's clips. BenchVoicings gathers fret voicings: chord-file ones, barre
 * shapes and closed triads. RenderStrums plays each voicing twice through a FluidSynth instance,
 * with randomised gaps, velocities and detuning, then adds a run of single notes. NoiseClips makes
 * silent and noisy stretches. Render advances the synth in time order between note events and
 * drains it so the next clip starts quiet. Every random choice comes from a seeded generator, so
 * the same seed, voicings and font give the same clips.
 */
#include "bench/chords/Strums.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

namespace tavro::bench {

namespace {

// MIDI note of each open string, indexed like TFrets.
constexpr std::array<int, 6> kOpen = {64, 59, 55, 50, 45, 40};  // string 1 first
constexpr double kLeadSeconds = 0.3;
constexpr double kHoldSeconds = 2.2;   // first note-on to note-off
constexpr double kTailSeconds = 0.4;   // rendered after the note-off
constexpr int kGuitars[] = {25, 24, 27, 26};  // steel, nylon, clean electric, jazz
// On the detuned take, each string is bent by a random amount within ±8 cents.
constexpr double kDetuneCents = 8.0;
// Each clip draws one gap, uniformly between these two bounds.
constexpr double kLeastGap = 0.010, kMostGap = 0.050;  // between strings, s

std::string FretText(const TFrets& f) {
  std::string text;
  // For example, frets {0,1,0,2,3,muted} print as "x 3 2 0 1 0".
  for (int s = 5; s >= 0; --s) {  // chart order, string 6 first
    if (!text.empty()) text += ' ';
    text += f[static_cast<std::size_t>(s)] == kMuted ? "x" : std::to_string(f[static_cast<std::size_t>(s)]);
  }
  return text;
}

// A shape in chart order (string 6 first, "x" muted) moved up by fret.
TFrets Shape(const char* chart, int fret) {
  TFrets f{};
  const char* p = chart;
  for (int s = 5; s >= 0; --s) {
    while (*p == ' ') ++p;
    if (*p == 'x') {
      f[static_cast<std::size_t>(s)] = kMuted;
      ++p;
    } else {
      char* end = nullptr;
      // Open strings move with the shape too: "x 0 2 2 2 0" at fret 3 gives "x 3 5 5 5 3".
      f[static_cast<std::size_t>(s)] = static_cast<int>(std::strtol(p, &end, 10)) + fret;
      p = end;
    }
  }
  return f;
}

int PitchClasses(const TFrets& f) {
  int set = 0;
  // Sets bit p for the pitch class of each sounding note.
  for (const int note : VoicingNotes(f)) set |= 1 << (note % 12);
  return set;
}

}  // namespace

std::vector<int> VoicingNotes(const TFrets& frets) {
  std::vector<int> notes;
  // Only frets 0..24 sound. Notes come in string 1..6 order, so the highest open string is first,
  // not the lowest pitch.
  for (std::size_t s = 0; s < 6; ++s)
    if (frets[s] >= 0 && frets[s] <= 24) notes.push_back(kOpen[s] + frets[s]);
  return notes;
}

std::vector<TVoicing> BenchVoicings(const std::vector<TFrets>& chordFile) {
  std::vector<TVoicing> voicings;
  std::set<TFrets> seen;
  for (const TFrets& f : chordFile) {
    // Chord-file voicings are all kept, duplicates included. Later sources skip any voicing
    // already seen.
    voicings.push_back({"Chord.dat", FretText(f), f});
    seen.insert(f);
  }
  // E-shape (root on string 6) and A-shape (root on string 5) barre chords.
  const char* shapes[] = {"0 2 2 1 0 0", "0 2 2 0 0 0", "0 2 0 1 0 0", "0 2 0 0 0 0",
                          "x 0 2 2 2 0", "x 0 2 2 1 0", "x 0 2 0 2 0", "x 0 2 0 1 0", "x 0 2 1 2 0"};
  for (const char* shape : shapes) {
    // Uses frets 1, 3, 5, 7, 9 and 11: six positions per shape.
    for (int fret = 1; fret <= 11; fret += 2) {
      const TFrets f = Shape(shape, fret);
      if (seen.insert(f).second) voicings.push_back({"barre", FretText(f), f});
    }
  }
  // Closed major and minor triads on strings 4..1, every inversion, at the
  // lowest position each inversion has from fret 1 on.
  for (int root = 0; root < 12; ++root) {
    for (const int third : {4, 3}) {
      const int triad = (1 << root) | (1 << ((root + third) % 12)) | (1 << ((root + 7) % 12));
      std::set<int> basses;
      // Raises the lowest fret until each of the three bass notes (the inversions) has a voicing,
      // or fret 12 is passed.
      for (int low = 1; low <= 12 && basses.size() < 3; ++low) {
        for (int a = 0; a < 4 * 4 * 4 * 4; ++a) {
          // a encodes four frets in base 4, each from low to low+3. For example, a = 27 gives
          // {low+3, low+2, low+1, low}.
          TFrets f = {low + a % 4, low + (a / 4) % 4, low + (a / 16) % 4, low + (a / 64) % 4, kMuted, kMuted};
          // The lowest fret must equal low, so each fingering belongs to exactly one position.
          if (*std::min_element(f.begin(), f.begin() + 4) != low) continue;
          // Requires exactly the triad's three classes on four strings: all three present, no
          // others, and one doubled.
          if (PitchClasses(f) != triad) continue;
          const int bass = (kOpen[3] + f[3]) % 12;
          if (!basses.insert(bass).second) continue;
          if (seen.insert(f).second) voicings.push_back({"top-four triad", FretText(f), f});
          // At most one voicing per position. The loop also breaks when the match was already
          // seen, so that bass is still marked as taken.
          break;
        }
      }
    }
  }
  return voicings;
}

namespace {

struct TNoteOn {
  double Seconds;
  int Channel, Note, Velocity, Bend;
};

// Renders the note-ons (sorted by time) from kLeadSeconds on, all held until
// kLeadSeconds + kHoldSeconds, into a clip; AttackSeconds is the first sound.
bool Render(fluid_synth_t* synth, int program, std::vector<TNoteOn> ons, TClip& clip) {
  // 0.3 + 2.2 + 0.4 = 2.9 s per clip.
  const double total = kLeadSeconds + kHoldSeconds + kTailSeconds;
  const auto length = static_cast<std::size_t>(total * kStrumRate);
  std::vector<float> left(length, 0.0f), right(length, 0.0f);
  for (int c = 0; c < 6; ++c) {
    fluid_synth_program_change(synth, c, program);
    // 8192 is the bend wheel's centre. Resetting every channel keeps one clip's bends out of the
    // next.
    fluid_synth_pitch_bend(synth, c, 8192);
  }
  std::size_t at = 0;
  // Renders from the current position up to the given time. Earlier times do nothing, so note-ons
  // must come sorted.
  auto renderTo = [&](double seconds) {
    const auto to = std::min(length, static_cast<std::size_t>(seconds * kStrumRate));
    if (to > at)
      fluid_synth_write_float(synth, static_cast<int>(to - at), left.data(), static_cast<int>(at), 1, right.data(),
                              static_cast<int>(at), 1);
    at = std::max(at, to);
  };
  for (const TNoteOn& on : ons) {
    renderTo(kLeadSeconds + on.Seconds);
    // Each string plays on its own channel, so its bend moves only its own note.
    fluid_synth_pitch_bend(synth, on.Channel, on.Bend);
    fluid_synth_noteon(synth, on.Channel, on.Note, on.Velocity);
  }
  renderTo(kLeadSeconds + kHoldSeconds);
  for (const TNoteOn& on : ons) fluid_synth_noteoff(synth, on.Channel, on.Note);
  renderTo(total);
  for (int c = 0; c < 6; ++c) fluid_synth_all_sounds_off(synth, c);
  // After all sounds off, 0.2 s is rendered into scratch buffers and discarded, so releasing
  // voices end before the next clip.
  std::vector<float> drain(static_cast<std::size_t>(0.2 * kStrumRate)), drainRight(drain.size());
  fluid_synth_write_float(synth, static_cast<int>(drain.size()), drain.data(), 0, 1, drainRight.data(), 0, 1);

  float peak = 0.0f;
  clip.Samples.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    clip.Samples[i] = 0.5f * (left[i] + right[i]);
    peak = std::max(peak, std::abs(clip.Samples[i]));
  }
  // A render with no sound yields no clip.
  if (peak <= 0.0f) return false;
  std::size_t onset = static_cast<std::size_t>(kLeadSeconds * kStrumRate);
  while (onset < length && std::abs(clip.Samples[onset]) <= 1e-3f * peak) ++onset;
  clip.AttackSeconds = static_cast<double>(onset) / kStrumRate;
  return true;
}

}  // namespace

std::vector<TClip> RenderStrums(const TSoundFont& font, const std::vector<TVoicing>& voicings, unsigned seed) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kStrumRate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setnum(settings, "synth.gain", 0.4);
  fluid_synth_t* synth = new_fluid_synth(settings);
  std::vector<TClip> clips;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // A font that fails to load yields no clips.
  if (fluid_synth_sfload(synth, font.Path.c_str(), 1) >= 0) {
    int count = 0;
    for (std::size_t v = 0; v < voicings.size(); ++v) {
      // count runs through both takes and on into the single notes, where it chooses the guitar.
      for (int take = 0; take < 2; ++take, ++count) {
        TClip clip;
        clip.Kind = "strum";
        clip.Font = font.Name;
        clip.Voicing = static_cast<int>(v);
        clip.Detuned = take == 1;
        // Down alternates with v + take, so each voicing gets one down take and one up take.
        // Voicing 0 is down in tune and up detuned; voicing 1 is the opposite.
        clip.Down = ((v + static_cast<std::size_t>(take)) % 2) == 0;
        clip.Label = voicings[v].Label;
        const double gap = kLeastGap + (kMostGap - kLeastGap) * unit(random);
        // The base velocity is 70..114. Each string adds -10..+9, then the result is clamped to
        // 30..127.
        const int velocity = 70 + static_cast<int>(45 * unit(random));
        std::vector<TNoteOn> ons;
        const TFrets& f = voicings[v].Frets;
        // Down: string 6 first (low to high); up: string 1 first.
        std::vector<int> order;
        for (int s = 5; s >= 0; --s)
          if (f[static_cast<std::size_t>(s)] != kMuted) order.push_back(s);
        if (!clip.Down) std::reverse(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) {
          const int s = order[i];
          const double cents = clip.Detuned ? kDetuneCents * (2.0 * unit(random) - 1.0) : 0.0;
          // Treats 8192 bend steps as 200 cents, so 8 cents gives 327.68, rounded to 328 above
          // centre.
          const int bend = 8192 + static_cast<int>(std::lround(cents / 200.0 * 8192.0));
          const int vel = std::clamp(velocity + static_cast<int>(20 * unit(random)) - 10, 30, 127);
          // Note-ons come at i·gap on channel s, so they are already in time order.
          ons.push_back({gap * static_cast<double>(i), s, kOpen[static_cast<std::size_t>(s)] + f[static_cast<std::size_t>(s)],
                         vel, bend});
        }
        // Both takes of a voicing on one guitar, so that the in-tune and
        // detuned (and down and up) figures compare like with like.
        if (Render(synth, kGuitars[v % 4], ons, clip)) clips.push_back(std::move(clip));
      }
    }
    // 23 notes from 40 to 84, two semitones apart, each on channel 0 at the centre bend.
    for (int note = 40; note <= 84; note += 2, ++count) {
      TClip clip;
      clip.Kind = "single note";
      clip.Font = font.Name;
      clip.Label = "note " + std::to_string(note);
      const int velocity = 70 + static_cast<int>(45 * unit(random));
      if (Render(synth, kGuitars[count % 4], {{0.0, 0, note, velocity, 8192}}, clip)) clips.push_back(std::move(clip));
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return clips;
}

std::vector<TClip> NoiseClips(unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  std::vector<TClip> clips;
  // Each stretch is 2.5 s. There are ten silent stretches and ten per noise level, 40 in all.
  const auto length = static_cast<std::size_t>(2.5 * kStrumRate);
  for (int i = 0; i < 10; ++i) {
    TClip clip;
    clip.Kind = "silence";
    clip.Label = "digital silence";
    clip.Samples.assign(length, 0.0f);
    clips.push_back(std::move(clip));
  }
  for (const double db : {-50.0, -35.0, -20.0}) {
    for (int i = 0; i < 10; ++i) {
      TClip clip;
      clip.Kind = "noise";
      clip.Label = "white noise " + std::to_string(static_cast<int>(db)) + " dBFS";
      // Converts dBFS to amplitude: -20 dBFS gives 0.1.
      const auto level = static_cast<float>(std::pow(10.0, db / 20.0));
      clip.Samples.resize(length);
      // Every other stretch is pink-ish: white noise through a one-pole low-pass.
      float state = 0.0f;
      for (float& x : clip.Samples) {
        const float white = level * gauss(random);
        // Even i is plain white noise. Odd i passes through a one-pole low-pass whose gain at DC
        // is 0.3/(1-0.95) = 6.
        state = i % 2 == 0 ? white : 0.95f * state + 0.3f * white;
        x = state;
      }
      clip.AttackSeconds = 0.0;
      clips.push_back(std::move(clip));
    }
  }
  return clips;
}

}  // namespace tavro::bench
