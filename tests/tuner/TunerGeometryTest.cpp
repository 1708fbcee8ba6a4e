// The Tuner window's painting math and readout without a widget: where the
// strip, the zone, the needle, the ticks and the string cells lie for a
// size, that everything stays inside the dial at any size, and the readout
// and smoothing the window shows.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tuner/NoteNames.h"
#include "tuner/TunerGeometry.h"
#include "tuner/TunerReadout.h"
#include "tuner/Tunings.h"

namespace tavro {
namespace {

bool Inside(const TTunerRect& r, const TTunerGeometry& g) {
  return r.X >= 0.0 && r.Y >= 0.0 && r.Right() <= g.Width + 1e-9 && r.Bottom() <= g.Height + 1e-9 && r.W >= 0.0 &&
         r.H >= 0.0;
}

TEST(TunerGeometry, StripMapsCentsLinearly_andClampsBeyondFifty) {
  const TTunerGeometry g = TTunerGeometry::Layout(400, 300, 6);
  EXPECT_DOUBLE_EQ(g.CentsToX(-50), g.Strip.X);
  EXPECT_DOUBLE_EQ(g.CentsToX(50), g.Strip.Right());
  EXPECT_DOUBLE_EQ(g.CentsToX(0), g.Strip.CentreX());
  EXPECT_NEAR(g.CentsToX(25) - g.CentsToX(0), g.Strip.W / 4.0, 1e-9);
  EXPECT_DOUBLE_EQ(g.CentsToX(-210), g.Strip.X);
  EXPECT_DOUBLE_EQ(g.CentsToX(999), g.Strip.Right());
  EXPECT_NEAR(g.Needle(10).CentreX(), g.CentsToX(10), 1e-9);
  EXPECT_LT(g.Needle(0).Y, g.Strip.Y);  // the needle stands out of the strip
  EXPECT_GT(g.Needle(0).Bottom(), g.Strip.Bottom());
}

TEST(TunerGeometry, InTuneZoneIsSymmetricAndAsWideAsSet) {
  const TTunerGeometry g = TTunerGeometry::Layout(500, 320, 0);
  const struct {
    double Zone, Width;
  } cases[] = {{3.0, g.Strip.W * 6.0 / 100.0}, {0.5, g.Strip.W / 100.0}, {25.0, g.Strip.W / 2.0},
               {0.0, 0.0}, {80.0, g.Strip.W}};
  for (const auto& c : cases) {
    const TTunerRect zone = g.InTuneZone(c.Zone);
    EXPECT_NEAR(zone.W, c.Width, 1e-9) << c.Zone;
    EXPECT_NEAR(zone.CentreX(), g.Strip.CentreX(), 1e-9) << c.Zone;
    EXPECT_DOUBLE_EQ(zone.Y, g.Strip.Y);
    EXPECT_DOUBLE_EQ(zone.H, g.Strip.H);
  }
}

TEST(TunerGeometry, TicksEveryTenCents_majorAtZeroAndTheEnds) {
  const TTunerGeometry g = TTunerGeometry::Layout(400, 300, 6);
  ASSERT_EQ(g.Ticks.size(), 11u);
  for (std::size_t i = 0; i < g.Ticks.size(); ++i) {
    EXPECT_EQ(g.Ticks[i].Cents, -50 + 10 * static_cast<int>(i));
    EXPECT_DOUBLE_EQ(g.Ticks[i].X, g.CentsToX(g.Ticks[i].Cents));
    EXPECT_EQ(g.Ticks[i].Major, i == 0 || i == 5 || i == 10);
  }
}

// Sizes from a tiny to a very wide window and a 4K-sized one; 0 to 7 strings.
TEST(TunerGeometry, EveryPartLiesInsideTheDial_inOrderTopToBottom_atAnySize) {
  const double sizes[][2] = {{1, 1}, {200, 140}, {420, 300}, {1600, 200}, {300, 1200}, {3840, 2160}};
  for (const auto& size : sizes) {
    for (std::size_t strings = 0; strings <= 7; ++strings) {
      const TTunerGeometry g = TTunerGeometry::Layout(size[0], size[1], strings);
      const std::string where = std::to_string(size[0]) + "x" + std::to_string(size[1]) + " " + std::to_string(strings);
      EXPECT_TRUE(Inside(g.Note, g) && Inside(g.Info, g) && Inside(g.Strip, g) && Inside(g.Strings, g)) << where;
      EXPECT_LE(g.Note.Bottom(), g.Info.Y + 1e-9) << where;
      EXPECT_LE(g.Info.Bottom(), g.Strip.Y + 1e-9) << where;
      EXPECT_LE(g.Strip.Bottom(), g.Strings.Y + 1e-9) << where;
      ASSERT_EQ(g.StringCells.size(), strings) << where;
      for (std::size_t i = 0; i < strings; ++i) {
        EXPECT_TRUE(Inside(g.StringCells[i], g) || size[0] < 10) << where << " cell " << i;
        if (i > 0) {
          EXPECT_GT(g.StringCells[i].X, g.StringCells[i - 1].Right() - 1e-9) << where;
        }
      }
      EXPECT_GE(g.NoteFontPx, 1.0);
    }
  }
}

// At the window's default size the note is large: a glyph of at least 90
// pixels at 96 dpi is about 24 mm tall, readable from two metres.
TEST(TunerGeometry, NoteIsLargeAtTheDefaultSize_andGrowsWithTheWindow) {
  const TTunerGeometry normal = TTunerGeometry::Layout(420, 300, 6);
  const TTunerGeometry big = TTunerGeometry::Layout(840, 600, 6);
  EXPECT_GE(normal.NoteFontPx, 90.0);
  EXPECT_GT(big.NoteFontPx, 1.9 * normal.NoteFontPx);
  // Three characters ("F#3") fit the width.
  EXPECT_LE(3.0 * 0.62 * TTunerGeometry::Layout(150, 600, 0).NoteFontPx, 150.0);
}

TEST(TunerReadout, TargetIsTheNearestNote_orTheNearestString) {
  const double sharp = NoteHz(NoteFromName("A3")) * std::pow(2.0, 10.0 / 1200.0);
  const struct {
    const char* Tuning;
    double A4;
    const char* Target;
    std::optional<std::size_t> String;
    double Cents;
  } cases[] = {
      {"Chromatic", 440.0, "A3", std::nullopt, 10.0},
      {"Chromatic", 442.0, "A3", std::nullopt, 10.0 - 1200.0 * std::log2(442.0 / 440.0)},
      {"Standard E", 440.0, "A3", std::nullopt, 10.0},  // 190 cents below B3: far from every string
      {"DADGAD", 440.0, "A3", 4, 10.0},
      {"DADGAD", 415.3, "A3", 4, 10.0 - 1200.0 * std::log2(415.3 / 440.0)},  // a semitone lower: +110
  };
  for (const auto& c : cases) {
    const TTunerReadout r = ReadTuner(sharp, c.A4, *FindTuning(c.Tuning), 3.0);
    EXPECT_EQ(NoteName(r.Target), c.Target) << c.Tuning << " " << c.A4;
    EXPECT_EQ(r.String, c.String) << c.Tuning;
    EXPECT_NEAR(r.Cents, c.Cents, 1e-6) << c.Tuning << " " << c.A4;
    EXPECT_EQ(r.InTune, std::abs(c.Cents) <= 3.0) << c.Tuning << " " << c.A4;
  }
  EXPECT_TRUE(ReadTuner(sharp, 440.0, *FindTuning("Chromatic"), 10.01).InTune);
  EXPECT_FALSE(ReadTuner(sharp, 440.0, *FindTuning("Chromatic"), 9.9).InTune);
}

TEST(TunerReadout, NoteFarFromEveryString_readsAsItself_withNoStringAndNeverInTune) {
  const struct {
    const char* Tuning;
    int Note;             // played, with cents
    double PlayedCents;
    int Target;           // read
    std::optional<std::size_t> String;
    double Cents;
    bool InTune;
  } cases[] = {
      {"Standard E", 61, 0.0, 61, std::nullopt, 0.0, false},  // C#4: 200 above B3, 300 below E4
      {"Standard E", 62, 0.0, 62, std::nullopt, 0.0, false},  // D4, in tune with itself: not a string
      {"Standard E", 58, 0.0, 59, 4, -100.0, false},          // A#3: a semitone below the B string
      {"Standard E", 58, -45.0, 59, 4, -145.0, false},        // still within a semitone and a half
      {"Standard E", 58, -55.0, 57, std::nullopt, 45.0, false},  // 155 below B3: reads A3 +45
      {"Standard E", 64, 1.0, 64, 5, 1.0, true},              // E4: the high string
      {"4-string bass", 76, 0.0, 76, std::nullopt, 0.0, false},  // E5: far above the highest string
      {"E\u266D (half step down)", 39, -2.0, 39, 0, -2.0, true},
  };
  for (const auto& c : cases) {
    const double hz = NoteHz(c.Note) * std::exp2(c.PlayedCents / 1200.0);
    const TTunerReadout r = ReadTuner(hz, 440.0, *FindTuning(c.Tuning), 3.0);
    const std::string label = std::string(c.Tuning) + " " + NoteName(c.Note) + " " + std::to_string(c.PlayedCents);
    EXPECT_EQ(r.Target, c.Target) << label;
    EXPECT_EQ(r.String, c.String) << label;
    EXPECT_NEAR(r.Cents, c.Cents, 1e-6) << label;
    EXPECT_EQ(r.InTune, c.InTune) << label;
  }
  // A tuning named in flats reads in flats.
  EXPECT_EQ(ReadTuner(NoteHz(39), 440.0, *FindTuning("E\u266D (half step down)"), 3.0).Spelling, TSpelling::Flats);
  EXPECT_EQ(ReadTuner(NoteHz(39), 440.0, *FindTuning("Standard E"), 3.0).Spelling, TSpelling::Sharps);
}

TEST(TunerSmoother, MedianOfTheLastFrames_newNoteAtOnce_clearedAfterTheHold) {
  TTunerSmoother s;
  EXPECT_FALSE(s.Add(0.00, std::nullopt));
  EXPECT_DOUBLE_EQ(*s.Add(0.01, 220.0), 220.0);
  s.Add(0.02, 221.0);
  EXPECT_DOUBLE_EQ(*s.Add(0.03, 300.0 / 1.4), 220.0);  // 214.3: an outlier within a semitone is outvoted
  EXPECT_DOUBLE_EQ(*s.Add(0.04, 330.0), 330.0);        // a new note shows at once
  EXPECT_DOUBLE_EQ(*s.Add(0.05, std::nullopt), 330.0);  // held through a short gap
  EXPECT_DOUBLE_EQ(*s.Add(0.04 + TTunerSmoother::kHoldSeconds - 0.01, std::nullopt), 330.0);
  EXPECT_FALSE(s.Add(0.04 + TTunerSmoother::kHoldSeconds + 0.01, std::nullopt));
  s.Add(5.0, 100.0);
  s.Reset();
  EXPECT_FALSE(s.Add(5.01, std::nullopt));
}

}  // namespace
}  // namespace tavro
