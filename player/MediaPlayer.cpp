/*
 * Runs the bar's device commands. Open asks the factory for a back end, opens it and keeps it in
 * backend_. Each command then checks that a back end is open and passes its status through Take,
 * which stores the code and text and throws on failure. Last, the command updates the enabled
 * buttons through AutoButtons when AutoEnable is on. Close unhooks the mode listener before
 * releasing the back end.
 */
#include "player/MediaPlayer.h"

#include <QFile>
#include <stdexcept>

namespace {

constexpr const char* kNotOpen = "No MCI device open";

// The design of the control form's bar: six buttons shown.
constexpr TButtonSet kDesignedButtons{btPlay, btPause, btStop, btNext, btPrev, btEject};

}  // namespace

TMediaPlayer::TMediaPlayer(IMediaBackendFactory* factory, QWidget* parent)
    : QWidget(parent), factory_(factory) {
  // The control form's design: the six buttons, all enabled and in colour,
  // automatic enabling on, shareable on, nothing opened.
  visible_ = kDesignedButtons;
  enabled_ = kDesignedButtons;
  colored_ = TButtonSet::All();
  shareable_ = true;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // The six designed buttons give 6 * 28 + 1 = 169 pixels by 30.
  resize(MinimumBarWidth(), kBarHeight);
}

// Closing here removes the mode listener, which captures this, before the widget is gone.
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
  if (backend_) return;
  error_ = meNotOpen;
  errorText_ = QString::fromLatin1(kNotOpen);
  throw std::runtime_error(kNotOpen);
}

void TMediaPlayer::Take(const TMediaStatus& status) {
  error_ = status.Code;
  errorText_ = QString::fromStdString(status.Text);
  // Error() already holds the failing code when the exception is caught; an empty text is replaced
  // by a generic message.
  if (!status.Ok()) throw std::runtime_error(status.Text.empty() ? "The media device failed" : status.Text);
}

void TMediaPlayer::AutoButtons(TMediaEvent event) {
  if (!autoEnable_) return;
  enabled_ = AutoEnabledButtons(enabled_, event, caps_);
  update();
}

void TMediaPlayer::AfterMove() {
  if (!backend_) return;
  // A move may leave the device playing or halted; its current mode picks which button set
  // follows.
  AutoButtons(backend_->Mode().Value == mpPlaying ? TMediaEvent::Played : TMediaEvent::Halted);
}

void TMediaPlayer::Open() {
  Close();
  const TMediaOpenRequest request{QFile::encodeName(fileName_).toStdString(), deviceType_, shareable_};
  // A failure preset, so a factory that returns nothing without filling why still gives a reason.
  TMediaStatus why = TMediaStatus::Fail(meDevice, "No media devices are installed");
  std::unique_ptr<IMediaBackend> device = factory_ != nullptr ? factory_->Create(request, &why) : nullptr;
  if (!device) {
    Take(why.Ok() ? TMediaStatus::Fail(meDevice, "No media device opens this") : why);  // raises
    return;
  }
  const TMediaStatus opened = device->Open(request);
  if (!opened.Ok()) {
    // The failed device is closed before Take raises; backend_ stays empty, since Close above has
    // reset it.
    device->Close();
    Take(opened);
  }
  backend_ = std::move(device);
  // Any mode the back end reports is treated as Halted for the buttons, then passed on in
  // ModeChanged.
  backend_->SetModeListener([this](TMPModes mode) {
    AutoButtons(TMediaEvent::Halted);
    emit ModeChanged(mode);
  });
  // As the form library's open: the length, a step of a tenth of it, the
  // device's capabilities and buttons, and last the mode query, whose
  // result is the error code the caller reads.
  const TMediaAnswer length = backend_->Length();
  // Integer tenth: a length of 5005 gives a step of 500.
  frames_ = static_cast<std::int32_t>(length.Value / 10);
  caps_ = backend_->Capabilities();
  AutoButtons(TMediaEvent::Opened);
  const TMediaAnswer mode = backend_->Mode();
  error_ = mode.Code;
  // The open's Error() is the mode query's code, not the code of Length.
  errorText_ = mode.Code == meNone ? QString() : QStringLiteral("The media device is not ready");
}

void TMediaPlayer::Close() {
  if (!backend_) return;
  backend_->SetModeListener(nullptr);
  backend_->Close();
  backend_.reset();
  // Capabilities are cleared before the Closed event; that event empties the enabled set anyway.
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
  // A device without CanStep answers success without any call to the back end.
  if (!caps_.CanStep) {  // only a device with video steps; the others do nothing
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
  // No back end is asked; with a device open, this always raises meUnsupportedCommand.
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

// Position does not raise, so the page's timer can read it with nothing open; it then answers 0
// with the not-open code.
std::uint32_t TMediaPlayer::Position() {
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
  // Unlike Position, this sets only the code; the error text stays as it was.
  if (!backend_) {
    error_ = meNotOpen;
    return mpNotReady;
  }
  const TMediaAnswer a = backend_->Mode();
  error_ = a.Code;
  return static_cast<TMPModes>(a.Value);
}
