#pragma once
// One precise capture of the chosen source, shared by every window that
// listens (the Tuner, strum tuning, the Chord Finder): one stream, many
// listeners, each handed the same blocks. The capture runs while at least one
// listener has joined and is closed when the last one leaves.
//
// With the input services (SetInput), every start first asks the sound
// server for its sources off the user-interface thread (at most
// kSourceQueryMs): a frozen server leaves the windows responsive, the
// listeners are told "No input: the sound server does not answer", and the
// start is tried again every kRetryMs. The source opened is the chosen one
// while the server has it, else the default with the sampler's one warning
// (TInputChoice::Resolve), in the source's own format (no resampling in the
// server); while a source is chosen, the server is asked again every
// kRetryMs, so the capture moves back to the chosen source when it returns
// and off it when it goes. A change of the choice restarts the capture.
//
// A capture that stops delivering is noticed: when no block has arrived for
// kSilenceMs (kFirstBlockMs after it opens) while someone listens (a frozen
// server sends nothing and reports nothing; neither does the stream of a
// source pulled out), the listeners are reset and told "No input: the sound
// server does not answer", and the capture is closed and started again
// through the same bounded start, every kRetryMs until it delivers. A
// capture that reports its loss resets the listeners and tells them the
// capture's own reason instead. The first block of a new capture clears the
// line. The watch is one single-shot timer that wakes about once per
// kSilenceMs; a block only notes when it arrived.
//
// Owned by main() (app/StartUp) or a test; user-interface thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "platform/InputSources.h"
#include "platform/PreciseCapture.h"

class IMessageDialog;
class TInputChoice;
class QTimer;

// A window that listens to the shared capture. Called on the user-interface
// thread, in the order the listeners joined.
class ICaptureListener {
 public:
  virtual ~ICaptureListener() = default;
  // A new stream starts at rate Hz, or the stream stopped delivering (rate
  // as before): forget what was heard and show no reading.
  virtual void CaptureReset(int rate) = 0;
  // The next block of the stream: mono samples (about -1..1) at rate Hz.
  virtual void CaptureBlock(std::span<const float> samples, int rate) = 0;
  // The line to show about the input ("No input: ..."), or "" when audio
  // flows.
  virtual void CaptureStatus(const QString& line) = 0;
};

class TSharedCapture : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRetryMs = 2000;   // a failed start, or a chosen source, is checked again after this
  // A capture that delivers no block for this long (ms; over 37 of its
  // kPreciseFragmentSeconds blocks) counts as stopped.
  static constexpr int kSilenceMs = 1500;
  // A new capture's first block may take longer (the server resumes the
  // source; seen near 2 s on a loaded machine): it has the bound of a start.
  static constexpr int kFirstBlockMs = kSourceQueryMs;

  // device: not owned, may be null (nobody hears anything).
  explicit TSharedCapture(IPreciseCapture* device, QObject* parent = nullptr);
  ~TSharedCapture() override;

  // The input services (not owned; any may be null): the sources asked
  // before each start, the user's choice (followed as it changes) and the
  // dialog for the warning that the chosen source is missing. Without
  // sources the capture opens the default source at once.
  void SetInput(IInputSources* sources, TInputChoice* choice, IMessageDialog* dialogs);

  // listener joins (once; not owned; must Leave before it goes). The first
  // one starts the capture; a later one is reset to the running stream's
  // rate and told the current line.
  void Join(ICaptureListener* listener);
  // listener leaves; the last one closes the capture. Safe from within a
  // listener's call.
  void Leave(ICaptureListener* listener);

  bool Capturing() const { return device_ && device_->IsRunning(); }
  // The source the running capture opened ("" for the server's default).
  QString Source() const { return source_; }
  // The rate of the running stream's blocks (Hz; 0 before the first start).
  int Rate() const { return rate_; }
  // The line the listeners were last told.
  QString Status() const { return status_; }
  int Listeners() const { return static_cast<int>(listeners_.size()); }

 private:
  void StartCapture();
  void SourcesAnswered(const std::optional<QList<TInputSource>>& present);
  void OpenCapture(const QString& source, const TSourceFormat& own);
  void CaptureLost(const QString& why);
  void BlockArrived(std::span<const float> block, int rate);
  void CheckSilence();
  void StopCapture();
  void ResetAll();
  void TellAll(const QString& line);

  IPreciseCapture* device_;
  IInputSources* sources_ = nullptr;
  TInputChoice* choice_ = nullptr;
  IMessageDialog* dialogs_ = nullptr;
  std::vector<ICaptureListener*> listeners_;
  unsigned checks_ = 0;  // bumped by every start and stop: older answers are dropped
  QString source_;
  int rate_ = 0;
  QString status_;
  QTimer* retry_ = nullptr;
  QTimer* watch_ = nullptr;  // single-shot: fires kSilenceMs after the last block, at the earliest
  QElapsedTimer lastBlock_;  // restarted by every block of the running capture
  bool heard_ = false;       // a block arrived since the capture opened
};
