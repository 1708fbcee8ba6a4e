#pragma once
// The control form on a scripted wave device, for the capture and data
// handler tests: the form, the side windows its handlers feed, recording
// dialogs, and helpers to hand the device's posted notifications to the form.
// Tests run in <build>/share/tavro, where the shipped data is staged, as the
// program does (it opens its data files by bare name).
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/MainUnit.h"
#include "chords/FretUnit.h"
#include "sampler/AudUnit.h"
#include "support/Recorders.h"
#include "support/ScriptedWaveInput.h"

namespace tavro_test {

inline constexpr const char* kNoDevices = "There are no wave devices on this PC.  Check hardware.";
inline constexpr const char* kOpenError = "There was an error opening the wave device.  Check hardware.";
inline constexpr const char* kStartError = "There was an error starting recording.  Check hardware.";
inline constexpr const char* kPrepareError = "There was an error preparing a wave header.  Check hardware.";
inline constexpr const char* kAddError = "There was an error adding a wave buffer.  Check hardware.";
inline constexpr const char* kUnprepareError = "There was an error unpreparing a wave header.  Check hardware.";

// Moves the process into the staged data folder; false when it is missing.
inline bool EnterDataFolder() {
  const QString dir = qEnvironmentVariable("TAVRO_BINARY_DIR") + "/share/tavro";
  return QDir::setCurrent(dir);
}

struct CaptureFixture {
  ScriptedWaveInput device;
  RecordingDialogs dialogs;
  RecordingHelp help;
  ScriptedFileDialogs files;
  std::unique_ptr<TFretboard> fretboard;
  std::unique_ptr<TAudioInput> audioInput;
  std::unique_ptr<TMain> form;

  // Creates the side windows and then the form (whose FormCreate runs the
  // device check with deviceCheckResult).
  explicit CaptureFixture(int deviceCheckResult = kWaveOk) {
    device.deviceCheckResult = deviceCheckResult;
    fretboard = std::make_unique<TFretboard>();
    Fretboard = fretboard.get();
    audioInput = std::make_unique<TAudioInput>();
    AudioInput = audioInput.get();
    TServices services;
    services.WaveInput = &device;
    services.Dialogs = &dialogs;
    services.Help = &help;
    services.FileDialogs = &files;
    form = std::make_unique<TMain>(services);
  }
  ~CaptureFixture() {
    form.reset();
    AudioInput = nullptr;
    audioInput.reset();
    Fretboard = nullptr;
    fretboard.reset();
  }

  // Hands every notification the device has posted to the form (and those
  // its handlers post in turn) to the form, as the event loop would.
  void Notify() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(form.get(), TWaveEvent::EventType());
  }
  QString Caption() const { return form->Sample->text(); }
  QStringList Messages() const {
    QStringList texts;
    for (const auto& m : dialogs.shown) texts << m.text;
    return texts;
  }
  // Start through the button, with the open notification handled.
  void StartAndQueue() {
    form->SampleClick();
    Notify();
  }

};

}  // namespace tavro_test
