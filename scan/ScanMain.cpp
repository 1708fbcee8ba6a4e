// tavro-scan: the notes of a recording, as the live sampler would find them.
//   tavro-scan [--table FILE] [--buffers] AUDIOFILE
// Decodes AUDIOFILE (ScanDecoder), cuts it into 2048-sample buffers
// (TBufferCutter), analyses each and looks loud ones up in the note table
// (TNoteScanner), and prints the report (ScanReport). Exit status: 0 done,
// 1 unreadable audio file or note table, 2 bad command line.
// Without --table the note table is Notes.dat in the current directory, as
// the program reads it; when there is none there, the one installed with
// tavro-scan (<its folder>/../share/tavro/Notes.dat), named on standard error.
#include <gst/gst.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "sampler/NoteText.h"
#include "scan/ScanDecoder.h"
#include "scan/ScanReport.h"

namespace {

constexpr const char* kUsage = "usage: tavro-scan [--table FILE] [--buffers] AUDIOFILE\n";

constexpr const char* kHelp =
    "usage: tavro-scan [--table FILE] [--buffers] AUDIOFILE\n"
    "\n"
    "Prints the notes of a recording as Tavro's note sampler finds them.\n"
    "\n"
    "AUDIOFILE is any audio file GStreamer can decode (WAV, FLAC, Ogg, MP3, ...).\n"
    "It is converted to the sampler's capture format (unsigned 8 bits, mono,\n"
    "11025 samples a second) and cut into consecutive buffers of 2048 samples\n"
    "(185.8 ms) from the start; a trailing partial buffer is dropped. Each\n"
    "buffer goes through the same analysis as live sampling (level, Blackman\n"
    "window, 2048-point transform, the three strongest bins between 75 Hz and\n"
    "1125 Hz); a loud buffer (strongest magnitude above 500) is looked up in\n"
    "the note table.\n"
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
    "\n"
    "Options:\n"
    "  --table FILE  the note table to use. Without it: Notes.dat in the current\n"
    "                directory, as the program reads it; when there is none\n"
    "                there, the table installed with tavro-scan, that is\n"
    "                ../share/tavro/Notes.dat from the folder tavro-scan is in\n"
    "                (/usr/local/share/tavro/Notes.dat for\n"
    "                /usr/local/bin/tavro-scan), and standard error says so:\n"
    "                \"tavro-scan: using the note table PATH\"\n"
    "  --buffers     the per-buffer report described above\n"
    "  --help        this text\n"
    "\n"
    "Exit status: 0 when the file was scanned; 1 when the audio file or the\n"
    "note table cannot be read (a message says which, on standard error);\n"
    "2 for a bad command line.\n";

constexpr const char* kTableName = "Notes.dat";

struct Options {
  std::optional<std::string> table;  // --table FILE, when given
  bool buffers = false;
  bool help = false;
  std::string audio;
};

// Parses the command line; nothing (after a message) when it is wrong.
std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  bool haveAudio = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      o.help = true;
    } else if (!optionsEnded && arg == "--buffers") {
      o.buffers = true;
    } else if (!optionsEnded && arg == "--table") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tavro-scan: --table needs a file name\n%s", kUsage);
        return std::nullopt;
      }
      o.table = argv[++i];
    } else if (!optionsEnded && arg.starts_with("--table=")) {
      o.table = std::string(arg.substr(8));
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tavro-scan: unknown option %s\n%s", argv[i], kUsage);
      return std::nullopt;
    } else if (!haveAudio) {
      o.audio = arg;
      haveAudio = true;
    } else {
      std::fprintf(stderr, "tavro-scan: only one audio file, please\n%s", kUsage);
      return std::nullopt;
    }
  }
  if (!o.help && !haveAudio) {
    std::fprintf(stderr, "tavro-scan: no audio file given\n%s", kUsage);
    return std::nullopt;
  }
  return o;
}

// The folder holding this program's executable, or nothing when it cannot
// be told. The kernel's link follows symbolic links; argv[0] is the fallback
// (a name with a slash, taken relative to the current directory).
std::optional<std::filesystem::path> ProgramFolder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) {
    const std::string_view name = argv0 != nullptr ? argv0 : "";
    if (name.find('/') == std::string_view::npos) return std::nullopt;
    exe = std::filesystem::weakly_canonical(std::filesystem::path(name), ec);
    if (ec) return std::nullopt;
  }
  return exe.parent_path();
}

// The installed note table: <prefix>/share/tavro/Notes.dat for a program in
// <prefix>/bin (and <build>/share/tavro for <build>/app/tavro-scan, the
// build's staged data folder).
std::optional<std::filesystem::path> InstalledTable(const char* argv0) {
  const std::optional<std::filesystem::path> folder = ProgramFolder(argv0);
  if (!folder) return std::nullopt;
  return (*folder / ".." / "share" / "tavro" / kTableName).lexically_normal();
}

// The note table to read: the one given, else Notes.dat here, else the
// installed one (said on standard error). Nothing, after a message, when
// there is none at all.
std::optional<std::string> ChooseTable(const Options& o, const char* argv0) {
  if (o.table) return *o.table;
  std::error_code ec;
  if (std::filesystem::exists(kTableName, ec)) return std::string(kTableName);
  const std::optional<std::filesystem::path> installed = InstalledTable(argv0);
  if (installed && std::filesystem::is_regular_file(*installed, ec)) {
    std::fprintf(stderr, "tavro-scan: using the note table %s\n", installed->c_str());
    return installed->string();
  }
  if (installed) {
    std::fprintf(stderr, "tavro-scan: cannot read the note table %s: not in the current directory nor at %s;"
                 " name one with --table FILE\n", kTableName, installed->c_str());
  } else {
    std::fprintf(stderr, "tavro-scan: cannot read the note table %s: not in the current directory;"
                 " name one with --table FILE\n", kTableName);
  }
  return std::nullopt;
}

// The whole file, or nothing with errno's text in why.
std::optional<std::string> ReadWhole(const std::string& path, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    why = std::strerror(EISDIR);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return std::nullopt;
  }
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) return 2;
  if (options->help) {
    std::fputs(kHelp, stdout);
    return 0;
  }

  {
    std::error_code ec;
    std::ifstream probe(options->audio, std::ios::binary);
    const int openErrno = errno;
    const bool directory = std::filesystem::is_directory(options->audio, ec);
    if (!probe || directory) {
      std::fprintf(stderr, "tavro-scan: cannot read %s: %s\n", options->audio.c_str(),
                   std::strerror(directory ? EISDIR : openErrno));
      return 1;
    }
  }

  const std::optional<std::string> tablePath = ChooseTable(*options, argc > 0 ? argv[0] : nullptr);
  if (!tablePath) return 1;
  std::string why;
  const std::optional<std::string> table = ReadWhole(*tablePath, why);
  if (!table) {
    std::fprintf(stderr, "tavro-scan: cannot read the note table %s: %s\n", tablePath->c_str(), why.c_str());
    return 1;
  }
  gst_init(nullptr, nullptr);
  tavro::TNoteScanner scanner(*table);
  int faultyLine = 0;
  std::string out;
  if (!options->buffers) out += std::string(tavro::kNotesHeader) + "\n";
  tavro::TBufferCutter cutter([&](std::span<const std::uint8_t, tavro::kSamplesPerBuffer> samples) {
    if (faultyLine != 0) return;
    const tavro::TScanStep step = scanner.Scan(samples);
    if (!step.Buffer) {
      faultyLine = step.FaultyLine;
      return;
    }
    if (options->buffers) {
      out += tavro::BufferReportLine(*step.Buffer);
      out += '\n';
    } else if (const auto line = tavro::NotesReportLine(*step.Buffer)) {
      out += *line;
      out += '\n';
    }
    if (out.size() >= 1 << 16) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  });
  const std::string error = tavro::DecodeToCaptureFormat(options->audio, [&](std::span<const std::uint8_t> chunk) {
    cutter.Append(chunk);
  });
  if (faultyLine != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "tavro-scan: the note table %s has a faulty row at line %d\n", tablePath->c_str(),
                 faultyLine);
    return 1;
  }
  if (!error.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "tavro-scan: cannot decode %s: %s\n", options->audio.c_str(), error.c_str());
    return 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
