#pragma once
// The Tuner window's settings in the program's settings file
// (platform/Settings.h: $XDG_CONFIG_HOME/tavro/tavro.ini), group "Tuner":
//   Tuner/A4Hz         the reference A4, Hz, 400..480 in 0.1 Hz steps (440)
//   Tuner/Tuning       the tuning's name as the list shows it ("Chromatic")
//   Tuner/InTuneCents  the in-tune zone's half width, cents, 0.5..25 (3)
//   Tuner/Geometry     the window's place and size (QWidget::saveGeometry)
// Values outside their ranges, or a tuning the list does not have, read as
// the defaults. Read and written by the Tuner window on the user-interface
// thread.
#include <QByteArray>
#include <QString>

struct TTunerSettings {
  double A4Hz = 440.0;
  QString Tuning = QStringLiteral("Chromatic");
  double InTuneCents = 3.0;
  QByteArray Geometry;

  static TTunerSettings Load();
  void Save() const;
};
