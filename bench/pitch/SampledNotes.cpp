/*
 * Renders every note of each instrument's range through one FluidSynth synth on channel 0 and
 * turns each into a mono clip in the asked capture format. Each note gets a silent lead, a held
 * stretch and a release tail. RenderRate and FormatRate decide whether a clip is rendered at its
 * capture rate or at 44100 Hz and passed through Resample. The clip is then scaled to a cycled
 * peak, measured into the RMS envelope that Sounding reads, and quantised last.
 */
#include "bench/pitch/SampledNotes.h"

#include <fluidsynth.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace tavro::bench {

namespace {

constexpr double kLeadSeconds = 0.2;     // silence before the note-on
constexpr double kHoldSeconds = 1.2;     // note-on to note-off
constexpr double kReleaseSeconds = 0.3;  // rendered after the note-off
constexpr double kEnvelopeWindowSeconds = 0.020;
// Peak levels cycled over the notes, as a fraction of full scale.
constexpr double kPeaks[] = {0.7, 0.25, 0.95, 0.45};
// Cycled by the same counter as kPeaks, and both hold four entries, so velocity 100 always pairs
// with peak 0.7, 70 with 0.25, and so on.
constexpr int kVelocities[] = {100, 70, 120, 85};

// Rounds to the format's steps and clamps the top to the highest code. For 8-bit, 0.5 gives 64/128
// = 0.5 and 1.0 gives 127/128. Both 8-bit formats use 128 steps.
std::vector<float> Quantise(const std::vector<float>& wave, TCaptureFormat format) {
  const float steps = format == TCaptureFormat::SixteenBit44100 ? 32768.0f : 128.0f;
  std::vector<float> out(wave.size());
  for (std::size_t i = 0; i < wave.size(); ++i)
    out[i] = std::clamp(std::nearbyint(wave[i] * steps), -steps, steps - 1.0f) / steps;
  return out;
}

}  // namespace

const char* FormatName(TCaptureFormat format) {
  switch (format) {
    case TCaptureFormat::SixteenBit44100: return "16-bit 44100 Hz";
    case TCaptureFormat::EightBit11025: return "8-bit 11025 Hz (resampled from 44100 Hz)";
    case TCaptureFormat::EightBit11025Direct: return "8-bit 11025 Hz (rendered at 11025 Hz)";
  }
  return "?";
}

// Both 8-bit formats deliver 11025 Hz, whatever rate they were rendered at.
double FormatRate(TCaptureFormat format) { return format == TCaptureFormat::SixteenBit44100 ? 44100.0 : 11025.0; }

namespace {

// Rendering rate for format: the capture's own, or 44100 Hz to be resampled.
double RenderRate(TCaptureFormat format) {
  return format == TCaptureFormat::EightBit11025Direct ? 11025.0 : 44100.0;
}

std::vector<float> Resample(const std::vector<float>& wave, double from, double to) {
  if (from == to) return wave;
  // Room for the rounded-up output length plus slack: a 1.7 s note of 74970 samples at 44100 Hz
  // gets 18743 + 16 slots at 11025 Hz.
  std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(wave.size()) * to / from)) + 16);
  std::size_t done = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // Any soxr error yields an empty wave, which leaves that note with no samples and no envelope.
  if (soxr_oneshot(from, to, 1, wave.data(), wave.size(), nullptr, out.data(), out.size(), &done, &io, &quality,
                   nullptr) != nullptr)
    return {};
  // Keeps only the samples soxr wrote.
  out.resize(done);
  return out;
}

}  // namespace

bool TSampledNote::Sounding(double t) const {
  if (t < OnsetSeconds || t > ReleaseSeconds || Envelope.empty()) return false;
  // Takes the nearest envelope step to t, and the last step for any t past the end.
  const auto i = std::min(Envelope.size() - 1, static_cast<std::size_t>(std::lround(t / kEnvelopeStepSeconds)));
  // 40 dB below the loudest RMS is a factor of 0.01, so a note peaking at RMS 0.2 sounds while its
  // RMS stays at or above 0.002.
  return Envelope[i] >= PeakRms * std::pow(10.0, -kSoundingDb / 20.0);
}

// Guitars play MIDI notes 40..85 (46 notes each), basses 28..55 (28 each).
std::vector<TInstrument> GuitarsAndBasses() {
  return {
      {"nylon guitar", 24, 40, 85},  {"steel guitar", 25, 40, 85},    {"clean electric", 27, 40, 85},
      {"overdriven guitar", 29, 40, 85}, {"finger bass", 33, 28, 55}, {"pick bass", 34, 28, 55},
      {"fretless bass", 35, 28, 55},
  };
}

std::vector<TSampledNote> RenderNotes(const TSoundFont& font, const std::vector<TInstrument>& instruments,
                                      TCaptureFormat format) {
  const double rate = RenderRate(format);
  const double captureRate = FormatRate(format);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  // With reverb and chorus off, only the note itself reaches the clip.
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_settings_setnum(settings, "synth.gain", 0.5);
  fluid_synth_t* synth = new_fluid_synth(settings);
  std::vector<TSampledNote> notes;
  // If the font fails to load, every note is skipped, the synth is still freed, and the result is
  // empty.
  if (fluid_synth_sfload(synth, font.Path.c_str(), 1) >= 0) {
    const auto lead = static_cast<std::size_t>(std::lround(kLeadSeconds * rate));
    const auto hold = static_cast<std::size_t>(std::lround(kHoldSeconds * rate));
    const auto release = static_cast<std::size_t>(std::lround(kReleaseSeconds * rate));
    // Reused for every note and zeroed before each one, since each write fills only its own range.
    // At 44100 Hz the lead, hold and release are 8820, 52920 and 13230 samples.
    std::vector<float> left(lead + hold + release), right(left.size());
    std::size_t count = 0;
    for (const TInstrument& instrument : instruments) {
      fluid_synth_program_change(synth, 0, instrument.Program);
      // count advances even for the silent notes skipped below, so velocity and peak follow each
      // note's position in the whole run.
      for (int note = instrument.LowNote; note <= instrument.HighNote; ++note, ++count) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        fluid_synth_write_float(synth, static_cast<int>(lead), left.data(), 0, 1, right.data(), 0, 1);
        fluid_synth_noteon(synth, 0, note, kVelocities[count % std::size(kVelocities)]);
        fluid_synth_write_float(synth, static_cast<int>(hold), left.data(), static_cast<int>(lead), 1, right.data(),
                                static_cast<int>(lead), 1);
        fluid_synth_noteoff(synth, 0, note);
        fluid_synth_write_float(synth, static_cast<int>(release), left.data(), static_cast<int>(lead + hold), 1,
                                right.data(), static_cast<int>(lead + hold), 1);
        // Silences the channel and renders 50 ms into scratch buffers, so no voice of this note
        // spills into the next note's lead.
        fluid_synth_all_sounds_off(synth, 0);
        // Let the synth's voices end before the next note.
        std::vector<float> drain(static_cast<std::size_t>(rate * 0.05)), drainRight(drain.size());
        fluid_synth_write_float(synth, static_cast<int>(drain.size()), drain.data(), 0, 1, drainRight.data(), 0, 1);

        TSampledNote sampled;
        sampled.Font = font.Name;
        sampled.Instrument = instrument.Name;
        sampled.Note = note;
        // The note-off time, 1.4 s, is the same for every note.
        sampled.ReleaseSeconds = kLeadSeconds + kHoldSeconds;
        std::vector<float> mono(left.size());
        float peak = 0.0f;
        for (std::size_t i = 0; i < mono.size(); ++i) {
          mono[i] = 0.5f * (left[i] + right[i]);
          peak = std::max(peak, std::abs(mono[i]));
        }
        if (peak <= 0.0f) continue;
        // The synth starts a note at the next block of its own, so the onset
        // is the first sound after the note-on.
        std::size_t onset = lead;
        while (onset < mono.size() && std::abs(mono[onset]) <= 1e-4f * peak) ++onset;
        // In seconds of the render. If no sample exceeds 1e-4 of the peak, the onset falls at the
        // clip's end.
        sampled.OnsetSeconds = static_cast<double>(onset) / rate;
        mono = Resample(mono, rate, captureRate);
        // Uses the peak found before resampling, so the clip lands near the cycled level: a peak
        // of 0.35 with target 0.7 doubles every sample.
        const auto scale = static_cast<float>(kPeaks[count % std::size(kPeaks)] / peak);
        for (float& x : mono) x *= scale;
        // Steps are whole samples: 220 at 44100 Hz, 55 at 11025 Hz.
        const auto step = static_cast<std::size_t>(kEnvelopeStepSeconds * captureRate);
        // The half window is 441 or 110 samples. Windows at the clip's ends are cut short and
        // averaged over what remains.
        const auto half = static_cast<std::size_t>(0.5 * kEnvelopeWindowSeconds * captureRate);
        for (std::size_t c = 0; c < mono.size(); c += step) {
          double sum = 0.0;
          const std::size_t from = c > half ? c - half : 0, to = std::min(mono.size(), c + half);
          for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(mono[i]) * mono[i];
          const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
          sampled.Envelope.push_back(rms);
          sampled.PeakRms = std::max(sampled.PeakRms, rms);
        }
        // The envelope was taken from the float wave; quantisation touches only the delivered
        // samples.
        sampled.Samples = Quantise(mono, format);
        notes.push_back(std::move(sampled));
      }
    }
  }
  // The synth is deleted before the settings it was created from.
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return notes;
}

}  // namespace tavro::bench
