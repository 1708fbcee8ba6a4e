/*
 * Finds the sound fonts the benchmarks render with. Each of the three fixed fonts is taken from
 * its fixed path if that exists, otherwise from the first listed folder that holds a file of the
 * same name, and is dropped if found nowhere. Every Name=path item from the environment variable
 * is then appended unchecked.
 */
#include "bench/SoundFonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tavro::bench {

std::vector<TSoundFont> BenchSoundFonts() {
  const TSoundFont debian[] = {
      {"TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"},
      {"FluidR3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"},
      {"MuseScore", "/usr/share/sounds/sf3/MuseScore_General_Full.sf3"},
  };
  std::vector<std::string> folders;
  std::vector<TSoundFont> named;
  if (const char* extra = std::getenv("TAVRO_BENCH_SOUND_FONTS")) {
    const std::string list = extra;
    // Items are split on ';', with npos clamped to the size. For example, "a;b=c" yields folder
    // "a" (end 1), then the pair "b=c" (end 5); at reaches 6 and the loop stops. Empty items are
    // skipped.
    for (std::size_t at = 0; at <= list.size();) {
      const std::size_t end = std::min(list.find(';', at), list.size());
      const std::string item = list.substr(at, end - at);
      const std::size_t eq = item.find('=');
      if (eq != std::string::npos)
        named.push_back({item.substr(0, eq), item.substr(eq + 1)});
      else if (!item.empty())
        folders.push_back(item);
      at = end + 1;
    }
  }
  std::vector<TSoundFont> fonts;
  for (const TSoundFont& font : debian) {
    if (std::filesystem::exists(font.Path)) {
      fonts.push_back(font);
      continue;
    }
    for (const std::string& folder : folders) {
      const std::filesystem::path there = std::filesystem::path(folder) / std::filesystem::path(font.Path).filename();
      if (std::filesystem::exists(there)) {
        fonts.push_back({font.Name, there.string()});
        break;
      }
    }
  }
  // Named fonts go last, even when their files don't exist.
  fonts.insert(fonts.end(), named.begin(), named.end());
  return fonts;
}

}  // namespace tavro::bench
