/*
 * Guards the size of the settings file before it is opened, writes lists of changes into a fresh
 * read of the file, formats numbers for storage, and passes problems to the user through one
 * TNotices object. Store calls Open for every write, so each write starts from the file as it is
 * on disk. The writeFailureTold flag is shared by all calls to Store, so that a run of failed
 * writes is reported only once.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>

namespace tavro_settings {

namespace {

// A write failure has been told and no write has succeeded since.
bool writeFailureTold = false;

QString SetAsideText(const QString& path, const QString& aside, bool moved) {
  if (moved)
    return QStringLiteral("The settings file %1 is larger than 1 MiB and was set aside as %2.  "
                          "Tavro uses the default settings.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
  return QStringLiteral("The settings file %1 is larger than 1 MiB and cannot be set aside.  "
                        "Tavro uses the default settings and does not save settings.")
      .arg(QDir::toNativeSeparators(path));
}

QString WriteFailureText(const QString& path) {
  return QStringLiteral("Tavro cannot save its settings in %1.  Changes last until Tavro closes.")
      .arg(QDir::toNativeSeparators(path));
}

}  // namespace

QString Path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
         QLatin1String(kOrganisation) + QLatin1Char('/') + QLatin1String(kApplication) + QStringLiteral(".ini");
}

std::unique_ptr<QSettings> Open() {
  const QString path = Path();
  const QFileInfo file(path);
  // QFileInfo gives size 0 for a missing file, so a first run goes straight to the normal open.
  if (file.size() > kMostBytes) {
    // rename(2) replaces an older set-aside file: one copy of the newest is kept.
    const QString aside = path + QLatin1String(kSetAsideSuffix);
    // std::rename returns 0 on success, and any other result counts as not moved.
    const bool moved = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    Notices().Tell(SetAsideText(path, aside, moved));
    // Not read at all: settings in memory only, and the writes fail (told once).
    if (!moved) return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganisation),
                                     QLatin1String(kApplication));
}

bool Store(const QList<TChange>& changes) {
  if (changes.isEmpty()) return true;
  const auto settings = Open();
  for (const TChange& c : changes) {
    if (c.Value.isValid())
      settings->setValue(c.Key, c.Value);
    else
      settings->remove(c.Key);
  }
  settings->sync();
  // The fileName check counts the fileless settings that Open returns for an unreadable file as a
  // failure, even when status() reports no error.
  if (settings->status() == QSettings::NoError && !settings->fileName().isEmpty()) {
    // The flag is cleared after a success, so the next failure is reported again.
    writeFailureTold = false;
    return true;
  }
  if (!writeFailureTold) Notices().Tell(WriteFailureText(Path()));
  writeFailureTold = true;
  return false;
}

QString Number(double value, int decimals) {
  // The value is rounded first and then printed with fixed decimals: 442.4000001 with one decimal
  // gives "442.4", and 3.0 with two decimals prints "3.00" and is trimmed to "3".
  const double scale = std::pow(10.0, decimals);
  QString text = QString::number(std::round(value * scale) / scale, 'f', decimals);
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A small negative value can round to "-0", for example -0.04 with one decimal giving "-0.0" and
  // then "-0", so it is written as "0".
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text;
}

void TNotices::Tell(const QString& text) {
  // When no slot is connected to Problem, the text is queued so that a listener connected later
  // still sees it.
  if (isSignalConnected(QMetaMethod::fromSignal(&TNotices::Problem)))
    emit Problem(text);
  else
    pending_.append(text);
}

QStringList TNotices::TakePending() {
  QStringList taken;
  // Swapping hands over the queued texts and leaves pending_ empty in one step.
  taken.swap(pending_);
  return taken;
}

TNotices& Notices() {
  // A function-local static is created at the first call and lives until the program ends.
  static TNotices notices;
  return notices;
}

}  // namespace tavro_settings
