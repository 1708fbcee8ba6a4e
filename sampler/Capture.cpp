// Wave capture: the wave side of the control form's creation and
// destruction, the Sample button, the start and stop sequences, and the open
// and close notifications. The data notification is in DataHandler.cpp.
//
// On failure (docs/decisions.md): an open or start that fails shows its
// message and leaves capture off with a closed device; Sample without a
// device shows the no-device message; a lost sound server stops capture
// through the data handler, and the next Sample opens a new device. An open
// notification that arrives after its device was closed again finds capture
// off and does nothing.
#include <QCoreApplication>
#include <QPushButton>

#include "app/MainUnit.h"
#include "base/CaptureFormat.h"

namespace {

constexpr const char* kNoDevices = "There are no wave devices on this PC.  Check hardware.";
constexpr const char* kOpenError = "There was an error opening the wave device.  Check hardware.";
constexpr const char* kStartError = "There was an error starting recording.  Check hardware.";
constexpr const char* kPrepareError = "There was an error preparing a wave header.  Check hardware.";
constexpr const char* kAddError = "There was an error adding a wave buffer.  Check hardware.";
constexpr const char* kUnprepareError = "There was an error unpreparing a wave header.  Check hardware.";

// One buffer: 2048 one-byte samples, 185.8 ms.
constexpr auto kBufferBytes = static_cast<std::uint32_t>(tavro::kSamplesPerBuffer);

// The recording format: PCM, mono, 8 bits, 11025 samples a second.
constexpr TWaveFormat kCaptureFormat{kWaveFormatPcm,
                                     static_cast<std::uint16_t>(tavro::kCaptureChannels),
                                     static_cast<std::uint32_t>(tavro::kCaptureRate),
                                     static_cast<std::uint32_t>(tavro::kCaptureRate),
                                     1,
                                     static_cast<std::uint16_t>(tavro::kCaptureBits),
                                     0};

}  // namespace

void TMain::FormCreate() {
  IWaveInput* device = Services().WaveInput;
  if (!device || device->DeviceCheck() != kWaveOk) {
    // Everything below is skipped: FFT1 keeps 1024, no header, no buffer.
    ShowError(kNoDevices);
    return;
  }
  // The chosen input device: a warning at start if the server lacks it.
  CaptureSource();
  LoadChordList();
  FFT1.SetSpectrumSize(2048);
  HdrMem = std::make_unique<TWaveHeader>();  // zero-filled
  WaveHdr = HdrMem.get();
  BufferSize = kBufferBytes;
  DataMem = std::make_unique<std::uint8_t[]>(BufferSize);  // zero-filled
  WaveData = DataMem.get();
  WaveIn = 0;
  Recording = false;
}

void TMain::FormDestroy() {
  // The device must let go of the buffer before it is released. The form's
  // events die with it, so the stop's last notifications are not handled.
  if (Recording) StopSampling();
  WaveHdr = nullptr;
  HdrMem.reset();
  WaveData = nullptr;
  DataMem.reset();
}

void TMain::SampleClick() {
  if (!Recording) {
    StartSampling();
  } else {
    Sample->setText("&Sample");
    StopSampling();
  }
}

void TMain::StartSampling() {
  if (Recording) {
    StopSampling();
    // Handle the old device's last data and close notifications now, while
    // capture is off, so that they cannot reach the new device's header.
    QCoreApplication::sendPostedEvents(this, TWaveEvent::EventType());
  }
  NoteTableFailed = false;  // a new run looks the table up (and warns) again
  if (!WaveHdr || !WaveData) {
    // No device at creation, so no header and no buffer to record in.
    ShowError(kNoDevices);
    return;
  }
  // Resolved while capture is off: its warning's event loop sees it off.
  IWaveInput* device = Services().WaveInput;
  device->SelectSource(CaptureSource());
  Recording = true;
  Sample->setText("STOP");
  WaveFormat = kCaptureFormat;
  if (device->Open(&WaveIn, WaveFormat, this) != kWaveOk) {
    // Back to off before the message, so that the dialog's own event loop
    // (and a click in it) sees capture off.
    Recording = false;
    Sample->setText("&Sample");
    ShowError(kOpenError);
    return;
  }
  if (device->Start(WaveIn) != kWaveOk) {
    // Close the opened device (stop, reset, close) and go off.
    Sample->setText("&Sample");
    StopSampling();
    ShowError(kStartError);
  }
}

void TMain::StopSampling() {
  if (!Recording) return;
  IWaveInput* device = Services().WaveInput;
  // Results ignored; the reset returns a queued buffer (one
  // more data notification) and the close leads to the close notification.
  device->Stop(WaveIn);
  device->Reset(WaveIn);
  device->Close(WaveIn);
  Recording = false;
  // WaveIn keeps the closed handle.
}

void TMain::WaveOpenNotify() {
  // Capture off: the device this notification came from has been closed
  // already (its start failed); there is nothing to queue.
  if (!Recording || !WaveHdr) return;
  WaveHdr->Data = WaveData;
  WaveHdr->BufferLength = BufferSize;
  WaveHdr->BytesRecorded = BufferSize;
  WaveHdr->User = 0;
  WaveHdr->Flags = 0;
  WaveHdr->Loops = 1;
  WaveHdr->Reserved = 0;
  IWaveInput* device = Services().WaveInput;
  if (device->PrepareHeader(WaveIn, WaveHdr) != kWaveOk) {
    ShowError(kPrepareError);  // not queued; capture stays on without data
    return;
  }
  if (device->AddBuffer(WaveIn, WaveHdr) != kWaveOk) {
    ShowError(kAddError);  // capture stays on without data
  }
}

void TMain::WaveCloseNotify() {
  if (!WaveHdr) return;
  if (Services().WaveInput->UnprepareHeader(WaveIn, WaveHdr) != kWaveOk && Recording) {
    ShowError(kUnprepareError);
  }
}
