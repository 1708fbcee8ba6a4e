#include "tuner/TunerGeometry.h"

#include <algorithm>
#include <cmath>

namespace tavro {

TTunerGeometry TTunerGeometry::Layout(double width, double height, std::size_t stringCount) {
  TTunerGeometry g;
  g.Width = std::max(1.0, width);
  g.Height = std::max(1.0, height);
  const double shorter = std::min(g.Width, g.Height);
  g.Margin = std::min(std::clamp(shorter * 0.04, 2.0, 16.0), shorter * 0.1);
  const double innerW = g.Width - 2.0 * g.Margin;
  const double innerH = g.Height - 2.0 * g.Margin;

  // Shares of the height: note 45 %, info 12 %, strip 23 %, strings 20 %
  // (without strings the note and the strip take that share).
  const bool strings = stringCount > 0;
  const double noteShare = strings ? 0.45 : 0.55;
  const double infoShare = 0.12;
  const double stripShare = strings ? 0.23 : 0.33;
  double y = g.Margin;
  g.Note = {g.Margin, y, innerW, innerH * noteShare};
  y += g.Note.H;
  g.Info = {g.Margin, y, innerW, innerH * infoShare};
  y += g.Info.H;
  // The strip leaves room above and below for the needle's overhang and the
  // tick labels.
  const double stripBand = innerH * stripShare;
  g.Strip = {g.Margin + innerW * 0.04, y + stripBand * 0.15, innerW * 0.92, stripBand * 0.45};
  y += stripBand;
  g.Strings = {g.Margin, y, innerW, strings ? g.Height - g.Margin - y : 0.0};

  // A note name has up to three characters ("F#3"); a glyph is about 0.6 of
  // the font's pixel size wide, so the width limits it too.
  g.NoteFontPx = std::max(1.0, std::min(g.Note.H * 0.9, innerW / (3.0 * 0.62)));
  g.InfoFontPx = std::max(1.0, std::min(g.Info.H * 0.7, innerW / (24.0 * 0.55)));

  if (strings) {
    const double gap = std::max(1.0, innerW * 0.015);
    const double n = static_cast<double>(stringCount);
    const double cellW = std::max(1.0, (innerW - gap * (n - 1.0)) / n);
    const double cellH = std::max(1.0, g.Strings.H * 0.8);
    const double cellY = g.Strings.Y + (g.Strings.H - cellH) / 2.0;
    for (std::size_t i = 0; i < stringCount; ++i)
      g.StringCells.push_back({g.Margin + static_cast<double>(i) * (cellW + gap), cellY, cellW, cellH});
    g.StringFontPx = std::max(1.0, std::min(cellH * 0.5, cellW / (3.0 * 0.62)));
  }

  for (int c = -50; c <= 50; c += 10) g.Ticks.push_back({g.CentsToX(c), c, c == 0 || std::abs(c) == 50});
  return g;
}

double TTunerGeometry::CentsToX(double cents) const {
  const double c = std::clamp(cents, -kStripCents, kStripCents);
  return Strip.X + (c + kStripCents) / (2.0 * kStripCents) * Strip.W;
}

TTunerRect TTunerGeometry::InTuneZone(double zoneCents) const {
  const double z = std::clamp(zoneCents, 0.0, kStripCents);
  const double left = CentsToX(-z);
  return {left, Strip.Y, CentsToX(z) - left, Strip.H};
}

TTunerRect TTunerGeometry::Needle(double cents) const {
  const double w = std::max(2.0, Strip.W * 0.008);
  const double overhang = Strip.H * 0.25;
  return {CentsToX(cents) - w / 2.0, Strip.Y - overhang, w, Strip.H + 2.0 * overhang};
}

}  // namespace tavro
