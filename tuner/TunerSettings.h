#pragma once
// The Tuner window's settings in the program's settings file
// (platform/Settings.h: $XDG_CONFIG_HOME/tavro/tavro.ini), group "Tuner":
//   Tuner/A4Hz         the reference A4, Hz, 400..480 in 0.1 Hz steps (440),
//                      stored with one decimal at most ("442.4")
//   Tuner/Tuning       the tuning's name as the list shows it ("Chromatic")
//   Tuner/InTuneCents  the in-tune zone's half width, cents, 0.5..25 in
//                      0.5 steps (3); a value between steps reads as the
//                      nearest step
//   Tuner/AllStrings   "true" for the "All strings" mode (every string from
//                      one strum), "false" for "One string" (false)
//   Tuner/Geometry     the window's place and size (QWidget::saveGeometry)
// Values outside their ranges, or a tuning the list does not have, read as
// the defaults. Read and written by the Tuner window on the user-interface
// thread: Load when it is made, Save after every change and when it hides.
#include <QByteArray>
#include <QString>

struct TTunerSettings {
  double A4Hz = 440.0;
  QString Tuning = QStringLiteral("Chromatic");
  double InTuneCents = 3.0;
  bool AllStrings = false;
  QByteArray Geometry;

  static TTunerSettings Load();
  // Writes the keys whose values differ from those last loaded or saved,
  // and only those, into the file as it is now (tavro_settings::Store): a
  // value another instance has saved meanwhile stays unless this one
  // changed the same key. A failed write is told by tavro_settings and
  // tried again at the next Save.
  void Save();

 private:
  struct TStored {
    QString A4Hz, Tuning, InTuneCents, AllStrings;
    QByteArray Geometry;
  };
  TStored Stored() const;  // the values as the file holds them
  TStored stored_;         // as last loaded or saved
};
