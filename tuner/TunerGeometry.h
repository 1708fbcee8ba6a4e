#pragma once
// Where the Tuner window's dial draws each part, as numbers from the dial's
// size in device-independent pixels: the note name, the line with the
// frequency and the cents, the strip from -50 to +50 cents with its ticks,
// the in-tune zone and the needle, and one cell per string of the tuning.
// The widget (tuner/TunerDial.cpp) paints what this computes with QPainter
// at any device pixel ratio; it computes nothing itself. Core: no Qt.
#include <cstddef>
#include <vector>

namespace tavro {

struct TTunerRect {
  double X = 0.0, Y = 0.0, W = 0.0, H = 0.0;  // pixels, top-left origin
  double Right() const { return X + W; }
  double Bottom() const { return Y + H; }
  double CentreX() const { return X + W / 2.0; }
};

struct TTunerTick {
  double X = 0.0;      // pixels
  int Cents = 0;       // -50..50 in steps of 10
  bool Major = false;  // 0 and the two ends
};

inline constexpr double kStripCents = 50.0;  // the strip spans -50..+50 cents

struct TTunerGeometry {
  // The layout of a dial width x height pixels (each clamped to at least 1)
  // with stringCount string cells (0 for a tuning without strings).
  static TTunerGeometry Layout(double width, double height, std::size_t stringCount);

  double Width = 0.0, Height = 0.0;
  double Margin = 0.0;
  TTunerRect Note;     // the note name, centred; its font's pixel size is NoteFontPx
  TTunerRect Info;     // "329.63 Hz   +3.2 cents", centred
  TTunerRect Strip;    // the -50..+50 cents strip
  TTunerRect Strings;  // the row of string cells (zero height without strings)
  std::vector<TTunerRect> StringCells;  // lowest string first
  double NoteFontPx = 0.0, InfoFontPx = 0.0, StringFontPx = 0.0;
  std::vector<TTunerTick> Ticks;  // every 10 cents, -50 first

  // The x of cents on the strip; cents outside -50..50 sit on the nearer end.
  double CentsToX(double cents) const;
  // The in-tune zone -zoneCents..+zoneCents on the strip (zoneCents >= 0,
  // at most the strip).
  TTunerRect InTuneZone(double zoneCents) const;
  // The needle at cents: a vertical bar across the strip, a little taller.
  TTunerRect Needle(double cents) const;
};

}  // namespace tavro
