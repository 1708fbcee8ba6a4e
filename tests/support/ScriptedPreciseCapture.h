#pragma once
// A scripted precise capture for tests: the same interface as the real
// TPulsePreciseCapture (platform/PreciseCapture.h), fed by the test. It keeps
// the real one's behaviour where a caller can see it: blocks and the loss
// arrive later on the user-interface thread (posted, never called from
// Deliver or Lose), at PreciseRateFor(own); nothing of a stopped or
// restarted capture arrives after Stop or Start returns; a source the
// scripted server does not have (sources) starts, then is lost with the
// server's reason, as pulsesrc is. The contract in
// tests/platform/PreciseCaptureContractTest.cpp runs both through the same
// cases.
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <vector>

#include "platform/PreciseCapture.h"

class ScriptedPreciseCapture : public IPreciseCapture {
 public:
  // The sources the scripted server has ("" is its default and always there).
  QStringList sources{QStringLiteral("tavro_mic")};
  // The next Start fails with this reason ("" = it succeeds); cleared by it.
  QString failNextStart;
  // Every Start's source and own format, in order.
  std::vector<std::pair<QString, TSourceFormat>> starts;

  bool Start(const QString& source, const TSourceFormat& own, TBlockSink blocks, TLostSink lost) override {
    Stop();
    starts.emplace_back(source, own);
    if (!failNextStart.isEmpty()) {
      lastError_ = failNextStart;
      failNextStart.clear();
      return false;
    }
    running_ = true;
    rate_ = PreciseRateFor(own);
    blocks_ = std::move(blocks);
    lost_ = std::move(lost);
    lastError_.clear();
    if (!source.isEmpty() && !sources.contains(source)) Lose(QStringLiteral("Failed to connect stream: No such entity"));
    return true;
  }
  void Stop() override {
    ++generation_;
    running_ = false;
  }
  bool IsRunning() const override { return running_; }
  QString LastError() const override { return lastError_; }

  // Posts a block of samples of the running capture; nothing when stopped.
  void Deliver(std::vector<float> samples) {
    if (!running_) return;
    const unsigned g = generation_;
    QMetaObject::invokeMethod(
        &context_,
        [this, g, samples = std::move(samples)] {
          if (g == generation_ && blocks_) blocks_(samples, rate_);
        },
        Qt::QueuedConnection);
  }
  // Posts the loss of the running capture (the server went away).
  void Lose(const QString& why) {
    if (!running_) return;
    const unsigned g = generation_;
    QMetaObject::invokeMethod(
        &context_,
        [this, g, why] {
          if (g != generation_) return;
          Stop();
          lastError_ = why;
          if (lost_) lost_(why);
        },
        Qt::QueuedConnection);
  }

 private:
  QObject context_;
  unsigned generation_ = 0;
  bool running_ = false;
  int rate_ = 0;
  TBlockSink blocks_;
  TLostSink lost_;
  QString lastError_;
};
