// One buffer's analysis (load, Blackman window, 2048-point transform, peak
// pick) with TFastFourier beside the same pipeline on FFTW3, in one run.
// Before measuring, both pipelines must agree on a few tones; the run stops
// with an error otherwise, so a fast but wrong transform is never reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "bench/FftwBufferAnalysis.h"
#include "sampler/BufferAnalysis.h"
#include "spectrum/Fourier.h"

namespace {

using Buffer = std::array<std::uint8_t, tavro::kSamplesPerBuffer>;

Buffer Tone(double f, double a) {
  Buffer s{};
  for (std::size_t n = 0; n < s.size(); ++n) {
    const long double v =
        128.0L + a * std::cos(2.0L * std::numbers::pi_v<long double> * f * static_cast<long double>(n) / 11025.0L);
    s[n] = static_cast<std::uint8_t>(tavro::RoundHalfEven(v));
  }
  return s;
}

void PrepareFft1(TFastFourier& fft) {
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
}

// Same Level, PeakBin and verdict, and every scanned magnitude equal within
// 1e-12 of the largest possible magnitude (the sum of the weighted samples),
// far below any difference the pick could see and far above double round-off.
bool PipelinesAgree() {
  struct ToneCase {
    const char* name;
    double frequency;
    double amplitude;
  };
  const ToneCase tones[] = {{"bin 40, A 2", 215.33203125, 2},
                            {"bin 40, A 100", 215.33203125, 100},
                            {"440 Hz, A 40", 440.0, 40},
                            {"110 Hz, A 50", 110.0, 50},
                            {"82.41 Hz, A 60", 82.40689, 60},
                            {"1000 Hz, A 127", 1000.0, 127}};
  TFastFourier fft;
  PrepareFft1(fft);
  FftwBufferAnalysis peer;
  bool agree = true;
  for (const ToneCase& t : tones) {
    const Buffer samples = Tone(t.frequency, t.amplitude);
    const tavro::TAnalysis ours = tavro::AnalyseSamples(samples, fft);
    const tavro::TAnalysis theirs = peer.Analyse(samples);
    double bound = 0.0;
    for (std::int32_t k = 1; k <= tavro::kSamplesPerBuffer; ++k)
      bound += samples[static_cast<std::size_t>(k - 1)] * TFastFourier::WindowWeight(fwBlackman, k, tavro::kSamplesPerBuffer);
    double worst = 0.0;
    for (std::int32_t i = tavro::kFirstScannedPoint; i <= tavro::kLastScannedPoint; ++i)
      worst = std::max(worst, std::abs(fft.SpectrumAt(i) - peer.MagnitudeAt(i)));
    const bool same = ours.Level == theirs.Level && ours.PeakBin == theirs.PeakBin && ours.Loud == theirs.Loud &&
                      worst <= 1e-12 * bound;
    std::fprintf(stderr, "check %-16s Level %3u/%3u  PeakBin %3d/%3d  %s/%s  largest magnitude difference %.3g%s\n",
                 t.name, ours.Level, theirs.Level, ours.PeakBin, theirs.PeakBin, ours.Loud ? "loud" : "quiet",
                 theirs.Loud ? "loud" : "quiet", worst, same ? "" : "  MISMATCH");
    agree = agree && same;
  }
  return agree;
}

const Buffer& BenchBuffer() {
  static const Buffer samples = Tone(440.0, 40);
  return samples;
}

void BM_AnalyseBuffer_TFastFourier(benchmark::State& state) {
  TFastFourier fft;
  PrepareFft1(fft);
  const Buffer& samples = BenchBuffer();
  for (auto _ : state) {
    tavro::TAnalysis a = tavro::AnalyseSamples(samples, fft);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AnalyseBuffer_TFastFourier);

void BM_AnalyseBuffer_FFTW(benchmark::State& state) {
  FftwBufferAnalysis peer;  // planned once, outside the timed loop
  const Buffer& samples = BenchBuffer();
  for (auto _ : state) {
    tavro::TAnalysis a = peer.Analyse(samples);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AnalyseBuffer_FFTW);

// Prints the usual table, then the ratio of the two pipelines' CPU times
// (the median when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        const std::string name = run.run_name.function_name;
        if (median || medians_.count(name) == 0) times_[name] = run.GetAdjustedCPUTime();
        if (median) medians_[name] = true;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ours = times_.find("BM_AnalyseBuffer_TFastFourier");
    const auto theirs = times_.find("BM_AnalyseBuffer_FFTW");
    if (ours != times_.end() && theirs != times_.end() && theirs->second > 0.0)
      std::printf("TFastFourier / FFTW analysis time: %.2f (aim: 5 or less)\n", ours->second / theirs->second);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!PipelinesAgree()) {
    std::fprintf(stderr, "bench_buffer_analysis: TFastFourier and FFTW pipelines disagree; not measuring\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
