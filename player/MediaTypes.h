#pragma once
// Names and values shared by the media player bar, its back ends and the
// media player page. Plain C++ (part of tavro_core): no Qt, no device API.
//
// The names follow the form library's media player (TMPBtnType, TMPModes,
// TMPDeviceTypes) so that the page reads like a form library's page.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace tavro {

// The bar's buttons, in the order the bar lays them out from left to right.
enum TMPBtnType : std::uint8_t {
  btPlay,
  btPause,
  btStop,
  btNext,
  btPrev,
  btStep,
  btBack,
  btRecord,
  btEject,
};
inline constexpr int kMediaButtonCount = 9;

// A set of buttons (which are visible, enabled, drawn in colour).
class TButtonSet {
 public:
  constexpr TButtonSet() = default;
  constexpr TButtonSet(std::initializer_list<TMPBtnType> buttons) {
    for (TMPBtnType b : buttons) bits_ |= Bit(b);
  }
  static constexpr TButtonSet All() { return FromBits((1u << kMediaButtonCount) - 1u); }
  constexpr bool Has(TMPBtnType b) const { return (bits_ & Bit(b)) != 0; }
  constexpr TButtonSet With(TMPBtnType b) const { return FromBits(bits_ | Bit(b)); }
  constexpr TButtonSet Without(TMPBtnType b) const { return FromBits(bits_ & ~Bit(b)); }
  constexpr TButtonSet With(TMPBtnType b, bool on) const { return on ? With(b) : Without(b); }
  constexpr TButtonSet operator&(TButtonSet o) const { return FromBits(bits_ & o.bits_); }
  constexpr TButtonSet operator|(TButtonSet o) const { return FromBits(bits_ | o.bits_); }
  constexpr bool operator==(const TButtonSet&) const = default;
  constexpr int Count() const {
    int n = 0;
    for (unsigned v = bits_; v != 0; v &= v - 1) ++n;
    return n;
  }
  constexpr std::uint16_t Bits() const { return bits_; }

 private:
  static constexpr std::uint16_t Bit(TMPBtnType b) { return static_cast<std::uint16_t>(1u << b); }
  static constexpr TButtonSet FromBits(unsigned bits) {
    TButtonSet s;
    s.bits_ = static_cast<std::uint16_t>(bits);
    return s;
  }
  std::uint16_t bits_ = 0;
};

// What the open device is doing (the answer of the mode query).
enum TMPModes : std::uint8_t {
  mpNotReady,
  mpStopped,
  mpPlaying,
  mpRecording,
  mpSeeking,
  mpPaused,
  mpOpen,  // a CD drive whose disc is out (door open, or an image "ejected")
};

// The kinds of media device the page can ask for. dtAutoSelect lets the
// player choose from the file; the others name the device kind explicitly.
enum TMPDeviceTypes : std::uint8_t {
  dtAutoSelect,
  dtAVIVideo,      // a video file, through the GStreamer player
  dtCDAudio,       // an audio CD, through libcdio and GStreamer
  dtDigitalVideo,  // any other video file, through the GStreamer player
  dtSequencer,     // a MIDI file, through FluidSynth
  dtWaveAudio,     // a sound file, through the GStreamer player
};

// The device kind's name as the form library spells it ("CDAudio"); empty
// for dtAutoSelect.
std::string DeviceTypeName(TMPDeviceTypes type);

// What an open device can do; the bar enables its buttons by it.
struct TMediaCapabilities {
  bool CanPlay = false;
  bool CanRecord = false;
  bool CanStep = false;   // frame steps (a device with video only)
  bool CanEject = false;
  bool UsesWindow = false;  // shows pictures in a window of its own
  bool HasTracks = false;   // Next and Prev move between tracks
  bool operator==(const TMediaCapabilities&) const = default;
};

// Error codes of the media layer: the result of the player's last command.
// 0 is success. The numbers are ours (callers rely only on 0 being
// success and anything else an error).
enum TMediaError : std::uint32_t {
  meNone = 0,
  meNotOpen = 1,           // a command to a player with nothing open
  meNoName = 2,            // an open with neither a file nor a device kind
  meFileUnreadable = 3,    // the file does not exist or cannot be read
  meUnsupportedFile = 4,   // no device here plays this kind of file
  meNoDrive = 5,           // no CD drive (or the named drive/image is missing)
  meNoDisc = 6,            // a drive without a disc, or a disc without audio
  meDevice = 7,            // the device or sound server failed
  meUnsupportedCommand = 8,  // the device cannot do this (Record, for one)
};

// The result of a command: an error code and, when it is not 0, the text
// that says why (no full stop at the end: the error box adds one).
struct TMediaStatus {
  std::uint32_t Code = meNone;
  std::string Text;
  bool Ok() const { return Code == meNone; }
  static TMediaStatus Fail(std::uint32_t code, std::string text) { return {code, std::move(text)}; }
};

// The result of a query: an error code and the value (0 when it failed).
struct TMediaAnswer {
  std::uint32_t Code = meNone;
  std::uint32_t Value = 0;
};

}  // namespace tavro

// The media player's own names, as the forms and back ends use them.
using tavro::TMPBtnType;
using tavro::TButtonSet;
using tavro::TMPModes;
using tavro::TMPDeviceTypes;
using tavro::TMediaCapabilities;
using tavro::TMediaError;
using tavro::TMediaStatus;
using tavro::TMediaAnswer;
using tavro::DeviceTypeName;
using tavro::kMediaButtonCount;
using enum tavro::TMPBtnType;
using enum tavro::TMPModes;
using enum tavro::TMPDeviceTypes;
using enum tavro::TMediaError;
