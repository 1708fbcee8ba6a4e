/*
 * Builds the Input Device dialog and keeps its list in step with the live sources. The constructor
 * creates the widgets and fills the list once. When sources are given, it refills the list on each
 * SourcesChanged, and watching runs from construction to destruction. Fill rebuilds every entry
 * and reselects selected_, which only the user's changes update, guarded by filling_. AddMissing
 * keeps the remembered and selected names listed while they are absent.
 */
#include "app/Preferences.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

#include "platform/InputSources.h"

TPreferences::TPreferences(IInputSources* sources, const QString& chosen, QWidget* parent)
    : QDialog(parent), sources_(sources), chosen_(chosen) {
  setObjectName(QStringLiteral("Preferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  InputDevice = new QComboBox(this);
  InputDevice->setObjectName(QStringLiteral("InputDevice"));
  InputDevice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  InputDevice->setMinimumContentsLength(28);
  InputDevice->setToolTip(QStringLiteral("The sound input the note sampler and the tuner listen to."));
  InputDeviceLabel = new QLabel(QStringLiteral("&Input Device:"), this);
  InputDeviceLabel->setBuddy(InputDevice);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(InputDeviceLabel, InputDevice);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Buttons);

  // selected_ must be set before the first Fill, which reselects it.
  selected_ = chosen_;
  Fill();
  connect(InputDevice, &QComboBox::currentIndexChanged, this, [this] {
    // Clearing and refilling the list fires this signal too; filling_ keeps those changes out of
    // selected_, so a hot-plug refill never loses the user's pick.
    if (!filling_) selected_ = ChosenSource();
  });
  if (sources_) {
    connect(sources_, &IInputSources::SourcesChanged, this, &TPreferences::Fill);
    sources_->StartWatching();
  }
}

TPreferences::~TPreferences() {
  if (sources_) sources_->StopWatching();
}

QString TPreferences::ChosenSource() const { return InputDevice->currentData().toString(); }

bool TPreferences::SelectSource(const QString& name) {
  const int index = InputDevice->findData(name);
  if (index < 0) return false;
  InputDevice->setCurrentIndex(index);
  return true;
}

void TPreferences::Fill() {
  const QList<TInputSource> list = sources_ ? sources_->Sources() : QList<TInputSource>();
  QSet<QString> seen, shared;
  // A description seen a second time lands in shared, so with two sources both described "USB
  // Audio", each gets its server name in brackets.
  for (const TInputSource& s : list) (seen.contains(s.Description) ? shared : seen).insert(s.Description);

  filling_ = true;
  InputDevice->clear();
  InputDevice->addItem(QLatin1String(kSystemDefault), QString());
  for (const TInputSource& s : list) {
    QString text = s.Description;
    if (shared.contains(s.Description)) text += QStringLiteral(" [%1]").arg(s.Name);
    if (s.Monitor) text += QStringLiteral(" (monitor)");
    InputDevice->addItem(text, s.Name);
    // texts_ is never cleared, so a source that goes away keeps its last text for AddMissing.
    texts_.insert(s.Name, text);
  }
  AddMissing(chosen_);
  if (selected_ != chosen_) AddMissing(selected_);
  if (!SelectSource(selected_)) SelectSource(QString());
  filling_ = false;
}

void TPreferences::AddMissing(const QString& name) {
  if (name.isEmpty() || InputDevice->findData(name) >= 0) return;
  InputDevice->addItem(QStringLiteral("%1 (not connected)").arg(texts_.value(name, name)), name);
}
