#pragma once
// The program's settings file, shared by every window that keeps a setting
// (the input device choice, the Tuner window's own keys): an INI file in the
// XDG config folder, $XDG_CONFIG_HOME/tavro/tavro.ini (~/.config/tavro/tavro.ini).
//
// Keys are "Group/Key", one group a concern. Known keys:
//   Input/Device   the sound server's source name to capture from; absent or
//                  "" for the server's default source (TInputChoice)
//   Tuner/...      the Tuner window's own settings (its room names them)
//
// Several program instances share the file. Each writer stores only the keys
// its user changed (Store), into a fresh read of the file, so one instance
// never puts back values that another has changed since. Reading and
// writing say what went wrong once, through Notices():
// - a file larger than kMostBytes is set aside beside it (renamed to
//   "tavro.ini.too-large") before anything parses it, and the defaults are
//   used;
// - a write that fails (a read-only config folder, a full disk) is told
//   once, and again only after a write has succeeded in between.
// User-interface thread only.
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace tavro_settings {

inline constexpr const char* kOrganisation = "tavro";  // the folder under $XDG_CONFIG_HOME
inline constexpr const char* kApplication = "tavro";   // the file name, with ".ini"

// The input device choice (TInputChoice).
inline constexpr const char* kInputDevice = "Input/Device";

// Larger files (bytes) are set aside unread: settings take a few hundred
// bytes, and parsing a huge file on every change would stall the window.
inline constexpr std::int64_t kMostBytes = 1 << 20;
// What a set-aside file's name gets appended.
inline constexpr const char* kSetAsideSuffix = ".too-large";

// The settings file's path ($XDG_CONFIG_HOME/tavro/tavro.ini).
QString Path();

// The settings file, INI format, user scope, as it is on disk now; an
// oversized file is set aside first (a file that cannot be set aside is not
// read either: the settings are then empty and nothing is written).
std::unique_ptr<QSettings> Open();

// One key to write: Value, or the key's removal when Value is invalid
// (QVariant()).
struct TChange {
  QString Key;
  QVariant Value;
};
// Writes changes into the file as it is on disk now, leaving every other key
// as it is there. True when the file was written (or changes is empty);
// false after telling the failure (once, see above).
bool Store(const QList<TChange>& changes);

// A number as the file shows it: decimals digits after the point at most,
// trailing zeros dropped ("442.4", "3", "2.5"), so that a value stepped in
// a spin box is stored without float noise.
QString Number(double value, int decimals);

// The problems found with the settings file, in words for the user. A
// problem found before anyone listens (at start-up) waits in Pending() for
// the first listener. Owned by the program; user-interface thread only.
class TNotices : public QObject {
  Q_OBJECT

 public:
  // Tells text now to the listeners of Problem, or keeps it for
  // TakePending when there are none yet.
  void Tell(const QString& text);
  // The problems told while nobody listened, oldest first; clears them.
  QStringList TakePending();

 signals:
  void Problem(const QString& text);

 private:
  QStringList pending_;
};
TNotices& Notices();

}  // namespace tavro_settings
