#pragma once
// The General MIDI sound fonts the benchmarks render guitars with. Bench
// only (not in the program).
#include <string>
#include <vector>

namespace tavro::bench {

struct TSoundFont {
  std::string Name;  // short label for the tables
  std::string Path;
};

// Debian's GM sound fonts: TimGM6mb (timgm6mb-soundfont), FluidR3
// (fluid-soundfont-gm) and MuseScore General (musescore-general-soundfont,
// derived from FluidR3; scripts/setup.sh leaves it out because it takes over
// FluidSynth's default sound font), each where Debian installs it or, when
// it is not there, in a folder that TAVRO_BENCH_SOUND_FONTS names; then
// every font TAVRO_BENCH_SOUND_FONTS names as Name=path. That variable holds
// items separated by ';', each a folder or a Name=path pair, e.g.
// "/srv/fonts;GMbank=/usr/share/sounds/sf2/sf_GMbank.sf2". Called by the
// benchmarks' main functions.
std::vector<TSoundFont> BenchSoundFonts();

}  // namespace tavro::bench
