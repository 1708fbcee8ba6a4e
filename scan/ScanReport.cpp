/*
 * Cuts a stream of 8-bit samples into fixed-size buffers and turns each into report text.
 * TBufferCutter fills its one array and calls the sink each time it is full; TNoteScanner numbers
 * each buffer, analyses it, and looks a loud buffer's peak bin up in the table text; the line
 * builders format the result with control bytes escaped.
 */
#include "scan/ScanReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/TextReader.h"
#include "sampler/NoteTable.h"
#include "sampler/NoteText.h"

namespace tavro {

double BufferStartSeconds(std::int64_t index) {
  return static_cast<double>(index) * kBufferSeconds;
}

void TBufferCutter::Append(std::span<const std::uint8_t> samples) {
  while (!samples.empty()) {
    // Copies only what fits in the current buffer: 5000 samples at fill 0 hand out two buffers of
    // 2048 and leave 904 pending.
    const std::size_t n = std::min(samples.size(), kSamplesPerBuffer - fill_);
    std::memcpy(buffer_ + fill_, samples.data(), n);
    fill_ += n;
    samples = samples.subspan(n);
    if (fill_ == kSamplesPerBuffer) {
      fill_ = 0;
      ++cut_;
      sink_(std::span<const std::uint8_t, kSamplesPerBuffer>(buffer_, kSamplesPerBuffer));
    }
  }
}

TNoteScanner::TNoteScanner(std::string tableBytes) : table_(std::move(tableBytes)) {
  fft_.SetSpectrumSize(kSamplesPerBuffer);
  fft_.SetWeightingWindow(fwBlackman);
}

TScanStep TNoteScanner::Scan(std::span<const std::uint8_t, kSamplesPerBuffer> samples) {
  TScannedBuffer buffer;
  // Advances even when the lookup below fails, so Scanned counts buffers tried.
  buffer.Index = next_++;
  buffer.Analysis = AnalyseSamples(samples, fft_);
  if (buffer.Analysis.Loud) {
    TTextReader reader = TTextReader::InPlace(table_);
    const TNoteLookup found = LookupNote(reader, buffer.Analysis.PeakBin);
    if (!found.Row) return TScanStep{std::nullopt, found.FaultyLine};
    buffer.Note = *found.Row;
  }
  return TScanStep{buffer, 0};
}

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      char escaped[5];
      // Four characters such as "\x0A" plus the terminator fill the five-byte array exactly.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

std::string BufferReportLine(const TScannedBuffer& buffer) {
  char head[96];
  std::snprintf(head, sizeof head, "%lld\t%.3f\t%u\t%d\t%s\t", static_cast<long long>(buffer.Index),
                BufferStartSeconds(buffer.Index), static_cast<unsigned>(buffer.Analysis.Level),
                static_cast<int>(buffer.Analysis.PeakBin), buffer.Analysis.Loud ? "loud" : "quiet");
  std::string line = head;
  if (buffer.Analysis.Loud && buffer.Note) line += PrintableText(NoteText(*buffer.Note));
  return line;
}

std::optional<std::string> NotesReportLine(const TScannedBuffer& buffer) {
  // Quiet buffers, and loud ones without a row, give no line.
  if (!buffer.Analysis.Loud || !buffer.Note) return std::nullopt;
  return PrintableText(NoteLogLine(*buffer.Note));
}

}  // namespace tavro
