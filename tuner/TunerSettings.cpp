/*
 * Loads the Tuner keys, checking each against its range and snapping it to its step; a missing or
 * bad value keeps the default. stored_ records the values in the text form the file holds. Save
 * compares that text form with the current values and writes only the keys that changed. It moves
 * stored_ forward only when the write succeeds.
 */
#include "tuner/TunerSettings.h"

#include <QSettings>
#include <cmath>

#include "platform/Settings.h"

#include "tuner/NoteNames.h"
#include "tuner/TunerReadout.h"
#include "tuner/Tunings.h"

namespace {

const QString kA4Key = QStringLiteral("Tuner/A4Hz");
const QString kTuningKey = QStringLiteral("Tuner/Tuning");
const QString kZoneKey = QStringLiteral("Tuner/InTuneCents");
const QString kAllStringsKey = QStringLiteral("Tuner/AllStrings");
const QString kGeometryKey = QStringLiteral("Tuner/Geometry");

// Example: 442.43 with a step of 0.1 gives round(4424.3) × 0.1, which is 442.4.
double Snap(double value, double step) { return std::round(value / step) * step; }

}  // namespace

TTunerSettings TTunerSettings::Load() {
  TTunerSettings s;
  const auto settings = tavro_settings::Open();
  QSettings& file = *settings;
  bool ok = false;
  const double a4 = file.value(kA4Key).toDouble(&ok);
  // ok is false for a missing or non-numeric value, which leaves the default.
  if (ok && a4 >= tavro::kLowestA4Hz && a4 <= tavro::kHighestA4Hz) s.A4Hz = Snap(a4, tavro::kA4StepHz);
  const QString tuning = file.value(kTuningKey).toString();
  if (tavro::FindTuning(tuning.toStdString())) s.Tuning = tuning;
  const double zone = file.value(kZoneKey).toDouble(&ok);
  if (ok && zone >= tavro::kLeastInTuneCents && zone <= tavro::kMostInTuneCents)
    s.InTuneCents = Snap(zone, tavro::kInTuneStepCents);
  // Any text other than exactly "true" reads as false.
  s.AllStrings = file.value(kAllStringsKey).toString() == QStringLiteral("true");
  s.Geometry = file.value(kGeometryKey).toByteArray();
  s.stored_ = s.Stored();
  return s;
}

TTunerSettings::TStored TTunerSettings::Stored() const {
  // Comparing the values as the text they are stored as means a tiny floating-point difference
  // after snapping does not count as a change.
  return {tavro_settings::Number(Snap(A4Hz, tavro::kA4StepHz), 1), Tuning,
          tavro_settings::Number(Snap(InTuneCents, tavro::kInTuneStepCents), 1),
          AllStrings ? QStringLiteral("true") : QStringLiteral("false"), Geometry};
}

void TTunerSettings::Save() {
  const TStored now = Stored();
  QList<tavro_settings::TChange> changes;
  if (now.A4Hz != stored_.A4Hz) changes.append({kA4Key, now.A4Hz});
  if (now.Tuning != stored_.Tuning) changes.append({kTuningKey, now.Tuning});
  if (now.InTuneCents != stored_.InTuneCents) changes.append({kZoneKey, now.InTuneCents});
  if (now.AllStrings != stored_.AllStrings) changes.append({kAllStringsKey, now.AllStrings});
  // An empty geometry is never written, so one already in the file is not cleared.
  if (now.Geometry != stored_.Geometry && !now.Geometry.isEmpty()) changes.append({kGeometryKey, now.Geometry});
  // If the write fails, stored_ stays as it was, so the same changes are tried again at the next
  // Save.
  if (tavro_settings::Store(changes)) stored_ = now;
}
