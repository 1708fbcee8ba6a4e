#include <gtest/gtest.h>

#include "spectrum/Fourier.h"

TEST(FastFourier, ConstantGivesNAtFirstPoint) {
  TFastFourier fft;
  fft.SetSpectrumSize(64);
  for (int k = 1; k <= 64; ++k) fft.SetReal(k, 1.0);
  fft.Transform();
  EXPECT_NEAR(fft.SpectrumAt(1), 64.0, 1e-12);
  for (int i = 2; i <= 32; ++i) EXPECT_NEAR(fft.SpectrumAt(i), 0.0, 1e-12);
}
