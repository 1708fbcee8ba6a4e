#pragma once
// The precise capture as a client of the sound server (PulseAudio, or
// PipeWire's PulseAudio service) through libpulse: one record stream of the
// chosen source on a libpulse threaded main loop of its own.
//
// The stream asks for the source's own rate, channels and sample format
// where they are known and this reader converts them (TPreciseSampleReader),
// so the server hands its samples over unconverted; the mix to mono and the
// float conversion happen once, here. An unknown format is asked for as
// 32-bit float, and an unknown or out-of-range rate as kFallbackPreciseRate
// (the server converts). The server delivers in kPreciseFragmentSeconds
// fragments; the loop's thread converts each and posts one block per
// fragment to the user-interface thread.
//
// A named source is opened with PA_STREAM_DONT_MOVE: when it goes away the
// stream fails and the capture is lost with the server's reason; the default
// source's stream follows the server's default. Start waits for the server
// at most kStartWaitMs (the loop's own timer ends the wait; the socket is
// never read or written blocking). Stop returns at once: the stream and the
// loop are torn down on the GStreamer layer's reaper thread, and no block or
// loss of the stopped stream reaches the user-interface thread.
//
// It loads no GStreamer: a Tuner or Chord Finder that listens costs neither
// GStreamer's plugin registry nor its elements' threads.
//
// Owned by main() (app/RealServices) for the whole run, or by a test.
#include <QObject>
#include <memory>

#include "platform/PreciseCapture.h"

class TPulsePreciseCapture : public IPreciseCapture {
 public:
  TPulsePreciseCapture();
  ~TPulsePreciseCapture() override;
  TPulsePreciseCapture(const TPulsePreciseCapture&) = delete;
  TPulsePreciseCapture& operator=(const TPulsePreciseCapture&) = delete;

  static constexpr int kStartWaitMs = 3000;     // the longest Start waits for the server
  static constexpr int kTeardownWaitMs = 2000;  // the longest the destructor waits for teardowns

  bool Start(const QString& source, const TSourceFormat& own, TBlockSink blocks, TLostSink lost) override;
  void Stop() override;
  bool IsRunning() const override;
  QString LastError() const override { return lastError_; }
  // The source the running capture opened ("" for the default).
  QString Source() const { return source_; }

  struct Stream;  // the running stream and what its thread reaches

 private:
  void Deliver(unsigned generation, std::span<const float> samples, int rate);
  void Lose(unsigned generation, const QString& why);

  std::shared_ptr<Stream> stream_;
  QObject context_;          // queued deliveries run in its (the user-interface) thread
  unsigned generation_ = 0;  // bumped by every Start and Stop: older deliveries are dropped
  TBlockSink blocks_;
  TLostSink lost_;
  QString source_;
  QString lastError_;
};
