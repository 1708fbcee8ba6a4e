// tavro-scan's core: cutting buffers, the analysis and lookup per buffer,
// and the report lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "sampler/NoteTable.h"
#include "scan/ScanReport.h"

namespace {

using tavro::kSamplesPerBuffer;

// sn = Round(128 + A cos(2 pi f n / 11025)), n from first on.
std::vector<std::uint8_t> Tone(double frequency, double amplitude, std::size_t count, std::size_t first = 0) {
  std::vector<std::uint8_t> s(count);
  for (std::size_t n = 0; n < count; ++n) {
    // The phase index is n + first, so a tone made with first = 2048 continues the wave where a
    // buffer of 2048 samples made with first = 0 left off. An amplitude of 40 keeps every sample
    // between 88 and 168.
    const double v = 128.0 + amplitude * std::cos(2.0 * std::numbers::pi * frequency * double(n + first) / 11025.0);
    // Rounding goes to the nearest byte, and the clamp keeps amplitudes above 127 in range: with
    // amplitude 200, the peak of 328 becomes 255.
    s[n] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
  }
  return s;
}

// A small table in the shipped format (descending keys, CR LF).
const std::string kTable =
    "83 A  4 5 99 99 99 99 99\r\n"
    "78 G# 4 4 99 99 99 99 99\r\n"
    "41 A  3 99 99 2 99 99 99\r\n"
    "39 G# 3 99 99 1 99 99 99\r\n"
    "14 E  2 99 99 99 99 99 0\r\n";

// A buffer's start time is its index times 2048 over 11025 Hz. Index 1 gives about 0.18576 s,
// which the report prints as 0.186.
TEST(BufferStartSeconds, isIndexTimes2048Over11025) {
  EXPECT_DOUBLE_EQ(tavro::BufferStartSeconds(0), 0.0);
  EXPECT_DOUBLE_EQ(tavro::BufferStartSeconds(1), 2048.0 / 11025.0);
  EXPECT_DOUBLE_EQ(tavro::BufferStartSeconds(100), 204800.0 / 11025.0);
}

TEST(BufferCutter, handsOutWholeBuffersInOrder_andHoldsBackTheTrailingPart) {
  std::vector<std::vector<std::uint8_t>> got;
  // The callback copies each buffer into got, so that the buffers can be compared after all the
  // appends.
  tavro::TBufferCutter cutter([&](std::span<const std::uint8_t, kSamplesPerBuffer> b) { got.emplace_back(b.begin(), b.end()); });
  std::vector<std::uint8_t> stream(3 * kSamplesPerBuffer + 100);
  // Adding i / 2048 gives each buffer different bytes, so a buffer handed out twice, out of order
  // or shifted fails the comparison below.
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 7 + i / 2048);
  // Odd chunk sizes, an empty one among them.
  std::size_t at = 0;
  // The sizes add up to 7109, more than the 6244 bytes in the stream. After 1, 0, 999, 4096 and 13
  // the position is 5109, and the min cuts the 2000 down to 1135.
  for (std::size_t chunk : {1u, 0u, 999u, 4096u, 13u, 2000u}) {
    chunk = std::min(chunk, stream.size() - at);
    cutter.Append(std::span<const std::uint8_t>(stream.data() + at, chunk));
    at += chunk;
  }
  // The clamped chunks have already reached the end of the stream, so this appends an empty span.
  cutter.Append(std::span<const std::uint8_t>(stream.data() + at, stream.size() - at));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(cutter.BuffersCut(), 3);
  // 6244 bytes minus 3 × 2048 leaves 100 bytes that are not yet a whole buffer.
  EXPECT_EQ(cutter.Pending(), 100u);
  for (std::size_t b = 0; b < 3; ++b)
    EXPECT_TRUE(std::equal(got[b].begin(), got[b].end(), stream.begin() + std::ptrdiff_t(b * kSamplesPerBuffer)));
}

TEST(BufferCutter, cutsNothing_fromLessThanOneBuffer) {
  int calls = 0;
  tavro::TBufferCutter cutter([&](auto) { ++calls; });
  // 2047 bytes of the mid level 128 are one short of a buffer, so the callback must never run.
  std::vector<std::uint8_t> s(kSamplesPerBuffer - 1, 128);
  cutter.Append(s);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(cutter.Pending(), std::size_t(kSamplesPerBuffer - 1));
}

TEST(NoteScanner, loudTone_isAnalysedAndLookedUp_asTheLiveSampler) {
  tavro::TNoteScanner scanner(kTable);
  const auto tone = Tone(440.0, 40.0, kSamplesPerBuffer);
  // The span has a fixed extent of kSamplesPerBuffer, which is the only buffer size Scan accepts.
  const tavro::TScanStep step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(tone.data(), kSamplesPerBuffer));
  ASSERT_TRUE(step.Buffer);
  EXPECT_EQ(step.Buffer->Index, 0);
  EXPECT_EQ(step.Buffer->Analysis.Level, 25u);  // an edge case of the analysis
  EXPECT_EQ(step.Buffer->Analysis.PeakBin, 81);
  EXPECT_TRUE(step.Buffer->Analysis.Loud);
  ASSERT_TRUE(step.Buffer->Note);
  EXPECT_EQ(step.Buffer->Note->Key, 83);
  // The fields are index, start seconds to three decimals, level, peak bin, loud or quiet, and the
  // note as letter, accidental and octave.
  EXPECT_EQ(tavro::BufferReportLine(*step.Buffer), "0\t0.000\t25\t81\tloud\tA4");
  // The notes line is the matched row without its key, with the table's spacing kept: "A  4" has a
  // blank accidental.
  EXPECT_EQ(tavro::NotesReportLine(*step.Buffer), std::optional<std::string>("A  4 5 99 99 99 99 99"));
}

TEST(NoteScanner, quietBuffer_hasNoNote_andAnEmptyNoteColumn) {
  tavro::TNoteScanner scanner(kTable);
  std::vector<std::uint8_t> silence(kSamplesPerBuffer, 128);
  // This first scan only advances the buffer index, so the next step reports index 1.
  scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(silence.data(), kSamplesPerBuffer));
  const tavro::TScanStep step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(silence.data(), kSamplesPerBuffer));
  ASSERT_TRUE(step.Buffer);
  EXPECT_EQ(step.Buffer->Index, 1);
  EXPECT_FALSE(step.Buffer->Analysis.Loud);
  EXPECT_FALSE(step.Buffer->Note);
  EXPECT_TRUE(tavro::BufferReportLine(*step.Buffer).starts_with("1\t0.186\t0\t"));
  // A quiet buffer still ends with a tab, leaving its note column empty.
  EXPECT_TRUE(tavro::BufferReportLine(*step.Buffer).ends_with("\tquiet\t"));
  EXPECT_FALSE(tavro::NotesReportLine(*step.Buffer));
}

TEST(NoteScanner, lowestGuitarString_isE2) {
  tavro::TNoteScanner scanner(kTable);
  const auto tone = Tone(82.40689, 60.0, kSamplesPerBuffer);
  const auto step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(tone.data(), kSamplesPerBuffer));
  ASSERT_TRUE(step.Buffer && step.Buffer->Note);
  EXPECT_EQ(step.Buffer->Analysis.PeakBin, 14);
  EXPECT_EQ(tavro::BufferReportLine(*step.Buffer), "0\t0.000\t38\t14\tloud\tE2");
}

TEST(NoteScanner, sharpNote_showsTheSharp) {
  tavro::TNoteScanner scanner(kTable);
  const auto tone = Tone(415.3047, 50.0, kSamplesPerBuffer);  // G#4, bin 77.1
  const auto step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(tone.data(), kSamplesPerBuffer));
  ASSERT_TRUE(step.Buffer && step.Buffer->Note);
  EXPECT_TRUE(tavro::BufferReportLine(*step.Buffer).ends_with("\tloud\tG#4"));
  EXPECT_EQ(*tavro::NotesReportLine(*step.Buffer), "G# 4 4 99 99 99 99 99");
}

TEST(NoteScanner, faultyRow_isReportedWithItsLine) {
  // The second row has "x" where a number belongs, so the lookup fails when it reaches that row.
  tavro::TNoteScanner scanner("83 A  4 5 99 99 99 99 99\r\n82 A  4 x 99 99 99 99 99\r\n");
  const auto tone = Tone(440.0, 40.0, kSamplesPerBuffer);  // PeakBin 81: the scan reads past row 1
  const auto step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(tone.data(), kSamplesPerBuffer));
  EXPECT_FALSE(step.Buffer);
  // Lines are counted from 1, and a faulty row gives a FaultyLine but no Buffer.
  EXPECT_EQ(step.FaultyLine, 2);
}

TEST(PrintableText, writesControlBytesAsHex_andLeavesTheRest) {
  EXPECT_EQ(tavro::PrintableText("A  4 5"), "A  4 5");
  // The length 5 is given because the literal starts with a NUL byte. NUL, ESC and DEL become
  // uppercase \xHH, while '#' and byte 0xE9 pass through unchanged.
  EXPECT_EQ(tavro::PrintableText(std::string("\0#\x1b\x7f\xe9", 5)), "\\x00#\\x1B\\x7F\xe9");
  EXPECT_EQ(tavro::PrintableText(""), "");
}

// A table whose Letter and Accidental are NUL bytes: the report lines carry
// no raw NUL.
TEST(NoteScanner, nulLetterInTheTable_isWrittenAsHex) {
  // The explicit length 26 keeps the embedded NULs, where construction from a plain char pointer
  // would stop at the first one.
  tavro::TNoteScanner scanner(std::string("83 \0\0 4 5 99 99 99 99 99\r\n", 26));
  const auto tone = Tone(440.0, 40.0, kSamplesPerBuffer);
  const auto step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(tone.data(), kSamplesPerBuffer));
  ASSERT_TRUE(step.Buffer && step.Buffer->Note);
  EXPECT_EQ(step.Buffer->Note->Letter, '\0');
  const std::string list = *tavro::NotesReportLine(*step.Buffer);
  EXPECT_EQ(list, "\\x00\\x00 4 5 99 99 99 99 99");
  // The report line is searched for a raw NUL byte, because the Letter field itself holds NUL.
  EXPECT_EQ(tavro::BufferReportLine(*step.Buffer).find('\0'), std::string::npos);
}

TEST(NoteScanner, emptyTable_givesTheStartingRow) {
  // With an empty table there are no rows to read, yet Scan still returns a note: the starting
  // row.
  tavro::TNoteScanner scanner("");
  const auto tone = Tone(440.0, 40.0, kSamplesPerBuffer);
  const auto step = scanner.Scan(std::span<const std::uint8_t, kSamplesPerBuffer>(tone.data(), kSamplesPerBuffer));
  ASSERT_TRUE(step.Buffer && step.Buffer->Note);
  EXPECT_EQ(*step.Buffer->Note, tavro::StartingNoteRow());
}

}  // namespace
