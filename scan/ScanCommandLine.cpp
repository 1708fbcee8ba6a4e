#include "scan/ScanCommandLine.h"

#include <cstdio>
#include <string_view>

namespace tavro {

const char* const kScanUsage = "usage: tavro-scan [--table FILE] [--buffers] AUDIOFILE\n";

const char* const kScanHelp =
    "usage: tavro-scan [--table FILE] [--buffers] AUDIOFILE\n"
    "\n"
    "Prints the notes of a recording as Tavro's note sampler finds them.\n"
    "\n"
    "AUDIOFILE is an audio file, or - for standard input. A regular file in a\n"
    "format libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus, ...) is decoded\n"
    "by libsndfile; any other file (MP3, AAC, the sound of a video, ...) and a\n"
    "pipe or FIFO, also as standard input, by GStreamer. A pipe or FIFO that\n"
    "sends nothing for 10 s ends the scan.\n"
    "The sound is mixed to mono, resampled to 11025 samples a second (libsoxr)\n"
    "and quantised to unsigned 8 bits as the sampler's capture does, then cut\n"
    "into consecutive buffers of 2048 samples (185.8 ms) from the start; a\n"
    "trailing partial buffer is dropped. Each buffer goes through the same\n"
    "analysis as live sampling (level, Blackman window, 2048-point transform,\n"
    "the three strongest bins between 75 Hz and 1125 Hz); a loud buffer\n"
    "(strongest magnitude above 500) is looked up in the note table.\n"
    "\n"
    "Output (standard output):\n"
    "  default     what the list of sampled notes would hold with writing on:\n"
    "              the line \"Sampled Notes\", then one line per loud buffer:\n"
    "              note, accidental, octave and the six frets (string 1 first,\n"
    "              99 = not played), e.g. \"A  4 5 99 99 99 99 99\"\n"
    "  --buffers   one line per buffer, tab-separated: the buffer's index from 0,\n"
    "              its start time in seconds with three decimals, the level\n"
    "              (0..128), the peak bin (bin k = k * 5.383 Hz), \"loud\" or\n"
    "              \"quiet\", and the note as the note box shows it (\"A4\", \"F#3\";\n"
    "              empty for a quiet buffer)\n"
    "A control character in the table's notes is written as \\xHH.\n"
    "\n"
    "Options:\n"
    "  --table FILE  the note table to use. Without it: Notes.dat in the current\n"
    "                directory, as the program reads it; when there is none\n"
    "                there, the table installed with tavro-scan, that is\n"
    "                ../share/tavro/Notes.dat from the folder tavro-scan is in\n"
    "                (/usr/local/share/tavro/Notes.dat for\n"
    "                /usr/local/bin/tavro-scan), and standard error says so:\n"
    "                \"tavro-scan: using the note table PATH\"\n"
    "                A table over 1 MiB is refused. Standard error warns when\n"
    "                the table holds no rows or its keys are not in descending\n"
    "                order.\n"
    "  --buffers     the per-buffer report described above\n"
    "  --help        this text\n"
    "\n"
    "Exit status: 0 when the file was scanned; 1 when the audio file or the\n"
    "note table cannot be read, when the file holds no audio stream or no audio\n"
    "was decoded from it, or when the report cannot be written (a message says\n"
    "which, on standard error); 2 for a bad command line.\n";

std::optional<TScanOptions> ParseScanCommandLine(int argc, char** argv) {
  TScanOptions o;
  bool haveAudio = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      o.Help = true;
    } else if (!optionsEnded && arg == "--buffers") {
      o.Buffers = true;
    } else if (!optionsEnded && arg == "--table") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tavro-scan: --table needs a file name\n%s", kScanUsage);
        return std::nullopt;
      }
      o.Table = argv[++i];
    } else if (!optionsEnded && arg.starts_with("--table=")) {
      o.Table = std::string(arg.substr(8));
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tavro-scan: unknown option %s\n%s", argv[i], kScanUsage);
      return std::nullopt;
    } else if (!haveAudio) {
      o.Audio = arg;
      haveAudio = true;
    } else {
      std::fprintf(stderr, "tavro-scan: only one audio file, please\n%s", kScanUsage);
      return std::nullopt;
    }
  }
  if (!o.Help && !haveAudio) {
    std::fprintf(stderr, "tavro-scan: no audio file given\n%s", kScanUsage);
    return std::nullopt;
  }
  return o;
}

}  // namespace tavro
