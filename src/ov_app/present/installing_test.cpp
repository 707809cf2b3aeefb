#include "ov_app/game/play_world.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ov_app {
namespace {

// The play schedule's systems in the order they run, as the build's steps install them: each presenter area
// adds its share of a step through its own install, and the systems the steps add are not ordered against
// each other beyond their before and after, so the order they are added in decides the order they run in.
const std::vector<std::string> kPlayOrder = {
    "ov_world::origin::move_origin",
    "ov_world::streaming::stream_chunks",
    "ov_world::streaming::receive_files",
    "ov_world::chunk_file::load_chunk_files",
    "ov_world::settle::count_pending",
    "ov_app::play::feed::run_feed",
    "ov_app::terrain::mark_changed",
    "ov_app::terrain::build_meshes",
    "ov_app::models::place_chunk_models",
    "ov_app::models::collect_model_reads",
    "ov_app::models::load_model_textures",
    "ov_app::models::count_pending_models",
    "ov_app::cliffs::forget_changed_cliffs",
    "ov_app::cliffs::build_cliffs",
    "ov_app::cliffs::load_cliff_assets",
    "ov_app::middle_cliffs::update_middle_cliffs",
    "ov_world::far::load_far_files",
    "ov_app::far_trees::load_far_trees",
    "ov_app::far::update_far_meshes",
    "ov_world::far::count_far_pending",
    "ov_app::far_trees::plan_far_trees",
    "ov_app::cover::load_cover_inputs",
    "ov_app::cover::advance_cover_models",
    "ov_app::cover::grow_cover",
    "ov_app::cover::count_cover_pending",
    "ov_app::walls::mark_walls",
    "ov_app::walls::build_walls",
    "ov_app::walls::load_kit",
    "ov_app::far_buildings::load_far_buildings",
    "ov_app::far_buildings::track_walls",
    "ov_app::far_buildings::build_far_buildings",
    "ov_app::lights::load_lights",
    "ov_app::lights::select_lamps",
    "ov_app::interiors::index_interiors",
    "ov_app::textures::load_ground_textures",
    "ov_app::places::load_places",
    "ov_app::water::load_rivers",
    "ov_app::water::drop_changed_water",
    "ov_app::water::update_chunk_water",
    "ov_app::water::update_middle_water",
    "ov_app::water::update_reflection_map",
    "ov_app::boats::load_boat_models",
    "ov_app::air::update_air",
    "ov_app::terrain_light::update_land_light",
    "ov_app::terrain_light::settle_land_light",
    "ov_app::falls::load_falls",
    "ov_app::paved::load_paving",
    "ov_app::sound_places::load_sound_places",
    "ov_app::stones::update_stones",
    "ov_app::cave_haze::update_cave_haze",
    "ov_app::mist::update_mist",
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += "\n    \"" + name + "\",";
  return out;
}

TEST(PresenterInstall, KeepsThePlayScheduleInTheBuildsOrder) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  build_play_world(game, (missing.path() / "no such folder").string());
  const std::vector<std::string> order = game.play_schedule.system_order();
  EXPECT_EQ(order, kPlayOrder) << "the play schedule runs:" << joined(order);
}

TEST(PresenterInstall, TheLightsAreAPairNotAChainAndEachFollowsItsOwnWorldSystem) {
  ov_platform::testing::ScratchDir missing;
  GameState game;
  build_play_world(game, (missing.path() / "no such folder").string());
  const ov_ecs::Schedule& play = game.play_schedule;
  constexpr std::string_view kLoad = "ov_app::lights::load_lights", kSelect = "ov_app::lights::select_lamps";
  EXPECT_TRUE(play.runs_before("ov_world::settle::count_pending", kLoad));
  EXPECT_TRUE(play.runs_before("ov_world::origin::move_origin", kSelect));
  EXPECT_TRUE(play.runs_before("ov_world::settle::count_pending", "ov_app::interiors::index_interiors"));
  // Nothing orders one lights system after the other: a file read this frame is picked from in the next.
  EXPECT_FALSE(play.runs_before(kLoad, kSelect));
  EXPECT_FALSE(play.runs_before(kSelect, kLoad));
}

}  // namespace
}  // namespace ov_app
