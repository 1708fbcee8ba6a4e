/*
 * Runs a chord recogniser on its own thread. Reset and Feed queue work to worker_ there, which
 * feeds the recogniser and queues each event to receiver_ for sink_. Reset and destruction bump a
 * generation count, and events queued under an older generation are dropped.
 */
#include "chords/ChordWorker.h"

#include <QMetaObject>
#include <stdexcept>

struct TChordWorker::TState {
  std::unique_ptr<tavro::TChordRecogniser> recogniser;
  std::vector<tavro::TChordEvent> events;
};

TChordWorker::TChordWorker(TEventSink sink) : state_(std::make_shared<TState>()), sink_(std::move(sink)) {
  thread_.setObjectName(QStringLiteral("chord analysis"));
  worker_ = new QObject;
  worker_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

TChordWorker::~TChordWorker() {
  // Events already queued to receiver_ no longer match the generation and reach no sink.
  ++generation_;
  thread_.quit();
  thread_.wait();
}

void TChordWorker::Reset(int rate, const std::vector<tavro::TChordTemplate>& chords) {
  // Events from blocks fed before this reset no longer reach the sink; the lambda holds state_ by
  // shared pointer, keeping it alive.
  ++generation_;
  QMetaObject::invokeMethod(
      worker_,
      [state = state_, rate, chords] {
        state->recogniser.reset();
        try {
          state->recogniser = std::make_unique<tavro::TChordRecogniser>(chords, static_cast<double>(rate));
        } catch (const std::invalid_argument&) {
          // No analysis until the next reset (a rate out of range).
        }
      },
      Qt::QueuedConnection);
}

void TChordWorker::Feed(std::span<const float> samples) {
  const unsigned g = generation_;
  QMetaObject::invokeMethod(
      worker_,
      [this, state = state_, block = std::vector<float>(samples.begin(), samples.end()), g] {
        if (!state->recogniser) return;
        state->events.clear();
        state->recogniser->Feed(block, state->events);
        for (tavro::TChordEvent& e : state->events)
          QMetaObject::invokeMethod(
              &receiver_,
              [this, g, event = std::move(e)] {
                if (g == generation_ && sink_) sink_(event);
              },
              Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}
