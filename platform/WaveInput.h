#pragma once
#include <QEvent>
#include <QObject>
#include <cstdint>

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

// The one buffer header. The device fills Data[0..BufferLength) while the
// header is queued and hands it back with a data event.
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

class IWaveInput {
 public:
  virtual ~IWaveInput() = default;
  // 0 when a capture device can be opened (a sound server with an input).
  virtual int DeviceCheck() = 0;
  // Opens the default capture device in format; writes the new handle to
  // *handle and posts an Opened event to window. Data and Closed events go
  // to the same window.
  virtual int Open(TWaveHandle* handle, const TWaveFormat& format, QObject* window) = 0;
  virtual int Start(TWaveHandle handle) = 0;
  virtual int PrepareHeader(TWaveHandle handle, TWaveHeader* header) = 0;
  // Queues the header; it comes back full with a Data event.
  virtual int AddBuffer(TWaveHandle handle, TWaveHeader* header) = 0;
  virtual int UnprepareHeader(TWaveHandle handle, TWaveHeader* header) = 0;
  virtual int Stop(TWaveHandle handle) = 0;
  // Returns a queued buffer at once (one more Data event).
  virtual int Reset(TWaveHandle handle) = 0;
  // Closes the device; a Closed event follows.
  virtual int Close(TWaveHandle handle) = 0;
};
