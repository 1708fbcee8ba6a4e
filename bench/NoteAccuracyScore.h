#pragma once
// Pieces of the note accuracy benchmark: writing capture-format WAV files,
// reading tavro-scan's per-buffer report and scoring it against the notes
// that were played. Used by bench/NoteAccuracy.cpp only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavro::bench {

// samples as a WAV file: PCM, unsigned 8 bits, mono, 11025 Hz, so that
// tavro-scan reads back exactly these samples.
void WriteCaptureWav(const std::filesystem::path& path, const std::vector<std::uint8_t>& samples);

// The MIDI note of the note box's text ("E2", "A#4"); nullopt for anything else.
std::optional<int> NoteOfText(const std::string& text);

struct TScore {
  long Loud = 0;      // loud buffers scored
  long Right = 0;     // named as played
  long Octave = 0;    // right note name, other octave
  long Semitone = 0;  // one semitone off
  long Other = 0;
  double Percent(long count) const { return Loud > 0 ? 100.0 * static_cast<double>(count) / static_cast<double>(Loud) : 0.0; }
};

// Adds one loud buffer played as note and named as named to score.
void Count(TScore& score, int note, std::optional<int> named);

// Runs "scan --buffers --table table wav" and scores its loud buffers;
// notes[i] is the note played in buffer i. nullopt (with a message on
// standard error) when tavro-scan fails or reports another number of buffers.
std::optional<TScore> ScoreWithScan(const std::string& scan, const std::filesystem::path& table,
                                    const std::filesystem::path& wav, const std::vector<int>& notes);

}  // namespace tavro::bench
