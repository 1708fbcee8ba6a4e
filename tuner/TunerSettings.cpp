#include "tuner/TunerSettings.h"

#include <QSettings>
#include <cmath>

#include "platform/Settings.h"

#include "tuner/NoteNames.h"
#include "tuner/TunerReadout.h"
#include "tuner/Tunings.h"

TTunerSettings TTunerSettings::Load() {
  TTunerSettings s;
  const auto settings = tavro_settings::Open();
  QSettings& file = *settings;
  bool ok = false;
  const double a4 = file.value(QStringLiteral("Tuner/A4Hz")).toDouble(&ok);
  if (ok && a4 >= tavro::kLowestA4Hz && a4 <= tavro::kHighestA4Hz) s.A4Hz = std::round(a4 * 10.0) / 10.0;
  const QString tuning = file.value(QStringLiteral("Tuner/Tuning")).toString();
  if (tavro::FindTuning(tuning.toStdString())) s.Tuning = tuning;
  const double zone = file.value(QStringLiteral("Tuner/InTuneCents")).toDouble(&ok);
  if (ok && zone >= tavro::kLeastInTuneCents && zone <= tavro::kMostInTuneCents) s.InTuneCents = zone;
  s.Geometry = file.value(QStringLiteral("Tuner/Geometry")).toByteArray();
  return s;
}

void TTunerSettings::Save() const {
  const auto settings = tavro_settings::Open();
  QSettings& file = *settings;
  file.setValue(QStringLiteral("Tuner/A4Hz"), A4Hz);
  file.setValue(QStringLiteral("Tuner/Tuning"), Tuning);
  file.setValue(QStringLiteral("Tuner/InTuneCents"), InTuneCents);
  if (!Geometry.isEmpty()) file.setValue(QStringLiteral("Tuner/Geometry"), Geometry);
  file.sync();
}
