#include "ov_app/game/loading.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_frame.hpp"
#include "ov_app/present/ground/near.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/plans.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ov_app::game::loading {
namespace {

constexpr std::size_t kLand = static_cast<std::size_t>(near::LoadStage::Land);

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
  constexpr std::size_t kWorld = static_cast<std::size_t>(near::LoadStage::World);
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
  near::NearLeft near{.models = 3};
  near_time_out(progress, near);
  EXPECT_EQ(near.models, 3u);
  for (int frame = 0; frame < 3; ++frame) {
    progress.clock += 15.0;
    near::NearLeft stuck{.models = 3};
    near_time_out(progress, stuck);
    if (frame > 0) {
      EXPECT_EQ(stuck, near::NearLeft{}) << frame;
    }
  }
  ASSERT_EQ(logger.records().size(), 1u);
  EXPECT_EQ(logger.records()[0],
            "WARN ov_app::game: loading: nothing near came in for a while, going on without NearLeft { unknown: 0, "
            "models: 3, walls: 0, cover: 0, surfaces: 0 }");
  near::NearLeft changed{.models = 2};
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

// A local game of the sample world, entered as the game step enters it (no menus: the local game starts on
// the menus' second frame), with the loading's flags and text then measured frame by frame.
class LocalEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_world::sample::write_sample_world(data_.path());
    build_play_world(game_, data_.path().string());
    set_up_game(game_);
    game_.loading.flags.profile_ready = true;
    // The chunks decode on the job threads in real time: each frame lasts its 1/60 s until the game is in play.
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 600 && game_.play.mode != play::AppMode::Play; ++frame) {
      next += std::chrono::microseconds(16'667);
      std::this_thread::sleep_until(next);
      update(game_, 1.0 / 60.0);
    }
  }
  void measure() {
    ov_platform::jobs::reset_frame_budget();
    update_loading(game_, 1.0 / 60.0);
  }
  bool entered() const { return game_.loading.flags.world_ready && game_.loading.flags.ready_to_enter; }
  ov_sim::plans::Plans& plans() {
    return game_.play_world.resource_mut<play::sim_host::SimHost>().sim.world.resource_mut<ov_sim::plans::Plans>();
  }

  ov_platform::testing::ScratchDir data_;
  GameState game_;
};

// A local game's entry shows no progress bar, yet its report names the steps it went through, each done by the
// time the game was entered: the land, the things and cover near the knight, the people's plans and the
// painter; never the joining, the world's fetch or the snapshot of an online game.
TEST_F(LocalEntry, TheReportOfTheEntryNamesTheStepsALocalGameWentThroughWithTheirTimes) {
  ASSERT_EQ(game_.play.mode, play::AppMode::Play) << "never entered play";
  EXPECT_EQ(game_.loading.hud_loading, 0u);
  const std::string line = in_game_steps_line(game_);
  const std::string head = "in game: load steps done at ";
  ASSERT_EQ(line.substr(0, head.size()), head);
  for (const near::LoadStage stage : {near::LoadStage::Land, near::LoadStage::Things, near::LoadStage::Cover,
                                      near::LoadStage::People, near::LoadStage::Passes}) {
    const auto k = static_cast<std::size_t>(stage);
    const std::optional<double>& done = game_.loading.progress.stages[k].done_at;
    ASSERT_TRUE(done.has_value()) << near::stage_name(stage);
    EXPECT_GE(*done, 0.0);
    EXPECT_LE(*done, game_.loading.progress.clock);
    EXPECT_NE(line.find(fmt::format("{} {:.2f} s", near::stage_name(stage), *done)), std::string::npos) << line;
  }
  for (const std::string_view online : {"Join", "World", "Snapshot"}) {
    EXPECT_EQ(line.find(online), std::string::npos) << line;
  }
}

// The day plans of the people near the player hold the local game's loading, with the People stage's text,
// while any is still being worked out; only the place whose circle, widened by 280 m, holds the knight is
// asked for.
TEST_F(LocalEntry, ThePeoplesDayPlansHoldTheLoadingWhileAnyIsStillOut) {
  ASSERT_EQ(game_.play.mode, play::AppMode::Play) << "never entered play";
  measure();
  ASSERT_TRUE(entered());
  const auto [x, z] = player_body(game_);
  ov_rules::sample::PeopleRealmBuilder b;
  b.add_place(ov_realm::RealmPlace{.centre = {x + 1000.0, z}, .radius = 100.0});
  b.add_place(ov_realm::RealmPlace{.centre = {x + 250.0, z}, .radius = 20.0});
  ov_sim::plans::reset_plans_for_realm(plans(), b.build());
  // One job held back from the pool, as a slow machine would keep it, so that the wait can be seen.
  std::vector<std::move_only_function<void()>> held;
  plans().lane.spawn_on([&](std::move_only_function<void()> job) { held.push_back(std::move(job)); },
                        ov_sim::plans::PlanRequest{}, [](const ov_sim::plans::PlanRequest&) {
                          return ov_sim::plans::PlanAnswer{};
                        });
  for (int frame = 0; frame < 3; ++frame) {
    measure();
    EXPECT_FALSE(game_.loading.flags.world_ready);
    EXPECT_FALSE(game_.loading.flags.ready_to_enter);
    EXPECT_TRUE(game_.loading.flags.loading_shown);
    EXPECT_EQ(game_.loading.text, "Planning the people's days");
  }
  const std::uint32_t day = game_.play_world.resource<play::sim_host::SimHost>().sim.world.resource<ov_sim::DayClock>().day;
  ASSERT_EQ(plans().requests.size(), 1u);
  EXPECT_EQ(plans().requests.begin()->first, (ov_sim::plans::Key{1, day}));
  for (auto& job : held) job();
  EXPECT_TRUE(ov_platform::testing::eventually([&] {
    measure();
    return plans().lane.in_flight() == 0;
  }));
  EXPECT_TRUE(entered());
  EXPECT_TRUE(game_.loading.text.empty());
}

// A model of a chunk near the knight still being read holds a local game's loading at the Things stage, for
// as long as it takes (no time-out outside an online game's entry); once it has failed, loading goes on.
TEST_F(LocalEntry, ANearModelStillReadHoldsTheLoadingAndAFailedOneLetsItGoOn) {
  ASSERT_EQ(game_.play.mode, play::AppMode::Play) << "never entered play";
  measure();
  ASSERT_TRUE(entered());
  const auto [x, z] = player_body(game_);
  const auto& index = game_.play_world.resource<ov_world::streaming::ChunkIndex>();
  const auto chunk = index.chunks.find(ov_world::ChunkCoord::containing(x, z));
  ASSERT_NE(chunk, index.chunks.end());
  auto& registry = game_.play_world.resource_mut<models::ModelRegistry>();
  const std::string path = "baked/test/near.glb";
  registry.chunk_uses[chunk->second.to_bits()].paths.push_back(path);
  registry.entries[path].load = models::Requested{};
  for (int frame = 0; frame < 3; ++frame) {
    measure();
    EXPECT_FALSE(game_.loading.flags.world_ready);
    EXPECT_FALSE(game_.loading.flags.ready_to_enter);
    EXPECT_EQ(game_.loading.text, stage_text(near::LoadStage::Things));
  }
  // A minute later the local game still waits.
  for (int frame = 0; frame < 3; ++frame) update_loading(game_, 30.0);
  EXPECT_FALSE(game_.loading.flags.world_ready);
  registry.entries[path].load = models::Failed{};
  measure();
  EXPECT_TRUE(entered());
  EXPECT_TRUE(game_.loading.text.empty());
}

// A graphics probe that runs or is due holds an entry that is not a local game's on the loading screen, in the
// stage "Choosing the graphics for this machine"; a probe the player asked for from the settings does not, nor
// does any probe hold a local game's entry.
TEST_F(LocalEntry, AGraphicsProbeDueHoldsAnOnlineEntryUnlessThePlayerAskedForIt) {
  ASSERT_EQ(game_.play.mode, play::AppMode::Play) << "never entered play";
  constexpr auto kGraphics = static_cast<std::size_t>(near::LoadStage::Graphics);
  const struct {
    const char* name;
    bool local;
    bool requested;
    bool running;
    bool players;
    bool held;
  } cases[] = {
      {"no probe", false, false, false, false, false},
      {"a probe requested", false, true, false, false, true},
      {"a probe running", false, false, true, false, true},
      {"the player's probe requested", false, true, false, true, false},
      {"the player's probe running", false, false, true, true, false},
      {"a probe requested, a local game", true, true, false, false, false},
  };
  for (const auto& c : cases) {
    game_.loading.progress = LoadProgress{};
    game_.loading.flags.near_watch = true;
    game_.loading.flags.local_set_up = c.local;
    game_.graphics.probe_requested = c.requested;
    game_.graphics.probe_enabled = c.players;
    game_.graphics.probe.reset();
    if (c.running) game_.graphics.probe.emplace();
    measure();
    EXPECT_TRUE(game_.loading.flags.ready_to_enter) << c.name;
    EXPECT_EQ(game_.loading.flags.loading_shown, c.held) << c.name;
    if (!c.local) {
      EXPECT_EQ(game_.loading.hud_loading, c.held ? 1u : 0u) << c.name;
      EXPECT_EQ(game_.loading.progress.stages[kGraphics].started, c.held) << c.name;
    }
  }
}

}  // namespace
}  // namespace ov_app::game::loading
