#pragma once
// Standard MIDI files written byte by byte for the media tests (no Qt):
// the song with a tempo change that the MIDI tests play, and the pieces to
// build broken files from.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace media_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Vlq(std::uint32_t v) {
  Bytes out{static_cast<std::uint8_t>(v & 0x7F)};
  while ((v >>= 7) != 0) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline void Be32(Bytes& to, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) to.push_back(static_cast<std::uint8_t>(v >> s));
}

inline void Le32(Bytes& to, std::uint32_t v) {
  for (int s = 0; s <= 24; s += 8) to.push_back(static_cast<std::uint8_t>(v >> s));
}

// One track's events.
class Track {
 public:
  Track& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    Append(body_, Vlq(delta));
    body_.insert(body_.end(), bytes);
    return *this;
  }
  Track& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    return Event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                         static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                         static_cast<std::uint8_t>(microsecondsPerQuarter)});
  }
  Track& End(std::uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
  const Bytes& Body() const { return body_; }

 private:
  Bytes body_;
};

inline Bytes Chunk(const char* tag, const Bytes& body) {
  Bytes out(tag, tag + 4);
  Be32(out, static_cast<std::uint32_t>(body.size()));
  Append(out, body);
  return out;
}

inline Bytes Smf(std::uint16_t format, std::uint16_t division, const std::vector<Track>& tracks) {
  Bytes header;
  header.push_back(static_cast<std::uint8_t>(format >> 8));
  header.push_back(static_cast<std::uint8_t>(format));
  header.push_back(static_cast<std::uint8_t>(tracks.size() >> 8));
  header.push_back(static_cast<std::uint8_t>(tracks.size()));
  header.push_back(static_cast<std::uint8_t>(division >> 8));
  header.push_back(static_cast<std::uint8_t>(division));
  Bytes out = Chunk("MThd", header);
  for (const Track& t : tracks) Append(out, Chunk("MTrk", t.Body()));
  return out;
}

// The test song: format 1, 480 ticks a quarter. Track 1 holds the tempo:
// 500000 µs a quarter (120 beats a minute) for 960 ticks = 1000 ms, then
// 250000 µs (240 beats a minute) for 960 ticks = 500 ms: 1500 ms in all.
// Track 2 plays eight guitar notes of 240 ticks each, with running status
// (note offs as note ons of velocity 0), a sysex (GM on) and a text event.
inline constexpr std::uint32_t kSongLengthMs = 1500;
inline constexpr std::uint32_t kSongEndTick = 1920;

inline Bytes TempoChangeSong() {
  Track tempo;
  tempo.Event(0, {0xFF, 0x03, 0x04, 'T', 'e', 's', 't'}).Tempo(0, 500000).Tempo(960, 250000).End(960);
  Track notes;
  notes.Event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // General MIDI on
  notes.Event(0, {0xC0, 24});                                    // nylon guitar
  notes.Event(0, {0x90, 52, 100});
  for (int i = 0; i < 8; ++i) {
    if (i > 0) notes.Event(0, {static_cast<std::uint8_t>(52 + i), 100});  // running status
    notes.Event(240, {static_cast<std::uint8_t>(52 + i), 0});
  }
  notes.End(0);
  return Smf(1, 480, {tempo, notes});
}

// A standard MIDI file in a RIFF RMID wrapper (.rmi), with a chunk before
// the data chunk.
inline Bytes WrapRmid(const Bytes& smf) {
  Bytes body{'R', 'M', 'I', 'D'};
  Append(body, {'I', 'N', 'F', 'O'});
  Le32(body, 3);
  Append(body, {'a', 'b', 'c', 0});  // odd size, padded
  Append(body, {'d', 'a', 't', 'a'});
  Le32(body, static_cast<std::uint32_t>(smf.size()));
  Append(body, smf);
  if (smf.size() % 2 != 0) body.push_back(0);
  Bytes out{'R', 'I', 'F', 'F'};
  Le32(out, static_cast<std::uint32_t>(body.size()));
  Append(out, body);
  return out;
}

}  // namespace media_test
