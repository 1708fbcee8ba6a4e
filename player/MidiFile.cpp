/*
 * Reads a standard MIDI file's header and tracks from raw bytes, unwrapping a RIFF RMID file
 * first, and builds a tempo map plus the last tick any track reaches. TCursor does every read
 * against the end of its range and answers with an empty optional instead of reading past it.
 * ScanTrack walks one track's events and gathers its tempo changes. ReadMidiFile merges those
 * changes across tracks and hands them to TTempoMap. TTempoMap then turns ticks into microseconds
 * and milliseconds, which gives the file's length.
 */
#include "player/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavro {

namespace {

// Holds from tick 0 until a tempo change says otherwise, as a file without tempo events needs.
constexpr std::uint32_t kDefaultTempo = 500000;  // µs a quarter: 120 beats a minute

// A read cursor over a byte range that never reads past its end: every
// read reports failure instead.
class TCursor {
 public:
  explicit TCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // pos_ never passes the end, because every advance is checked first, so this subtraction cannot
  // wrap.
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Pos() const { return pos_; }

  std::optional<std::uint8_t> Peek() const {
    if (AtEnd()) return std::nullopt;
    return bytes_[pos_];
  }
  std::optional<std::uint8_t> U8() {
    if (AtEnd()) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<std::uint16_t> U16be() {
    if (Remaining() < 2) return std::nullopt;
    // Big-endian: the bytes 0x01 0x80 give 0x0180 = 384.
    std::uint16_t v = static_cast<std::uint16_t>((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  std::optional<std::uint32_t> U32be() {
    if (Remaining() < 4) return std::nullopt;
    std::uint32_t v = (std::uint32_t{bytes_[pos_]} << 24) | (std::uint32_t{bytes_[pos_ + 1]} << 16) |
                      (std::uint32_t{bytes_[pos_ + 2]} << 8) | std::uint32_t{bytes_[pos_ + 3]};
    pos_ += 4;
    return v;
  }
  std::optional<std::uint32_t> U32le() {
    if (Remaining() < 4) return std::nullopt;
    // Little-endian, as RIFF sizes are stored.
    std::uint32_t v = std::uint32_t{bytes_[pos_]} | (std::uint32_t{bytes_[pos_ + 1]} << 8) |
                      (std::uint32_t{bytes_[pos_ + 2]} << 16) | (std::uint32_t{bytes_[pos_ + 3]} << 24);
    pos_ += 4;
    return v;
  }
  // A variable-length quantity: at most 4 bytes, 7 bits each (0..0x0FFFFFFF).
  std::optional<std::uint32_t> Vlq() {
    // Each byte adds 7 bits, and a clear top bit ends the quantity: 0x81 0x00 gives (1 << 7) | 0 =
    // 128.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      auto b = U8();
      if (!b) return std::nullopt;
      v = (v << 7) | (*b & 0x7Fu);
      if ((*b & 0x80u) == 0) return v;
    }
    return std::nullopt;  // a fifth byte would be needed: not a valid quantity
  }
  // Compares four bytes to the tag's first four characters and moves past them only on a match, so
  // a failed check leaves the cursor where it was.
  bool Tag(const char (&tag)[5]) {
    if (Remaining() < 4) return false;
    for (int i = 0; i < 4; ++i)
      if (bytes_[pos_ + static_cast<std::size_t>(i)] != static_cast<std::uint8_t>(tag[i])) return false;
    pos_ += 4;
    return true;
  }
  std::optional<std::span<const std::uint8_t>> Take(std::size_t n) {
    if (n > Remaining()) return std::nullopt;
    // The span points into the caller's bytes, so it lives only as long as they do.
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

TMidiReadResult Fail(std::string why) {
  TMidiReadResult r;
  r.Error = std::move(why);
  return r;
}

// The standard MIDI file inside a RIFF RMID file: the "data" chunk.
std::optional<std::span<const std::uint8_t>> UnwrapRmid(std::span<const std::uint8_t> bytes, std::string* why) {
  // The caller has already checked "RIFF"; this call moves past it so the size and "RMID" follow.
  TCursor c(bytes);
  c.Tag("RIFF");
  auto riffSize = c.U32le();
  if (!riffSize || !c.Tag("RMID")) {
    *why = "a RIFF file that is not a RIFF MIDI file";
    return std::nullopt;
  }
  // Each chunk has an 8-byte header (a 4-byte id, then a 4-byte size), and at least 8 bytes remain
  // here, so the size read below always succeeds.
  while (c.Remaining() >= 8) {
    bool isData = c.Tag("data");
    // The id of any other chunk is skipped without comparing it.
    if (!isData) c.Take(4);
    auto size = c.U32le();
    auto body = c.Take(*size);
    if (!body) {
      *why = "the RIFF MIDI file is cut short";
      return std::nullopt;
    }
    if (isData) return body;
    // A chunk of 5 bytes is followed by one pad byte before the next id.
    if ((*size & 1u) != 0) c.Take(1);  // chunks are padded to an even size
  }
  *why = "the RIFF MIDI file has no data chunk";
  return std::nullopt;
}

struct TTrackScan {
  // The tick of the track's last event, or of its end-of-track event.
  std::uint64_t EndTick = 0;
  std::vector<TTempoChange> Tempi;
};

// Walks one track chunk's events. Returns an error text, or empty when the
// track reads.
std::string ScanTrack(std::span<const std::uint8_t> body, TTrackScan* out) {
  TCursor c(body);
  std::uint64_t tick = 0;
  // A channel message sets running status; meta and system-exclusive events clear it, so a data
  // byte after them is an error.
  std::uint8_t running = 0;  // running status; 0 = none
  while (!c.AtEnd()) {
    auto delta = c.Vlq();
    if (!delta) return "a delta time runs past the end of its track";
    // Ticks add up in 64 bits, so a long track of large deltas cannot wrap.
    tick += *delta;
    auto first = c.Peek();
    if (!first) return "a track ends between an event's time and the event";
    std::uint8_t status;
    if ((*first & 0x80u) != 0) {
      status = *first;
      // The status byte is consumed only when present; under running status the data byte stays
      // for the message to read.
      c.U8();
    } else {
      if (running == 0) return "a data byte comes where an event's status byte should be";
      status = running;
    }

    if (status == 0xFF) {  // meta event
      auto type = c.U8();
      // Each step runs only if the one before it read, so a missing type, length or body all end
      // in the single error below.
      auto len = type ? c.Vlq() : std::nullopt;
      auto data = len ? c.Take(*len) : std::nullopt;
      if (!data) return "a meta event runs past the end of its track";
      running = 0;
      if (*type == 0x51 && data->size() >= 3) {
        // Tempo is three big-endian bytes of microseconds per quarter; a value of 0 is dropped, so
        // the map's tempi stay at least 1.
        std::uint32_t us = (std::uint32_t{(*data)[0]} << 16) | (std::uint32_t{(*data)[1]} << 8) | (*data)[2];
        if (us > 0) out->Tempi.push_back({tick, us});
      } else if (*type == 0x2F) {
        out->EndTick = tick;
        break;  // end of track: anything after it is not played
      }
    } else if (status == 0xF0 || status == 0xF7) {  // system exclusive (or escape)
      auto len = c.Vlq();
      if (!len || !c.Take(*len)) return "a system-exclusive event runs past the end of its track";
      running = 0;
    } else if (status >= 0xF0) {
      return "a track holds a system message that has no place in a MIDI file";
    } else {  // channel message: one or two data bytes
      running = status;
      // Status kinds 0xC0 and 0xD0 carry one data byte; the other channel messages carry two.
      const int n = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
      for (int i = 0; i < n; ++i) {
        auto b = c.U8();
        if (!b) return "a channel message runs past the end of its track";
        if ((*b & 0x80u) != 0) return "a channel message is cut short by a status byte";
      }
    }
    // Moves the track's end to the latest event read, including events after which the track
    // simply runs out.
    out->EndTick = tick;
  }
  return {};
}

}  // namespace

TTempoMap TTempoMap::Metrical(std::uint16_t ticksPerQuarter, std::vector<TTempoChange> changes) {
  TTempoMap m;
  // A division of 0 would divide by zero in MicrosecondsAt, so it is held at 1.
  m.ticksPerQuarter_ = ticksPerQuarter == 0 ? 1 : ticksPerQuarter;
  // A stable sort keeps equal-tick changes in the order the tracks gave them, so the last one
  // listed sets the tempo from that tick.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TTempoChange& a, const TTempoChange& b) { return a.Tick < b.Tick; });
  m.changes_ = std::move(changes);
  return m;
}

TTempoMap TTempoMap::Smpte(double framesPerSecond, std::uint8_t ticksPerFrame) {
  TTempoMap m;
  m.smpte_ = true;
  // For example, 25 frames a second times 40 ticks a frame gives 1000 ticks a second.
  m.ticksPerSecond_ = static_cast<long double>(framesPerSecond) * (ticksPerFrame == 0 ? 1 : ticksPerFrame);
  return m;
}

long double TTempoMap::MicrosecondsAt(std::uint64_t tick) const {
  if (smpte_) return static_cast<long double>(tick) * 1e6L / ticksPerSecond_;
  long double us = 0;
  std::uint64_t from = 0;
  std::uint32_t tempo = kDefaultTempo;
  // Adds up each span between changes at the tempo in force. With 96 ticks a quarter and a change
  // to 250000 at tick 192, tick 288 gives 192*500000/96 = 1000000 µs plus 96*250000/96 = 250000
  // µs, 1250000 in all.
  for (const TTempoChange& c : changes_) {
    // A change at or after the target tick adds nothing to the time up to it.
    if (c.Tick >= tick) break;
    us += static_cast<long double>(c.Tick - from) * tempo / ticksPerQuarter_;
    from = c.Tick;
    tempo = c.MicrosecondsPerQuarter;
  }
  us += static_cast<long double>(tick - from) * tempo / ticksPerQuarter_;
  return us;
}

std::uint32_t TTempoMap::MillisecondsAt(std::uint64_t tick) const {
  long double ms = std::round(MicrosecondsAt(tick) / 1000.0L);
  // A value at or above the limit, or not a number, is held at 0xFFFFFFFF.
  if (!(ms < 4294967295.0L)) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(ms);
}

TMidiReadResult ReadMidiFile(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> smf = bytes;
  // Only files that start with "RIFF" are unwrapped; any other bytes are read as a plain MIDI
  // file.
  if (TCursor probe(bytes); probe.Tag("RIFF")) {
    std::string why;
    auto inner = UnwrapRmid(bytes, &why);
    if (!inner) return Fail(why);
    smf = *inner;
  }

  TCursor c(smf);
  if (!c.Tag("MThd")) return Fail("no MIDI file header");
  auto headerLen = c.U32be();
  if (!headerLen || *headerLen < 6) return Fail("the MIDI file header is too short");
  auto format = c.U16be();
  auto declaredTracks = c.U16be();
  auto division = c.U16be();
  // A header longer than 6 bytes has its extra bytes skipped, so fields added later do not break
  // the read.
  if (!format || !declaredTracks || !division || !c.Take(*headerLen - 6))
    return Fail("the MIDI file header is cut short");
  if (*format == 2) return Fail("a MIDI file of format 2, of independent patterns, which is not played here");
  if (*format > 2) return Fail("an unknown MIDI file format " + std::to_string(*format));
  if (*declaredTracks == 0) return Fail("a MIDI file without tracks");

  const bool smpte = (*division & 0x8000u) != 0;
  double fps = 0;
  std::uint8_t ticksPerFrame = 0;
  if (smpte) {
    // In SMPTE division the high byte is a negative frame rate. For 0xE728, 0xE7 as a signed byte
    // is -25, so the code is 25 and the low byte gives 40 ticks a frame.
    const int code = -static_cast<int>(static_cast<std::int8_t>(*division >> 8));
    ticksPerFrame = static_cast<std::uint8_t>(*division & 0xFF);
    switch (code) {
      case 24: fps = 24; break;
      case 25: fps = 25; break;
      // Code 29 stands for 29.97 frames a second, kept exact as 30000/1001.
      case 29: fps = 30000.0 / 1001.0; break;
      case 30: fps = 30; break;
      default: return Fail("an unknown SMPTE frame rate in the MIDI file header");
    }
    if (ticksPerFrame == 0) return Fail("a time division of 0 ticks a frame");
  } else if (*division == 0) {
    return Fail("a time division of 0 ticks a quarter note");
  }

  TMidiReadResult result;
  TTrackScan scan;
  std::uint16_t tracks = 0;
  // Stops after the declared number of track chunks; bytes left after them are ignored.
  while (tracks < *declaredTracks && c.Remaining() > 0) {
    // Fewer than 8 bytes cannot hold a chunk header, so the Tag, U32be and Take calls below always
    // have their bytes.
    if (c.Remaining() < 8) return Fail("the MIDI file ends inside a chunk header");
    const bool isTrack = c.Tag("MTrk");
    if (!isTrack) c.Take(4);  // a chunk of another kind: skipped
    auto len = c.U32be();
    auto body = c.Take(*len);
    if (!body) return Fail("the MIDI file is cut short in track " + std::to_string(tracks + 1));
    // Skipped chunks do not count toward the declared tracks.
    if (!isTrack) continue;
    TTrackScan one;
    std::string why = ScanTrack(*body, &one);
    if (!why.empty()) return Fail(why + " in track " + std::to_string(tracks + 1));
    // The file ends where its longest track ends; the tempo changes of every track go into one
    // list.
    scan.EndTick = std::max(scan.EndTick, one.EndTick);
    scan.Tempi.insert(scan.Tempi.end(), one.Tempi.begin(), one.Tempi.end());
    ++tracks;
  }
  if (tracks < *declaredTracks)
    return Fail("the MIDI file ends after " + std::to_string(tracks) + " of its " +
                std::to_string(*declaredTracks) + " tracks");

  result.Ok = true;
  result.File.Format = *format;
  result.File.TrackCount = tracks;
  result.File.Division = *division;
  result.File.Tempo = smpte ? TTempoMap::Smpte(fps, ticksPerFrame) : TTempoMap::Metrical(*division, std::move(scan.Tempi));
  result.File.EndTick = scan.EndTick;
  // Copies the bytes, so the result does not depend on the caller's buffer; for a .rmi file only
  // the inner MIDI file is kept.
  result.File.Smf.assign(smf.begin(), smf.end());
  return result;
}

}  // namespace tavro
