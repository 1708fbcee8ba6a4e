#pragma once
// The Tuner window "Tuner": a chromatic tuner on its own capture
// (ITunerCapture, 48 kHz float mono), beside the note sampler and
// independent of it. The display (TTunerDial) shows the note heard, its
// frequency and the cents against the target; below it the reference A4
// (400..480 Hz in 0.1 Hz steps), the tuning and the in-tune zone.
//
// The capture runs while the window is shown and is closed when it is
// hidden. With the input services (SetInput), every start first asks the
// sound server for its sources off the user-interface thread (at most
// kSourceQueryMs): a frozen server leaves the window responsive and shows
// "No input: the sound server does not answer" in the window's line, and
// the start is tried again every kRetryMs. The source opened is the chosen
// one while the server has it, else the default with the sampler's one
// warning (TInputChoice::Resolve); while a source is chosen, the server is
// asked again every kRetryMs, so the capture moves back to the chosen
// source when it returns and off it when it goes.
//
// A capture that stops delivering is noticed: when no block has arrived for
// kSilenceMs (kFirstBlockMs after it opens) while the window listens (a
// frozen server sends nothing and reports nothing; neither does the stream
// of a source pulled out), the reading is cleared, the line says "No input:
// the sound server does not answer", and the capture is closed and started
// again through the same bounded start, every kRetryMs until it delivers. A
// capture that reports its loss (a server that dies) clears the reading and
// shows the capture's own reason instead. The line clears by itself when the
// first block of a new capture arrives. The watch is one single-shot timer
// that wakes about once per kSilenceMs; a block only notes when it arrived.
//
// Each block of samples is fed to the pitch estimator on the user-interface
// thread as it arrives (kTunerFragmentSeconds blocks, four 10 ms frames
// each), and the median of the last frames is shown, once per block.
// Settings persist in the settings file (TTunerSettings). Keyboard: the
// labels' access keys reach the fields, F1 opens the help topic 320, Escape
// hides the window.
//
// Created hidden at start-up as the one instance Tuner (app/StartUp.cpp);
// View > Tuner shows and hides it. User-interface thread only.
#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/InputSources.h"
#include "platform/TunerCapture.h"
#include "tuner/PitchEstimator.h"
#include "tuner/TunerReadout.h"
#include "tuner/TunerSettings.h"

class IHelpViewer;
class IInputSources;
class IMessageDialog;
class TInputChoice;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTimer;
class TTunerDial;

class TTunerWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 320;  // the Tuner help topic
  static constexpr int kRetryMs = 2000;     // a failed start, or a chosen source, is checked again after this
  // A capture that delivers no block for this long (ms; over 37 of its
  // kTunerFragmentSeconds blocks) counts as stopped.
  static constexpr int kSilenceMs = 1500;
  // A new capture's first block may take longer (the server resumes the
  // source; seen near 2 s on a loaded machine): it has the bound of a start.
  static constexpr int kFirstBlockMs = kSourceQueryMs;

  // capture, help: not owned; either may be null (no capture, no help).
  // Reads the settings.
  TTunerWindow(ITunerCapture* capture, IHelpViewer* help, QWidget* parent = nullptr);
  ~TTunerWindow() override;

  // The input services (not owned; any may be null; app/StartUp.cpp): the
  // sources asked before each start, the user's choice (followed as it
  // changes) and the dialog for the warning that the chosen source is
  // missing. Without sources the capture opens the default source at once.
  void SetInput(IInputSources* sources, TInputChoice* choice, IMessageDialog* dialogs);
  // The source the running capture opened ("" for the server's default).
  QString Source() const { return source_; }

  // Feeds samples (at kTunerCaptureRate) as the capture does; tests use it
  // too.
  void Feed(std::span<const float> samples);

  TTunerDial* Dial() const { return dial_; }
  QDoubleSpinBox* A4Box() const { return a4_; }
  QComboBox* TuningBox() const { return tuning_; }
  QDoubleSpinBox* ZoneBox() const { return zone_; }
  QLabel* StatusLabel() const { return status_; }
  const TTunerSettings& Settings() const { return settings_; }
  bool Capturing() const;

 signals:
  // The window was shown (true) or hidden (false); View > Tuner's check
  // follows it.
  void VisibilityChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StartCapture();
  void SourcesAnswered(const std::optional<QList<TInputSource>>& present);
  void OpenCapture(const QString& source);
  void CaptureLost(const QString& why);
  void BlockArrived(std::span<const float> block);
  void CheckSilence();
  void StopCapture();
  void SettingsChanged();
  void ShowReading(std::optional<double> hz);
  const tavro::TTuning& CurrentTuning() const;

  ITunerCapture* capture_;
  IHelpViewer* help_;
  IInputSources* sources_ = nullptr;
  TInputChoice* choice_ = nullptr;
  IMessageDialog* dialogs_ = nullptr;
  unsigned checks_ = 0;  // bumped by every start and stop: older answers are dropped
  QString source_;
  TTunerSettings settings_;
  tavro::TPitchEstimator estimator_{kTunerCaptureRate};
  tavro::TTunerSmoother smoother_;
  std::vector<tavro::TPitchFrame> frames_;
  std::optional<double> shownHz_;
  TTunerDial* dial_ = nullptr;
  QDoubleSpinBox* a4_ = nullptr;
  QComboBox* tuning_ = nullptr;
  QDoubleSpinBox* zone_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* retry_ = nullptr;
  QTimer* watch_ = nullptr;    // single-shot: fires kSilenceMs after the last block, at the earliest
  QElapsedTimer lastBlock_;    // restarted by every block of the running capture
  bool heard_ = false;         // a block arrived since the capture opened
};

// The one instance, set by app/StartUp.cpp while the forms exist (else null).
extern TTunerWindow* Tuner;
