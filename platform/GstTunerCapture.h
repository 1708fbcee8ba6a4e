#pragma once
// The Tuner window's capture through GStreamer:
//
//   pulsesrc (40 ms fragments, kTunerFragmentSeconds; device = the chosen source, when one is)
//   ! audioconvert ! audioresample
//   ! audio/x-raw,format=F32LE,rate=48000,channels=1 ! appsink
//
// Built element by element: the source's name is set as pulsesrc's `device`
// property, never written into a pipeline text. The streaming thread only
// copies each buffer and posts it to the user-interface thread; a pipeline
// error is posted the same way. Blocks of an earlier Start that are still
// queued when the capture stops or restarts are dropped. Stop returns at
// once: the pipeline is stopped and freed on a thread of its own, so a
// frozen sound server cannot hold the window up; the destructor waits for
// those teardowns at most kTeardownWaitMs.
//
// Owned by main() (app/RealServices) for the whole run, or by a test.
#include <QObject>
#include <memory>

#include "platform/TunerCapture.h"

class GstTunerCapture : public ITunerCapture {
 public:
  GstTunerCapture();
  ~GstTunerCapture() override;
  GstTunerCapture(const GstTunerCapture&) = delete;
  GstTunerCapture& operator=(const GstTunerCapture&) = delete;

  static constexpr int kTeardownWaitMs = 2000;

  bool Start(const QString& source, TBlockSink blocks, TLostSink lost) override;
  void Stop() override;
  bool IsRunning() const override;
  QString LastError() const override { return lastError_; }
  // The source the running capture opened ("" for the default).
  QString Source() const { return source_; }

 private:
  struct Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
  QObject context_;        // queued deliveries run in its (the user-interface) thread
  unsigned generation_ = 0;  // bumped by every Start and Stop: older deliveries are dropped
  TBlockSink blocks_;
  TLostSink lost_;
  QString source_;
  QString lastError_;
};
