// The whole data-notification handler per buffer, offscreen, with
// the input window shown (2049 chart items and a redraw over the background
// picture) and the fretboard window shown and marked, beside its peer in the
// same run: the buffer analysis alone. Reported per buffer as median and
// worst time and as a share of the 185.8 ms buffer period (the aim:
// under 1 %). The buffers come from the scripted device; the note table,
// background picture and chord list are the staged ones.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/MainUnit.h"
#include "chords/FretUnit.h"
#include "sampler/AudUnit.h"
#include "sampler/BufferAnalysis.h"
#include "synth/GuitarNotes.h"
#include "tests/support/FormsOnDevice.h"
#include "tests/support/ScriptedWaveInput.h"

namespace {

constexpr double kBufferPeriodMs = 2048.0 * 1000.0 / 11025.0;  // 185.76 ms

// The scripted device, made before the forms that use it.
struct ScriptedDevice {
  ScriptedWaveInput device;
};

// The control form with both side windows shown, capturing on the scripted
// device, ShowInput and ShowFretboard set.
struct Bench : ScriptedDevice, tavro_test::FormsOnDevice {
  Bench() : FormsOnDevice(device) {
    form->show();
    form->ShowInput1Click();
    form->Fretboard1Click();
    QApplication::processEvents();
    form->SampleClick();
    QCoreApplication::sendPostedEvents(form.get(), TWaveEvent::EventType());
  }
  // One buffer through the handler: the device fills and posts, the form handles.
  void OneBuffer(std::span<const std::uint8_t> samples) {
    device.Deliver(samples);
    QCoreApplication::sendPostedEvents(form.get(), TWaveEvent::EventType());
  }
};

void Report(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double worst = ms.back();
  state.counters["median_ms"] = median;
  state.counters["worst_ms"] = worst;
  state.counters["median_pct_of_185.8ms"] = 100.0 * median / kBufferPeriodMs;
  state.counters["worst_pct_of_185.8ms"] = 100.0 * worst / kBufferPeriodMs;
}

void RunHandler(benchmark::State& state, std::span<const std::uint8_t> samples, bool expectLoud) {
  Bench bench;
  bench.OneBuffer(samples);  // warm: first file read, first paint
  if (!bench.dialogs.shown.empty() || (expectLoud && bench.form->NoteBox->text() == " ")) {
    state.SkipWithError("the handler did not run cleanly (missing staged data?)");
    return;
  }
  std::vector<double> ms;
  ms.reserve(100000);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bench.OneBuffer(samples);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  if (!bench.dialogs.shown.empty()) state.SkipWithError("a message was shown while measuring");
  Report(state, ms);
}

// A loud 440 Hz buffer: chart fed and shown, note looked up in Notes.dat,
// note shown, fretboard repainted and marked, buffer handed back.
void BM_DataHandler_LoudShownMarked(benchmark::State& state) { RunHandler(state, tavro::ToneBuffer(440.0, 40.0), true); }
BENCHMARK(BM_DataHandler_LoudShownMarked)->Unit(benchmark::kMicrosecond);

// A quiet buffer: chart fed and shown, note box blanked.
void BM_DataHandler_QuietShown(benchmark::State& state) { RunHandler(state, std::vector<std::uint8_t>(2048, 128), false); }
BENCHMARK(BM_DataHandler_QuietShown)->Unit(benchmark::kMicrosecond);

// The peer: the analysis alone (what AnalyseBuffer runs) on the same buffer.
void BM_AnalysisOnly_Peer(benchmark::State& state) {
  TFastFourier fft;
  fft.SetSpectrumSize(tavro::kSamplesPerBuffer);
  fft.SetWeightingWindow(fwBlackman);
  const auto tone = tavro::ToneBuffer(440.0, 40.0);
  const std::span<const std::uint8_t, tavro::kSamplesPerBuffer> samples(tone.data(), tavro::kSamplesPerBuffer);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tavro::AnalyseSamples(samples, fft));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Report(state, ms);
}
BENCHMARK(BM_AnalysisOnly_Peer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The program opens its data by bare name in the staged data folder.
  if (!QDir::setCurrent(QStringLiteral(TAVRO_BENCH_DATA_DIR))) {
    std::fprintf(stderr, "bench_data_handler: no staged data in %s\n", TAVRO_BENCH_DATA_DIR);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
