// tavro-scan: the notes of a recording, as the live sampler would find them,
// or its pitch, as the tuner measures it.
//   tavro-scan [--table FILE] [--buffers] AUDIOFILE
//   tavro-scan --pitch [--a4 HZ] AUDIOFILE
//   tavro-scan --strum [--tuning NAME] [--a4 HZ] AUDIOFILE
//   tavro-scan --chords AUDIOFILE
// Opens AUDIOFILE once (ScanInput; "-" is standard input), decodes it
// (AudioDecoder: libsndfile or GStreamer) into the capture format
// (CaptureConverter), cuts it into 2048-sample buffers (TBufferCutter),
// analyses each and looks loud ones up in the note table (TNoteScanner), and
// prints the report (ScanReport). With --pitch, the decoded samples go
// through the tuner's pitch estimator instead (PitchScan); with --strum,
// through the strum analyser (StrumScan); with --chords, through the chord
// recogniser (ChordScan). Exit status: 0
// done, 1 unreadable audio file or note table, no audio, or a report that
// cannot be written, 2 bad command line.
// On failure (docs/decisions.md): every wait is bounded (10 s), nothing
// decoded is exit 1 with no report, a failed write (also to a closed pipe:
// SIGPIPE is ignored) stops the scan, a table over 1 MiB is refused, an
// empty or unordered table only warns.
// Without --table the note table is Notes.dat in the current directory, as
// the program reads it; when there is none there, the one installed with
// tavro-scan (<its folder>/../share/tavro/Notes.dat), named on standard error.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/CaptureFormat.h"
#include "chords/ChordLibrary.h"
#include "sampler/NoteText.h"
#include "scan/AudioDecoder.h"
#include "scan/ScanInput.h"
#include "scan/CaptureConverter.h"
#include "scan/ChordScan.h"
#include "scan/PitchScan.h"
#include "scan/ScanCommandLine.h"
#include "scan/ReportWriter.h"
#include "scan/ScanReport.h"
#include "scan/ScanTable.h"
#include "scan/SndfileDecoder.h"
#include "scan/StrumScan.h"
#include "tuner/Tunings.h"

namespace {

constexpr const char* kTableName = "Notes.dat";
// The longest wait for data from the audio file, a FIFO or the decoder,
// and for a note table that is a FIFO or a device.
constexpr int kStallMs = 10000;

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
std::optional<std::string> ChooseTable(const tavro::TScanOptions& o, const char* argv0) {
  if (o.Table) return *o.Table;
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

// A decoder for input, or nothing after the message.
std::unique_ptr<tavro::TAudioDecoder> OpenDecoder(tavro::TScanInput& input, const std::string& audioName) {
  tavro::TOpenedDecoder opened = tavro::OpenAudioDecoder(input, kStallMs);
  if (opened.Decoder) return std::move(opened.Decoder);
  if (opened.NoAudio) {
    std::fprintf(stderr, "tavro-scan: no audio stream in %s\n", audioName.c_str());
  } else if (opened.Empty) {
    std::fprintf(stderr, "tavro-scan: no audio decoded from %s\n", audioName.c_str());
  } else {
    std::fprintf(stderr, "tavro-scan: cannot decode %s: %s\n", audioName.c_str(), opened.Error.c_str());
  }
  return nullptr;
}

// A way to open a second libsndfile decoder of a regular file for the
// two-core pitch scan: through /proc/self/fd, the very file input holds
// open (also when it was renamed or replaced since), with a position of its
// own. Empty for a stream and for GStreamer's files.
std::function<std::unique_ptr<tavro::TAudioDecoder>()> SecondDecoder(const tavro::TScanInput& input,
                                                                     const tavro::TAudioDecoder& decoder) {
  if (input.Stream || decoder.Kind() != tavro::TDecoderKind::Sndfile) return {};
  const std::string path = "/proc/self/fd/" + std::to_string(input.Fd);
  return [path]() -> std::unique_ptr<tavro::TAudioDecoder> {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::string why;
    std::unique_ptr<tavro::TAudioDecoder> second = tavro::OpenSndfileDecoder(fd, why);
    close(fd);
    return second;
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<tavro::TScanOptions> options = tavro::ParseScanCommandLine(argc, argv);
  if (!options) return 2;
  if (options->Help) {
    std::fputs(tavro::kScanHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::string audioName = tavro::PrintableText(options->Audio);

  std::string why;
  std::optional<tavro::TScanInput> input = tavro::OpenScanInput(options->Audio, kStallMs, why);
  if (!input) {
    std::fprintf(stderr, "tavro-scan: cannot read %s: %s\n", audioName.c_str(), why.c_str());
    return 1;
  }
  if (options->Pitch) {
    const std::unique_ptr<tavro::TAudioDecoder> decoder = OpenDecoder(*input, audioName);
    if (!decoder) return 1;
    tavro::TReportWriter report;
    return tavro::RunPitchScan(*decoder, SecondDecoder(*input, *decoder), audioName, options->A4Hz, report);
  }
  if (options->Strum) {
    const std::unique_ptr<tavro::TAudioDecoder> decoder = OpenDecoder(*input, audioName);
    if (!decoder) return 1;
    tavro::TReportWriter report;
    return tavro::RunStrumScan(*decoder, audioName, *tavro::FindTuning(options->Tuning), options->A4Hz, report);
  }
  if (options->Chords) {
    tavro::TChordLibrary library = tavro::ReadChordLibrary(tavro::kChordListName, tavro::kChordFileName);
    if (!library.Error.empty()) {
      std::fprintf(stderr, "tavro-scan: cannot read the chords: %s\n", tavro::PrintableText(library.Error).c_str());
      return 1;
    }
    const std::unique_ptr<tavro::TAudioDecoder> decoder = OpenDecoder(*input, audioName);
    if (!decoder) return 1;
    tavro::TReportWriter report;
    return tavro::RunChordScan(*decoder, std::move(library.Chords), audioName, report);
  }
  const std::optional<std::string> tablePath = ChooseTable(*options, argc > 0 ? argv[0] : nullptr);
  if (!tablePath) return 1;
  std::optional<std::string> table = tavro::ReadNoteTableFile(*tablePath, kStallMs, why);
  if (!table) {
    std::fprintf(stderr, "tavro-scan: cannot read the note table %s: %s\n", tavro::PrintableText(*tablePath).c_str(),
                 why.c_str());
    return 1;
  }
  tavro::WarnAboutNoteTable(*tablePath, *table);

  const std::unique_ptr<tavro::TAudioDecoder> decoder = OpenDecoder(*input, audioName);
  if (!decoder) return 1;

  tavro::TNoteScanner scanner(std::move(*table));
  tavro::TReportWriter report;
  int faultyLine = 0;
  if (!options->Buffers) report.Add(std::string(tavro::kNotesHeader));
  tavro::TBufferCutter cutter([&](std::span<const std::uint8_t, tavro::kSamplesPerBuffer> samples) {
    if (faultyLine != 0 || report.Failed()) return;
    const tavro::TScanStep step = scanner.Scan(samples);
    if (!step.Buffer) {
      faultyLine = step.FaultyLine;
      return;
    }
    if (options->Buffers) {
      report.Add(tavro::BufferReportLine(*step.Buffer));
    } else if (const auto line = tavro::NotesReportLine(*step.Buffer)) {
      report.Add(*line);
    }
  });
  tavro::TCaptureConverter converter(*decoder);
  std::int64_t samples = 0;
  while (faultyLine == 0 && !report.Failed()) {
    const std::span<const std::uint8_t> block = converter.Next();
    if (block.empty()) break;
    samples += static_cast<std::int64_t>(block.size());
    cutter.Append(block);
  }
  if (samples == 0 && converter.Error().empty()) {
    std::fprintf(stderr, "tavro-scan: no audio decoded from %s\n", audioName.c_str());
    return 1;
  }
  if (!report.Finish()) return 1;
  if (faultyLine != 0) {
    std::fprintf(stderr, "tavro-scan: the note table %s has a faulty row at line %d\n",
                 tavro::PrintableText(*tablePath).c_str(), faultyLine);
    return 1;
  }
  if (!converter.Error().empty()) {
    std::fprintf(stderr, "tavro-scan: cannot decode %s: %s\n", audioName.c_str(), converter.Error().c_str());
    return 1;
  }
  if (cutter.BuffersCut() == 0) {
    std::fprintf(stderr, "tavro-scan: %s holds %lld samples at %d a second, less than one buffer of %d: nothing to"
                 " analyse\n", audioName.c_str(), static_cast<long long>(samples), tavro::kCaptureRate,
                 tavro::kSamplesPerBuffer);
  }
  return 0;
}
