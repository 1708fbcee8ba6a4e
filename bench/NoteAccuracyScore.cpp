/*
 * Turns played notes into a score. WriteCaptureWav stores the samples as an 8-bit mono WAV, and
 * ScoreWithScan runs tavro-scan on that file through a pipe and reads its tab-separated line for
 * each buffer. NoteOfText turns each line's note text into a MIDI number, and Count files each
 * loud buffer under one bucket of TScore. Lines are matched to notes purely by order, so the WAV
 * must hold the buffers in the same order as notes.
 */
#include "bench/NoteAccuracyScore.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace tavro::bench {
namespace {

// Writes the value least significant byte first; 11025 in 4 bytes becomes 0x11, 0x2B, 0x00, 0x00.
void PutLE(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

}  // namespace

void WriteCaptureWav(const std::filesystem::path& path, const std::vector<std::uint8_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  const auto size = static_cast<std::uint32_t>(samples.size());
  out.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the fmt chunk, 8 for the data
  // header, plus the samples.
  PutLE(out, 36 + size, 4);
  out.write("WAVEfmt ", 8);
  PutLE(out, 16, 4);     // format chunk size
  PutLE(out, 1, 2);      // PCM
  PutLE(out, 1, 2);      // mono
  PutLE(out, 11025, 4);  // samples a second
  // With one byte per sample and one channel, bytes per second equals the sample rate.
  PutLE(out, 11025, 4);  // bytes a second
  PutLE(out, 1, 2);      // block align
  PutLE(out, 8, 2);      // bits a sample
  out.write("data", 4);
  PutLE(out, size, 4);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
  if (samples.size() % 2 != 0) out.put('\0');  // chunks are padded to even length
}

std::optional<int> NoteOfText(const std::string& text) {
  // Semitones above C for each letter, indexed from 'A'.
  static constexpr int kPitchClass[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  // At least two characters are required, so reading text[1] below is in range.
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  int pitch = kPitchClass[text[0] - 'A'];
  std::size_t at = 1;
  if (text[at] == '#') {
    ++pitch;
    ++at;
  }
  try {
    std::size_t used = 0;
    // stoi throws on an empty or non-numeric rest, as in "A#", which the catch turns into nullopt.
    const int octave = std::stoi(text.substr(at), &used);
    // Trailing characters such as "A4x" are rejected.
    if (used != text.size() - at) return std::nullopt;
    // Octave -1 starts at 0, so "A4" gives 5 * 12 + 9 = 69 and "E2" gives 40.
    return (octave + 1) * 12 + pitch;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void Count(TScore& score, int note, std::optional<int> named) {
  ++score.Loud;
  // An exact match is tested first because a difference of 0 would also pass the octave test. A
  // negative multiple of 12 leaves remainder 0 and still counts as an octave. A missing name falls
  // to Other.
  if (named && *named == note)
    ++score.Right;
  else if (named && (*named - note) % 12 == 0)
    ++score.Octave;
  else if (named && (*named - note == 1 || note - *named == 1))
    ++score.Semitone;
  else
    ++score.Other;
}

std::optional<TScore> ScoreWithScan(const std::string& scan, const std::filesystem::path& table,
                                    const std::filesystem::path& wav, const std::vector<int>& notes) {
  // The paths are our own temporary files and the build's programs: no
  // outside text reaches the command line.
  const std::string command = "'" + scan + "' --buffers --table '" + table.string() + "' '" + wav.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    std::cerr << "bench_note_accuracy: cannot run " << command << "\n";
    return std::nullopt;
  }
  TScore score;
  std::size_t buffers = 0;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string index, start, level, peak, verdict, text;
    std::getline(fields, index, '\t');
    std::getline(fields, start, '\t');
    std::getline(fields, level, '\t');
    std::getline(fields, peak, '\t');
    std::getline(fields, verdict, '\t');
    std::getline(fields, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // buffers counts quiet lines too, which keeps each line aligned with its note.
    if (buffers < notes.size() && verdict == "loud") Count(score, notes[buffers], NoteOfText(text));
    ++buffers;
  }
  // The pipe is released first so the deleter does not close it a second time.
  const int status = pclose(pipe.release());
  if (status != 0 || buffers != notes.size()) {
    std::cerr << "bench_note_accuracy: " << command << " gave status " << status << " and " << buffers << " buffers, "
              << notes.size() << " expected\n";
    return std::nullopt;
  }
  return score;
}

}  // namespace tavro::bench
