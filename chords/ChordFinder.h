#pragma once
// The Chord Finder window "Chord Finder": names the chord being played. It
// listens to the shared precise capture (TSharedCapture) while it is shown,
// and the chord recogniser (chords/ChordRecogniser.h) runs on a worker
// thread of its own (TChordWorker) over the chord library read from
// "Chordlst.dat" and "Chord.dat" in the current directory (at the first
// show). It shows:
//  - the chord's name in a bold font three times the window's, its notes
//    (pitch classes) below, and the chord list's fingering for that name
//    drawn as the fretboard window draws it (TFretView); no name and a bare
//    neck while no chord sounds;
//  - the history of the last kHistoryLength chords heard, each with its
//    time (seconds of listening since the window was created or the
//    history cleared) and name; "Clear" empties it, "Save..." writes it;
//  - the line about the input ("No input: ...") the shared capture tells,
//    or why the chord library could not be read.
//
// A reset of the stream (a new capture, a stall, a loss) clears the name.
// Keyboard: the buttons' access keys, F1 opens the help topic kHelpContext,
// Escape hides the window.
//
// Created hidden at start-up as the one instance ChordFinder
// (app/StartUp.cpp); View > Chord Finder shows and hides it.
// User-interface thread only.
#include <memory>
#include <span>
#include <vector>

#include "chords/ChordLibrary.h"
#include "platform/FileDialogs.h"
#include "platform/ListeningWindow.h"

class IHelpViewer;
class QLabel;
class QListWidget;
class QPushButton;
class TChordWorker;
class TFretView;
namespace tavro {
struct TChordEvent;
}

class TChordFinder : public TListeningWindow {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 330;    // the Chord Finder help topic
  static constexpr int kHistoryLength = 20;   // chords kept in the history

  // capture, help, dialogs: not owned; any may be null (nothing heard, no
  // help, no save).
  TChordFinder(TSharedCapture* capture, IHelpViewer* help, IFileDialogs* dialogs, QWidget* parent = nullptr);
  ~TChordFinder() override;

  // Feeds samples at rate Hz (8000..96000) as the capture does.
  void Feed(std::span<const float> samples, int rate);

  // "Save...": asks for a file and writes the history to it, one line per
  // chord, oldest first: the time in seconds with 3 decimals, a tab, the
  // name, CR LF. The save is all or nothing (tavro::SaveFileBytes); a
  // failure raises "Cannot create file <name>.  <the system's reason>",
  // which the application's default error box shows.
  void SaveHistory();
  // "Clear": empties the history; times count from here.
  void ClearHistory();
  // The history's text as saved.
  std::string HistoryText() const;

  QLabel* NameLabel() const { return name_; }
  QLabel* NotesLabel() const { return notes_; }
  TFretView* Neck() const { return neck_; }
  QListWidget* History() const { return history_; }
  QPushButton* ClearButton() const { return clear_; }
  QPushButton* SaveButton() const { return save_; }
  QLabel* StatusLabel() const { return status_; }

 private:
  struct THeard {
    double Seconds;  // since the history's origin
    QString Name;
  };
  void CaptureReset(int rate) override;
  void CaptureBlock(std::span<const float> samples, int rate) override;
  void CaptureStatus(const QString& line) override;
  void Showing() override;  // reads the chord library at the first show
  void LoadLibrary();
  void ShowEvent(const tavro::TChordEvent& event);
  void ShowChord(int chord);
  void ShowStatus();

  IFileDialogs* dialogs_;
  TSaveDialog saveDialog_;
  tavro::TChordLibrary library_;
  bool loaded_ = false;
  std::unique_ptr<TChordWorker> worker_;
  int rate_ = 0;                // the analysis' rate, Hz (0: none yet)
  double heardSeconds_ = 0.0;   // seconds of audio fed since the window was created
  double streamStart_ = 0.0;    // heardSeconds_ when the analysis was last reset
  double origin_ = 0.0;         // heardSeconds_ when the history was last cleared
  std::vector<THeard> heard_;   // the history, oldest first
  QString captureLine_;
  QLabel* name_ = nullptr;
  QLabel* notes_ = nullptr;
  TFretView* neck_ = nullptr;
  QListWidget* history_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* status_ = nullptr;
};

// The one instance, set by app/StartUp.cpp while the forms exist (else null).
extern TChordFinder* ChordFinder;
