#pragma once
// The status line of the media player page for an audio CD (on each
// timer tick): "Track 3 of 12, Track Time 2:5", or "No CD in drive" when the
// position's track cannot be a disc's. Plain C++ (tavro_core); called by
// TMain::Timer1Timer once a second while a CD is the latest load.
#include <cstdint>
#include <string>

namespace tavro {

// The highest track the status line shows as a track; a position whose
// track byte is above it means there is no disc to report.
inline constexpr std::uint8_t kHighestShownCdTrack = 25;

inline constexpr const char* kNoCdText = "No CD in drive";

// True when the TMSF position's track (its lowest byte) is above 25, so the
// tick shows "No CD in drive" and does not ask for the number of tracks.
bool CdPositionMeansNoDisc(std::uint32_t tmsfPosition);

// The status line for a TMSF position (track lowest byte, then minutes,
// then seconds) on a disc of `tracks` tracks: "Track <t> of <n>, Track Time
// <m>:<s>", every number in plain decimal without leading zeros; or
// "No CD in drive" when CdPositionMeansNoDisc (then `tracks` is not used).
std::string CdStatusText(std::uint32_t tmsfPosition, std::uint32_t tracks);

}  // namespace tavro
