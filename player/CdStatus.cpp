/*
 * Unpacks the TMSF position once to test its track against 25 and again to format it; the numbers
 * go through std::to_string, so 2 minutes 5 seconds reads 2:5.
 */
#include "player/CdStatus.h"

#include "player/Tmsf.h"

namespace tavro {

bool CdPositionMeansNoDisc(std::uint32_t tmsfPosition) {
  return UnpackTmsf(tmsfPosition).Track > kHighestShownCdTrack;
}

std::string CdStatusText(std::uint32_t tmsfPosition, std::uint32_t tracks) {
  if (CdPositionMeansNoDisc(tmsfPosition)) return kNoCdText;
  const TTmsf at = UnpackTmsf(tmsfPosition);
  return "Track " + std::to_string(at.Track) + " of " + std::to_string(tracks) + ", Track Time " +
         std::to_string(at.Minutes) + ":" + std::to_string(at.Seconds);
}

}  // namespace tavro
