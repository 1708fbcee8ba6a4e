#pragma once
// The real wave input device: a capture source of the sound server (the
// chosen one, or the server's default; PulseAudio, or PipeWire's PulseAudio
// service) through GStreamer:
//
//   pulsesrc (fragments of one buffer, 185.8 ms; in the source's own format)
//   ! audioconvert ! audioresample
//   ! audio/x-raw,format=U8,rate=11025,channels=1
//   ! audiobuffersplit (exactly 2048 samples) ! appsink
//
// One device at a time and one queued header at a time (the form has one).
// A 2048-sample block that reaches the appsink while a header is queued is
// copied into the header's buffer and the header comes back with a Data
// event; a block that arrives while nothing is queued is dropped. So the
// buffer holds input that arrived while it was queued, as a waveform-audio
// input device does.
//
// Threads: every operation runs on the user-interface thread. GStreamer's
// streaming threads only copy samples into the queued buffer and post events
// (QCoreApplication::postEvent) to the window given to Open; nothing else
// runs off the user-interface thread. A pipeline error (the sound server went
// away, the source vanished) is caught by the bus's synchronous handler in
// the thread that raised it, which only marks the device lost and, if a
// header is queued, hands it back at once with a Data event. From then on
// AddBuffer (and Start, PrepareHeader, UnprepareHeader) fail, so the form's
// hand-back of that buffer (or of the one it is analysing) fails and capture
// stops ("There was an error adding a wave buffer.  Check hardware.").
// A later Open builds a new pipeline, so capture works again once the server
// is back. This does not depend on which event dispatcher Qt runs. A chosen
// source that goes away during capture (unplugged, its module unloaded) is
// lost the same way: the server moves the stream elsewhere, and pulsesrc's
// current-device tells.
//
// No operation waits on the sound server without a bound: the device check
// and Open ask the server first (platform/PulseSources.h, at most
// kDeviceCheckTimeoutMs); Stop only stops taking input; Close hands the
// pipeline to a thread of its own that stops and frees it, so Close returns
// at once even when the server is frozen (the teardown runs on the GStreamer
// layer's reaper, platform/gst/Reaper.h).
//
// Owned by main() (app/RealServices) for the whole run; must outlive the form.
#include <memory>
#include <string>

#include "platform/WaveInput.h"

class TGstWaveInput : public IWaveInput {
 public:
  // GStreamer is initialised by the first Open, if nobody has done it yet.
  TGstWaveInput();
  // Tears down a device still open, posting nothing.
  ~TGstWaveInput() override;
  TGstWaveInput(const TGstWaveInput&) = delete;
  TGstWaveInput& operator=(const TGstWaveInput&) = delete;

  // Asks the sound server for its capture sources (at most
  // kDeviceCheckTimeoutMs): kWaveOk when it has one, kWaveErrBadDeviceId when
  // it has none, cannot be reached or does not answer in time.
  int DeviceCheck() override;
  // The source the next Open records from: the server's source name, set as
  // pulsesrc's `device` property; "" for the server's default.
  void SelectSource(const std::string& name) override;
  // Builds the capture pipeline and connects to the sound server (pipeline in
  // READY). Fails with kWaveErrAllocated while another device is open,
  // kWaveErrBadFormat for any format but PCM mono 8-bit 11025 Hz,
  // kWaveErrInvalParam for a null handle or window, kWaveErrBadDeviceId when
  // the server cannot be reached, does not answer within
  // kDeviceCheckTimeoutMs, or the pipeline cannot be built.
  int Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) override;
  int Start(TWaveHandle handle) override;  // pipeline to PLAYING
  int PrepareHeader(TWaveHandle handle, TWaveHeader* header) override;
  int AddBuffer(TWaveHandle handle, TWaveHeader* header) override;
  int UnprepareHeader(TWaveHandle handle, TWaveHeader* header) override;
  int Stop(TWaveHandle handle) override;   // input is dropped; the queued header stays
  int Reset(TWaveHandle handle) override;  // a queued header comes back at once
  // Returns a queued header (Data event), posts Closed and returns; the
  // pipeline is stopped (NULL) and freed on a thread of its own.
  int Close(TWaveHandle handle) override;

  // Why the last check, open, start or stop failed, or the open device's
  // pipeline error (its own text where GStreamer gave one; "" when none).
  // The codes for a caller's mistake (handle, header, format) are their own
  // reason. For tests and people; the form does not show it.
  std::string LastError() const;

  // True when every closed device's pipeline has been torn down within
  // timeoutMs (tests; a frozen server holds a teardown up).
  bool TeardownsDone(int timeoutMs);

  static constexpr int kDeviceCheckTimeoutMs = 3000;
  // How long destruction waits for teardowns still running; one held up by
  // a frozen server is left to end on its own.
  static constexpr int kTeardownWaitMs = 500;

  struct Device;  // the open device's pipeline and the state its threads share

 private:
  Device* Find(TWaveHandle handle) const;
  std::unique_ptr<Device> device_;  // the open device, if any
  TWaveHandle nextHandle_ = 1;      // handles are never reused
  std::string sourceName_;          // for the next Open; "" = default
  std::string lastError_;
};
