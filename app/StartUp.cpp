#include "app/StartUp.h"

#include <QCoreApplication>

#include "app/AbUnit.h"
#include "app/MainUnit.h"
#include "app/SpUnit.h"
#include "chords/ChordFinder.h"
#include "chords/FretUnit.h"
#include "sampler/AudUnit.h"
#include "platform/SharedCapture.h"
#include "tuner/TunerWindow.h"

TTavroForms::TTavroForms(const TServices& services, std::unique_ptr<TSplashForm> splash) {
  // Created first, Main is the main form; its window exists from here on.
  main_ = std::make_unique<TMain>(services);
  QObject::connect(main_.get(), &TMain::Closed, QCoreApplication::instance(), &QCoreApplication::quit,
                   Qt::QueuedConnection);
  fretboard_ = std::make_unique<TFretboard>();
  Fretboard = fretboard_.get();
  aboutBox_ = std::make_unique<TAboutBox>();
  AboutBox = aboutBox_.get();
  audioInput_ = std::make_unique<TAudioInput>();
  AudioInput = audioInput_.get();
  // One stream of the chosen input device for every listening window; it
  // moves to a new choice at once.
  listening_ = std::make_unique<TSharedCapture>(services.PreciseCapture);
  listening_->SetInput(services.InputSources, services.InputChoice, services.Dialogs);
  tuner_ = std::make_unique<TTunerWindow>(listening_.get(), services.Help);
  Tuner = tuner_.get();
  // View > Tuner's check follows the window, and its shortcut works in it too.
  QObject::connect(Tuner, &TTunerWindow::VisibilityChanged, main_->Tuner1, &QAction::setChecked);
  Tuner->addAction(main_->Tuner1);
  chordFinder_ = std::make_unique<TChordFinder>(listening_.get(), services.Help, services.FileDialogs);
  ChordFinder = chordFinder_.get();
  // The same for View > Chord Finder.
  QObject::connect(ChordFinder, &TChordFinder::VisibilityChanged, main_->ChordFinder1, &QAction::setChecked);
  ChordFinder->addAction(main_->ChordFinder1);
  for (QWidget* side : {static_cast<QWidget*>(Fretboard), static_cast<QWidget*>(AudioInput),
                        static_cast<QWidget*>(Tuner), static_cast<QWidget*>(ChordFinder)}) {
    side->setAttribute(Qt::WA_QuitOnClose, false);
  }
  // The splash form goes before the loop starts.
  if (splash) splash->hide();
  splash.reset();
}

TTavroForms::~TTavroForms() {
  chordFinder_.reset();
  ChordFinder = nullptr;
  tuner_.reset();
  Tuner = nullptr;
  listening_.reset();
  audioInput_.reset();
  AudioInput = nullptr;
  aboutBox_.reset();
  AboutBox = nullptr;
  fretboard_.reset();
  Fretboard = nullptr;
  main_.reset();
}
