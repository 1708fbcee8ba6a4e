#pragma once
// The last step into the capture format: mono samples at full scale
// (-1.0 .. 1.0) to unsigned 8 bits, silence at 128, as GStreamer's
// audioconvert quantises to U8 in the live sampler's pipeline: triangular
// (TPDF) dither of +-1 step, then rounding to the nearest step (a half
// rounds up), clipped to 0..255. The dither comes from a fixed-seed
// generator, so one input always gives the same bytes. Core: no Qt.
// Called by scan/CaptureConverter.cpp; tests.
#include <cstdint>
#include <span>

namespace tavro {

class TCaptureQuantiser {
 public:
  // dither false: plain rounding, for samples that already stand on the
  // 8-bit grid (an 8-bit file at the capture rate), which then come out
  // unchanged.
  explicit TCaptureQuantiser(bool dither) : dither_(dither) {}

  // One sample: 128 + 128 * sample (+ dither), rounded and clipped.
  std::uint8_t Quantise(float sample);
  // in.size() samples into the front of out (out.size() >= in.size()).
  void Quantise(std::span<const float> in, std::span<std::uint8_t> out);

  bool Dithers() const { return dither_; }

 private:
  double Uniform();  // 0 <= u < 1

  bool dither_;
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;  // the generator's fixed seed
};

}  // namespace tavro
