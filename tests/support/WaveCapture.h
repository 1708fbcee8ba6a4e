#pragma once
// What the wave input device tests share: the capture format, a 2048-byte
// buffer with its header, the analysis of a buffer as the sampler does it,
// and the steps that open a capture and hear a tone through it. Every wait
// is bounded.
#include <QDeadlineTimer>
#include <QTest>
#include <array>
#include <cstdint>
#include <span>

#include "platform/WaveInput.h"
#include "sampler/BufferAnalysis.h"
#include "tests/support/WaveEventRecorder.h"

namespace tavro_test {

// The sampler's capture format: PCM mono 8-bit 11025 Hz.
inline constexpr TWaveFormat kCaptureFormat{kWaveFormatPcm, 1, 11025, 11025, 1, 8, 0};
// A buffer takes 185.8 ms to fill; the bound allows for a slow machine.
inline constexpr int kBufferWaitMs = 3000;

// One capture buffer of 2048 samples with its header pointing at it.
struct CaptureBuffer {
  std::array<std::uint8_t, 2048> data{};
  TWaveHeader header;
  CaptureBuffer() {
    header.Data = data.data();
    header.BufferLength = 2048;
  }
  CaptureBuffer(const CaptureBuffer&) = delete;
  CaptureBuffer& operator=(const CaptureBuffer&) = delete;
};

// The sampler's analysis of a full buffer (Blackman-weighted 2048-point FFT).
inline tavro::TAnalysis Analyse(const CaptureBuffer& b) {
  static TFastFourier fft;
  fft.SetSpectrumSize(2048);
  fft.SetWeightingWindow(fwBlackman);
  return tavro::AnalyseSamples(std::span<const std::uint8_t, 2048>(b.data), fft);
}

// Opens device in the capture format, prepares b and starts recording;
// returns the first code that is not kWaveOk (h may then be open).
inline int OpenAndStart(IWaveInput& device, QObject* window, CaptureBuffer& b, TWaveHandle& h) {
  if (int rc = device.Open(&h, kCaptureFormat, window); rc != kWaveOk) return rc;
  if (int rc = device.PrepareHeader(h, &b.header); rc != kWaveOk) return rc;
  return device.Start(h);
}

// OpenAndStart, then one buffer back full and b queued again: a capture that
// runs with a buffer in the device's hands. True when all of it succeeded.
inline bool RecordingWithBufferQueued(IWaveInput& device, WaveEventRecorder& window, CaptureBuffer& b, TWaveHandle& h) {
  return OpenAndStart(device, &window, b, h) == kWaveOk && device.AddBuffer(h, &b.header) == kWaveOk &&
         window.WaitFor(TWaveEvent::Data, window.Count(TWaveEvent::Data) + 1, kBufferWaitMs) &&
         device.AddBuffer(h, &b.header) == kWaveOk;
}

// Queues b on a started capture until a loud buffer peaking at bin comes
// back (true), at most tries buffers.
inline bool Hears(IWaveInput& device, TWaveHandle h, CaptureBuffer& b, WaveEventRecorder& window, int bin, int tries = 15) {
  for (int i = 0; i < tries; ++i) {
    const int before = window.Count(TWaveEvent::Data);
    if (device.AddBuffer(h, &b.header) != kWaveOk) return false;
    if (!window.WaitFor(TWaveEvent::Data, before + 1, kBufferWaitMs)) return false;
    const tavro::TAnalysis a = Analyse(b);
    if (a.Loud && a.PeakBin == bin) return true;
  }
  return false;
}

// Handles events until device reports an error (true) or ms have passed.
template <class Device>
bool WaitForError(const Device& device, int ms) {
  QDeadlineTimer deadline(ms);
  while (device.LastError().empty() && !deadline.hasExpired()) QTest::qWait(10);
  return !device.LastError().empty();
}

}  // namespace tavro_test
