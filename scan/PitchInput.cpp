/*
 * Gives the rate at which the pitch estimator is fed, derived from the decoder's rate.
 */
#include "scan/PitchInput.h"

#include <algorithm>

#include "tuner/PitchEstimator.h"

namespace tavro {

double PitchInputRate(int decoderRate) {
  // E.g. 4000 becomes 8000, 192000 becomes 96000, and 44100 passes unchanged.
  return std::clamp(static_cast<double>(decoderRate), kLowestSampleRate, kHighestSampleRate);
}

}  // namespace tavro
