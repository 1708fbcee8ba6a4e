// The media layer's plain rules: TMSF packing, device kind names, button
// sets and the AutoEnable table of the bar.
#include <gtest/gtest.h>

#include "player/AutoEnable.h"
#include "player/MediaTypes.h"
#include "player/Tmsf.h"

// PackTmsf puts the track in the lowest byte, then minutes, seconds and frames: {3,2,5,7} gives
// bytes 03, 02, 05, 07 from low to high. UnpackTmsf reverses this exactly, and kNoDiscPosition
// unpacks to track 255.
TEST(Tmsf, PacksTrackLowestThenMinutesSecondsFrames) {
  EXPECT_EQ(PackTmsf({3, 2, 5, 7}), 0x07050203u);
  EXPECT_EQ(UnpackTmsf(0x07050203u), (TTmsf{3, 2, 5, 7}));
  EXPECT_EQ(UnpackTmsf(kNoDiscPosition).Track, 255);
}

// TmsfAt counts 75 frames to the second, so 75 frames is 0:01:00.
TEST(Tmsf, TmsfAt_SplitsFramesIntoMinutesSecondsFrames) {
  EXPECT_EQ(TmsfAt(2, 0), PackTmsf({2, 0, 0, 0}));
  EXPECT_EQ(TmsfAt(2, 75), PackTmsf({2, 0, 1, 0}));
  // (10*60+45)*75+74 = 48374 frames splits into 10 minutes, 45 seconds and 74 frames.
  EXPECT_EQ(TmsfAt(12, (10 * 60 + 45) * 75 + 74), PackTmsf({12, 10, 45, 74}));
  // 300 minutes do not fit in a byte, and the minutes field comes out as 255 rather than 300 mod
  // 256 = 44.
  EXPECT_EQ(UnpackTmsf(TmsfAt(1, 300ull * 60 * 75)).Minutes, 255);  // held
}

// MsfLength uses the reverse byte order of TMSF: minutes in the lowest byte, then seconds and
// frames, with the top byte zero.
TEST(Tmsf, MsfLength_PutsMinutesLowest) {
  EXPECT_EQ(MsfLength(9 * 75), 0x00000900u);              // 0:09:00
  // 61 minutes is 0x3D in the low byte, 2 seconds is 0x02 next and 3 frames is 0x03 above that.
  EXPECT_EQ(MsfLength((61 * 60 + 2) * 75 + 3), 0x0003023Du);  // 61:02:03
}

TEST(DeviceTypeName, SpellsTheFormLibrarysNames) {
  EXPECT_EQ(DeviceTypeName(dtCDAudio), "CDAudio");
  EXPECT_EQ(DeviceTypeName(dtSequencer), "Sequencer");
  EXPECT_EQ(DeviceTypeName(dtAVIVideo), "AVIVideo");
  // The auto-select kind has no device name and gives the empty string.
  EXPECT_EQ(DeviceTypeName(dtAutoSelect), "");
}

TEST(ButtonSet, HoldsAndCountsButtons) {
  constexpr TButtonSet six{btPlay, btPause, btStop, btNext, btPrev, btEject};
  // Count works at compile time, so the set can be checked in a static_assert.
  static_assert(six.Count() == 6);
  EXPECT_TRUE(six.Has(btEject));
  EXPECT_FALSE(six.Has(btStep));
  EXPECT_EQ(six.Without(btPlay).Count(), 5);
  EXPECT_EQ(TButtonSet::All().Count(), kMediaButtonCount);
  // Without returns a set with one button removed, and & keeps only the buttons both sets share.
  EXPECT_EQ(six & (TButtonSet{btPlay, btStep}), (TButtonSet{btPlay}));
}

namespace {
constexpr TMediaCapabilities kVideo{.CanPlay = true, .CanStep = true, .UsesWindow = true};
constexpr TMediaCapabilities kCd{.CanPlay = true, .CanEject = true, .HasTracks = true};
constexpr TMediaCapabilities kMidi{.CanPlay = true};
}  // namespace

// After an open, Pause and Stop stay off. Step and Back follow CanStep, and Eject follows
// CanEject, while Play, Next and Prev are on for all three devices.
TEST(AutoEnable, Opened_EnablesAllButPauseAndStop_AsTheDeviceAllows) {
  EXPECT_EQ(ButtonsAfterOpen(kVideo), (TButtonSet{btPlay, btNext, btPrev, btStep, btBack}));
  EXPECT_EQ(ButtonsAfterOpen(kCd), (TButtonSet{btPlay, btNext, btPrev, btEject}));
  EXPECT_EQ(ButtonsAfterOpen(kMidi), (TButtonSet{btPlay, btNext, btPrev}));
}

// Played puts Pause and Stop in place of Play and keeps the rest. Halted then gives back exactly
// the after-open set.
TEST(AutoEnable, Played_SwapsPlayForPauseAndStop) {
  const TButtonSet playing = AutoEnabledButtons(ButtonsAfterOpen(kCd), TMediaEvent::Played, kCd);
  EXPECT_EQ(playing, (TButtonSet{btPause, btStop, btNext, btPrev, btEject}));
  const TButtonSet halted = AutoEnabledButtons(playing, TMediaEvent::Halted, kCd);
  EXPECT_EQ(halted, ButtonsAfterOpen(kCd));
}

TEST(AutoEnable, Moved_ChangesNothing_Closed_DisablesAll) {
  const TButtonSet playing = AutoEnabledButtons(ButtonsAfterOpen(kVideo), TMediaEvent::Played, kVideo);
  EXPECT_EQ(AutoEnabledButtons(playing, TMediaEvent::Moved, kVideo), playing);
  EXPECT_EQ(AutoEnabledButtons(playing, TMediaEvent::Closed, kVideo), TButtonSet{});
}

// Starting from every button, a stop on a play-only device still drops what its capabilities lack.
TEST(AutoEnable, ButtonsTheDeviceCannotUse_StayOff) {
  // Record is never enabled without CanRecord, even by a stop.
  const TButtonSet after = AutoEnabledButtons(TButtonSet::All(), TMediaEvent::Halted, kMidi);
  EXPECT_FALSE(after.Has(btRecord));
  EXPECT_FALSE(after.Has(btEject));
  EXPECT_FALSE(after.Has(btStep));
  EXPECT_TRUE(after.Has(btPlay));
}
