// tavro-scan reads its note table afresh for every loud buffer, in place:
// a buffer's lookup allocates nothing near the table's size, however large
// the table. Counts the bytes this program allocates through operator new
// while one buffer is scanned.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "sampler/NoteTable.h"
#include "scan/ScanReport.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocated{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (counting) allocated += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tavro::kSamplesPerBuffer;

TEST(NoteScanner, aLoudBuffersLookup_doesNotCopyTheTable) {
  // The matching row first, then rows down to the lowest key, until the
  // table is just under 1 MiB: the search stops at the first row.
  std::string table = "83 A  4 5 99 99 99 99 99\r\n";
  while (table.size() < tavro::kMaxNoteTableBytes - 64) table += "14 E  2 99 99 99 99 99 0\r\n";
  tavro::TNoteScanner scanner(table);
  std::vector<std::uint8_t> tone(kSamplesPerBuffer);
  for (std::size_t n = 0; n < tone.size(); ++n)
    tone[n] = static_cast<std::uint8_t>(std::lround(128.0 + 40.0 * std::cos(2.0 * std::numbers::pi * 440.0 * double(n) / 11025.0)));
  const std::span<const std::uint8_t, kSamplesPerBuffer> buffer(tone.data(), kSamplesPerBuffer);
  scanner.Scan(buffer);  // the transform's tables are made on first use

  allocated = 0;
  counting = true;
  const tavro::TScanStep step = scanner.Scan(buffer);
  counting = false;
  ASSERT_TRUE(step.Buffer && step.Buffer->Note);
  EXPECT_EQ(step.Buffer->Note->Key, 83);
  EXPECT_LT(allocated.load(), std::size_t{64 * 1024}) << "bytes allocated for one buffer with a "
                                                        << table.size() << "-byte table";
}

}  // namespace
