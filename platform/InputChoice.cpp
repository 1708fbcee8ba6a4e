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
  emit Changed(sourceName_);
}
