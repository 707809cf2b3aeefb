#include "ov_app/game/loading.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

namespace ov_app::game::loading {
namespace {

constexpr std::size_t kLand = static_cast<std::size_t>(LoadStage::Land);

TEST(StageStatuses, LandCountsTheMissingChunksAndOneMoreForTheWideGround) {
  Measures m;
  m.source_ready = true;
  m.land = 9;
  EXPECT_EQ(stage_statuses(m)[kLand], StageStatus::remaining(9)) << "an empty index";
  m.land = 0;
  m.ground_wide = false;
  EXPECT_EQ(stage_statuses(m)[kLand], StageStatus::remaining(1)) << "9 in, the 64 m not ready";
  m.ground_wide = true;
  EXPECT_EQ(stage_statuses(m)[kLand], StageStatus::remaining(0));
  m.source_ready = false;
  EXPECT_EQ(stage_statuses(m)[kLand], StageStatus::waiting());
  const auto offline = stage_statuses(Measures{});
  EXPECT_EQ(offline[0], StageStatus::not_needed()) << "Join";
  EXPECT_EQ(offline[7], StageStatus::not_needed()) << "Snapshot";
}

// The world stage of an online entry: it waited for good, and the loading screen read "Fetching the world"
// while the land, things and people came in, its bar never full.
TEST(StageStatuses, AJoinedGamesWorldIsFetchedUntilItsRealmIsRead) {
  constexpr std::size_t kWorld = static_cast<std::size_t>(LoadStage::World);
  Measures m;
  m.online = true;
  EXPECT_EQ(stage_statuses(m)[kWorld], StageStatus::waiting()) << "not joined yet";
  m.joined = true;
  const StageStatus fetching = stage_statuses(m)[kWorld];
  EXPECT_EQ(fetching.tag, StageStatus::Tag::Transfer);
  EXPECT_FALSE(fetching.known_total);
  m.source_ready = true;
  EXPECT_EQ(stage_statuses(m)[kWorld], StageStatus::done());
  m.menus_only = true;
  EXPECT_EQ(stage_statuses(m)[kWorld], StageStatus::waiting()) << "the menus' world";
  // An entry with everything in: every stage finished, the bar full and no stage current.
  m = Measures{};
  m.source_ready = true;
  m.land = 0;
  m.ground_wide = true;
  m.online = true;
  m.joined = true;
  m.snapshot = true;
  LoadProgress progress;
  track_stages(progress, stage_statuses(m), m, 0.1);
  EXPECT_TRUE(progress.all_done_at.has_value());
  EXPECT_EQ(progress.current, kNoStage);
  EXPECT_EQ(progress.target, 1.0f);
}

TEST(TrackStages, ProgressNeverFallsAndATenthOfASecondShowsTheTarget) {
  LoadProgress progress;
  Measures m;
  m.source_ready = true;
  m.land = 4;
  track_stages(progress, stage_statuses(m), m, 0.016);
  EXPECT_LT(progress.shown, progress.target);
  m.land = 8;  // more found than first seen: the stage's progress stays
  const float land = progress.stages[kLand].progress;
  track_stages(progress, stage_statuses(m), m, 0.1);
  EXPECT_GE(progress.stages[kLand].progress, land);
  EXPECT_EQ(progress.shown, progress.target);
  EXPECT_FALSE(progress.stages[0].started) << "a stage not needed from the start stays out of the mean";
  EXPECT_TRUE(progress.stages[kLand].started);
}

TEST(NearTimeOut, ThirtySecondsWithoutChangeLetGoOfTheNearItemsWithOneWarning) {
  ov_platform::testing::CapturingLogger logger;
  LoadProgress progress;
  NearLeft near{.models = 3};
  near_time_out(progress, near);
  EXPECT_EQ(near.models, 3u);
  for (int frame = 0; frame < 3; ++frame) {
    progress.clock += 15.0;
    NearLeft stuck{.models = 3};
    near_time_out(progress, stuck);
    if (frame > 0) {
      EXPECT_EQ(stuck, NearLeft{}) << frame;
    }
  }
  ASSERT_EQ(logger.records().size(), 1u);
  EXPECT_EQ(logger.records()[0],
            "WARN ov_app::game: loading: nothing near came in for a while, going on without NearLeft { unknown: 0, "
            "models: 3, walls: 0, cover: 0, surfaces: 0 }");
  NearLeft changed{.models = 2};
  near_time_out(progress, changed);
  EXPECT_EQ(changed.models, 2u) << "a change starts the 30 s again";
}

TEST(DeriveFlags, ALocalGameEntersOnceTheGroundIsInAndTheKnightSettled) {
  LoadFlags flags{.profile_ready = true, .local_set_up = true};
  Measures m;
  m.source_ready = true;
  m.land = 0;
  m.ground_wide = true;
  m.feed_pending = true;
  derive_flags(flags, m);
  EXPECT_FALSE(flags.ready_to_enter);
  EXPECT_TRUE(flags.loading_shown);
  m.feed_pending = false;
  derive_flags(flags, m);
  EXPECT_TRUE(flags.ready_to_enter);
  EXPECT_FALSE(flags.loading_shown);
  flags.profile_ready = false;
  derive_flags(flags, m);
  EXPECT_FALSE(flags.ready_to_enter);
}

}  // namespace
}  // namespace ov_app::game::loading
