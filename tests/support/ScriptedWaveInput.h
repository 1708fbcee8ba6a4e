#pragma once
// A scripted wave input device for form tests: the same interface as the
// real TPulseWaveInput (platform/WaveInput.h), with the result of every
// operation settable and buffers delivered when the test says so. It keeps
// the device's bookkeeping (handles, the one queued header, its flags) so
// that the form sees a device that behaves like the real one, and it records
// every call in order.
//
// Posting follows the real device: Open posts Opened, Reset and Close hand a
// queued header back with a Data event, Close posts Closed, Deliver fills the
// queued buffer and posts Data. A failing operation changes nothing. The
// checks and their result codes are the real device's; the contract in
// tests/platform/WaveInputContractTest.cpp runs both through the same cases.
#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/CaptureFormat.h"
#include "platform/WaveInput.h"

class ScriptedWaveInput : public IWaveInput {
 public:
  // Results to return; 0 = success (the bookkeeping runs), anything else is
  // returned as it is (nothing happens). Tests set them at any time.
  int deviceCheckResult = kWaveOk;
  int openResult = kWaveOk;
  int startResult = kWaveOk;
  int prepareResult = kWaveOk;
  int addBufferResult = kWaveOk;
  int unprepareResult = kWaveOk;
  int stopResult = kWaveOk;
  int resetResult = kWaveOk;
  int closeResult = kWaveOk;

  // Every call, in order: "DeviceCheck", "Open", "Start", "PrepareHeader",
  // "AddBuffer", "UnprepareHeader", "Stop", "Reset", "Close".
  std::vector<std::string> calls;
  TWaveFormat lastFormat;
  // The source selected for the next Open ("" = default), and the one each
  // Open used, in order (SelectSource is not listed in calls).
  std::string selectedSource;
  std::vector<std::string> openedSources;

  int DeviceCheck() override {
    calls.push_back("DeviceCheck");
    return deviceCheckResult;
  }
  void SelectSource(const std::string& name) override { selectedSource = name; }
  int Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) override {
    calls.push_back("Open");
    lastFormat = format;
    openedSources.push_back(selectedSource);
    if (openResult != kWaveOk) return openResult;
    if (!handle || !window) return kWaveErrInvalParam;
    if (open_) return kWaveErrAllocated;
    if (!IsCaptureFormat(format)) return kWaveErrBadFormat;
    open_ = nextHandle_++;
    window_ = window;
    *handle = open_;
    Post(TWaveEvent::Opened, nullptr);
    return kWaveOk;
  }
  int Start(TWaveHandle handle) override {
    calls.push_back("Start");
    if (startResult != kWaveOk) return startResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    started_ = true;
    return kWaveOk;
  }
  int PrepareHeader(TWaveHandle handle, TWaveHeader* header) override {
    calls.push_back("PrepareHeader");
    if (prepareResult != kWaveOk) return prepareResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    if (!IsBuffer(header)) return kWaveErrInvalParam;
    if (header == queued_) return kWaveErrStillPlaying;
    header->Flags |= kWaveHdrPrepared;
    return kWaveOk;
  }
  int AddBuffer(TWaveHandle handle, TWaveHeader* header) override {
    calls.push_back("AddBuffer");
    if (addBufferResult != kWaveOk) return addBufferResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    if (!IsBuffer(header)) return kWaveErrInvalParam;
    if (!(header->Flags & kWaveHdrPrepared)) return kWaveErrUnprepared;
    if (queued_) return kWaveErrStillPlaying;
    header->Flags = (header->Flags & ~kWaveHdrDone) | kWaveHdrInQueue;
    header->BytesRecorded = 0;
    queued_ = header;
    return kWaveOk;
  }
  int UnprepareHeader(TWaveHandle handle, TWaveHeader* header) override {
    calls.push_back("UnprepareHeader");
    if (unprepareResult != kWaveOk) return unprepareResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    if (!header) return kWaveErrInvalParam;
    if (header == queued_) return kWaveErrStillPlaying;
    header->Flags &= ~kWaveHdrPrepared;
    return kWaveOk;
  }
  int Stop(TWaveHandle handle) override {
    calls.push_back("Stop");
    if (stopResult != kWaveOk) return stopResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    started_ = false;
    return kWaveOk;
  }
  int Reset(TWaveHandle handle) override {
    calls.push_back("Reset");
    if (resetResult != kWaveOk) return resetResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    ReturnQueued(0);  // recording goes on, as on the real device
    return kWaveOk;
  }
  int Close(TWaveHandle handle) override {
    calls.push_back("Close");
    if (closeResult != kWaveOk) return closeResult;
    if (!IsOpen(handle)) return kWaveErrInvalHandle;
    ReturnQueued(0);
    Post(TWaveEvent::Closed, nullptr);
    open_ = 0;
    started_ = false;
    window_ = nullptr;
    return kWaveOk;
  }

  // Fills the queued buffer with samples (repeated to the buffer's length)
  // and posts Data, as the device does when the buffer is full. False when
  // no buffer is queued or the device is not started (input is dropped).
  bool Deliver(std::span<const std::uint8_t> samples) {
    if (!queued_ || !started_ || samples.empty()) return false;
    for (std::uint32_t i = 0; i < queued_->BufferLength; ++i) queued_->Data[i] = samples[i % samples.size()];
    ReturnQueued(queued_->BufferLength);
    return true;
  }
  bool Deliver(std::uint8_t value) { return Deliver(std::span<const std::uint8_t>(&value, 1)); }

  bool IsOpen() const { return open_ != 0; }
  bool IsStarted() const { return started_; }
  bool HasQueued() const { return queued_ != nullptr; }
  TWaveHandle OpenHandle() const { return open_; }
  int Count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }

 private:
  bool IsOpen(TWaveHandle handle) const { return open_ != 0 && handle == open_; }
  static bool IsBuffer(const TWaveHeader* header) { return header && header->Data && header->BufferLength != 0; }
  // PCM mono 8-bit at the capture rate: the one format the real device takes.
  static bool IsCaptureFormat(const TWaveFormat& f) {
    return f.FormatTag == kWaveFormatPcm && f.Channels == tavro::kCaptureChannels &&
           f.SamplesPerSec == static_cast<std::uint32_t>(tavro::kCaptureRate) &&
           f.BitsPerSample == tavro::kCaptureBits && f.BlockAlign == 1 &&
           f.AvgBytesPerSec == static_cast<std::uint32_t>(tavro::kCaptureRate);
  }
  void ReturnQueued(std::uint32_t recorded) {
    if (!queued_) return;
    TWaveHeader* header = queued_;
    queued_ = nullptr;
    header->BytesRecorded = recorded;
    header->Flags = (header->Flags & ~kWaveHdrInQueue) | kWaveHdrDone;
    Post(TWaveEvent::Data, header);
  }
  void Post(TWaveEvent::Kind kind, TWaveHeader* header) {
    QCoreApplication::postEvent(window_, new TWaveEvent(kind, open_, header));
  }

  TWaveHandle open_ = 0;
  TWaveHandle nextHandle_ = 1;
  QObject* window_ = nullptr;
  TWaveHeader* queued_ = nullptr;
  bool started_ = false;
};
