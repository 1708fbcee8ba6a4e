// libFuzzer target for the standard MIDI file reader (TAVRO_FUZZ=ON, built
// with clang): any bytes must read without a crash, a leak or undefined
// behaviour. Seeds (corpus/midi_file): the unit test's song of
// tests/support/MediaMidiBytes.h, plain and in its RIFF RMID wrapper.
#include <cstddef>
#include <cstdint>
#include <span>

#include "player/MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tavro::TMidiReadResult r = tavro::ReadMidiFile(std::span<const std::uint8_t>(data, size));
  if (r.Ok) (void)r.File.LengthMs();
  return 0;
}
