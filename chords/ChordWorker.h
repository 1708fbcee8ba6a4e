#pragma once
// The Chord Finder's analysis off the user-interface thread
// (platform/AnalysisWorker.h): the chord recogniser (chords/ChordRecogniser.h)
// on a thread of its own, every chord change posted back to the window's
// sink. An event of an analysis that was reset meanwhile (a new stream) is
// dropped.
//
// Owned by the Chord Finder window; everything is called on the
// user-interface thread.
#include <memory>
#include <vector>

#include "chords/ChordRecogniser.h"
#include "platform/AnalysisWorker.h"

class TChordWorker : public TAnalysisWorker<tavro::TChordRecogniser, tavro::TChordEvent> {
 public:
  // sink: called on the user-interface thread for every chord change.
  explicit TChordWorker(TSink sink) : TAnalysisWorker(QStringLiteral("chord analysis"), std::move(sink)) {}

  // Starts a new analysis of samples at rate Hz (8000..96000) naming chords
  // from chords; what was fed before is forgotten. A rate the recogniser
  // refuses leaves no analysis (Feed does nothing) until the next Reset.
  void Reset(int rate, const std::vector<tavro::TChordTemplate>& chords) {
    TAnalysisWorker::Reset(
        [rate, chords] { return std::make_unique<tavro::TChordRecogniser>(chords, static_cast<double>(rate)); });
  }
};
