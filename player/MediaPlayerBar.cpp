// The media player bar's painting and input: raised buttons with their
// glyphs, the mouse press-drag-release of a button, keyboard focus moving
// over the visible buttons, and where a pressed button's error goes. The
// geometry comes from TBarLayout (player/BarLayout.h).
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <stdexcept>

#include "player/ButtonGlyphs.h"
#include "player/MediaPlayer.h"

namespace {

// The shades of a raised frame: face fill, a white top-left edge, and grey and black lower-right
// edges; when the button is held down they swap.
const QColor kFace(192, 192, 192);     // button face
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);

}  // namespace

TBarLayout TMediaPlayer::Layout() const { return {visible_, height()}; }

// The width does not depend on the height, so the default layout height serves here.
int TMediaPlayer::MinimumBarWidth() const { return TBarLayout{visible_}.Width(); }

QSize TMediaPlayer::sizeHint() const { return {MinimumBarWidth(), kBarHeight}; }

QSize TMediaPlayer::minimumSizeHint() const { return sizeHint(); }

QRect TMediaPlayer::ButtonRect(TMPBtnType button) const {
  const TBarRect r = Layout().ButtonRect(button);
  return r.IsEmpty() ? QRect() : QRect(r.X, r.Y, r.Width, r.Height);
}

int TMediaPlayer::ButtonAt(const QPoint& p) const { return Layout().ButtonAt(p.x(), p.y()); }

void TMediaPlayer::ClickButton(TMPBtnType button) {
  // A hidden or disabled button neither runs a command nor emits ButtonClicked.
  if (!visible_.Has(button) || !enabled_.Has(button)) return;
  try {
    switch (button) {
      case btPlay: Play(); break;
      case btPause: Pause(); break;
      case btStop: Stop(); break;
      case btNext: Next(); break;
      case btPrev: Previous(); break;
      case btStep: Step(); break;
      case btBack: Back(); break;
      case btRecord: StartRecording(); break;
      case btEject: Eject(); break;
    }
  } catch (...) {
    // The signal goes out before the error is rethrown, so listeners see failed clicks as well.
    emit ButtonClicked(button);
    throw;
  }
  emit ButtonClicked(button);
}

void TMediaPlayer::ClickFromInput(TMPBtnType button) {
  try {
    ClickButton(button);
  } catch (const std::exception& error) {
    if (errorSink_) {
      errorSink_(error);
    } else {
      qWarning("media player: %s", error.what());
    }
  }
}

void TMediaPlayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int b = 0; b < kMediaButtonCount; ++b) {
    const auto button = static_cast<TMPBtnType>(b);
    const QRect r = ButtonRect(button);
    if (r.isEmpty()) continue;
    // Sunken only while the mouse that pressed the button is still over it.
    const bool down = pressed_ == b && pressedIn_;
    p.fillRect(r, kFace);
    // A raised (or, held down, sunken) frame of two lines a side. The lines
    // are filled one-pixel bands: they cover their logical pixels at every
    // device pixel ratio, where a pen line would straddle the pixel's edge.
    const QRect outer = r.adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    auto frame = [&p](const QRect& q, const QColor& topLeft, const QColor& bottomRight) {
      p.fillRect(QRect(q.left(), q.top(), q.width(), 1), topLeft);
      p.fillRect(QRect(q.left(), q.top(), 1, q.height()), topLeft);
      // The bottom and right bands come after the top and left ones, so the top-right and
      // bottom-left corners take the bottom-right colour.
      p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), bottomRight);
      p.fillRect(QRect(q.right(), q.top(), 1, q.height()), bottomRight);
    };
    if (down) {
      frame(outer, kDarkShadow, kHighlight);
      frame(inner, kShadow, kFace);
    } else {
      frame(outer, kHighlight, kDarkShadow);
      frame(inner, kFace, kShadow);
    }
    const TGlyphLook look = !enabled_.Has(button)  ? TGlyphLook::Disabled
                            : colored_.Has(button) ? TGlyphLook::Colored
                                                   : TGlyphLook::Black;
    // Adding 1 to all four sides shifts the glyph's area one pixel right and down while the button
    // is held.
    DrawButtonGlyph(p, inner.adjusted(down ? 1 : 0, down ? 1 : 0, down ? 1 : 0, down ? 1 : 0), button, look);
    if (hasFocus() && focused_ == b) {
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      // The focus mark is a dotted rectangle two pixels inside the inner frame.
      p.drawRect(inner.adjusted(2, 2, -2, -2));
    }
  }
}

void TMediaPlayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int b = ButtonAt(event->position().toPoint());
  // A press off any button or on a disabled one is ignored; a press on an enabled one also moves
  // keyboard focus to it.
  if (b < 0 || !enabled_.Has(static_cast<TMPBtnType>(b))) return;
  pressed_ = b;
  pressedIn_ = true;
  focused_ = b;
  update();
}

void TMediaPlayer::mouseMoveEvent(QMouseEvent* event) {
  // With mouse tracking off, moves arrive only while a mouse button is held; only a left press
  // sets pressed_.
  if (pressed_ < 0) return;
  const bool in = ButtonAt(event->position().toPoint()) == pressed_;
  if (in != pressedIn_) {
    pressedIn_ = in;
    update();
  }
}

void TMediaPlayer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressed_ < 0) return QWidget::mouseReleaseEvent(event);
  const auto button = static_cast<TMPBtnType>(pressed_);
  // The press state is cleared and the button redrawn raised before the command runs; a release
  // off the pressed button only cancels.
  const bool click = ButtonAt(event->position().toPoint()) == pressed_;  // released over the same button
  pressed_ = -1;
  pressedIn_ = false;
  update();
  if (click) ClickFromInput(button);
}

void TMediaPlayer::MoveFocus(int direction) {
  const int b = Layout().NextVisible(focused_, direction);
  // -1 means that no button is visible; focus then stays where it was.
  if (b < 0) return;
  focused_ = b;
  update();
}

void TMediaPlayer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: MoveFocus(-1); break;
    case Qt::Key_Right: MoveFocus(+1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // ClickButton ignores the focused button when it is hidden or disabled.
    case Qt::Key_Enter: ClickFromInput(static_cast<TMPBtnType>(focused_)); break;
    default: QWidget::keyPressEvent(event);
  }
}

void TMediaPlayer::focusInEvent(QFocusEvent* event) {
  // Focus resting on a hidden button jumps to the next visible one in button order, wrapping
  // around.
  if (!visible_.Has(static_cast<TMPBtnType>(focused_))) MoveFocus(+1);
  update();
  QWidget::focusInEvent(event);
}

void TMediaPlayer::focusOutEvent(QFocusEvent* event) {
  // Repaints so the dotted focus mark, which is drawn only while hasFocus(), disappears.
  update();
  QWidget::focusOutEvent(event);
}
