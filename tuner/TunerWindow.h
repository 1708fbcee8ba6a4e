#pragma once
// The Tuner window "Tuner": a chromatic tuner listening to the shared
// precise capture (TSharedCapture: mono float at the source's own rate),
// beside the note sampler and independent of it. The display (TTunerDial)
// shows the note heard, its frequency and the cents against the target;
// below it the reference A4 (400..480 Hz in 0.1 Hz steps), the tuning and
// the in-tune zone, and the line about the input ("No input: ...") that the
// shared capture tells its listeners.
//
// The window listens while it is shown and leaves the shared capture when it
// is hidden; the shared capture starts, follows the chosen source, watches a
// stalled stream and restarts it (platform/SharedCapture.h). A reset of the
// stream (a new capture, a stall, a loss) clears the reading.
//
// Two modes (Mode box, kept in the settings): "One string" shows the dial;
// "All strings" (for a tuning with strings; Chromatic has none) shows a row
// per string (TStrumPanel) with the readings of the last strum, which the
// strum analyser makes on a worker thread of its own (TStrumWorker). Only
// the mode shown analyses the blocks.
//
// In "One string", each block of samples is fed to the pitch estimator on the user-interface
// thread as it arrives (kPreciseFragmentSeconds blocks, four 10 ms frames
// each), and the median of the last frames is shown, once per block.
// Settings persist in the settings file (TTunerSettings). Keyboard: the
// labels' access keys reach the fields, F1 opens the help topic 320, Escape
// hides the window.
//
// Created hidden at start-up as the one instance Tuner (app/StartUp.cpp);
// View > Tuner shows and hides it. User-interface thread only.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ListeningWindow.h"
#include "tuner/PitchEstimator.h"
#include "tuner/TunerReadout.h"
#include "tuner/TunerSettings.h"

class IHelpViewer;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class TTunerDial;
class TStrumPanel;
class TStrumWorker;

class TTunerWindow : public TListeningWindow {
  Q_OBJECT
 public:
  static constexpr int kHelpContext = 320;  // the Tuner help topic
  // The shared capture's bounds, which the window's line follows.
  static constexpr int kRetryMs = TSharedCapture::kRetryMs;
  static constexpr int kSilenceMs = TSharedCapture::kSilenceMs;
  static constexpr int kFirstBlockMs = TSharedCapture::kFirstBlockMs;

  // capture, help: not owned; either may be null (nothing heard, no help).
  // Reads the settings.
  TTunerWindow(TSharedCapture* capture, IHelpViewer* help, QWidget* parent = nullptr);
  ~TTunerWindow() override;

  // The source the shared capture opened ("" for the server's default).
  QString Source() const { return Capture() ? Capture()->Source() : QString(); }

  // Feeds samples at rate Hz (8000..96000) as the capture does; tests use it
  // too.
  void Feed(std::span<const float> samples, int rate);

  TTunerDial* Dial() const { return dial_; }
  QDoubleSpinBox* A4Box() const { return a4_; }
  QComboBox* TuningBox() const { return tuning_; }
  // "One string" (0) or "All strings" (1); disabled for Chromatic.
  QComboBox* ModeBox() const { return mode_; }
  TStrumPanel* StrumPanel() const { return panel_; }
  // "All strings" is chosen and the tuning has strings: the strum panel
  // shows and the blocks go to the strum analysis.
  bool AllStrings() const;
  QDoubleSpinBox* ZoneBox() const { return zone_; }
  QLabel* StatusLabel() const { return status_; }
  const TTunerSettings& Settings() const { return settings_; }

 private:
  void CaptureReset(int rate) override;
  void CaptureBlock(std::span<const float> samples, int rate) override;
  void CaptureStatus(const QString& line) override;
  void Hidden() override;  // keeps the window's place with the settings
  void SettingsChanged();
  void UpdateMode();
  void ShowReading(std::optional<double> hz);
  const tavro::TTuning& CurrentTuning() const;

  TTunerSettings settings_;
  std::unique_ptr<tavro::TPitchEstimator> estimator_ =
      std::make_unique<tavro::TPitchEstimator>(kFallbackPreciseRate);
  tavro::TTunerSmoother smoother_;
  std::vector<tavro::TPitchFrame> frames_;
  std::optional<double> shownHz_;
  TTunerDial* dial_ = nullptr;
  QDoubleSpinBox* a4_ = nullptr;
  QComboBox* tuning_ = nullptr;
  QDoubleSpinBox* zone_ = nullptr;
  QLabel* status_ = nullptr;
  QComboBox* mode_ = nullptr;
  TStrumPanel* panel_ = nullptr;
  std::unique_ptr<TStrumWorker> strum_;  // the strum analysis' thread
  std::string strumTuning_;              // the tuning and A4 the strum analysis runs with
  double strumA4Hz_ = 0.0;
};

// The one instance, set by app/StartUp.cpp while the forms exist (else null).
extern TTunerWindow* Tuner;
