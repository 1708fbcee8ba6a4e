#pragma once
// The user's choice of capture source, remembered in the settings file
// (platform/Settings.h, key Input/Device) by the sound server's source name:
// the `device` property of the pulsesrc that the device monitor creates,
// which stays the same across runs and hot-plugs, unlike a list position or
// a display name (two null sinks' monitors share one).
//
// Every capture follows it: the note sampler's (sampler/CaptureSource.cpp)
// and the Tuner window's. A capture reads SourceName() when it starts and
// restarts on Changed. Setting the pulsesrc `device` property to the name
// (never a parse string) selects the source; "" keeps the server's default.
// A name the server does not have (IInputSources::Query) is captured as "".
//
// Owned by main() (app/RealServices) for the whole run and handed to the
// forms through TServices. User-interface thread only.
#include <QObject>
#include <QString>

class TInputChoice : public QObject {
  Q_OBJECT

 public:
  // Reads the remembered choice from the settings file.
  explicit TInputChoice(QObject* parent = nullptr);

  // The chosen source's name; "" for the system default.
  QString SourceName() const { return sourceName_; }

  // Remembers name ("" for the system default) in the settings file at once
  // and emits Changed when it differs from the current choice.
  void SetSourceName(const QString& name);

 signals:
  // The choice changed to name ("" = system default).
  void Changed(const QString& name);

 private:
  QString sourceName_;
};
