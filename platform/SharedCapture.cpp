#include "platform/SharedCapture.h"

#include <QFutureWatcher>
#include <QTimer>
#include <algorithm>

#include "platform/InputChoice.h"
#include "platform/MessageDialog.h"

namespace {

QString NoInput(const QString& why) { return QObject::tr("No input: %1").arg(why); }
QString NoAnswer() { return NoInput(QObject::tr("the sound server does not answer")); }

// The own format of the source a capture of name opens ("" = the default),
// from the server's answer; zeros when the answer does not tell.
TSourceFormat OwnFormat(const QList<TInputSource>& present, const QString& name) {
  for (const TInputSource& s : present)
    if (name.isEmpty() ? s.Default : s.Name == name) return {s.Rate, s.Channels, s.Format};
  return {};
}

}  // namespace

TSharedCapture::TSharedCapture(IPreciseCapture* device, QObject* parent) : QObject(parent), device_(device) {
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kRetryMs);
  connect(retry_, &QTimer::timeout, this, [this] {
    if (!listeners_.empty()) StartCapture();
  });
  watch_ = new QTimer(this);
  watch_->setSingleShot(true);
  connect(watch_, &QTimer::timeout, this, &TSharedCapture::CheckSilence);
}

TSharedCapture::~TSharedCapture() { StopCapture(); }

void TSharedCapture::SetInput(IInputSources* sources, TInputChoice* choice, IMessageDialog* dialogs) {
  if (choice_) disconnect(choice_, nullptr, this, nullptr);
  sources_ = sources;
  choice_ = choice;
  dialogs_ = dialogs;
  if (choice_)
    connect(choice_, &TInputChoice::Changed, this, [this] {
      if (!listeners_.empty()) StartCapture();
    });
}

void TSharedCapture::Join(ICaptureListener* listener) {
  if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(listener);
  if (listeners_.size() == 1) {
    StartCapture();
    return;
  }
  listener->CaptureReset(rate_);
  listener->CaptureStatus(status_);
}

void TSharedCapture::Leave(ICaptureListener* listener) {
  const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it == listeners_.end()) return;
  listeners_.erase(it);
  if (listeners_.empty()) StopCapture();
}

void TSharedCapture::ResetAll() {
  const std::vector<ICaptureListener*> now = listeners_;  // a listener may leave meanwhile
  for (ICaptureListener* l : now)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->CaptureReset(rate_);
}

void TSharedCapture::TellAll(const QString& line) {
  status_ = line;
  const std::vector<ICaptureListener*> now = listeners_;
  for (ICaptureListener* l : now)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->CaptureStatus(line);
}

void TSharedCapture::StartCapture() {
  if (!device_) return;
  retry_->stop();
  const unsigned check = ++checks_;
  if (!sources_) {
    OpenCapture(QString(), {});
    return;
  }
  // Asked off this thread: a frozen server holds the question up to its
  // limit, never the windows. The watcher goes with this object, so an
  // answer after it is gone reaches nobody.
  auto* watcher = new QFutureWatcher<std::optional<QList<TInputSource>>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, check] {
    watcher->deleteLater();
    if (check == checks_ && !listeners_.empty()) SourcesAnswered(watcher->result());
  });
  watcher->setFuture(sources_->QueryAsync(kSourceQueryMs));
}

void TSharedCapture::SourcesAnswered(const std::optional<QList<TInputSource>>& present) {
  if (!present) {
    // A capture that runs goes on; one that does not waits for the server.
    if (!Capturing()) {
      ResetAll();
      TellAll(NoAnswer());
    }
    retry_->start();
    return;
  }
  const TInputChoice::TResolved resolved = choice_ ? choice_->Resolve(present) : TInputChoice::TResolved{};
  if (!Capturing() || resolved.Source != source_) OpenCapture(resolved.Source, OwnFormat(*present, resolved.Source));
  // A chosen source is watched for going and coming back.
  if (choice_ && !choice_->SourceName().isEmpty()) retry_->start();
  if (resolved.Warn && dialogs_) dialogs_->ShowMessage(TInputChoice::GoneText(), TMsgDlgType::mtWarning);
}

void TSharedCapture::OpenCapture(const QString& source, const TSourceFormat& own) {
  source_ = source;
  rate_ = PreciseRateFor(own);
  ResetAll();
  const bool started = device_->Start(
      source, own, [this](std::span<const float> block, int rate) { BlockArrived(block, rate); },
      [this](const QString& why) { CaptureLost(why); });
  if (!started) {
    TellAll(NoInput(device_->LastError()));
    retry_->start();
    return;
  }
  // The line of an earlier loss stays until this capture delivers.
  heard_ = false;
  lastBlock_.start();
  watch_->start(kFirstBlockMs);
}

void TSharedCapture::CaptureLost(const QString& why) {
  watch_->stop();
  ResetAll();
  TellAll(NoInput(why));
  retry_->start();
}

void TSharedCapture::BlockArrived(std::span<const float> block, int rate) {
  // Per block only the time is noted; the timer checks it.
  lastBlock_.start();
  if (!heard_) {
    heard_ = true;
    if (!status_.isEmpty()) TellAll(QString());
    if (!watch_->isActive()) watch_->start(kSilenceMs);
  }
  if (rate != rate_) {
    rate_ = rate;
    ResetAll();
  }
  const std::vector<ICaptureListener*> now = listeners_;
  for (ICaptureListener* l : now)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->CaptureBlock(block, rate);
}

void TSharedCapture::CheckSilence() {
  if (listeners_.empty() || !Capturing()) return;
  const int bound = heard_ ? kSilenceMs : kFirstBlockMs;
  const qint64 quiet = lastBlock_.elapsed();
  if (quiet < bound) {
    watch_->start(bound - static_cast<int>(quiet));
    return;
  }
  // The capture stopped without a word (a frozen server): no reading is
  // better than the last one.
  ResetAll();
  TellAll(NoAnswer());
  heard_ = false;
  // Without the sources to ask, a new start could block on the server: the
  // capture stays open, and its next block clears the line and re-arms the
  // watch.
  if (!sources_) return;
  device_->Stop();
  StartCapture();
}

void TSharedCapture::StopCapture() {
  ++checks_;
  retry_->stop();
  watch_->stop();
  if (device_) device_->Stop();
}
