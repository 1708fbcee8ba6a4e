/*
 * Builds the tuner window and sends each captured block either to the strum worker or through the
 * pitch estimator and smoother to the dial, depending on the mode. The constructor loads the
 * settings, builds the dial, the strum panel and four fields, and wires every field to
 * SettingsChanged. SettingsChanged saves the settings, refreshes the dial and panel, and re-runs
 * UpdateMode. UpdateMode chooses which display is visible and resets the strum worker only when
 * its tuning, A4 or row count is out of date. CaptureReset and Feed keep the estimator at the
 * capture's rate, and ShowReading keeps the last frequency so that a settings change can redraw
 * it.
 */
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
#include "tuner/StrumPanel.h"
#include "tuner/StrumWorker.h"
#include "tuner/TunerDial.h"

// Null until it is set to the single instance; the destructor clears it only while it still points
// at this window.
TTunerWindow* Tuner = nullptr;

TTunerWindow::TTunerWindow(TSharedCapture* capture, IHelpViewer* help, QWidget* parent)
    : TListeningWindow(capture, help, kHelpContext, parent), settings_(TTunerSettings::Load()) {
  setObjectName(QStringLiteral("Tuner"));
  setWindowTitle(tr("Tuner"));
  setWindowFlag(Qt::Window);

  dial_ = new TTunerDial(this);
  panel_ = new TStrumPanel(this);
  // Created before UpdateMode runs at the end of the constructor, because UpdateMode may call
  // strum_->Reset.
  strum_ = std::make_unique<TStrumWorker>([this](const tavro::TStrumReading& r) { panel_->ShowReading(r); });

  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("ModeBox"));
  mode_->addItem(tr("One string"));
  mode_->addItem(tr("All strings"));
  // Index 1 is "All strings"; AllStrings() and SettingsChanged depend on this item order.
  mode_->setCurrentIndex(settings_.AllStrings ? 1 : 0);
  mode_->setToolTip(tr("One string at a time, or every string of the tuning from one strum."));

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
  // A saved name that matches no item leaves the first item selected, and CurrentTuning falls back
  // to the first tuning in the same way.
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
  // Each label is made the buddy of its field, so the ampersand access key in the caption moves
  // focus to that field.
  auto addRow = [&](const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    fields->addRow(label, field);
  };
  addRow(tr("&Reference A4:"), a4_);
  addRow(tr("T&uning:"), tuning_);
  addRow(tr("&Mode:"), mode_);
  addRow(tr("In-tune &zone:"), zone_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dial_, 1);
  layout->addWidget(panel_, 1);
  layout->addLayout(fields);
  layout->addWidget(status_);
  setTabOrder(a4_, tuning_);
  setTabOrder(tuning_, mode_);
  setTabOrder(mode_, zone_);

  // Connected only after the fields hold the loaded settings, so filling them in does not save or
  // redraw.
  connect(a4_, &QDoubleSpinBox::valueChanged, this, &TTunerWindow::SettingsChanged);
  connect(tuning_, &QComboBox::currentIndexChanged, this, &TTunerWindow::SettingsChanged);
  connect(zone_, &QDoubleSpinBox::valueChanged, this, &TTunerWindow::SettingsChanged);
  connect(mode_, &QComboBox::currentIndexChanged, this, &TTunerWindow::SettingsChanged);

  dial_->SetStrings(CurrentTuning().Strings, CurrentTuning().Spelling);
  dial_->SetInTuneCents(settings_.InTuneCents);
  panel_->SetInTuneCents(settings_.InTuneCents);
  UpdateMode();
  resize(440, 420);
  // The default size holds only until Hidden has saved a geometry.
  if (!settings_.Geometry.isEmpty()) restoreGeometry(settings_.Geometry);
}

TTunerWindow::~TTunerWindow() {
  StopListening();
  if (Tuner == this) Tuner = nullptr;
}

const tavro::TTuning& TTunerWindow::CurrentTuning() const {
  // If no tuning has this name, the first tuning (Chromatic) is used.
  const tavro::TTuning* t = tavro::FindTuning(tuning_->currentText().toStdString());
  return t ? *t : tavro::Tunings().front();
}

// Both checks are needed because the mode box keeps index 1 while it is disabled, so a saved "All
// strings" with Chromatic still acts as one string.
bool TTunerWindow::AllStrings() const { return mode_->currentIndex() == 1 && CurrentTuning().Strings.size() >= 2; }

void TTunerWindow::UpdateMode() {
  const tavro::TTuning& tuning = CurrentTuning();
  // Chromatic has no strings to strum.
  mode_->setEnabled(tuning.Strings.size() >= 2);
  const bool all = AllStrings();
  dial_->setVisible(!all);
  panel_->setVisible(all);
  if (!all) return;
  // The worker is reset only when the rows, the tuning name or A4 differ from what it was last set
  // up with; switching modes back and forth with the same tuning and A4 leaves it as it was.
  if (panel_->Rows() != static_cast<int>(tuning.Strings.size()) || strumTuning_ != tuning.Name ||
      strumA4Hz_ != settings_.A4Hz) {
    panel_->SetTuning(tuning);
    strumTuning_ = tuning.Name;
    strumA4Hz_ = settings_.A4Hz;
    strum_->Reset(static_cast<int>(estimator_->SampleRate()), tuning, settings_.A4Hz);
  }
}

void TTunerWindow::CaptureReset(int rate) {
  // This compares against the old estimator's rate, so it must run before the replacement below;
  // for example, going from 48000 to 44100 in All strings mode resets the worker at 44100.
  if (AllStrings() && rate != static_cast<int>(estimator_->SampleRate()))
    strum_->Reset(rate, CurrentTuning(), settings_.A4Hz);
  // A rate outside the bounds keeps the current estimator, which is then only reset.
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
  // A rate change goes through CaptureReset first, so the estimator, smoother and strum worker
  // restart at the new rate before this block is analysed.
  if (rate != estimator_->SampleRate()) CaptureReset(rate);
  // Only what is shown is analysed: the strum on the worker thread, one
  // string here.
  if (AllStrings()) {
    strum_->Feed(samples);
    return;
  }
  frames_.clear();
  estimator_->Feed(samples, frames_);
  if (frames_.empty()) return;
  std::optional<double> hz;
  // Every frame enters the smoother in order, but only the result after the last one is shown;
  // with four frames, the three earlier results are dropped.
  for (const tavro::TPitchFrame& frame : frames_) hz = smoother_.Add(frame.CentreSeconds, frame.Hz);
  ShowReading(hz);
}

void TTunerWindow::ShowReading(std::optional<double> hz) {
  // Kept so that SettingsChanged can read the same frequency again against a new A4, tuning or
  // zone.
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
  // Stored even while the mode box is disabled, so the choice returns when a tuning with strings
  // is picked again.
  settings_.AllStrings = mode_->currentIndex() == 1;
  settings_.Save();
  dial_->SetStrings(CurrentTuning().Strings, CurrentTuning().Spelling);
  dial_->SetInTuneCents(settings_.InTuneCents);
  panel_->SetInTuneCents(settings_.InTuneCents);
  UpdateMode();
  // Redraws the last reading with the new settings instead of waiting for the next block.
  ShowReading(shownHz_);
}

void TTunerWindow::Hidden() {
  settings_.Geometry = saveGeometry();
  settings_.Save();
}
