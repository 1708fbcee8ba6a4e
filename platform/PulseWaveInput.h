#pragma once
// The real wave input device: a capture source of the sound server (the
// chosen one, or the server's default; PulseAudio, or PipeWire's PulseAudio
// service) as a libpulse record stream on a threaded main loop of its own:
//
//   the source's own rate, channels and sample format (fragments of one
//   buffer, 185.8 ms) -> mono floats (platform/PreciseSamples.h)
//   -> 11025 Hz (libsoxr, high quality) -> unsigned 8 bits with triangular
//   dither (scan/CaptureQuantiser.h) -> the queued buffer
//
// the same conversion, in the same order, as tavro-scan applies to a file
// (scan/CaptureConverter.h). A source format this reader does not know is
// asked for as floats and converted by the server.
//
// One device at a time and one queued header at a time (the form has one).
// The converted samples are cut into blocks of exactly 2048; a block that
// completes while a header is queued is copied into its buffer, and the full
// header comes back with a Data event; a block that completes while nothing
// is queued is dropped. So the buffer holds input that arrived while it was
// queued, as a waveform-audio input device does.
//
// Threads: every operation runs on the user-interface thread. The main
// loop's thread only converts samples into the queued buffer and posts
// events (QCoreApplication::postEvent) to the window given to Open. A
// failure of the connection (the sound server went away) or of the stream
// (the chosen source vanished: the stream is opened with
// PA_STREAM_DONT_MOVE, so the server ends it instead of moving it to another
// source) marks the device lost and, if a header is queued, hands it back at
// once with a Data event. From then on AddBuffer (and Start, PrepareHeader,
// UnprepareHeader) fail, so the form's hand-back of that buffer fails and
// capture stops ("There was an error adding a wave buffer.  Check
// hardware."). A later Open connects afresh.
//
// No operation waits on the sound server without a bound: the device check
// and Open ask the server first (platform/PulseSources.h, at most
// kDeviceCheckTimeoutMs), and Open's connection waits at most as long on the
// loop's own timer; Start only asks for the stream; Stop only stops taking
// input; Close hands the connection to a thread of its own that ends it, so
// Close returns at once even when the server is frozen (the GStreamer
// layer's reaper, platform/gst/Reaper.h).
//
// Owned by main() (app/RealServices) for the whole run; must outlive the form.
#include <memory>
#include <string>

#include "platform/WaveInput.h"

class TPulseWaveInput : public IWaveInput {
 public:
  TPulseWaveInput();
  // Tears down a device still open, posting nothing.
  ~TPulseWaveInput() override;
  TPulseWaveInput(const TPulseWaveInput&) = delete;
  TPulseWaveInput& operator=(const TPulseWaveInput&) = delete;

  // Asks the sound server for its capture sources (at most
  // kDeviceCheckTimeoutMs): kWaveOk when it has one, kWaveErrBadDeviceId when
  // it has none, cannot be reached or does not answer in time.
  int DeviceCheck() override;
  // The source the next Open records from: the server's source name, handed
  // to the server as the stream's device; "" for the server's default.
  void SelectSource(const std::string& name) override;
  // Connects to the sound server. Fails with kWaveErrAllocated while another
  // device is open, kWaveErrBadFormat for any format but PCM mono 8-bit
  // 11025 Hz, kWaveErrInvalParam for a null handle or window,
  // kWaveErrBadDeviceId when the server cannot be reached or does not answer
  // within kDeviceCheckTimeoutMs.
  int Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) override;
  int Start(TWaveHandle handle) override;  // asks the server for the record stream
  int PrepareHeader(TWaveHandle handle, TWaveHeader* header) override;
  int AddBuffer(TWaveHandle handle, TWaveHeader* header) override;
  int UnprepareHeader(TWaveHandle handle, TWaveHeader* header) override;
  int Stop(TWaveHandle handle) override;   // input is dropped; the queued header stays
  int Reset(TWaveHandle handle) override;  // a queued header comes back at once
  // Returns a queued header (Data event), posts Closed and returns; the
  // connection is ended and freed on a thread of its own.
  int Close(TWaveHandle handle) override;

  // Why the last check, open, start or stop failed, or the open device's
  // loss (the server's own text where it gave one; "" when none). The codes
  // for a caller's mistake (handle, header, format) are their own reason.
  // For tests and people; the form does not show it.
  std::string LastError() const;

  // True when every closed device's connection has been torn down within
  // timeoutMs (tests).
  bool TeardownsDone(int timeoutMs);

  static constexpr int kDeviceCheckTimeoutMs = 3000;
  // How long destruction waits for teardowns still running.
  static constexpr int kTeardownWaitMs = 500;

  struct Device;  // the open device's connection and the state its thread shares

 private:
  Device* Find(TWaveHandle handle) const;
  std::shared_ptr<Device> device_;  // the open device, if any
  TWaveHandle nextHandle_ = 1;      // handles are never reused
  std::string sourceName_;          // for the next Open; "" = default
  std::string lastError_;
};
