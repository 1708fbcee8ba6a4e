#pragma once
// Where the media player bar draws its buttons and which one a point hits:
// the visible buttons side by side from the left, in button order, each
// kButtonWidth pixels wide plus a shared one-pixel edge, as high as the bar.
// Core: no Qt; TMediaPlayer (player/MediaPlayerBar.cpp) paints and hit-tests
// through it, and tests check it without a widget. Units: pixels of the
// bar's own coordinates.
#include "player/MediaTypes.h"

namespace tavro {

struct TBarRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  bool Contains(int x, int y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  bool operator==(const TBarRect&) const = default;
};

struct TBarLayout {
  static constexpr int kButtonWidth = 28;  // pixels a button adds to the bar
  static constexpr int kBarHeight = 30;    // the bar's designed height

  TButtonSet Visible;       // the buttons shown
  int Height = kBarHeight;  // the bar's current height

  // Width of the visible buttons side by side: Count * 28 + 1.
  int Width() const { return Visible.Count() * kButtonWidth + 1; }
  // Where button is drawn; empty when it is hidden. Neighbours share their
  // one-pixel edge.
  TBarRect ButtonRect(TMPBtnType button) const;
  // The visible button under (x, y), or -1.
  int ButtonAt(int x, int y) const;
  // The next visible button after from, going direction (+1 right, -1
  // left), wrapping around; from itself when it is the only one, -1 when
  // none is visible. from: 0..kMediaButtonCount-1.
  int NextVisible(int from, int direction) const;
};

}  // namespace tavro

// The media player's own names, as the forms and back ends use them.
using tavro::TBarRect;
using tavro::TBarLayout;
