#include "tuner/TunerWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QHideEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/HelpCommand.h"
#include "platform/InputChoice.h"
#include "platform/MessageDialog.h"
#include "tuner/TunerDial.h"

TTunerWindow* Tuner = nullptr;

TTunerWindow::TTunerWindow(ITunerCapture* capture, IHelpViewer* help, QWidget* parent)
    : QWidget(parent), capture_(capture), help_(help), settings_(TTunerSettings::Load()) {
  setObjectName(QStringLiteral("Tuner"));
  setWindowTitle(tr("Tuner"));
  setWindowFlag(Qt::Window);

  dial_ = new TTunerDial(this);

  a4_ = new QDoubleSpinBox(this);
  a4_->setObjectName(QStringLiteral("A4Box"));
  a4_->setRange(tavro::kLowestA4Hz, tavro::kHighestA4Hz);
  a4_->setDecimals(1);
  a4_->setSingleStep(0.1);
  a4_->setSuffix(QStringLiteral(" Hz"));
  a4_->setValue(settings_.A4Hz);
  a4_->setToolTip(tr("The pitch of A4 that every note is measured against."));

  tuning_ = new QComboBox(this);
  tuning_->setObjectName(QStringLiteral("TuningBox"));
  for (const tavro::TTuning& t : tavro::Tunings()) tuning_->addItem(QString::fromStdString(t.Name));
  tuning_->setCurrentText(settings_.Tuning);
  tuning_->setToolTip(tr("Chromatic names the nearest note; a tuning measures against the nearest string."));

  zone_ = new QDoubleSpinBox(this);
  zone_->setObjectName(QStringLiteral("ZoneBox"));
  zone_->setRange(tavro::kLeastInTuneCents, tavro::kMostInTuneCents);
  zone_->setDecimals(1);
  zone_->setSingleStep(0.5);
  zone_->setPrefix(QStringLiteral("\u00B1"));
  zone_->setSuffix(tr(" cents"));
  zone_->setValue(settings_.InTuneCents);
  zone_->setToolTip(tr("How close to the target counts as in tune."));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusLabel"));
  status_->setWordWrap(true);

  auto* fields = new QFormLayout;
  auto addRow = [&](const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    fields->addRow(label, field);
  };
  addRow(tr("&Reference A4:"), a4_);
  addRow(tr("T&uning:"), tuning_);
  addRow(tr("In-tune &zone:"), zone_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dial_, 1);
  layout->addLayout(fields);
  layout->addWidget(status_);
  setTabOrder(a4_, tuning_);
  setTabOrder(tuning_, zone_);

  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  retry_->setInterval(kRetryMs);
  connect(retry_, &QTimer::timeout, this, [this] {
    if (isVisible()) StartCapture();
  });
  watch_ = new QTimer(this);
  watch_->setSingleShot(true);
  connect(watch_, &QTimer::timeout, this, &TTunerWindow::CheckSilence);
  connect(a4_, &QDoubleSpinBox::valueChanged, this, &TTunerWindow::SettingsChanged);
  connect(tuning_, &QComboBox::currentIndexChanged, this, &TTunerWindow::SettingsChanged);
  connect(zone_, &QDoubleSpinBox::valueChanged, this, &TTunerWindow::SettingsChanged);

  dial_->SetStrings(CurrentTuning().Strings);
  dial_->SetInTuneCents(settings_.InTuneCents);
  resize(440, 420);
  if (!settings_.Geometry.isEmpty()) restoreGeometry(settings_.Geometry);
}

TTunerWindow::~TTunerWindow() {
  StopCapture();
  if (Tuner == this) Tuner = nullptr;
}

const tavro::TTuning& TTunerWindow::CurrentTuning() const {
  const tavro::TTuning* t = tavro::FindTuning(tuning_->currentText().toStdString());
  return t ? *t : tavro::Tunings().front();
}

bool TTunerWindow::Capturing() const { return capture_ && capture_->IsRunning(); }

void TTunerWindow::SetInput(IInputSources* sources, TInputChoice* choice, IMessageDialog* dialogs) {
  if (choice_) disconnect(choice_, nullptr, this, nullptr);
  sources_ = sources;
  choice_ = choice;
  dialogs_ = dialogs;
  if (choice_)
    connect(choice_, &TInputChoice::Changed, this, [this] {
      if (isVisible()) StartCapture();
    });
}

void TTunerWindow::StartCapture() {
  if (!capture_) return;
  retry_->stop();
  const unsigned check = ++checks_;
  if (!sources_) {
    OpenCapture(QString());
    return;
  }
  // Asked off this thread: a frozen server holds the question up to its
  // limit, never the window. The watcher goes with the window, so an answer
  // after it is gone reaches nobody.
  auto* watcher = new QFutureWatcher<std::optional<QList<TInputSource>>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, check] {
    watcher->deleteLater();
    if (check == checks_ && isVisible()) SourcesAnswered(watcher->result());
  });
  watcher->setFuture(sources_->QueryAsync(kSourceQueryMs));
}

void TTunerWindow::SourcesAnswered(const std::optional<QList<TInputSource>>& present) {
  if (!present) {
    // A capture that runs goes on; one that does not waits for the server.
    if (!Capturing()) {
      ShowReading(std::nullopt);
      status_->setText(tr("No input: %1").arg(tr("the sound server does not answer")));
    }
    retry_->start();
    return;
  }
  const TInputChoice::TResolved resolved = choice_ ? choice_->Resolve(present) : TInputChoice::TResolved{};
  if (!Capturing() || resolved.Source != source_) OpenCapture(resolved.Source);
  // A chosen source is watched for going and coming back.
  if (choice_ && !choice_->SourceName().isEmpty()) retry_->start();
  if (resolved.Warn && dialogs_) dialogs_->ShowMessage(TInputChoice::GoneText(), TMsgDlgType::mtWarning);
}

void TTunerWindow::OpenCapture(const QString& source) {
  estimator_.Reset();
  smoother_.Reset();
  ShowReading(std::nullopt);
  source_ = source;
  const bool started = capture_->Start(
      source, [this](std::span<const float> block) { BlockArrived(block); },
      [this](const QString& why) { CaptureLost(why); });
  if (!started) {
    status_->setText(tr("No input: %1").arg(capture_->LastError()));
    retry_->start();
    return;
  }
  // The line of an earlier loss stays until this capture delivers.
  heard_ = false;
  lastBlock_.start();
  watch_->start(kFirstBlockMs);
}

void TTunerWindow::CaptureLost(const QString& why) {
  watch_->stop();
  ShowReading(std::nullopt);
  status_->setText(tr("No input: %1").arg(why));
  retry_->start();
}

void TTunerWindow::BlockArrived(std::span<const float> block) {
  // Per block only the time is noted; the timer checks it.
  lastBlock_.start();
  if (!heard_) {
    heard_ = true;
    status_->clear();
    if (!watch_->isActive()) watch_->start(kSilenceMs);
  }
  Feed(block);
}

void TTunerWindow::CheckSilence() {
  if (!isVisible() || !Capturing()) return;
  const int bound = heard_ ? kSilenceMs : kFirstBlockMs;
  const qint64 quiet = lastBlock_.elapsed();
  if (quiet < bound) {
    watch_->start(bound - static_cast<int>(quiet));
    return;
  }
  // The capture stopped without a word (a frozen server): no reading is
  // better than the last one.
  estimator_.Reset();
  smoother_.Reset();
  ShowReading(std::nullopt);
  status_->setText(tr("No input: %1").arg(tr("the sound server does not answer")));
  heard_ = false;
  // Without the sources to ask, a new start could block on the server: the
  // capture stays open, and its next block clears the line and re-arms the
  // watch.
  if (!sources_) return;
  capture_->Stop();
  StartCapture();
}

void TTunerWindow::StopCapture() {
  ++checks_;
  retry_->stop();
  watch_->stop();
  if (capture_) capture_->Stop();
}

void TTunerWindow::Feed(std::span<const float> samples) {
  frames_.clear();
  estimator_.Feed(samples, frames_);
  if (frames_.empty()) return;
  std::optional<double> hz;
  for (const tavro::TPitchFrame& frame : frames_) hz = smoother_.Add(frame.CentreSeconds, frame.Hz);
  ShowReading(hz);
}

void TTunerWindow::ShowReading(std::optional<double> hz) {
  shownHz_ = hz;
  if (!hz) {
    dial_->SetReadout(std::nullopt);
    return;
  }
  dial_->SetReadout(tavro::ReadTuner(*hz, settings_.A4Hz, CurrentTuning(), settings_.InTuneCents));
}

void TTunerWindow::SettingsChanged() {
  settings_.A4Hz = a4_->value();
  settings_.Tuning = tuning_->currentText();
  settings_.InTuneCents = zone_->value();
  settings_.Save();
  dial_->SetStrings(CurrentTuning().Strings);
  dial_->SetInTuneCents(settings_.InTuneCents);
  ShowReading(shownHz_);
}

void TTunerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    StartCapture();
    emit VisibilityChanged(true);
  }
}

void TTunerWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) {
    StopCapture();
    settings_.Geometry = saveGeometry();
    settings_.Save();
    emit VisibilityChanged(false);
  }
}

void TTunerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    if (help_) help_->HelpCommand(hcContext, kHelpContext);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
