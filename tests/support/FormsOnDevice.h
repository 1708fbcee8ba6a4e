#pragma once
// The control form and the two side windows its data handler feeds, on a
// given wave input device (and, for the media player page, a given media
// back-end factory), with recording dialogs, help and file dialogs: what the
// form tests and the capture benchmarks drive. The side windows are made
// first and published through their global pointers, so the form's handlers
// find them; on destruction the form goes first (its FormDestroy stops a
// running capture), then the windows, and the globals are cleared.
//
// A fixture that owns its device holds it in a base class listed before this
// one, so the device is made before the form and outlives it.
#include <memory>

#include "app/MainUnit.h"
#include "chords/FretUnit.h"
#include "platform/WaveInput.h"
#include "player/backends/MediaBackend.h"
#include "sampler/AudUnit.h"
#include "tests/support/Recorders.h"

namespace tavro_test {

struct FormsOnDevice {
  RecordingDialogs dialogs;
  RecordingHelp help;
  ScriptedFileDialogs files;
  std::unique_ptr<TFretboard> fretboard;
  std::unique_ptr<TAudioInput> audioInput;
  std::unique_ptr<TMain> form;

  // Creating the form runs its FormCreate, with the device check. media: the
  // media player page's back ends; sources and choice: the input device
  // services (not owned; null: none, so capture uses the server's default).
  explicit FormsOnDevice(IWaveInput& device, IMediaBackendFactory* media = nullptr, IInputSources* sources = nullptr,
                         TInputChoice* choice = nullptr) {
    fretboard = std::make_unique<TFretboard>();
    Fretboard = fretboard.get();
    audioInput = std::make_unique<TAudioInput>();
    AudioInput = audioInput.get();
    TServices services;
    services.WaveInput = &device;
    services.Dialogs = &dialogs;
    services.Help = &help;
    services.FileDialogs = &files;
    services.Media = media;
    services.InputSources = sources;
    services.InputChoice = choice;
    form = std::make_unique<TMain>(services);
  }
  ~FormsOnDevice() {
    form.reset();
    AudioInput = nullptr;
    audioInput.reset();
    Fretboard = nullptr;
    fretboard.reset();
  }
  FormsOnDevice(const FormsOnDevice&) = delete;
  FormsOnDevice& operator=(const FormsOnDevice&) = delete;
};

}  // namespace tavro_test
