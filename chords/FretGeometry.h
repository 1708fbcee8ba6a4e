#pragma once
// The fretboard's drawing as numbers: every border, fret line, fret number,
// string line, string label, position dot and fingering mark, computed from
// the window's outer size W x H (frame and caption included) in client
// coordinates (pixels, origin top-left of the client area). Core: no Qt; the
// fretboard window only replays what is computed here.
//
// p = (W - 30) * (1/21) (not rounded), F = Round(p), S = Round((H - 60) * 0.2),
// Round being half to even on extended precision (64-bit significand).
// Fret lines use F, the dots p. Results are 64-bit so that any fret value
// (the full 32-bit range) is placed without overflow; what lies outside the
// window is clipped when painting.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

inline constexpr int kFretCount = 21;
inline constexpr int kStringCount = 6;

struct TPoint64 {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  bool operator==(const TPoint64&) const = default;
};

struct TLine64 {
  TPoint64 From;
  TPoint64 To;
  bool operator==(const TLine64&) const = default;
};

// A circle's bounding box, left/top inclusive, right/bottom as drawn (the
// circle spans Left..Right by Top..Bottom).
struct TRect64 {
  std::int64_t Left = 0;
  std::int64_t Top = 0;
  std::int64_t Right = 0;
  std::int64_t Bottom = 0;
  bool operator==(const TRect64&) const = default;
};

// A text with its top-left corner at At.
struct TLabel64 {
  TPoint64 At;
  std::string Text;
  bool operator==(const TLabel64&) const = default;
};

struct TFretGeometry {
  long double Pitch = 0;        // p: exact fret pitch, pixels
  std::int64_t FretPitch = 0;   // F: fret pitch in whole pixels
  std::int64_t StringPitch = 0; // S: string pitch in whole pixels
  TLine64 UpperBorder;          // y = 10
  TLine64 LowerBorder;          // y = H - 40
  std::array<TLabel64, kFretCount + 1> FretNumbers;  // "0".."21" at (k*F + 6, 0)
  std::array<TLine64, kFretCount + 1> FretLines;     // x = 10 + k*F, y 10..H-40; k = 0 is the nut
  std::array<TLabel64, kStringCount> StringLabels;   // "E","B","G","D","A","E", string 1 first
  std::array<TLine64, kStringCount> StringLines;     // y = 20, S+15 .. 4S+15, H-50
  std::array<TRect64, 10> Dots;                      // position dots, 6 x 6 each
};

// The neck for an outer size of w x h pixels. Any int32 size is accepted; a
// small window gives zero or negative pitches and overlapping lines.
// Called by TFretboard's paint and by MarkFingering (through FingeringMarks).
TFretGeometry ComputeFretGeometry(std::int32_t w, std::int32_t h);

// Frets of the fingering, string 1 (top line) first: Fret1..Fret6. 99 leaves
// a string unmarked; every other value (negative, beyond fret 21, huge) is
// placed by the formula.
using TFingering = std::array<std::int32_t, kStringCount>;

struct TMark {
  int String = 0;  // 1..6
  TRect64 Box;     // left F*f + 2, right F*f + 10, 8 pixels tall on the string's line
  bool operator==(const TMark&) const = default;
};

// The circles marking fingering, in string order 1..6, none for 99.
std::vector<TMark> FingeringMarks(const TFretGeometry& g, std::int32_t h, const TFingering& fingering);

// How the neck and the marks are painted: the canvas steps in order, with
// the pen's colour and width changes. The pen belongs to the window and is
// carried over from one painting to the next (it starts black, 1 pixel),
// so the first neck's borders come out 1 pixel wide and later ones 2.
enum class TDrawKind { PenColor, PenWidth, Line, Text, Circle };
enum class TDrawColor { Black, Yellow, Grey, Red };

struct TDrawStep {
  TDrawKind Kind = TDrawKind::Line;
  TDrawColor Color = TDrawColor::Black;  // PenColor
  int Width = 0;                         // PenWidth
  TLine64 Line;                          // Line
  TLabel64 Label;                        // Text: opaque white background, window font
  TRect64 Box;                           // Circle: outlined with the pen, filled white
};

// Steps of the neck (the paint handler), in order.
std::vector<TDrawStep> NeckSteps(const TFretGeometry& g);
// Steps of the marks (after MarkFingering's repaint): red pen, then circles.
std::vector<TDrawStep> MarkSteps(const std::vector<TMark>& marks);

// True when box, widened by margin pixels on every side, overlaps a view of
// width x height pixels at the origin: shapes wholly outside are skipped.
bool Overlaps(const TRect64& box, std::int64_t margin, std::int64_t width, std::int64_t height);

}  // namespace tavro
