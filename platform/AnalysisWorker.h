#pragma once
// An analysis off the user-interface thread: one worker thread of its own
// runs an analyser on the blocks handed to Feed and posts every result it
// gives back to the user-interface thread, where the sink is called. A
// result of an analysis that was reset meanwhile (a new stream, other
// settings) is dropped.
//
// TAnalyser has `void Feed(std::span<const float> block, std::vector<TResult>& out)`,
// which appends the block's results to out. The Tuner's strum analysis
// (tuner/StrumWorker.h) and the Chord Finder's (chords/ChordWorker.h) are two.
//
// Owned by a window; Reset, Feed and the destructor are called on the
// user-interface thread. The destructor stops the thread (it finishes the
// block in hand first).
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

template <class TAnalyser, class TResult>
class TAnalysisWorker {
 public:
  using TSink = std::function<void(const TResult&)>;
  // Makes the analyser on the worker thread; throws std::invalid_argument
  // for settings the analyser refuses.
  using TMake = std::function<std::unique_ptr<TAnalyser>()>;

  // threadName: the thread's name (seen in debuggers and /proc); sink:
  // called on the user-interface thread for every result.
  TAnalysisWorker(const QString& threadName, TSink sink) : state_(std::make_shared<TState>()), sink_(std::move(sink)) {
    thread_.setObjectName(threadName);
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
  }
  ~TAnalysisWorker() {
    ++generation_;
    thread_.quit();
    thread_.wait();
  }
  TAnalysisWorker(const TAnalysisWorker&) = delete;
  TAnalysisWorker& operator=(const TAnalysisWorker&) = delete;

  // Starts a new analysis with the analyser make gives; what was fed
  // before is forgotten. When make throws std::invalid_argument there is
  // no analysis (Feed does nothing) until the next Reset.
  void Reset(TMake make) {
    ++generation_;
    QMetaObject::invokeMethod(
        worker_,
        [state = state_, make = std::move(make)] {
          state->analyser.reset();
          try {
            state->analyser = make();
          } catch (const std::invalid_argument&) {
            // Settings the analyser refuses: nothing until the next reset.
          }
        },
        Qt::QueuedConnection);
  }

  // Hands a block (about -1..1) of the current analysis to the thread.
  void Feed(std::span<const float> samples) {
    const unsigned g = generation_;
    QMetaObject::invokeMethod(
        worker_,
        [this, state = state_, block = std::vector<float>(samples.begin(), samples.end()), g] {
          if (!state->analyser) return;
          state->results.clear();
          state->analyser->Feed(block, state->results);
          for (TResult& r : state->results)
            QMetaObject::invokeMethod(
                &receiver_,
                [this, g, result = std::move(r)] {
                  if (g == generation_ && sink_) sink_(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  }

 private:
  struct TState {  // what only the worker thread touches
    std::unique_ptr<TAnalyser> analyser;
    std::vector<TResult> results;
  };
  QThread thread_;
  QObject* worker_ = nullptr;  // lives in thread_: the jobs run in its context
  QObject receiver_;           // lives on the user-interface thread: results come back in its context
  std::shared_ptr<TState> state_;
  unsigned generation_ = 0;  // bumped by Reset (user-interface thread)
  TSink sink_;
};
