#pragma once
// The Chord Finder's analysis off the user-interface thread: one worker
// thread of its own runs the chord recogniser (chords/ChordRecogniser.h) on
// the blocks the window hands it and posts every chord change back to the
// user-interface thread, where the sink is called. An event of an analysis
// that was reset meanwhile (a new stream) is dropped.
//
// Owned by the Chord Finder window; Reset, Feed and the destructor are
// called on the user-interface thread. The destructor stops the thread (it
// finishes the block in hand first).
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "chords/ChordRecogniser.h"

class TChordWorker {
 public:
  using TEventSink = std::function<void(const tavro::TChordEvent&)>;
  // sink: called on the user-interface thread for every chord change.
  explicit TChordWorker(TEventSink sink);
  ~TChordWorker();
  TChordWorker(const TChordWorker&) = delete;
  TChordWorker& operator=(const TChordWorker&) = delete;

  // Starts a new analysis of samples at rate Hz (8000..96000) naming chords
  // from chords; what was fed before is forgotten. A rate the recogniser
  // refuses leaves no analysis (Feed does nothing) until the next Reset.
  void Reset(int rate, const std::vector<tavro::TChordTemplate>& chords);
  // Hands a block (about -1..1) of the current analysis to the thread.
  void Feed(std::span<const float> samples);

 private:
  struct TState;  // what only the worker thread touches
  QThread thread_;
  QObject* worker_ = nullptr;   // lives in thread_: the jobs run in its context
  QObject receiver_;            // lives on the user-interface thread: events come back in its context
  std::shared_ptr<TState> state_;
  unsigned generation_ = 0;     // bumped by Reset (user-interface thread)
  TEventSink sink_;
};
