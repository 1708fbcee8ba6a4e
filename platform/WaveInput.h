#pragma once
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <string>

// The wave input layer: a capture device that fills one queued buffer at a
// time and reports through events posted to a window object. Result codes
// are 0 for success and non-zero for failure, so every operation can fail on
// its own and the caller decides what to show.

using TWaveHandle = std::uint32_t;  // 0 = no device opened yet

// The recording format handed to Open (PCM, mono, 8 bits, 11025 Hz for Tavro).
struct TWaveFormat {
  std::uint16_t FormatTag = 0;  // 1 = PCM
  std::uint16_t Channels = 0;
  std::uint32_t SamplesPerSec = 0;
  std::uint32_t AvgBytesPerSec = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;
  std::uint16_t ExtraSize = 0;
};
inline constexpr std::uint16_t kWaveFormatPcm = 1;

// Result codes of the IWaveInput operations (the values of the waveform-audio
// codes they stand for). The form only tests "0 or not"; the codes tell
// tests and people which check failed.
inline constexpr int kWaveOk = 0;               // success
inline constexpr int kWaveErrError = 1;         // unspecified failure (the sound server refused)
inline constexpr int kWaveErrBadDeviceId = 2;   // no capture device (no server, or no input)
inline constexpr int kWaveErrAllocated = 4;     // a device is already open
inline constexpr int kWaveErrInvalHandle = 5;   // not an open device (never opened, closed, or lost)
inline constexpr int kWaveErrInvalParam = 11;   // a null header or data pointer, or a bad length
inline constexpr int kWaveErrBadFormat = 32;    // format other than PCM mono 8-bit 11025 Hz
inline constexpr int kWaveErrStillPlaying = 33; // the header is still queued
inline constexpr int kWaveErrUnprepared = 34;   // the header was not prepared

// TWaveHeader::Flags bits, kept by the device.
inline constexpr std::uint32_t kWaveHdrDone = 0x01;      // came back full (or returned by Reset)
inline constexpr std::uint32_t kWaveHdrPrepared = 0x02;  // PrepareHeader succeeded
inline constexpr std::uint32_t kWaveHdrInQueue = 0x10;   // queued with the device

// The one buffer header. The device fills Data[0..BufferLength) while the
// header is queued and hands it back with a data event. While the header is
// queued (kWaveHdrInQueue) the device owns it and its buffer: the form
// touches neither until the Data event has arrived.
struct TWaveHeader {
  std::uint8_t* Data = nullptr;
  std::uint32_t BufferLength = 0;
  std::uint32_t BytesRecorded = 0;
  std::uintptr_t User = 0;
  std::uint32_t Flags = 0;
  std::uint32_t Loops = 0;
  TWaveHeader* Next = nullptr;
  std::uintptr_t Reserved = 0;
};

// Events posted (never sent) to the window given to Open, handled one at a
// time on the user-interface thread.
class TWaveEvent : public QEvent {
 public:
  enum Kind { Opened, Data, Closed };
  TWaveEvent(Kind kind, TWaveHandle handle, TWaveHeader* header)
      : QEvent(EventType()), kind_(kind), handle_(handle), header_(header) {}
  Kind kind() const { return kind_; }
  TWaveHandle handle() const { return handle_; }
  TWaveHeader* header() const { return header_; }
  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

 private:
  Kind kind_;
  TWaveHandle handle_;
  TWaveHeader* header_;
};

// The wave input device, as the control form uses it. Called on
// the user-interface thread only. Every operation returns kWaveOk (0) or one
// of the codes above, and each can fail on its own; the caller decides what
// to show. Handles are never reused: an operation on a handle that was
// closed (or never opened) fails with kWaveErrInvalHandle, and so does every
// operation but Stop/Reset/Close on a device that has been lost (its sound
// server went away).
//
// Implementations: TPulseWaveInput (platform/PulseWaveInput.h, the real one) and
// ScriptedWaveInput (tests/support/ScriptedWaveInput.h).
class IWaveInput {
 public:
  virtual ~IWaveInput() = default;
  // 0 when a capture device can be opened (a sound server with an input).
  // Takes bounded time (a few seconds at most).
  virtual int DeviceCheck() = 0;
  // Chooses the capture source the next Open records from: the sound
  // server's source name, or "" for the default source (the waveIn device
  // id's counterpart). The caller checks that the source exists.
  virtual void SelectSource(const std::string& name) = 0;
  // Opens the selected capture device in format (PCM, 1 channel, 11025 Hz,
  // 8 bits is what must be supported); writes the new handle (never 0) to
  // *handle and posts an Opened event to window. Data and Closed events go
  // to the same window, which must outlive the device's Close. On failure
  // *handle is left alone and nothing is posted.
  virtual int Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) = 0;
  // Starts recording; input reaches a buffer only while one is queued.
  virtual int Start(TWaveHandle handle) = 0;
  // Marks header (Data and BufferLength set by the caller) as prepared.
  virtual int PrepareHeader(TWaveHandle handle, TWaveHeader* header) = 0;
  // Queues the prepared header; it comes back full with a Data event
  // (BytesRecorded set, kWaveHdrDone set, kWaveHdrInQueue cleared).
  virtual int AddBuffer(TWaveHandle handle, TWaveHeader* header) = 0;
  // Clears kWaveHdrPrepared; fails while the header is queued.
  virtual int UnprepareHeader(TWaveHandle handle, TWaveHeader* header) = 0;
  // Stops recording; a queued header stays queued.
  virtual int Stop(TWaveHandle handle) = 0;
  // Returns a queued buffer at once (one more Data event).
  virtual int Reset(TWaveHandle handle) = 0;
  // Closes the device; a Closed event follows. The handle is dead afterwards.
  virtual int Close(TWaveHandle handle) = 0;
};
