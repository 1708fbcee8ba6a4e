// The standard MIDI file reader (player/MidiFile): tempo maps and
// lengths of files written byte by byte, the RIFF wrapper, the errors of
// broken files, and no crash on any bytes (truncations, flips, noise).
#include <gtest/gtest.h>

#include <random>

#include "player/MidiFile.h"
#include "tests/support/MediaMidiBytes.h"

using namespace media_test;
using tavro::ReadMidiFile;

TEST(MidiFile, TempoChangeSong_LengthFollowsTheTempoMap) {
  const Bytes song = TempoChangeSong();
  const tavro::TMidiReadResult r = ReadMidiFile(song);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.Format, 1);
  EXPECT_EQ(r.File.TrackCount, 2);
  EXPECT_EQ(r.File.Division, 480);
  EXPECT_EQ(r.File.EndTick, kSongEndTick);
  EXPECT_EQ(r.File.LengthMs(), kSongLengthMs);
  EXPECT_EQ(r.File.Tempo.MillisecondsAt(0), 0u);
  // At 480 ticks a quarter the first quarter takes 500 ms; 960 to 1440 takes only 250 ms, so the
  // tempo has doubled from tick 960 on.
  EXPECT_EQ(r.File.Tempo.MillisecondsAt(480), 500u);
  EXPECT_EQ(r.File.Tempo.MillisecondsAt(960), 1000u);
  EXPECT_EQ(r.File.Tempo.MillisecondsAt(1440), 1250u);
  // Smf holds the bytes of the standard MIDI file itself, here the whole input.
  EXPECT_EQ(r.File.Smf, song);
}

TEST(MidiFile, Format0WithoutTempo_Uses120BeatsAMinute) {
  Track t;
  t.Event(0, {0x90, 60, 100}).Event(960, {0x80, 60, 0}).End(0);
  const tavro::TMidiReadResult r = ReadMidiFile(Smf(0, 480, {t}));
  ASSERT_TRUE(r.Ok) << r.Error;
  // With no tempo event the default of 500000 µs a quarter applies: 960 ticks at 480 a quarter is
  // two quarters, 1000 ms. That default is not stored as a tempo change.
  EXPECT_EQ(r.File.LengthMs(), 1000u);
  EXPECT_TRUE(r.File.Tempo.Changes().empty());
}

TEST(MidiFile, TrackWithoutEndOfTrack_EndsAtItsLastEvent) {
  Track t;
  t.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0});
  const tavro::TMidiReadResult r = ReadMidiFile(Smf(0, 96, {t}));
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.EndTick, 96u);
  // 96 ticks at 96 a quarter is one quarter, 500 ms at the default tempo.
  EXPECT_EQ(r.File.LengthMs(), 500u);
}

TEST(MidiFile, EventsAfterEndOfTrack_AreNotCounted) {
  Track t;
  t.Event(0, {0x90, 60, 100}).End(96).Event(5000, {0x80, 60, 0});
  const tavro::TMidiReadResult r = ReadMidiFile(Smf(0, 96, {t}));
  ASSERT_TRUE(r.Ok) << r.Error;
  // The note-off written after End-of-Track would push the end well past tick 96 if it were
  // counted.
  EXPECT_EQ(r.File.EndTick, 96u);
}

TEST(MidiFile, TempoChangesFromSeveralTracks_AreMergedInTickOrder) {
  Track a, b;
  a.Tempo(480, 1000000).End(480);  // from tick 480: 1 s a quarter
  b.Tempo(0, 250000).Event(960, {0x90, 60, 1}).End(0);  // from tick 0: 0.25 s a quarter
  const tavro::TMidiReadResult r = ReadMidiFile(Smf(1, 480, {a, b}));
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.File.Tempo.Changes().size(), 2u);
  EXPECT_EQ(r.File.Tempo.Changes()[0].Tick, 0u);
  EXPECT_EQ(r.File.Tempo.Changes()[1].Tick, 480u);
  // Ticks 0 to 480 run at 0.25 s a quarter (250 ms), then 480 to 960 at 1 s a quarter (1000 ms);
  // the tempo of track a applies to the event in track b.
  EXPECT_EQ(r.File.LengthMs(), 250u + 1000u);
}

TEST(MidiFile, SmpteDivision_CountsTicksAsFractionsOfFrames) {
  Track t;
  t.Tempo(0, 1000000).Event(2500, {0x90, 60, 1}).End(0);  // tempo does not apply
  // A negative high byte selects SMPTE timing: 0x100 - 25 is -25 in two's complement, and 25
  // frames of 40 ticks make 1000 ticks a second, so 2500 ticks last 2500 ms whatever the tempo.
  const std::uint16_t division = static_cast<std::uint16_t>((0x100 - 25) << 8 | 40);  // 25 fps, 40 ticks a frame
  const tavro::TMidiReadResult r = ReadMidiFile(Smf(0, division, {t}));
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.LengthMs(), 2500u);
}

TEST(MidiFile, RmidWrapper_IsUnwrapped) {
  const Bytes song = TempoChangeSong();
  const tavro::TMidiReadResult r = ReadMidiFile(WrapRmid(song));
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.LengthMs(), kSongLengthMs);
  EXPECT_EQ(r.File.Smf, song);
}

TEST(MidiFile, UnknownChunks_AreSkipped) {
  const Bytes song = TempoChangeSong();
  // Put an alien chunk after the header.
  Bytes withAlien(song.begin(), song.begin() + 14);
  Append(withAlien, Chunk("XFIH", {1, 2, 3}));
  withAlien.insert(withAlien.end(), song.begin() + 14, song.end());
  const tavro::TMidiReadResult r = ReadMidiFile(withAlien);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.LengthMs(), kSongLengthMs);
}

TEST(MidiFile, LongHeaderAndLongMetaAndEscapes_AreRead) {
  Bytes body;
  Append(body, Vlq(0));
  Append(body, {0xFF, 0x01});
  // Lengths above 127 need two variable-length bytes.
  Append(body, Vlq(200));  // a text of 200 bytes: a two-byte length
  Append(body, Bytes(200, 'x'));
  Append(body, {0x00, 0xF7, 0x02, 0xF3, 0x01});  // an escape
  Append(body, {0x60, 0xFF, 0x2F, 0x00});        // end after 96 ticks
  // The header declares 8 bytes instead of 6; the reader must skip the extra two by the declared
  // length.
  Bytes file = Chunk("MThd", {0, 0, 0, 1, 0, 96, 0xAA, 0xBB});  // 2 extra header bytes
  Append(file, Chunk("MTrk", body));
  const tavro::TMidiReadResult r = ReadMidiFile(file);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.EndTick, 96u);
}

TEST(MidiFile, HugeTimes_AreHeldAtTheLargestLength) {
  Track t;
  // 0xFFFFFF µs is the largest 24-bit tempo, and 0x0FFFFFFF the largest four-byte delta. Forty of
  // them at one tick a quarter give far more milliseconds than 32 bits hold, so the length must
  // stop at 0xFFFFFFFF instead of wrapping.
  t.Tempo(0, 0xFFFFFF);
  for (int i = 0; i < 40; ++i) t.Event(0x0FFFFFFF, {0xB0, 7, 100});
  t.End(0);
  const tavro::TMidiReadResult r = ReadMidiFile(Smf(0, 1, {t}));
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.File.LengthMs(), 0xFFFFFFFFu);
}

struct BrokenCase {
  const char* name;
  Bytes bytes;
  // Only a substring of the reader's error is checked, so the rest of the wording can change.
  const char* errorPart;
};

class MidiFileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(MidiFileBroken, IsRefusedWithAReason) {
  const tavro::TMidiReadResult r = ReadMidiFile(GetParam().bytes);
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find(GetParam().errorPart), std::string::npos) << r.Error;
}

namespace {

// Builds a format-0 file at 96 ticks a quarter with one MTrk of the given body; declaredTracks is
// written big-endian, so a count that differs from the one chunk can be declared.
Bytes WithTrackBody(const Bytes& body, std::uint16_t declaredTracks = 1) {
  Bytes out = Chunk("MThd", {0, 0, static_cast<std::uint8_t>(declaredTracks >> 8),
                             static_cast<std::uint8_t>(declaredTracks), 0, 96});
  Append(out, Chunk("MTrk", body));
  return out;
}

std::vector<BrokenCase> BrokenCases() {
  const Bytes song = TempoChangeSong();
  // Dropping the last 5 bytes cuts short the song's last track, track 2.
  Bytes cut(song.begin(), song.end() - 5);
  // A RIFF file whose form type is WAVE, not RMID.
  Bytes riffNotRmid{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // An RMID form holding only an empty LIST chunk and no data chunk.
  Bytes rmidNoData{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 0, 0, 0, 0};
  return {
      {"empty", {}, "no MIDI file header"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "no MIDI file header"},
      {"header_only_tag", {'M', 'T', 'h', 'd'}, "too short"},
      {"header_too_short", Chunk("MThd", {0, 0, 0, 1, 0}), "too short"},
      {"header_cut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0}, "cut short"},
      {"format2", Chunk("MThd", {0, 2, 0, 1, 0, 96}), "format 2"},
      {"format7", Chunk("MThd", {0, 7, 0, 1, 0, 96}), "unknown MIDI file format"},
      {"no_tracks", Chunk("MThd", {0, 1, 0, 0, 0, 96}), "without tracks"},
      {"division0", Chunk("MThd", {0, 0, 0, 1, 0, 0}), "0 ticks a quarter"},
      {"bad_smpte", Chunk("MThd", {0, 0, 0, 1, 0xE0, 4}), "SMPTE"},
      {"smpte_no_ticks", Chunk("MThd", {0, 0, 0, 1, 0xE7, 0}), "0 ticks a frame"},
      {"missing_track", Chunk("MThd", {0, 1, 0, 2, 0, 96}), "ends after 0 of its 2 tracks"},
      {"truncated_track", cut, "cut short in track 2"},
      {"chunk_header_cut", [] {
         Bytes b = Chunk("MThd", {0, 0, 0, 1, 0, 96});
         // Three bytes of a tag, fewer than a chunk header needs.
         Append(b, {'M', 'T', 'r'});
         return b;
       }(), "inside a chunk header"},
      {"data_without_status", WithTrackBody({0x00, 0x3C, 0x40}), "data byte"},
      {"delta_too_long", WithTrackBody({0x80, 0x80, 0x80, 0x80, 0x00}), "delta time"},
      {"delta_cut", WithTrackBody({0x81}), "delta time"},
      {"event_missing", WithTrackBody({0x00, 0x90, 0x3C, 0x40, 0x10}), "between an event's time and the event"},
      {"note_cut", WithTrackBody({0x00, 0x90, 0x3C}), "channel message runs past"},
      {"note_cut_by_status", WithTrackBody({0x00, 0x90, 0x3C, 0x90}), "cut short by a status byte"},
      {"meta_cut", WithTrackBody({0x00, 0xFF, 0x01, 0x10, 'a'}), "meta event"},
      {"meta_type_missing", WithTrackBody({0x00, 0xFF}), "meta event"},
      {"sysex_cut", WithTrackBody({0x00, 0xF0, 0x05, 0x7E}), "system-exclusive"},
      {"system_message", WithTrackBody({0x00, 0xF2, 0x00, 0x00}), "system message"},
      {"riff_not_rmid", riffNotRmid, "not a RIFF MIDI"},
      {"rmid_without_data", rmidNoData, "no data chunk"},
      {"rmid_cut", [] {
         // The data chunk declares 50 bytes, but only 2 follow.
         Bytes b{'R', 'I', 'F', 'F', 100, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 50, 0, 0, 0, 1, 2};
         return b;
       }(), "cut short"},
  };
}

}  // namespace

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MidiFileBroken, ::testing::ValuesIn(BrokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCase>& c) { return std::string(c.param.name); });

// No crash, whatever the bytes: every read either succeeds with a sane
// length or gives a reason. (The test runs under AddressSanitizer.)
void ReadAnything(const Bytes& bytes) {
  const tavro::TMidiReadResult r = ReadMidiFile(bytes);
  if (r.Ok) {
    (void)r.File.LengthMs();
    // Whatever the reader accepts, Smf cannot be longer than the input it came from.
    EXPECT_LE(r.File.Smf.size(), bytes.size());
  } else {
    EXPECT_FALSE(r.Error.empty());
  }
}

TEST(MidiFileFuzz, EveryTruncation_IsReadSafely) {
  for (const Bytes& whole : {TempoChangeSong(), WrapRmid(TempoChangeSong())}) {
    for (std::size_t n = 0; n < whole.size(); ++n) {
      // Every prefix, from empty up to one byte short, of both the plain and the RIFF-wrapped
      // song.
      ReadAnything(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    }
  }
}

TEST(MidiFileFuzz, EveryByteValueAtEveryPlace_IsReadSafely) {
  const Bytes song = TempoChangeSong();
  for (std::size_t i = 0; i < song.size(); ++i) {
    Bytes b = song;
    for (int v = 0; v < 256; ++v) {
      // b is a fresh copy for each position, so at most one byte differs from the song at a time.
      b[i] = static_cast<std::uint8_t>(v);
      ReadAnything(b);
    }
  }
}

TEST(MidiFileFuzz, RandomBytesAndRandomMutations_AreReadSafely) {
  // A fixed seed makes every run read the same bytes, so a failure can be reproduced.
  std::mt19937 rng(20240607);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 20000; ++round) {
    Bytes b(static_cast<std::size_t>(rng() % 300));
    for (auto& x : b) x = static_cast<std::uint8_t>(byte(rng));
    if (round % 2 == 0 && b.size() >= 14) {  // a plausible header makes the walk go deeper
      // Format 0 or 1, one track, 96 ticks a quarter.
      const Bytes head = Chunk("MThd", {0, static_cast<std::uint8_t>(rng() % 2), 0, 1, 0, 96});
      std::copy(head.begin(), head.end(), b.begin());
    }
    ReadAnything(b);
  }
  const Bytes song = TempoChangeSong();
  for (int round = 0; round < 20000; ++round) {
    Bytes b = song;
    const int changes = 1 + static_cast<int>(rng() % 8);
    // One to eight replacements at random places; a place may be hit twice.
    for (int c = 0; c < changes; ++c) b[rng() % b.size()] = static_cast<std::uint8_t>(byte(rng));
    ReadAnything(b);
  }
}
