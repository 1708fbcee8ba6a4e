/*
 * Places each visible button by counting the visible buttons before it, hit-tests by trying each
 * button in order, and walks focus around the visible ones.
 */
#include "player/BarLayout.h"

namespace tavro {

TBarRect TBarLayout::ButtonRect(TMPBtnType button) const {
  if (!Visible.Has(button)) return {};
  int k = 0;
  for (int b = 0; b < button; ++b)
    if (Visible.Has(static_cast<TMPBtnType>(b))) ++k;
  return {k * kButtonWidth, 0, kButtonWidth + 1, Height};
}

int TBarLayout::ButtonAt(int x, int y) const {
  for (int b = 0; b < kMediaButtonCount; ++b)
    if (ButtonRect(static_cast<TMPBtnType>(b)).Contains(x, y)) return b;
  return -1;
}

int TBarLayout::NextVisible(int from, int direction) const {
  for (int step = 1; step <= kMediaButtonCount; ++step) {
    // The added n keeps the index non-negative: from 0 going -1, -1 % n is -1 in C++, so the
    // result is n - 1.
    const int b = ((from + direction * step) % kMediaButtonCount + kMediaButtonCount) % kMediaButtonCount;
    if (Visible.Has(static_cast<TMPBtnType>(b))) return b;
  }
  return -1;
}

}  // namespace tavro
