#pragma once
// The precise capture: mono float samples of one sound-server source, in
// short blocks, for the listening windows (the Tuner, strum tuning, the
// Chord Finder), which share one such stream through TSharedCapture
// (platform/SharedCapture.h). It runs beside the note sampler's capture
// through its own connection to the same server.
//
// The stream is read at the source's own rate where that is known and lies
// within kLowestPreciseRate..kHighestPreciseRate, so the server does not
// resample; otherwise at kFallbackPreciseRate. Blocks say their rate.
//
// Implementations: TPulsePreciseCapture (platform/PulsePreciseCapture.h, the real
// one) and ScriptedPreciseCapture (tests/support/ScriptedPreciseCapture.h);
// both pass tests/platform/PreciseCaptureContractTest.cpp. User-interface
// thread only: blocks and the loss are delivered on it.
#include <QString>
#include <functional>
#include <span>

inline constexpr int kLowestPreciseRate = 8000;    // Hz
inline constexpr int kHighestPreciseRate = 96000;  // Hz
inline constexpr int kFallbackPreciseRate = 48000; // Hz, when the source's own rate is unknown or out of range
// The source's fragments, and so the blocks: each block wakes the
// user-interface thread and repaints the listening windows once, which costs
// far more than the analysis of its samples. 40 ms keeps the displays at 25
// updates a second and the latency low.
inline constexpr double kPreciseFragmentSeconds = 0.040;

// What the server says of a source's own format (InputSources.h); zeros
// when unknown.
struct TSourceFormat {
  int Rate = 0;      // Hz
  int Channels = 0;
  QString Format;    // GStreamer's sample format name ("S16LE"), or "" when unknown
};

// The rate a capture of a source with format own delivers: its own rate when
// known and within range, else kFallbackPreciseRate.
inline int PreciseRateFor(const TSourceFormat& own) {
  return own.Rate >= kLowestPreciseRate && own.Rate <= kHighestPreciseRate ? own.Rate : kFallbackPreciseRate;
}

class IPreciseCapture {
 public:
  // A block of samples (about -1..1) at rate Hz, in order, on the
  // user-interface thread.
  using TBlockSink = std::function<void(std::span<const float> samples, int rate)>;
  // The capture stopped by itself (the server or the source went away); the
  // text says why. On the user-interface thread; Start may be called again.
  using TLostSink = std::function<void(const QString& why)>;

  virtual ~IPreciseCapture() = default;
  // Starts capturing from the source named source ("" for the server's
  // default), whose own format is own (zeros when unknown), stopping a
  // capture still running first. Blocks come at PreciseRateFor(own). False,
  // with LastError(), when the server or the source cannot be opened; no
  // block and no loss follow a failed start. Returns within a bounded time.
  virtual bool Start(const QString& source, const TSourceFormat& own, TBlockSink blocks, TLostSink lost) = 0;
  // Stops and closes the capture at once; no block or loss of it arrives
  // after it returns.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  // Why the last start failed or the capture was lost ("" when neither).
  virtual QString LastError() const = 0;
};
