#pragma once
// The Tuner's strum analysis off the user-interface thread: one worker
// thread of its own runs the strum analyser (tuner/StrumAnalyser.h) on the
// blocks the window hands it and posts every reading back to the
// user-interface thread, where the sink is called. A reading of an analysis
// that was reset meanwhile (a new stream, another tuning or A4) is dropped.
//
// Owned by the Tuner window; Reset, Feed and the destructor are called on
// the user-interface thread. The destructor stops the thread (it finishes
// the block in hand first).
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <span>

#include "tuner/StrumAnalyser.h"
#include "tuner/Tunings.h"

class TStrumWorker {
 public:
  using TReadingSink = std::function<void(const tavro::TStrumReading&)>;
  // sink: called on the user-interface thread for every reading.
  explicit TStrumWorker(TReadingSink sink);
  ~TStrumWorker();
  TStrumWorker(const TStrumWorker&) = delete;
  TStrumWorker& operator=(const TStrumWorker&) = delete;

  // Starts a new analysis of samples at rate Hz (8000..96000) against
  // tuning (two strings or more) and a4Hz; what was fed before is
  // forgotten. A rate or tuning the analyser refuses leaves no analysis
  // (Feed does nothing) until the next Reset.
  void Reset(int rate, const tavro::TTuning& tuning, double a4Hz);
  // Hands a block (about -1..1) of the current analysis to the thread.
  void Feed(std::span<const float> samples);

 private:
  struct TState;  // what only the worker thread touches
  QThread thread_;
  QObject* worker_ = nullptr;   // lives in thread_: the jobs run in its context
  QObject receiver_;            // lives on the user-interface thread: readings come back in its context
  std::shared_ptr<TState> state_;
  unsigned generation_ = 0;     // bumped by Reset (user-interface thread)
  TReadingSink sink_;
};
