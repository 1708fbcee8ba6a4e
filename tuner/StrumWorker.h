#pragma once
// The Tuner's strum analysis off the user-interface thread
// (platform/AnalysisWorker.h): the strum analyser (tuner/StrumAnalyser.h) on
// a thread of its own, every reading posted back to the window's sink. A
// reading of an analysis that was reset meanwhile (a new stream, another
// tuning or A4) is dropped.
//
// Owned by the Tuner window; everything is called on the user-interface
// thread.
#include <memory>

#include "platform/AnalysisWorker.h"
#include "tuner/StrumAnalyser.h"
#include "tuner/Tunings.h"

class TStrumWorker : public TAnalysisWorker<tavro::TStrumAnalyser, tavro::TStrumReading> {
 public:
  // sink: called on the user-interface thread for every reading.
  explicit TStrumWorker(TSink sink) : TAnalysisWorker(QStringLiteral("strum analysis"), std::move(sink)) {}

  // Starts a new analysis of samples at rate Hz (8000..96000) against
  // tuning (two strings or more) and a4Hz; what was fed before is
  // forgotten. A rate or tuning the analyser refuses (Chromatic) leaves no
  // analysis (Feed does nothing) until the next Reset.
  void Reset(int rate, const tavro::TTuning& tuning, double a4Hz) {
    TAnalysisWorker::Reset([rate, tuning, a4Hz] { return std::make_unique<tavro::TStrumAnalyser>(rate, tuning, a4Hz); });
  }
};
