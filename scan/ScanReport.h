#pragma once
// The core of tavro-scan: cutting a stream of capture-format samples
// (unsigned 8 bits, mono, 11025 a second) into consecutive 2048-sample
// buffers, running each through the live sampler's analysis (AnalyseSamples)
// and note lookup (LookupNote), and the text of the report. Core: no Qt, no
// GStreamer. Called by scan/ScanMain.cpp and by tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sampler/BufferAnalysis.h"
#include "sampler/NoteEntry.h"
#include "spectrum/Fourier.h"

namespace tavro {

// The start of buffer index in seconds: index * 2048 / 11025.
double BufferStartSeconds(std::int64_t index);

// Collects samples and hands out every complete 2048-sample buffer, in
// order, from the first sample on; a trailing partial buffer is never handed
// out.
class TBufferCutter {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t, kSamplesPerBuffer>)>;
  explicit TBufferCutter(Sink sink) : sink_(std::move(sink)) {}
  // Appends samples (any length, also 0) and calls the sink for each buffer
  // that became complete.
  void Append(std::span<const std::uint8_t> samples);
  std::int64_t BuffersCut() const { return cut_; }
  // Samples held back for the next buffer (0..2047): the trailing partial
  // buffer once the stream has ended.
  std::size_t Pending() const { return fill_; }

 private:
  Sink sink_;
  std::uint8_t buffer_[kSamplesPerBuffer] = {};
  std::size_t fill_ = 0;
  std::int64_t cut_ = 0;
};

// One analysed buffer of a scan.
struct TScannedBuffer {
  std::int64_t Index = 0;      // from 0
  TAnalysis Analysis;          // Level, PeakBin, Loud as the live sampler computes them
  std::optional<TNoteEntry> Note;  // the table's row for PeakBin; set only for a loud buffer
};

// The outcome of scanning one buffer: the buffer, or the line of a faulty
// table row met during the lookup.
struct TScanStep {
  std::optional<TScannedBuffer> Buffer;
  int FaultyLine = 0;
};

// Analyses buffers as the data-notification handler does (steps
// 3 and 5): AnalyseSamples with a 2048-point Blackman transform, then, for a
// loud buffer, the note lookup in the table whose whole text is tableBytes
// (read afresh from those bytes for every loud buffer, as FindNote reads its
// file; the bytes are kept once and read in place, never copied per buffer).
class TNoteScanner {
 public:
  explicit TNoteScanner(std::string tableBytes);
  TScanStep Scan(std::span<const std::uint8_t, kSamplesPerBuffer> samples);
  std::int64_t Scanned() const { return next_; }

 private:
  std::string table_;
  TFastFourier fft_;
  std::int64_t next_ = 0;
};

// text with every control byte (codes 0..31 and 127) written as "\xHH"
// (two upper-case hex digits), so that a table's odd Letter or Accidental
// never puts a NUL, a line end or an escape sequence into the report.
std::string PrintableText(std::string_view text);

// --buffers line, without its line end: index, start time in seconds with
// three decimals, Level, PeakBin, "loud" or "quiet", and the note as the note
// box shows it (NoteText; empty for a quiet buffer), tab-separated:
// "12\t2.229\t25\t81\tloud\tA4". The note goes through PrintableText.
std::string BufferReportLine(const TScannedBuffer& buffer);

// The default report's lines for a loud buffer: the sampled-notes log line
// (NoteLogLine), as the list holds it with writing on. Empty for a quiet
// buffer, which the list does not record. The line goes through PrintableText.
std::optional<std::string> NotesReportLine(const TScannedBuffer& buffer);

}  // namespace tavro
