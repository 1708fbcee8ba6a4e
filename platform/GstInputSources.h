#pragma once
// The real input device list: one query through libpulse
// (platform/PulseSources.h) and a live list from GStreamer's device monitor
// (class "Audio/Source", the PulseAudio provider of gstreamer1.0-pulseaudio).
// A device's name is the `device` property of the pulsesrc the monitor
// creates for it; monitors of outputs have device.class "monitor".
//
// The monitor is started and stopped on the GStreamer layer's reaper
// (platform/gst/Reaper.h), because both wait on the sound server: a frozen
// server must not freeze the dialog. Its bus is read by a handler in the
// posting thread (platform/gst/SyncHandler.h) that only posts a refresh to
// this object; the list itself is read on the user-interface thread. A start
// that never returns (frozen server) is abandoned: its job cleans up if the
// server ever answers.
#include <memory>

#include "platform/InputSources.h"

class TGstInputSources : public IInputSources {
  Q_OBJECT

 public:
  // GStreamer is initialised by the first StartWatching, if nobody has yet.
  explicit TGstInputSources(QObject* parent = nullptr);
  ~TGstInputSources() override;

  std::optional<QList<TInputSource>> Query(int timeoutMs) override;
  // Asks on the reaper (a frozen server holds the job up to timeoutMs).
  QFuture<std::optional<QList<TInputSource>>> QueryAsync(int timeoutMs) override;
  void StartWatching() override;
  void StopWatching() override;
  QList<TInputSource> Sources() const override { return sources_; }

  struct Watch;  // shared with the monitor's threads

 private:
  void Refresh();  // rereads the monitor's devices (user-interface thread)
  std::shared_ptr<Watch> watch_;
  int watchers_ = 0;
  QList<TInputSource> sources_;
};
