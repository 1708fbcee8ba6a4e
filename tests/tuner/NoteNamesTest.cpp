/*
 * Checks the note helpers in both directions. NoteName and NoteFromName round-trip sharp spellings
 * from note 0 to 127, flats name the notes between letters, and malformed names give -1. NoteHz
 * follows a chosen A4, and ReadNote, NearestNote and CentsBetween give the nearest note and its
 * signed cents.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tuner/NoteNames.h"

namespace tavro {
namespace {

// Octave numbers start at -1 for note 0, so 60 is C4 and 127 is G9; each case must also parse back
// to its number.
TEST(NoteNames, NoteNameWritesLetterSharpAndOctave) {
  const struct {
    int Note;
    const char* Name;
  } cases[] = {{69, "A4"}, {60, "C4"}, {54, "F#3"}, {40, "E2"}, {23, "B0"}, {85, "C#6"}, {0, "C-1"}, {11, "B-1"},
               {127, "G9"}};
  for (const auto& c : cases) {
    EXPECT_EQ(NoteName(c.Note), c.Name) << c.Note;
    EXPECT_EQ(NoteFromName(c.Name), c.Note) << c.Name;
  }
}

TEST(NoteNames, FlatsNameTheFiveNotesBetweenTheLettersWithTheLetterAbove) {
  const struct {
    int Note;
    const char* Name;
  } cases[] = {{39, "E\u266D2"}, {44, "A\u266D2"}, {49, "D\u266D3"}, {54, "G\u266D3"},
               {58, "B\u266D3"}, {69, "A4"},       {60, "C4"},       {11, "B-1"}};
  for (const auto& c : cases) EXPECT_EQ(NoteName(c.Note, TSpelling::Flats), c.Name) << c.Note;
}

// Every name breaks a rule of the written form: no letter, no octave, a lower-case or unknown
// letter, a 'b' for flat, trailing text or an over-long octave.
TEST(NoteNames, NoteFromNameRejectsWhatTheNoteBoxNeverWrites) {
  for (const char* name : {"", "A", "a4", "Bb3", "H2", "A#", "E2 ", "C#x", "G123", "#4"})
    EXPECT_EQ(NoteFromName(name), -1) << '"' << name << '"';
}

// The expected values follow a4 * 2^((n - 69) / 12): E2, 29 semitones below A4, is 440 *
// 2^(-29/12), about 82.4069 Hz.
TEST(NoteNames, NoteHzFollowsTheReference) {
  EXPECT_DOUBLE_EQ(NoteHz(69), 440.0);
  EXPECT_DOUBLE_EQ(NoteHz(69, 415.0), 415.0);
  EXPECT_NEAR(NoteHz(40), 82.4069, 1e-4);        // E2
  EXPECT_NEAR(NoteHz(60, 442.0), 262.8147, 1e-4);  // C4 at A4 = 442
  EXPECT_NEAR(NoteHz(23), 30.8677, 1e-4);        // B0
}

TEST(NoteNames, ReadNoteGivesTheNearestNoteAndSignedCents) {
  const struct {
    double Hz, A4;
    const char* Note;
    double Cents;
  } cases[] = {
      {440.0, 440.0, "A4", 0.0},
      {442.0, 440.0, "A4", 7.85},
      {436.0, 440.0, "A4", -15.81},
      {NoteHz(40) * std::exp2(30.0 / 1200.0), 440.0, "E2", 30.0},
      {440.0, 442.0, "A4", -7.85},
      {440.0, 415.0, "A#4", 1.27},   // A4 = 415 puts 440 Hz a semitone up, 1.3 cents sharp
      {1318.51, 440.0, "E6", 0.0},
      {30.87, 440.0, "B0", 0.1},
  };
  // Cents are 1200 * log2(hz / nearest note's Hz): 442 against 440 is about +7.85, and the same
  // pair with the reference raised to 442 is -7.85.
  for (const auto& c : cases) {
    const TNoteReading reading = ReadNote(c.Hz, c.A4);
    EXPECT_EQ(NoteName(reading.Note), c.Note) << c.Hz << " Hz at " << c.A4;
    EXPECT_NEAR(reading.Cents, c.Cents, 0.05) << c.Hz << " Hz at " << c.A4;
  }
}

TEST(NoteNames, QuarterToneGoesToTheUpperNote) {
  // 50 cents above A4 is the midpoint to A#4; nudges of one part in a million either side show the
  // tie breaks upward.
  const double quarterAbove = NoteHz(69) * std::exp2(50.0 / 1200.0);
  EXPECT_EQ(NearestNote(quarterAbove * 1.000001), 70);
  EXPECT_EQ(NearestNote(quarterAbove * 0.999999), 69);
  EXPECT_NEAR(CentsBetween(quarterAbove, 440.0), 50.0, 1e-9);
}

}  // namespace
}  // namespace tavro
