/*
 * Parses tavro-scan's arguments into TScanOptions and holds its usage and help texts. The help
 * text is filled in on first use with the tunings that have strings, wrapped to the help's column
 * layout, and kScanHelp points into that static string. ParseScanCommandLine reads the arguments
 * in any order, then checks how the options combine. Any problem prints a message and the usage on
 * standard error and yields no options.
 */
#include "scan/ScanCommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "tuner/NoteNames.h"
#include "tuner/Tunings.h"

namespace tavro {

// A macro, so the same literal can be joined by string concatenation both into kScanUsage and onto
// the head of the help template.
#define TAVRO_SCAN_USAGE                                          \
  "usage: tavro-scan [--table FILE] [--buffers] AUDIOFILE\n" \
  "       tavro-scan --pitch [--a4 HZ] AUDIOFILE\n" \
  "       tavro-scan --strum [--tuning NAME] [--a4 HZ] AUDIOFILE\n" \
  "       tavro-scan --chords AUDIOFILE\n"

// Printed after each command-line error by Wrong.
const char* const kScanUsage = TAVRO_SCAN_USAGE;

namespace {

// The placeholder %TUNINGS% is replaced by HelpText; the rest is printed as it stands. A \\t in
// the text shows as a backslash and t, so the examples stand for tabs without printing them.
constexpr const char* kHelpTemplate =
    TAVRO_SCAN_USAGE
    "\n"
    "Prints the notes of a recording as Tavro's note sampler finds them, or,\n"
    "with --pitch, its pitch as Tavro's tuner measures it, with --strum,\n"
    "every string's cents in each strum, or, with --chords, the chords played\n"
    "in it as Tavro's Chord Finder names them.\n"
    "\n"
    "AUDIOFILE is an audio file, or - for standard input. A regular file in a\n"
    "format libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus, ...) is decoded\n"
    "by libsndfile, and so is a WAV through a pipe or FIFO; any other file (MP3,\n"
    "AAC, the sound of a video, ...) and any other pipe or FIFO, also as\n"
    "standard input, by GStreamer. A WAV is read to the end of its samples,\n"
    "whatever length its header gives (sox and arecord write a placeholder to\n"
    "a pipe). A pipe or FIFO that sends nothing for 10 s ends the scan.\n"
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
    "  --pitch     one line per frame of the tuner's pitch estimator, run on the\n"
    "              file at its own rate (channels mixed to mono; a rate outside\n"
    "              8000 to 96000 is resampled to the nearer bound), frames 20 ms\n"
    "              apart, tab-separated, no header: the frame's centre in seconds\n"
    "              (3 decimals), the frequency in Hz (2 decimals), the nearest\n"
    "              equal-tempered note (\"A4\", \"F#3\"; C4 is middle C) and the\n"
    "              deviation from it in cents, signed (\"+3.2\", \"-0.4\"); the\n"
    "              last three are empty for a frame without a pitch; e.g.,\n"
    "              with \\t for a tab: \"1.036\\t441.23\\tA4\\t+4.7\", \"1.056\\t\\t\\t\";\n"
    "              the estimator covers 30 Hz to 1.6 kHz: a frame whose\n"
    "              strongest periodicity lies outside has no pitch (never a\n"
    "              sub-harmonic)\n"
    "  --strum     for each strum (an attack on two or more strings at once),\n"
    "              once measured, one line per string of the tuning,\n"
    "              tab-separated, no header: the strum's onset in seconds (3\n"
    "              decimals), the string's number (1 is the highest-pitched),\n"
    "              its target note (\"E2\", \"F#3\"; sharps only), the measured\n"
    "              frequency in Hz (2 decimals) and the cents from the target,\n"
    "              signed (\"+3.2\", \"-0.4\", \"+0.0\"); the last two are empty\n"
    "              for a string not heard; e.g. \"2.315\\t6\\tE2\\t82.53\\t+2.7\";\n"
    "              the file is read as for --pitch\n"
    "  --chords    one line per chord change, run on the file at its own rate\n"
    "              as --pitch is, tab-separated, no header: the time in seconds\n"
    "              where the chord starts (3 decimals) and its name exactly as\n"
    "              spelled in the chord list (\"C#/Dbm7\"); an empty name means\n"
    "              that no chord sounds from that time on; e.g. \"0.512\\tAm\",\n"
    "              \"2.730\\t\". Names are judged by their notes: of names with\n"
    "              the same notes (C6, Am7), one whose root or bass is the lowest\n"
    "              note heard is given. The chord list \"Chordlst.dat\" and the\n"
    "              chord file \"Chord.dat\" are read from the current directory,\n"
    "              as the program reads them\n"
    "A control character in the table's notes is written as \\xHH. On a terminal,\n"
    "standard error shows the progress through a file longer than 10 s.\n"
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
    "  --pitch       the pitch report described above (no note table)\n"
    "  --strum       the strum report described above (no note table)\n"
    "  --tuning NAME the tuning for --strum, as the Tuner names it (default\n"
    "                \"Standard E\"): %TUNINGS%\n"
    "  --a4 HZ       the reference pitch of A4 for --pitch or --strum, 400 to\n"
    "                480 Hz (default 440), e.g. --a4 442\n"
    "  --chords      the chord report described above (no note table; not\n"
    "                with --buffers, --pitch, --strum, --a4, --tuning or --table)\n"
    "  --help        this text\n"
    "\n"
    "Exit status: 0 when the file was scanned; 1 when the audio file, the\n"
    "note table or, with --chords, Chordlst.dat or Chord.dat cannot be read\n"
    "(missing, unreadable, no chords, a bad number or a missing line), when\n"
    "the file holds no audio stream or no audio\n"
    "was decoded from it, or when the report cannot be written (a message says\n"
    "which, on standard error); 2 for a bad command line (also --a4 outside\n"
    "400 to 480 or without --pitch or --strum, --tuning without --strum or\n"
    "with a name that is not a tuning with strings, --strum with --pitch,\n"
    "--buffers or --table; --chords with another report option).\n";

}  // namespace

// Quoted names joined by ", ", skipping tunings without strings, which --strum cannot use; e.g.
// tunings A and B give "A", "B" with their quotes. The result is used both in the help text and in
// the error for an unknown --tuning.
std::string StrumTuningNames() {
  std::string names;
  for (const TTuning& tuning : Tunings()) {
    // A tuning without strings has nothing for --strum to compare against.
    if (tuning.Strings.empty()) continue;
    if (!names.empty()) names += ", ";
    names += "\"" + tuning.Name + "\"";
  }
  return names;
}

namespace {

// The help text: the template with the tuning names, wrapped after a comma
// to stay within 78 columns, on lines indented as the option's text.
const std::string& HelpText() {
  // The lambda runs once, on the first call; later calls return the same string.
  static const std::string help = [] {
    // 16 spaces: the column where option descriptions start in the template.
    const std::string indent(16, ' ');
    // The list begins on a fresh line after "one of", at that indent.
    std::string list = "one of\n" + indent;
    std::size_t column = indent.size();
    const std::string names = StrumTuningNames();
    std::size_t start = 0;
    while (start < names.size()) {
      std::size_t end = names.find(", ", start);
      // Each item keeps its trailing comma (end + 1 - start), so a line break always falls right
      // after a comma; the last item has none.
      const std::string item = names.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
      // An item that would pass column 78 moves to a new indented line, after trailing spaces are
      // trimmed; e.g. at column 70, an item of 10 characters starts the next line at column 16.
      if (column + item.size() > 78) {
        while (!list.empty() && list.back() == ' ') list.pop_back();
        list += "\n" + indent;
        column = indent.size();
      }
      list += item + " ";
      // +1 for the space written after the item.
      column += item.size() + 1;
      // Steps past the ", " separator of 2 characters, or to the end after the last item.
      start = end == std::string::npos ? names.size() : end + 2;
    }
    while (!list.empty() && list.back() == ' ') list.pop_back();
    std::string text = kHelpTemplate;
    // 9 is the length of "%TUNINGS%".
    text.replace(text.find("%TUNINGS%"), 9, list);
    return text;
  }();
  return help;
}

}  // namespace

// Points into HelpText's static string, which lives until the program exits.
const char* const kScanHelp = HelpText().c_str();

namespace {

// Says what is wrong with the command line, then the usage, on standard error.
std::nullopt_t Wrong(const std::string& what) {
  // Returns std::nullopt, so a caller returning any std::optional can return Wrong(...) directly.
  std::fprintf(stderr, "tavro-scan: %s\n%s", what.c_str(), kScanUsage);
  return std::nullopt;
}

// The value of --a4 in Hz, or nothing, after a message, when it is not a
// plain decimal number (read in the C notation whatever the locale) from
// kLowestA4Hz to kHighestA4Hz.
std::optional<double> ParseA4(std::string_view text) {
  double hz = 0.0;
  const char* end = text.data() + text.size();
  // from_chars ignores the locale, and fixed format rejects exponents: "442" and "442.5" pass,
  // while "4.4e2" stops after "4.4" and "442Hz" after "442", both failing the end check below.
  const std::from_chars_result r = std::from_chars(text.data(), end, hz, std::chars_format::fixed);
  // text.empty() catches an empty value such as --a4=, and isfinite rejects "inf" and "nan", which
  // from_chars accepts in any format.
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(hz))
    return Wrong("--a4 wants the frequency of A4 in Hz, not '" + std::string(text) + "'");
  if (hz < kLowestA4Hz || hz > kHighestA4Hz)
    return Wrong("--a4 " + std::string(text) + " is outside 400 to 480 Hz");
  return hz;
}

}  // namespace

// Errors found while reading the arguments, such as an unknown option or a bad --a4, fail at once,
// even alongside --help. After that, --help skips every combination check.
std::optional<TScanOptions> ParseScanCommandLine(int argc, char** argv) {
  TScanOptions o;
  bool haveAudio = false;
  bool optionsEnded = false;
  bool haveA4 = false;
  bool haveTuning = false;
  // Flags may repeat and come in any order; a value option given twice keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After --, every argument counts as the audio file, even one that starts with '-'.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      o.Help = true;
    } else if (!optionsEnded && arg == "--buffers") {
      o.Buffers = true;
    } else if (!optionsEnded && arg == "--pitch") {
      o.Pitch = true;
    } else if (!optionsEnded && arg == "--strum") {
      o.Strum = true;
    } else if (!optionsEnded && (arg == "--tuning" || arg.starts_with("--tuning="))) {
      // The separate form consumes the next argument; the --tuning= form takes the text after its
      // 9-character prefix.
      if (arg == "--tuning" && i + 1 >= argc) return Wrong("--tuning needs the name of a tuning");
      o.Tuning = arg == "--tuning" ? std::string(argv[++i]) : std::string(arg.substr(9));
      haveTuning = true;
    } else if (!optionsEnded && arg == "--chords") {
      o.Chords = true;
    } else if (!optionsEnded && (arg == "--a4" || arg.starts_with("--a4="))) {
      // The separate form consumes the next argument; the --a4= form takes the text after its
      // 5-character prefix.
      if (arg == "--a4" && i + 1 >= argc) return Wrong("--a4 needs the frequency of A4 in Hz");
      const std::optional<double> hz = ParseA4(arg == "--a4" ? std::string_view(argv[++i]) : arg.substr(5));
      // ParseA4 has already printed its message.
      if (!hz) return std::nullopt;
      o.A4Hz = *hz;
      haveA4 = true;
    } else if (!optionsEnded && arg == "--table") {
      if (i + 1 >= argc) return Wrong("--table needs a file name");
      o.Table = argv[++i];
    } else if (!optionsEnded && arg.starts_with("--table=")) {
      // The text after the 8-character prefix "--table=", taken as it stands.
      o.Table = std::string(arg.substr(8));
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return Wrong("unknown option " + std::string(arg));
    } else if (!haveAudio) {
      o.Audio = arg;
      haveAudio = true;
    } else {
      // A second file name is refused even when it follows --.
      return Wrong("only one audio file, please");
    }
  }
  if (o.Help) return o;
  // --chords allows no other report option, and no option that only another report reads.
  if (o.Chords && (o.Pitch || o.Strum || o.Buffers || o.Table || haveA4 || haveTuning))
    return Wrong("--chords cannot be combined with --pitch, --strum, --buffers, --a4, --tuning or --table");
  // --a4 alone would set nothing that is used, so it needs a report that reads it.
  if (haveA4 && !o.Pitch && !o.Strum)
    return Wrong("--a4 sets the reference pitch of --pitch or --strum: give one of them too");
  if (haveTuning && !o.Strum) return Wrong("--tuning sets the tuning of --strum: give --strum too");
  if (o.Strum && o.Pitch) return Wrong("--strum and --pitch are two different reports: give one");
  if (o.Strum && o.Buffers) return Wrong("--strum and --buffers are two different reports: give one");
  if (o.Strum && o.Table) return Wrong("--strum uses no note table: leave --table out");
  // The name is checked only for --strum; without --tuning, the value TScanOptions starts with is
  // checked.
  if (o.Strum) {
    const TTuning* tuning = FindTuning(o.Tuning);
    // A tuning without strings is refused like an unknown name, and the message lists the names
    // that would work.
    if (tuning == nullptr || tuning->Strings.empty())
      return Wrong("--tuning '" + o.Tuning + "' is not a tuning with strings; the tunings are " +
                   StrumTuningNames());
  }
  if (o.Pitch && o.Buffers) return Wrong("--pitch and --buffers are two different reports: give one");
  if (o.Pitch && o.Table) return Wrong("--pitch uses no note table: leave --table out");
  // Checked last, so a wrong combination is reported even when no file was given.
  if (!haveAudio) return Wrong("no audio file given");
  return o;
}

}  // namespace tavro
