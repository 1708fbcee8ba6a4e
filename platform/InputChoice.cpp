/*
 * Keeps the chosen capture-source name in memory and writes it to the settings file only when it
 * changes. Resolve then decides, at each capture start, whether that name is present or the
 * default is used, warning once per loss.
 */
#include "platform/InputChoice.h"

#include "platform/Settings.h"

TInputChoice::TInputChoice(QObject* parent) : QObject(parent) {
  sourceName_ = tavro_settings::Open()->value(QLatin1String(tavro_settings::kInputDevice)).toString();
}

void TInputChoice::SetSourceName(const QString& name) {
  // An unchanged choice writes nothing: another instance may have chosen
  // since this one read the file.
  if (name == sourceName_) return;
  tavro_settings::Store({{QLatin1String(tavro_settings::kInputDevice), name.isEmpty() ? QVariant() : QVariant(name)}});
  sourceName_ = name;
  // A new choice re-arms the warning, so losing it later is reported again.
  lossTold_ = false;
  emit Changed(sourceName_);
}

QString TInputChoice::GoneText() {
  return QStringLiteral("The chosen input device is not connected.  Using the system default.");
}

TInputChoice::TResolved TInputChoice::Resolve(const std::optional<QList<TInputSource>>& present) {
  if (sourceName_.isEmpty() || !present) return {};
  for (const TInputSource& s : *present) {
    if (s.Name == sourceName_) {
      lossTold_ = false;
      return {sourceName_, false};
    }
  }
  const bool warn = !lossTold_;
  lossTold_ = true;
  return {QString(), warn};
}
