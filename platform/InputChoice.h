#pragma once
// The user's choice of capture source, remembered in the settings file
// (platform/Settings.h, key Input/Device) by the sound server's source name:
// the `device` property of the pulsesrc that the device monitor creates,
// which stays the same across runs and hot-plugs, unlike a list position or
// a display name (two null sinks' monitors share one).
//
// Every capture follows it: the note sampler's (sampler/CaptureSource.cpp)
// and the Tuner window's. A capture asks Resolve which source to open when
// it starts and restarts on Changed. Setting the pulsesrc `device` property
// to the name (never a parse string) selects the source; "" keeps the
// server's default. A name the server does not have (IInputSources::Query)
// is captured as "", and the user is told once (GoneText), whichever
// capture finds it missing first.
//
// Owned by main() (app/RealServices) for the whole run and handed to the
// forms through TServices. User-interface thread only.
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/InputSources.h"

class TInputChoice : public QObject {
  Q_OBJECT

 public:
  // Reads the remembered choice from the settings file.
  explicit TInputChoice(QObject* parent = nullptr);

  // The chosen source's name; "" for the system default.
  QString SourceName() const { return sourceName_; }

  // When name ("" for the system default) differs from the current choice:
  // remembers it in the settings file at once (that key alone, see
  // tavro_settings::Store) and emits Changed. The same name writes nothing,
  // so an OK in Preferences that changed nothing keeps another instance's
  // choice in the file.
  void SetSourceName(const QString& name);

  // The warning shown once when the chosen source is missing.
  static QString GoneText();

  struct TResolved {
    QString Source;     // what to capture from: the chosen name, or "" (the default)
    bool Warn = false;  // show GoneText() now (once per loss)
  };
  // Which source a capture opens, given the server's sources now (present;
  // std::nullopt when it did not answer, which leaves the choice to the
  // default and says nothing). The chosen source when the server has it;
  // else "" and Warn the first time it is found missing since it was last
  // present, chosen again or its loss was reported (LossTold).
  TResolved Resolve(const std::optional<QList<TInputSource>>& present);

  // A capture on the chosen source lost it and has said so: the fallback
  // that follows is silent.
  void LossTold() { lossTold_ = true; }

 signals:
  // The choice changed to name ("" = system default).
  void Changed(const QString& name);

 private:
  QString sourceName_;
  bool lossTold_ = false;  // the user knows the chosen source is gone
};
