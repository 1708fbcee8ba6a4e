/*
 * Runs the strum analyser on a thread of its own. The constructor starts the thread with a plain
 * QObject moved onto it, and Reset and Feed post lambdas to that object as queued calls, so they
 * run there one at a time in the order posted. The analyser and the readings buffer sit in the
 * shared TState, which only those lambdas touch. Each reading is posted back to receiver_ and
 * reaches sink_ only if generation_ still equals the value captured when its block was fed, so
 * readings of an analysis that was reset meanwhile are dropped.
 */
#include "tuner/StrumWorker.h"

#include <QMetaObject>
#include <stdexcept>
#include <vector>

struct TStrumWorker::TState {
  std::unique_ptr<tavro::TStrumAnalyser> analyser;
  std::vector<tavro::TStrumReading> readings;
};

TStrumWorker::TStrumWorker(TReadingSink sink) : state_(std::make_shared<TState>()), sink_(std::move(sink)) {
  thread_.setObjectName(QStringLiteral("strum analysis"));
  worker_ = new QObject;
  worker_->moveToThread(&thread_);
  // The worker object is deleted on its own thread once the thread's event loop ends.
  QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

TStrumWorker::~TStrumWorker() {
  ++generation_;
  thread_.quit();
  thread_.wait();
}

void TStrumWorker::Reset(int rate, const tavro::TTuning& tuning, double a4Hz) {
  // Bumping the generation here marks every block fed before this Reset as stale.
  const unsigned g = ++generation_;
  QMetaObject::invokeMethod(
      worker_,
      [state = state_, rate, tuning, a4Hz, g] {
        (void)g;
        state->analyser.reset();
        try {
          state->analyser = std::make_unique<tavro::TStrumAnalyser>(rate, tuning, a4Hz);
        } catch (const std::invalid_argument&) {
          // No analysis until the next reset (Chromatic, a rate out of range).
        }
      },
      Qt::QueuedConnection);
}

void TStrumWorker::Feed(std::span<const float> samples) {
  const unsigned g = generation_;
  QMetaObject::invokeMethod(
      worker_,
      [this, state = state_, block = std::vector<float>(samples.begin(), samples.end()), g] {
        if (!state->analyser) return;
        state->readings.clear();
        state->analyser->Feed(block, state->readings);
        for (tavro::TStrumReading& r : state->readings)
          QMetaObject::invokeMethod(
              &receiver_,
              [this, g, reading = std::move(r)] {
                if (g == generation_ && sink_) sink_(reading);
              },
              Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}
