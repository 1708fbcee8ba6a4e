// The CD status line of the media player page, as a table.
#include <gtest/gtest.h>

#include "player/Tmsf.h"
#include "player/CdStatus.h"

struct StatusRow {
  const char* name;
  TTmsf position;
  std::uint32_t tracks;
  const char* text;
};

class CdStatus : public ::testing::TestWithParam<StatusRow> {};

// Packs the row's position and asks for its text. For example, {3, 2, 5, 40} with 12 tracks gives
// "Track 3 of 12, Track Time 2:5": the frames are left out and nothing is zero-padded.
TEST_P(CdStatus, TextForPosition) {
  const StatusRow& row = GetParam();
  EXPECT_EQ(tavro::CdStatusText(PackTmsf(row.position), row.tracks), row.text);
}

// The last argument names each instance after the row's name field, so every name must be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CdStatus,
    ::testing::Values(
        StatusRow{"track3_of12_2m5s", {3, 2, 5, 40}, 12, "Track 3 of 12, Track Time 2:5"},
        StatusRow{"track12_of12_10m45s", {12, 10, 45, 0}, 12, "Track 12 of 12, Track Time 10:45"},
        StatusRow{"track2_of3_0m1s", {2, 0, 1, 12}, 3, "Track 2 of 3, Track Time 0:1"},
        StatusRow{"start", {1, 0, 0, 0}, 1, "Track 1 of 1, Track Time 0:0"},
        StatusRow{"no_leading_zeros", {7, 0, 9, 0}, 10, "Track 7 of 10, Track Time 0:9"},
        StatusRow{"largest_bytes_below_26", {25, 255, 255, 255}, 99, "Track 25 of 99, Track Time 255:255"},
        StatusRow{"track25_is_shown", {25, 1, 2, 0}, 30, "Track 25 of 30, Track Time 1:2"},
        StatusRow{"track26_means_no_disc", {26, 1, 2, 0}, 30, "No CD in drive"},
        StatusRow{"track255_means_no_disc", {255, 255, 255, 255}, 0, "No CD in drive"},
        StatusRow{"track0_is_shown", {0, 0, 0, 0}, 0, "Track 0 of 0, Track Time 0:0"}),
    [](const ::testing::TestParamInfo<StatusRow>& row) { return std::string(row.param.name); });

// Checks the boundary directly: track 25 is still a disc, track 26 means no disc, and
// kNoDiscPosition also counts as no disc.
TEST(CdStatusRule, NoDiscAboveTrack25Only) {
  EXPECT_FALSE(tavro::CdPositionMeansNoDisc(PackTmsf({25, 0, 0, 0})));
  EXPECT_TRUE(tavro::CdPositionMeansNoDisc(PackTmsf({26, 0, 0, 0})));
  EXPECT_TRUE(tavro::CdPositionMeansNoDisc(kNoDiscPosition));
  // Only the lowest byte is the track: minutes of 200 do not matter.
  EXPECT_FALSE(tavro::CdPositionMeansNoDisc(PackTmsf({3, 200, 0, 0})));
}
