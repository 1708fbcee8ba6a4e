/*
 * Draws a bar of media buttons and drives a backend made by a factory. A click or key maps to
 * Play, Pause, Stop and the other operations; each checks that a device is open, sends the
 * command, keeps its status in error_ and errorText_, and raises std::runtime_error on failure.
 * With automatic enabling on, each operation recomputes the enabled buttons from the event and the
 * device's capabilities. Mouse and keyboard input pass through ClickFromInput, which hands a
 * raised error to the error sink or logs a warning; direct calls let the exception reach the
 * caller.
 */
#include "platform/MediaPlayer.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <stdexcept>

#include "platform/media/ButtonGlyphs.h"

namespace {

constexpr const char* kNotOpen = "No MCI device open";

// The design of the control form's bar: six buttons shown.
constexpr TButtonSet kDesignedButtons{btPlay, btPause, btStop, btNext, btPrev, btEject};

// Frame colours: highlight on the lit top and left, shadow and dark shadow on the bottom and
// right, swapped while a button is held down.
const QColor kFace(192, 192, 192);     // button face
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);

}  // namespace

TMediaPlayer::TMediaPlayer(IMediaBackendFactory* factory, QWidget* parent)
    : QWidget(parent), factory_(factory) {
  // The control form's design: the six buttons, all enabled and in colour,
  // automatic enabling on, shareable on, nothing opened.
  visible_ = kDesignedButtons;
  enabled_ = kDesignedButtons;
  // Colour is on for every button, hidden ones included, so a button shown later is drawn in
  // colour.
  colored_ = TButtonSet::All();
  shareable_ = true;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // Six buttons give 6 * kButtonWidth + 1 pixels: each button's rect is one pixel wider than its
  // step, and the extra pixel is the last one's right edge.
  resize(MinimumBarWidth(), kBarHeight);
}

TMediaPlayer::~TMediaPlayer() { Close(); }

// --- settings ---

void TMediaPlayer::SetVisibleButtons(TButtonSet buttons) {
  visible_ = buttons;
  updateGeometry();
  update();
}

void TMediaPlayer::SetEnabledButtons(TButtonSet buttons) {
  enabled_ = buttons;
  update();
}

void TMediaPlayer::SetColoredButtons(TButtonSet buttons) {
  colored_ = buttons;
  update();
}

// --- operations ---

void TMediaPlayer::RequireOpen() {
  // Every operation but Position and Mode goes through here. The not-open error is set before
  // raising, so a caller that reads error_ sees why.
  if (backend_) return;
  error_ = meNotOpen;
  errorText_ = QString::fromLatin1(kNotOpen);
  throw std::runtime_error(kNotOpen);
}

void TMediaPlayer::Take(const TMediaStatus& status) {
  error_ = status.Code;
  errorText_ = QString::fromStdString(status.Text);
  // The status is stored even on success, so a good call clears an earlier error.
  if (!status.Ok()) throw std::runtime_error(status.Text.empty() ? "The media device failed" : status.Text);
}

void TMediaPlayer::AutoButtons(TMediaEvent event) {
  if (!autoEnable_) return;
  // The previous enabled set and caps_ both go in, and the result replaces the enabled set.
  enabled_ = AutoEnabledButtons(enabled_, event, caps_);
  update();
}

void TMediaPlayer::AfterMove() {
  if (!backend_) return;
  // After Next, Previous, Step or Eject the device may be playing or halted, so the mode is asked
  // rather than assumed.
  AutoButtons(backend_->Mode().Value == mpPlaying ? TMediaEvent::Played : TMediaEvent::Halted);
}

void TMediaPlayer::Open() {
  // Opening again closes the old device first; when the new one fails, the player is left closed.
  Close();
  const TMediaOpenRequest request{QFile::encodeName(fileName_).toStdString(), deviceType_, shareable_};
  // why starts as a failure, so a missing factory, or one that leaves why alone, still reports a
  // reason. A factory that sets why to success yet returns null gets the second text.
  TMediaStatus why = TMediaStatus::Fail(meDevice, "No media devices are installed");
  std::unique_ptr<IMediaBackend> device = factory_ != nullptr ? factory_->Create(request, &why) : nullptr;
  if (!device) {
    Take(why.Ok() ? TMediaStatus::Fail(meDevice, "No media device opens this") : why);  // raises
    return;
  }
  const TMediaStatus opened = device->Open(request);
  if (!opened.Ok()) {
    // Take raises here, so the failed device is closed and dropped, and backend_ stays empty.
    device->Close();
    Take(opened);
  }
  backend_ = std::move(device);
  // The listener runs when the device changes mode by itself, for example at the end of the
  // medium. Every such change counts as a halt for the buttons.
  backend_->SetModeListener([this](TMPModes mode) {
    AutoButtons(TMediaEvent::Halted);
    emit ModeChanged(mode);
  });
  // As the form library's open: the length, a step of a tenth of it, the
  // device's capabilities and buttons, and last the mode query, whose
  // result is the error code the caller reads.
  const TMediaAnswer length = backend_->Length();
  // frames_ is a tenth of the length: a length of 60000 steps 6000 per Step or Back.
  frames_ = static_cast<std::int32_t>(length.Value / 10);
  caps_ = backend_->Capabilities();
  AutoButtons(TMediaEvent::Opened);
  const TMediaAnswer mode = backend_->Mode();
  // Unlike the operations, a mode error here does not raise, and the open still succeeds.
  error_ = mode.Code;
  errorText_ = mode.Code == meNone ? QString() : QStringLiteral("The media device is not ready");
}

void TMediaPlayer::Close() {
  if (!backend_) return;
  // Unhooking the listener first stops it calling back into this object while the device closes.
  backend_->SetModeListener(nullptr);
  backend_->Close();
  backend_.reset();
  caps_ = {};
  error_ = meNone;
  errorText_.clear();
  AutoButtons(TMediaEvent::Closed);
}

void TMediaPlayer::Play() {
  RequireOpen();
  Take(backend_->Play());
  AutoButtons(TMediaEvent::Played);
}

void TMediaPlayer::Pause() {
  RequireOpen();
  if (backend_->Mode().Value == mpPaused) {  // a second Pause resumes
    Play();
    return;
  }
  Take(backend_->Pause());
  AutoButtons(TMediaEvent::Halted);
}

void TMediaPlayer::Stop() {
  RequireOpen();
  Take(backend_->Stop());
  AutoButtons(TMediaEvent::Halted);
}

void TMediaPlayer::Next() {
  RequireOpen();
  Take(backend_->Next());
  AfterMove();
}

void TMediaPlayer::Previous() {
  RequireOpen();
  Take(backend_->Previous());
  AfterMove();
}

void TMediaPlayer::Step() {
  RequireOpen();
  if (!caps_.CanStep) {  // only a device with video steps; the others do nothing
    // A device that cannot step does nothing, and an earlier error is cleared so it is not
    // reported again.
    error_ = meNone;
    errorText_.clear();
    return;
  }
  Take(backend_->Step(frames_));
  AfterMove();
}

void TMediaPlayer::Back() {
  RequireOpen();
  if (!caps_.CanStep) {
    error_ = meNone;
    errorText_.clear();
    return;
  }
  Take(backend_->Step(-frames_));
  AfterMove();
}

void TMediaPlayer::StartRecording() {
  RequireOpen();
  // No backend is asked: once a device is open, recording always fails with an unsupported
  // command.
  Take(TMediaStatus::Fail(meUnsupportedCommand, "The media device cannot record"));
}

void TMediaPlayer::Eject() {
  RequireOpen();
  Take(backend_->Eject());
  AfterMove();
}

std::uint32_t TMediaPlayer::Length() {
  RequireOpen();
  const TMediaAnswer a = backend_->Length();
  error_ = a.Code;
  return a.Value;
}

std::uint32_t TMediaPlayer::Position() {
  // Position and Mode do not raise when nothing is open, so they can be polled; they return 0 and
  // mpNotReady.
  if (!backend_) {
    error_ = meNotOpen;
    errorText_ = QString::fromLatin1(kNotOpen);
    return 0;
  }
  const TMediaAnswer a = backend_->Position();
  error_ = a.Code;
  return a.Value;
}

std::uint32_t TMediaPlayer::Tracks() {
  RequireOpen();
  const TMediaAnswer a = backend_->Tracks();
  error_ = a.Code;
  return a.Value;
}

TMPModes TMediaPlayer::Mode() {
  if (!backend_) {
    error_ = meNotOpen;
    return mpNotReady;
  }
  const TMediaAnswer a = backend_->Mode();
  error_ = a.Code;
  return static_cast<TMPModes>(a.Value);
}

// --- the bar ---

int TMediaPlayer::MinimumBarWidth() const { return visible_.Count() * kButtonWidth + 1; }

QSize TMediaPlayer::sizeHint() const { return {MinimumBarWidth(), kBarHeight}; }

QSize TMediaPlayer::minimumSizeHint() const { return sizeHint(); }

QRect TMediaPlayer::ButtonRect(TMPBtnType button) const {
  if (!visible_.Has(button)) return {};
  int k = 0;
  for (int b = 0; b < button; ++b)
    if (visible_.Has(static_cast<TMPBtnType>(b))) ++k;
  // x is kButtonWidth times the number of visible buttons with a lower enum value. A hidden button
  // gets an empty rect, which contains no point and is skipped when painting.
  return {k * kButtonWidth, 0, kButtonWidth + 1, height()};
}

int TMediaPlayer::ButtonAt(const QPoint& p) const {
  for (int b = 0; b < kMediaButtonCount; ++b)
    if (ButtonRect(static_cast<TMPBtnType>(b)).contains(p)) return b;
  return -1;
}

void TMediaPlayer::ClickButton(TMPBtnType button) {
  // A hidden or disabled button does nothing and emits no ButtonClicked.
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
    // ButtonClicked is emitted whether the operation succeeded or raised; the exception then goes
    // on unchanged.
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
      // Exceptions must not pass through Qt's event handlers, so an error from input stops here.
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
    const bool down = pressed_ == b && pressedIn_;
    p.fillRect(r, kFace);
    // A raised (or, held down, sunken) frame of two lines a side.
    const QRect outer = r.adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    auto frame = [&p](const QRect& q, const QColor& topLeft, const QColor& bottomRight) {
      p.setPen(topLeft);
      p.drawLine(q.topLeft(), q.topRight());
      p.drawLine(q.topLeft(), q.bottomLeft());
      p.setPen(bottomRight);
      p.drawLine(q.bottomLeft(), q.bottomRight());
      p.drawLine(q.topRight(), q.bottomRight());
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
    // While held down the glyph shifts one pixel right and down, so it looks pressed in.
    DrawButtonGlyph(p, inner.adjusted(down ? 1 : 0, down ? 1 : 0, down ? 1 : 0, down ? 1 : 0), button, look);
    if (hasFocus() && focused_ == b) {
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(inner.adjusted(2, 2, -2, -2));
    }
  }
}

void TMediaPlayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int b = ButtonAt(event->position().toPoint());
  // A press on no button or on a disabled one is ignored; the pressed button also takes keyboard
  // focus.
  if (b < 0 || !enabled_.Has(static_cast<TMPBtnType>(b))) return;
  pressed_ = b;
  pressedIn_ = true;
  focused_ = b;
  update();
}

void TMediaPlayer::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ < 0) return;
  // Dragging off the button draws it raised, and back on draws it down again, as a push button
  // does.
  const bool in = ButtonAt(event->position().toPoint()) == pressed_;
  if (in != pressedIn_) {
    pressedIn_ = in;
    update();
  }
}

void TMediaPlayer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressed_ < 0) return QWidget::mouseReleaseEvent(event);
  const auto button = static_cast<TMPBtnType>(pressed_);
  const bool click = ButtonAt(event->position().toPoint()) == pressed_;  // released over the same button
  pressed_ = -1;
  pressedIn_ = false;
  update();
  // The press state is reset before the click, so an operation that raises leaves no button drawn
  // down.
  if (click) ClickFromInput(button);
}

void TMediaPlayer::MoveFocus(int direction) {
  for (int step = 1; step <= kMediaButtonCount; ++step) {
    // Wraps both ways: from 0 with direction -1 and step 1, (-1 % n + n) % n gives n - 1, the last
    // button, where n is kMediaButtonCount.
    const int b = ((focused_ + direction * step) % kMediaButtonCount + kMediaButtonCount) % kMediaButtonCount;
    // Each other button is tried in turn, and last focused_ itself; when no button is visible,
    // focus stays where it is.
    if (visible_.Has(static_cast<TMPBtnType>(b))) {
      focused_ = b;
      update();
      return;
    }
  }
}

void TMediaPlayer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: MoveFocus(-1); break;
    case Qt::Key_Right: MoveFocus(+1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // ClickButton ignores the focused button if it is hidden or disabled.
    case Qt::Key_Enter: ClickFromInput(static_cast<TMPBtnType>(focused_)); break;
    default: QWidget::keyPressEvent(event);
  }
}

void TMediaPlayer::focusInEvent(QFocusEvent* event) {
  // Focus may rest on a button that has since been hidden, so it moves on to the next visible one.
  if (!visible_.Has(static_cast<TMPBtnType>(focused_))) MoveFocus(+1);
  update();
  QWidget::focusInEvent(event);
}

void TMediaPlayer::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}
