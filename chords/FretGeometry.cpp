/*
 * Turns a window size into the fretboard's coordinates and then into ordered canvas steps.
 * ComputeFretGeometry is run once per painting; FingeringMarks reuses its pitches, with the same
 * height, to put marks on the string lines. NeckSteps and MarkSteps flatten the geometry and the
 * marks into pen, line, text and circle steps that a painter replays in order, neck first.
 * Overlaps lets the painter skip shapes that lie far outside the view.
 */
#include "chords/FretGeometry.h"

#include "sampler/BufferAnalysis.h"

namespace tavro {
namespace {

// Held as extended constants, as the products are evaluated in extended precision.
constexpr long double kOneTwentyFirst = 1.0L / 21.0L;
constexpr long double kOneFifth = 0.2L;

// The position dots: m along the neck (in fret pitches), n across (in string pitches).
struct DotPlace {
  long double m;
  long double n;
};
// Each dot's box is Round(m*p)+7 .. +13 across and Round(n*S)+12 .. +18 down. For 703 x 178 (p =
// 32.05, S = 24), the first dot spans x 87..93 and y 72..78. The two 11.5 entries are the double
// dot.
constexpr std::array<DotPlace, 10> kDotPlaces = {{{2.5L, 2.5L},
                                                  {4.5L, 2.5L},
                                                  {6.5L, 2.5L},
                                                  {8.5L, 2.5L},
                                                  {11.5L, 1.5L},
                                                  {11.5L, 3.5L},
                                                  {14.5L, 2.5L},
                                                  {16.5L, 2.5L},
                                                  {18.5L, 2.5L},
                                                  {20.5L, 2.5L}}};

constexpr std::array<const char*, kStringCount> kStringNames = {"E", "B", "G", "D", "A", "E"};

// y of string i's line (1..6).
std::int64_t StringY(std::int64_t s, std::int64_t h, int string) {
  // Strings 1 and 6 are pinned 10 pixels inside the borders, and the others follow S. For h = 178
  // and S = 24, the strings lie at y 20, 39, 63, 87, 111 and 128.
  if (string == 1) return 20;
  if (string == kStringCount) return h - 50;
  return (string - 1) * s + 15;
}

}  // namespace

TFretGeometry ComputeFretGeometry(std::int32_t w, std::int32_t h) {
  TFretGeometry g;
  const std::int64_t H = h;
  // For w = 703, p = 673/21 = 32.047, F = 32, and the right end is 10 + 21*32 = 682.
  g.Pitch = static_cast<long double>(std::int64_t{w} - 30) * kOneTwentyFirst;
  g.FretPitch = RoundHalfEven(g.Pitch);
  g.StringPitch = RoundHalfEven(static_cast<long double>(H - 60) * kOneFifth);
  const std::int64_t F = g.FretPitch;
  const std::int64_t S = g.StringPitch;
  // Lines end at the rounded pitch, while the dots use p. The dots therefore drift from the frets
  // by m*(p - F).
  const std::int64_t rightEnd = 10 + kFretCount * F;

  g.UpperBorder = {{10, 10}, {rightEnd, 10}};
  g.LowerBorder = {{10, H - 40}, {rightEnd, H - 40}};
  for (int k = 0; k <= kFretCount; ++k) {
    // Each number sits 4 pixels left of its fret line, so "0" labels the nut.
    g.FretNumbers[static_cast<std::size_t>(k)] = {{k * F + 6, 0}, std::to_string(k)};
    g.FretLines[static_cast<std::size_t>(k)] = {{10 + k * F, 10}, {10 + k * F, H - 40}};
  }
  for (int i = 1; i <= kStringCount; ++i) {
    const std::int64_t y = StringY(S, H, i);
    g.StringLabels[static_cast<std::size_t>(i - 1)] = {{2, y - 8}, kStringNames[static_cast<std::size_t>(i - 1)]};
    g.StringLines[static_cast<std::size_t>(i - 1)] = {{10, y}, {rightEnd, y}};
  }
  for (std::size_t d = 0; d < kDotPlaces.size(); ++d) {
    const std::int64_t x = RoundHalfEven(kDotPlaces[d].m * g.Pitch);
    const std::int64_t y = RoundHalfEven(kDotPlaces[d].n * static_cast<long double>(S));
    g.Dots[d] = {x + 7, y + 12, x + 13, y + 18};
  }
  return g;
}

std::vector<TMark> FingeringMarks(const TFretGeometry& g, std::int32_t h, const TFingering& fingering) {
  std::vector<TMark> marks;
  for (int i = 1; i <= kStringCount; ++i) {
    const std::int64_t f = fingering[static_cast<std::size_t>(i - 1)];
    if (f == 99) continue;
    const std::int64_t y = StringY(g.StringPitch, h, i);
    marks.push_back({i, {g.FretPitch * f + 2, y - 4, g.FretPitch * f + 10, y + 4}});
  }
  return marks;
}

std::vector<TDrawStep> NeckSteps(const TFretGeometry& g) {
  std::vector<TDrawStep> steps;
  // The returned reference is valid only until the next emplace_back, so each caller writes its
  // field at once.
  const auto add = [&steps](TDrawKind kind) -> TDrawStep& {
    steps.emplace_back();
    steps.back().Kind = kind;
    return steps.back();
  };
  const auto color = [&add](TDrawColor c) { add(TDrawKind::PenColor).Color = c; };
  const auto line = [&add](const TLine64& l) { add(TDrawKind::Line).Line = l; };
  const auto text = [&add](const TLabel64& t) { add(TDrawKind::Text).Label = t; };

  color(TDrawColor::Black);
  line(g.UpperBorder);
  line(g.LowerBorder);
  add(TDrawKind::PenWidth).Width = 2;
  color(TDrawColor::Yellow);
  // The fret numbers and fret lines arrays are the same size, interleaved as a label then a line.
  for (std::size_t k = 0; k < g.FretLines.size(); ++k) {
    text(g.FretNumbers[k]);
    line(g.FretLines[k]);
  }
  color(TDrawColor::Grey);
  for (std::size_t i = 0; i < g.StringLines.size(); ++i) {
    text(g.StringLabels[i]);
    line(g.StringLines[i]);
  }
  color(TDrawColor::Black);
  for (const TRect64& dot : g.Dots) add(TDrawKind::Circle).Box = dot;
  return steps;
}

std::vector<TDrawStep> MarkSteps(const std::vector<TMark>& marks) {
  // The red pen step comes even when marks is empty, which leaves the pen red for the next
  // painting.
  std::vector<TDrawStep> steps(1);
  steps.front().Kind = TDrawKind::PenColor;
  steps.front().Color = TDrawColor::Red;
  for (const TMark& m : marks) {
    steps.emplace_back();
    steps.back().Kind = TDrawKind::Circle;
    steps.back().Box = m.Box;
  }
  return steps;
}

bool Overlaps(const TRect64& box, std::int64_t margin, std::int64_t width, std::int64_t height) {
  // Compared without forming sums that could overflow near the int64 limits.
  return box.Right >= -margin && box.Bottom >= -margin && box.Left <= width + margin && box.Top <= height + margin;
}

}  // namespace tavro
