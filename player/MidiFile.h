#pragma once
// A small, careful reader of standard MIDI files: enough to know a file's
// tempo map and length, and to hand the synthesizer the file's bytes.
// Plain C++ (tavro_core). The MIDI back end (player/backends/MidiBackend)
// calls it once per open; it never trusts the bytes: every read is bounds
// checked, and any input, however broken, gives a result or an error text,
// never a crash.
//
// Reads formats 0 and 1 (format 2, a set of independent patterns, is
// refused), running status, meta events (tempo and end of track used, the
// rest skipped) and system-exclusive events (skipped), in a plain file or
// wrapped in a RIFF "RMID" file (.rmi). Chunks of unknown type are skipped.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro {

// One tempo setting: from `Tick` on, a quarter note lasts
// `MicrosecondsPerQuarter` (1..16777215).
struct TTempoChange {
  std::uint64_t Tick = 0;
  std::uint32_t MicrosecondsPerQuarter = 500000;
};

// The time base of a file and its tempo changes in order of tick; converts
// ticks to time. The default tempo (120 beats a minute) holds until the
// first change.
class TTempoMap {
 public:
  // ticksPerQuarter > 0: metrical time; the tempo changes apply.
  static TTempoMap Metrical(std::uint16_t ticksPerQuarter, std::vector<TTempoChange> changes);
  // SMPTE time: framesPerSecond (24, 25, 29.97 or 30) times ticksPerFrame
  // ticks a second; tempo changes do not apply.
  static TTempoMap Smpte(double framesPerSecond, std::uint8_t ticksPerFrame);

  // Microseconds from the start to `tick` (exact to well under 1 µs for any
  // tick a file can reach).
  long double MicrosecondsAt(std::uint64_t tick) const;
  // Milliseconds from the start to `tick`, rounded to the nearest and held
  // at 0xFFFFFFFF (about 49 days).
  std::uint32_t MillisecondsAt(std::uint64_t tick) const;

  const std::vector<TTempoChange>& Changes() const { return changes_; }

 private:
  bool smpte_ = false;
  long double ticksPerSecond_ = 0;  // SMPTE only
  std::uint16_t ticksPerQuarter_ = 96;
  std::vector<TTempoChange> changes_;  // sorted by Tick, metrical only
};

struct TMidiFile {
  std::uint16_t Format = 0;      // 0 or 1
  std::uint16_t TrackCount = 0;  // track chunks read
  std::uint16_t Division = 0;    // the header's division word, as stored
  TTempoMap Tempo;
  std::uint64_t EndTick = 0;     // the latest event (or end of track) of any track
  std::vector<std::uint8_t> Smf; // the standard MIDI file's bytes (a .rmi unwrapped)

  // The file's playing time in milliseconds.
  std::uint32_t LengthMs() const { return Tempo.MillisecondsAt(EndTick); }
};

struct TMidiReadResult {
  bool Ok = false;
  TMidiFile File;     // meaningful when Ok
  std::string Error;  // when not Ok: why the bytes are not a MIDI file we read
};

// Reads a standard MIDI file (or RIFF RMID wrapper) from bytes.
TMidiReadResult ReadMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace tavro
