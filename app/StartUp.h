#pragma once
// The forms of one run of the program, created in their fixed start-up
// order and destroyed in the reverse one. Used by main() with the real
// platform services and by the tests with recorders, so both go through the
// same start-up steps:
//   - Main (its FormCreate runs here and may show start-up messages while
//     the splash form is still on screen), Fretboard, AboutBox, AudioInput,
//     the shared precise capture (on the services' precise capture, following
//     the input choice), Tuner (listening to it; View > Tuner's check follows it),
//     ChordFinder (listening to it too; View > Chord Finder's check follows it),
//     each published through its global instance pointer;
//   - the splash form is hidden and destroyed;
//   - closing the control form (File > Exit, the close box, Alt+F4) ends the
//     application's event loop; closing the side windows never does.
// The main form is not shown here: main() shows it when the loop starts.
#include <memory>

#include "platform/Services.h"

class TMain;
class TFretboard;
class TAboutBox;
class TAudioInput;
class TSplashForm;
class TTunerWindow;
class TChordFinder;
class TSharedCapture;

class TTavroForms {
 public:
  // services: handed to the control form (not owned; they must outlive this
  // object). splash: the splash form on screen during start-up, or nullptr.
  TTavroForms(const TServices& services, std::unique_ptr<TSplashForm> splash);
  // ChordFinder, Tuner, the shared capture, AudioInput, AboutBox, Fretboard, then Main last: its FormDestroy stops a
  // running capture before the capture memory goes. The globals are cleared.
  ~TTavroForms();
  TTavroForms(const TTavroForms&) = delete;
  TTavroForms& operator=(const TTavroForms&) = delete;

  TMain* MainForm() const { return main_.get(); }
  TFretboard* FretboardForm() const { return fretboard_.get(); }
  TAboutBox* AboutForm() const { return aboutBox_.get(); }
  TAudioInput* AudioInputForm() const { return audioInput_.get(); }
  TTunerWindow* TunerForm() const { return tuner_.get(); }
  TChordFinder* ChordFinderForm() const { return chordFinder_.get(); }
  TSharedCapture* Listening() const { return listening_.get(); }

 private:
  std::unique_ptr<TMain> main_;
  std::unique_ptr<TFretboard> fretboard_;
  std::unique_ptr<TAboutBox> aboutBox_;
  std::unique_ptr<TAudioInput> audioInput_;
  std::unique_ptr<TSharedCapture> listening_;  // outlives the windows that listen to it
  std::unique_ptr<TTunerWindow> tuner_;
  std::unique_ptr<TChordFinder> chordFinder_;
};
