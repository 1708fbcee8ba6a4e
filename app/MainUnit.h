#pragma once
// The control form "Control Form": three pages (Note Sampler, Media Player,
// Chord Reference), the menu, and the sampler state shared by the note
// sampler, the chord reference and the fretboard.
//
// One class, as the program has one control form. The declaration lives here;
// each room defines the handlers that belong to it:
//   app/MainUnit.cpp        layout, menus, help, About, Exit
//   sampler/Capture.cpp     FormCreate/FormDestroy (wave part), SampleClick,
//                           StartSampling, StopSampling, open/close events
//   sampler/CaptureSource.cpp  the input device capture records from, and
//                           the restart when the choice changes
//   app/Preferences.cpp     the Preferences dialog (Preferences1Click is in MainUnit.cpp)
//   sampler/DataHandler.cpp the data-notification handler
//   sampler/Display.cpp     ShowLevel, ShowNote, WriteBClick, ClearTab, Button2Click
//   sampler/NoteLookup.cpp  FindNote, AnalyseBuffer
//   sampler/InputView.cpp   ShowInput1Click
//   chords/ChordRef.cpp     LoadChordList, ComboBox1Change
//   chords/Fingering.cpp    MarkFingering, Fretboard1Click
//   player/MediaPage.cpp    Open1Click, OpenCD1Click, Timer1Timer
//   tuner/TunerMenu.cpp     Tuner1Click
//   chords/ChordFinderMenu.cpp  ChordFinder1Click
#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/FileDialogs.h"
#include "platform/Services.h"
#include "platform/WaveInput.h"
#include "sampler/BufferAnalysis.h"
#include "sampler/NoteEntry.h"
#include "spectrum/Fourier.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;
class TGauge;
class TMediaPlayer;

class TMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMain(const TServices& services, QWidget* parent = nullptr);
  ~TMain() override;

  // --- published components, in their declared order ---
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Exit1 = nullptr;
  TOpenDialog OpenDialog1;
  QTimer* Timer1 = nullptr;
  QAction* OpenCD1 = nullptr;
  TFastFourier FFT1;
  QMenu* View1 = nullptr;
  QAction* ShowInput1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;
  QAction* HowtoUseHelp1 = nullptr;
  QAction* Guide1 = nullptr;
  QAction* SearchforHelpOn1 = nullptr;
  QAction* Procedures1 = nullptr;
  QAction* Index1 = nullptr;
  QAction* Contents1 = nullptr;
  TSaveDialog SaveDialog1;
  QTabWidget* PageControl1 = nullptr;
  QWidget* NoteSampler = nullptr;
  TGauge* Gauge1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* NoteBox = nullptr;
  QPushButton* Sample = nullptr;
  QPushButton* WriteB = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QWidget* FilePlayer = nullptr;
  TGauge* Gauge2 = nullptr;
  TMediaPlayer* MediaPlayer1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QWidget* ChordRef = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QAction* N1 = nullptr;           // separator of the File menu
  QAction* Frestboard1 = nullptr;  // View > "&Fretboard"
  QAction* Preferences1 = nullptr; // File > "&Preferences...": the input device
  QAction* Tuner1 = nullptr;       // View > "&Tuner" (Ctrl+T), checked while the Tuner window shows
  QAction* ChordFinder1 = nullptr; // View > "&Chord Finder" (Ctrl+Shift+K), checked while the Chord Finder shows

  // --- published handlers ---
  void FormCreate();
  void FormDestroy();
  void SampleClick();
  void Open1Click();
  void Timer1Timer();
  void OpenCD1Click();
  void Exit1Click();
  void ShowInput1Click();
  void WriteBClick();
  void Fretboard1Click();
  // View > Tuner: shows the Tuner window (and brings it to the front) when
  // the item becomes checked, hides it when unchecked.
  void Tuner1Click();
  // View > Chord Finder: shows the Chord Finder window (and brings it to the
  // front) when the item becomes checked, hides it when unchecked.
  void ChordFinder1Click();
  void ComboBox1Change();
  void Contents1Click();
  void SearchforHelpOn1Click();
  void HowtoUseHelp1Click();
  void Index1Click();
  void About1Click();
  void Guide1Click();
  void ClearTab();
  void Button2Click();
  // File > Preferences...: the Preferences dialog, modal; OK stores the
  // input device choice (TServices::InputChoice), which capture follows.
  void Preferences1Click();

  // --- methods ---
  void StartSampling();
  void StopSampling();
  // Analyses the 2048 samples into Level and PeakBin; true for a loud buffer.
  bool AnalyseBuffer(std::span<const std::uint8_t, tavro::kSamplesPerBuffer> buffer);
  // Wave device notifications (posted TWaveEvents).
  void WaveOpenNotify();
  void WaveDataNotify();
  void WaveCloseNotify();
  // Fills ComboBox1 from "Chordlst.dat" (a step of FormCreate).
  void LoadChordList();
  // The source capture records from: the chosen input device while the
  // sound server has it, else "" (the server's default). The first time the
  // chosen device is found missing, says so once in a warning, unless the
  // loss of capture was already reported (TInputChoice::Resolve). Asks the
  // server (bounded).
  std::string CaptureSource();
  // The input device choice changed: a running capture restarts on the new
  // device, keeping the sampler's state (list, writing, windows).
  void InputChoiceChanged();
  // A problem with the settings file (tavro_settings::Notices: a file set
  // aside at start, a save that failed in Preferences or the Tuner window),
  // shown as a warning once the handler that met it has returned.
  void SettingsProblem(const QString& text);
  // Shows text (Latin-1, one of the form's fixed messages) in the message
  // dialog as an error; returns when the user has closed it. Used by the
  // capture (sampler/Capture.cpp) and the chord files (chords/ChordRef.cpp).
  void ShowError(const char* text) const;

  const TServices& Services() const { return services_; }

  // The help context of a page (305, 310, 315), kept as the dynamic property
  // "helpContext" on the page widgets; 0 (or no property) means none.
  static constexpr const char* kHelpContextProperty = "helpContext";
  // The first non-zero help context from widget up through its parents, or
  // 0 when none has one (the F1 rule; the page tabs themselves have none).
  static int HelpContextOf(const QWidget* widget);

 signals:
  // Emitted when the control form has closed (File > Exit, the close box,
  // Alt+F4); main() ends the message loop on it. Side windows never do.
  void Closed();

 public:
  // --- sampler state (read by the unit's routines and by tests) ---
  TWaveHeader* WaveHdr = nullptr;
  std::uint8_t* WaveData = nullptr;  // the one sample buffer
  std::unique_ptr<TWaveHeader> HdrMem;
  std::unique_ptr<std::uint8_t[]> DataMem;
  std::uint32_t BufferSize = 0;
  TWaveHandle WaveIn = 0;
  TWaveFormat WaveFormat;
  bool Recording = false;
  bool ShowInput = false;
  bool ShowFretboard = false;
  std::int32_t PeakBin = 0;
  TNoteEntry Current;
  std::uint32_t Level = 0;
  bool Writing = false;
  // Set by FindNote when "Notes.dat" is missing or unusable (it has warned
  // once); the rest of the capture run's loud buffers skip the lookup and
  // blank the note box. Cleared by StartSampling, so the next run looks (and
  // warns) again.
  bool NoteTableFailed = false;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void BuildLayout();
  void BuildMenu();
  TServices services_;
  int comboIndexSeen_ = -1;  // ComboBox1's index at its last reported change
};

// The form instances, created at start-up in this order and owned by the
// application for the whole run.
class TFretboard;
class TAboutBox;
class TAudioInput;
extern TMain* Main;
extern TFretboard* Fretboard;
extern TAboutBox* AboutBox;
extern TAudioInput* AudioInput;

// Routines of the control form's unit; they reach the state through Main.
void FindNote();       // the note table row for Main->PeakBin into Main->Current
void ShowLevel();      // Gauge1 colour and progress from Main->Level
void ShowNote();       // NoteBox text from Main->Current
void MarkFingering();  // repaints the fretboard and marks Main->Current's frets
