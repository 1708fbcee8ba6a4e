#pragma once
// The Tuner window's own capture: mono float samples at kTunerCaptureRate in
// short blocks, from the sound server's source (the same server the note
// sampler hears, through its own connection, so it runs whether or not the
// sampler samples). The real adapter is GstTunerCapture; tests may hand a
// scripted one. User-interface thread only: blocks and the loss are
// delivered on it.
#include <QString>
#include <functional>
#include <span>

inline constexpr int kTunerCaptureRate = 48000;           // Hz, mono float
// The source's fragments, and so the blocks: each block wakes the
// user-interface thread and repaints the dial once, which costs far more than
// the estimator's frames (every 10 ms of input, whatever the block size).
// 40 ms keeps the dial at 25 updates a second and the display latency low.
inline constexpr double kTunerFragmentSeconds = 0.040;

class ITunerCapture {
 public:
  // A block of samples (about -1..1), in order, on the user-interface thread.
  using TBlockSink = std::function<void(std::span<const float>)>;
  // The capture stopped by itself (the server or the source went away); the
  // text says why. On the user-interface thread; Start may be called again.
  using TLostSink = std::function<void(const QString&)>;

  virtual ~ITunerCapture() = default;
  // Starts capturing from the source named source ("" for the server's
  // default), stopping a capture still running first. False, with
  // LastError(), when the server or the source cannot be opened.
  virtual bool Start(const QString& source, TBlockSink blocks, TLostSink lost) = 0;
  // Stops and closes the capture; no block arrives after it returns.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  virtual QString LastError() const = 0;
};
