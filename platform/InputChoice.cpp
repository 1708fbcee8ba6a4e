#include "platform/InputChoice.h"

#include "platform/Settings.h"

TInputChoice::TInputChoice(QObject* parent) : QObject(parent) {
  sourceName_ = tavro_settings::Open()->value(QLatin1String(tavro_settings::kInputDevice)).toString();
}

void TInputChoice::SetSourceName(const QString& name) {
  {
    auto settings = tavro_settings::Open();
    if (name.isEmpty()) settings->remove(QLatin1String(tavro_settings::kInputDevice));
    else settings->setValue(QLatin1String(tavro_settings::kInputDevice), name);
    settings->sync();
  }
  if (name == sourceName_) return;
  sourceName_ = name;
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
