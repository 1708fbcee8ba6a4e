#include "tuner/TunerWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QHideEvent>
#include <QVBoxLayout>

#include "platform/HelpCommand.h"
#include "tuner/TunerDial.h"

TTunerWindow* Tuner = nullptr;

TTunerWindow::TTunerWindow(TSharedCapture* capture, IHelpViewer* help, QWidget* parent)
    : QWidget(parent), capture_(capture), help_(help), settings_(TTunerSettings::Load()) {
  setObjectName(QStringLiteral("Tuner"));
  setWindowTitle(tr("Tuner"));
  setWindowFlag(Qt::Window);

  dial_ = new TTunerDial(this);

  a4_ = new QDoubleSpinBox(this);
  a4_->setObjectName(QStringLiteral("A4Box"));
  a4_->setRange(tavro::kLowestA4Hz, tavro::kHighestA4Hz);
  a4_->setDecimals(1);
  a4_->setSingleStep(tavro::kA4StepHz);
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
  zone_->setSingleStep(tavro::kInTuneStepCents);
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

  connect(a4_, &QDoubleSpinBox::valueChanged, this, &TTunerWindow::SettingsChanged);
  connect(tuning_, &QComboBox::currentIndexChanged, this, &TTunerWindow::SettingsChanged);
  connect(zone_, &QDoubleSpinBox::valueChanged, this, &TTunerWindow::SettingsChanged);

  dial_->SetStrings(CurrentTuning().Strings);
  dial_->SetInTuneCents(settings_.InTuneCents);
  resize(440, 420);
  if (!settings_.Geometry.isEmpty()) restoreGeometry(settings_.Geometry);
}

TTunerWindow::~TTunerWindow() {
  if (listening_) capture_->Leave(this);
  if (Tuner == this) Tuner = nullptr;
}

const tavro::TTuning& TTunerWindow::CurrentTuning() const {
  const tavro::TTuning* t = tavro::FindTuning(tuning_->currentText().toStdString());
  return t ? *t : tavro::Tunings().front();
}

bool TTunerWindow::Capturing() const { return listening_ && capture_->Capturing(); }

void TTunerWindow::CaptureReset(int rate) {
  if (rate >= tavro::kLowestSampleRate && rate <= tavro::kHighestSampleRate && rate != estimator_->SampleRate())
    estimator_ = std::make_unique<tavro::TPitchEstimator>(rate);
  estimator_->Reset();
  smoother_.Reset();
  ShowReading(std::nullopt);
}

void TTunerWindow::CaptureBlock(std::span<const float> samples, int rate) { Feed(samples, rate); }

void TTunerWindow::CaptureStatus(const QString& line) { status_->setText(line); }

void TTunerWindow::Feed(std::span<const float> samples, int rate) {
  if (rate < tavro::kLowestSampleRate || rate > tavro::kHighestSampleRate) return;
  if (rate != estimator_->SampleRate()) CaptureReset(rate);
  frames_.clear();
  estimator_->Feed(samples, frames_);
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
    if (capture_ && !listening_) {
      listening_ = true;
      capture_->Join(this);
    }
    emit VisibilityChanged(true);
  }
}

void TTunerWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) {
    if (listening_) {
      listening_ = false;
      capture_->Leave(this);
    }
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
