#pragma once
// tavro-scan's command line: its options, the usage line and the --help
// text. Called by scan/ScanMain.cpp.
#include <optional>
#include <string>

#include "tuner/NoteNames.h"

namespace tavro {

struct TScanOptions {
  std::optional<std::string> Table;  // --table FILE, when given
  bool Buffers = false;              // --buffers
  bool Pitch = false;                // --pitch
  bool Strum = false;                // --strum
  bool Chords = false;               // --chords
  std::string Tuning = "Standard E";  // --tuning NAME: a tuning with strings, for --strum
  double A4Hz = kDefaultA4Hz;              // --a4 HZ: the reference for --pitch or --strum, 400..480 Hz
  bool Help = false;                 // --help or -h
  std::string Audio;                 // AUDIOFILE; "-" is standard input
};

extern const char* const kScanUsage;  // "usage: tavro-scan ...\n", every form
extern const char* const kScanHelp;   // what --help prints

// The names of the tunings --strum takes (every tuning with strings), in
// the Tuner's order, each in double quotes, separated by ", ".
std::string StrumTuningNames();

// Parses argv; nothing, after a message and the usage line on standard
// error, when the command line is wrong.
std::optional<TScanOptions> ParseScanCommandLine(int argc, char** argv);

}  // namespace tavro
