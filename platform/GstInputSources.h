#pragma once
// The real input device list: one query through libpulse
// (platform/PulseSources.h) and a live list from GStreamer's device monitor
// (class "Audio/Source", the PulseAudio provider of gstreamer1.0-pulseaudio).
// A device's name is the `device` property of the pulsesrc the monitor
// creates for it; monitors of outputs have device.class "monitor".
//
// The monitor is started on a thread of its own, because starting it waits
// on the sound server: a frozen server must not freeze the dialog. Its bus
// is read by a synchronous handler that only posts a refresh to this object;
// the list itself is read on the user-interface thread. A start that never
// returns (frozen server) is abandoned: its thread cleans up if the server
// ever answers.
#include <memory>

#include "platform/InputSources.h"

class GstInputSources : public IInputSources {
  Q_OBJECT

 public:
  // GStreamer is initialised by the first StartWatching, if nobody has yet.
  explicit GstInputSources(QObject* parent = nullptr);
  ~GstInputSources() override;

  std::optional<QList<TInputSource>> Query(int timeoutMs) override;
  // Asks on a detached thread (a frozen server holds it up to timeoutMs).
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
