#pragma once
// The precise capture through GStreamer:
//
//   pulsesrc (kPreciseFragmentSeconds fragments; device = the chosen source, when one is)
//   ! audio/x-raw, the source's own rate, channels and format
//   ! audioconvert ! audioresample
//   ! audio/x-raw,format=F32LE,rate=PreciseRateFor(own),channels=1 ! appsink
//
// With the source's own format known, the server hands its samples over
// unconverted and audioresample passes them through: the mix to mono and
// the float conversion happen once, here. Built element by element: the
// source's name is set as pulsesrc's `device` property, never written into a
// pipeline text. The streaming thread only copies each buffer and posts it to
// the user-interface thread; a pipeline error is caught in the posting
// thread (platform/gst/SyncHandler.h) and posted the same way. Blocks of an
// earlier Start that are still queued when the capture stops or restarts are
// dropped. Stop returns at once: the pipeline is stopped and freed on the
// GStreamer layer's reaper, so a frozen sound server cannot hold the window
// up; the destructor waits for teardowns at most kTeardownWaitMs.
//
// Owned by main() (app/RealServices) for the whole run, or by a test.
#include <QObject>
#include <memory>

#include "platform/PreciseCapture.h"

class TGstPreciseCapture : public IPreciseCapture {
 public:
  TGstPreciseCapture();
  ~TGstPreciseCapture() override;
  TGstPreciseCapture(const TGstPreciseCapture&) = delete;
  TGstPreciseCapture& operator=(const TGstPreciseCapture&) = delete;

  static constexpr int kTeardownWaitMs = 2000;

  bool Start(const QString& source, const TSourceFormat& own, TBlockSink blocks, TLostSink lost) override;
  void Stop() override;
  bool IsRunning() const override;
  QString LastError() const override { return lastError_; }
  // The source the running capture opened ("" for the default).
  QString Source() const { return source_; }

  struct Pipeline;  // the running pipeline and what its threads reach

 private:
  void Deliver(unsigned generation, std::span<const float> samples, int rate);
  void Lose(unsigned generation, const QString& why);

  std::unique_ptr<Pipeline> pipeline_;
  QObject context_;          // queued deliveries run in its (the user-interface) thread
  unsigned generation_ = 0;  // bumped by every Start and Stop: older deliveries are dropped
  TBlockSink blocks_;
  TLostSink lost_;
  QString source_;
  QString lastError_;
};
