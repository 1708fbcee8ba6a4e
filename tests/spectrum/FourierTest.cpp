// TFastFourier's block: construction, the size rule and its errors, index
// bounds, and the state without a block after a failed allocation.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "spectrum/Fourier.h"
#include "tests/spectrum/FourierReference.h"

namespace {

using fourier_test::Complex;
using fourier_test::Load;
using fourier_test::Points;
using fourier_test::RandomPoints;

void ExpectAllZero(const TFastFourier& fft) {
  for (std::int32_t k = 1; k <= fft.SpectrumSize(); ++k) {
    ASSERT_EQ(fft.RealAt(k), 0.0) << "point " << k;
    ASSERT_EQ(fft.ImagAt(k), 0.0) << "point " << k;
  }
}

TEST(FourierConstruction, Default_is256ZeroPointsUnderRectangle) {
  TFastFourier fft;
  EXPECT_TRUE(fft.HasBlock());
  EXPECT_EQ(fft.SpectrumSize(), 256);
  EXPECT_EQ(fft.WeightingWindow(), fwRectangle);
  ExpectAllZero(fft);
}

// Rejected sizes raise before anything changes: N, window and data stay.
class RejectedSize : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(RejectedSize, Write_raisesAndChangesNothing) {
  TFastFourier fft;
  fft.SetSpectrumSize(16);
  fft.SetWeightingWindow(fwHamming);
  const auto z = RandomPoints(16, 3);
  Load(fft, z);
  try {
    fft.SetSpectrumSize(GetParam());
    FAIL() << "size " << GetParam() << " was accepted";
  } catch (const EFourierError& e) {
    EXPECT_STREQ(e.what(), "FFT data length must be power of 2");
  }
  EXPECT_TRUE(fft.HasBlock());
  EXPECT_EQ(fft.SpectrumSize(), 16);
  EXPECT_EQ(fft.WeightingWindow(), fwHamming);
  EXPECT_EQ(Points(fft), z);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RejectedSize,
                         ::testing::Values(0, 3, 1000, 65536, -2, 6, 32767, 32769, 131072, INT_MIN, INT_MAX));

// Every power of two from 1 to 32768 is accepted and leaves N zero points,
// also when it equals the current size.
class AcceptedSize : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(AcceptedSize, Write_givesNZeroPoints) {
  const std::int32_t n = GetParam();
  TFastFourier fft;
  fft.SetWeightingWindow(fwCos2);
  Load(fft, RandomPoints(256, 8));
  EXPECT_NO_THROW(fft.SetSpectrumSize(n));
  EXPECT_EQ(fft.SpectrumSize(), n);
  EXPECT_EQ(fft.WeightingWindow(), fwCos2);
  ExpectAllZero(fft);

  Load(fft, RandomPoints(n, 9));
  EXPECT_NO_THROW(fft.SetSpectrumSize(n));  // the same size again
  EXPECT_EQ(fft.SpectrumSize(), n);
  ExpectAllZero(fft);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, AcceptedSize,
                         ::testing::Values(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                           32768));

// Indexes outside 1..N are ignored by the setters and read as 0.0.
TEST(FourierBounds, SettersOutsideBlock_changeNothing) {
  constexpr std::int32_t n = 8;
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  const auto z = RandomPoints(n, 12);
  Load(fft, z);
  for (std::int32_t index : {0, n + 1, -1, INT_MIN, INT_MAX}) {
    EXPECT_NO_THROW(fft.SetReal(index, 42.0));
    EXPECT_NO_THROW(fft.SetImag(index, 42.0));
    EXPECT_EQ(fft.RealAt(index), 0.0) << "index " << index;
    EXPECT_EQ(fft.ImagAt(index), 0.0) << "index " << index;
  }
  EXPECT_EQ(Points(fft), z);
}

TEST(FourierBounds, SettersAtBothEnds_storeTheirPartOnly) {
  constexpr std::int32_t n = 8;
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  fft.SetReal(1, 1.5);
  fft.SetImag(n, -2.5);
  EXPECT_EQ(fft.RealAt(1), 1.5);
  EXPECT_EQ(fft.ImagAt(1), 0.0);
  EXPECT_EQ(fft.RealAt(n), 0.0);
  EXPECT_EQ(fft.ImagAt(n), -2.5);
}

// SpectrumAt reads the block as it is: the magnitude of points 1..N div 2 and
// 0.0 for every other index, whatever those points hold.
TEST(FourierBounds, SpectrumAt_readsLowerHalfOnly) {
  constexpr std::int32_t n = 16;
  TFastFourier fft;
  fft.SetSpectrumSize(n);
  for (std::int32_t k = 1; k <= n; ++k) {
    fft.SetReal(k, 3.0);
    fft.SetImag(k, -4.0);
  }
  for (std::int32_t i = 1; i <= n / 2; ++i) EXPECT_EQ(fft.SpectrumAt(i), 5.0) << "index " << i;
  for (std::int32_t i : {0, n / 2 + 1, n, n + 1, -1, INT_MIN, INT_MAX})
    EXPECT_EQ(fft.SpectrumAt(i), 0.0) << "index " << i;
}

TEST(FourierClear, ClearInput_zeroesEveryPoint) {
  TFastFourier fft;
  fft.SetSpectrumSize(1024);
  Load(fft, RandomPoints(1024, 13));
  fft.ClearInput();
  EXPECT_EQ(fft.SpectrumSize(), 1024);
  ExpectAllZero(fft);
}

// Allocation: the block is 16 bytes a point, and a failed allocation leaves
// the component without a block for good.
std::size_t gRequestedBytes = 0;

void* RecordingCalloc(std::size_t count, std::size_t size) {
  gRequestedBytes = count * size;
  return std::calloc(count, size);
}

void* FailingCalloc(std::size_t, std::size_t) { return nullptr; }

// Puts calloc back whatever the test does.
class AllocatorGuard {
 public:
  explicit AllocatorGuard(TFastFourier::Allocator allocator) { TFastFourier::SetAllocatorForTesting(allocator); }
  ~AllocatorGuard() { TFastFourier::SetAllocatorForTesting(nullptr); }
  AllocatorGuard(const AllocatorGuard&) = delete;
  AllocatorGuard& operator=(const AllocatorGuard&) = delete;
};

TEST(FourierAllocation, SizeChange_asksFor16BytesAPoint) {
  TFastFourier fft;
  AllocatorGuard guard(RecordingCalloc);
  fft.SetSpectrumSize(2048);
  EXPECT_EQ(gRequestedBytes, 16u * 2048u);
}

TEST(FourierAllocation, Failure_raisesAndLeavesNoBlock) {
  TFastFourier fft;
  fft.SetSpectrumSize(64);
  fft.SetWeightingWindow(fwBlackman);
  {
    AllocatorGuard guard(FailingCalloc);
    try {
      fft.SetSpectrumSize(1024);
      FAIL() << "the failed allocation raised nothing";
    } catch (const EFourierError& e) {
      EXPECT_STREQ(e.what(), "not enough memory on heap");
    }
  }
  // The old block is gone and N already holds the new value.
  EXPECT_FALSE(fft.HasBlock());
  EXPECT_EQ(fft.SpectrumSize(), 1024);

  // Every operation is now ignored, even with a working allocator again.
  EXPECT_NO_THROW(fft.SetSpectrumSize(8));
  EXPECT_NO_THROW(fft.SetSpectrumSize(3));  // ignored before the size check
  EXPECT_EQ(fft.SpectrumSize(), 1024);
  EXPECT_FALSE(fft.HasBlock());
  fft.SetWeightingWindow(fwHamming);
  EXPECT_EQ(fft.WeightingWindow(), fwBlackman);
  fft.SetReal(1, 1.0);
  fft.SetImag(1, 1.0);
  fft.ClearInput();
  fft.Transform();
  for (std::int32_t i : {1, 2, 512}) EXPECT_EQ(fft.SpectrumAt(i), 0.0);
  EXPECT_EQ(fft.RealAt(1), 0.0);
  EXPECT_EQ(fft.ImagAt(1), 0.0);
}  // destruction without a block releases nothing twice (AddressSanitizer)

}  // namespace
