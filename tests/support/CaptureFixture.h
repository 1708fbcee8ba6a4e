#pragma once
// The shared form fixture: the control form on a scripted wave device, with
// the side windows its handlers feed, recording dialogs, scripted file
// dialogs and, for the media page, the media back ends a test gives; and
// helpers to hand the device's posted notifications to the form. The
// capture tests run in <build>/share/tavro, where the shipped data is
// staged, as the program does (it opens its data files by bare name); other
// form tests in a folder of their own.
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/MainUnit.h"
#include "tests/support/FormsOnDevice.h"
#include "tests/support/ScriptedWaveInput.h"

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

// The scripted device, made before the forms that use it.
struct ScriptedDevice {
  explicit ScriptedDevice(int deviceCheckResult) { device.deviceCheckResult = deviceCheckResult; }
  ScriptedWaveInput device;
};

struct CaptureFixture : ScriptedDevice, FormsOnDevice {
  // The form's FormCreate runs the device check with deviceCheckResult.
  // media: the media player page's back ends (not owned; null: none).
  explicit CaptureFixture(int deviceCheckResult = kWaveOk, IMediaBackendFactory* media = nullptr)
      : ScriptedDevice(deviceCheckResult), FormsOnDevice(device, media) {}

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
