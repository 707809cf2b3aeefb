#include "ov_app/play/map_opening.hpp"

#include "ov_app/play/feed.hpp"
#include "ov_app/screens/map/interaction.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ov_app::play::map_opening {
namespace {

namespace sm = ui::screens::map;

TEST(MapOpening, OpensOverTheSampleGameWithItsPlacesPlayerHorseAndFog) {
  auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::sample::sample_realm());
  ov_sim::WorldOptions options;
  options.horses = true;
  sim_host::SimHost host = feed::feed_local_game(realm, options);
  const ov_ecs::World& sim = host.sim.world;
  const auto* body = ov_sim::find_entity(sim, host.player)->get<ov_sim::components::Body>();
  ASSERT_NE(body, nullptr);

  sm::MapScreen map;
  map.zoom = 0.3;
  MapSource source;
  ASSERT_TRUE(open_map(map, source, sim, host.player, 0.7, 1));
  EXPECT_TRUE(map.open);
  EXPECT_TRUE(map.skip_input);
  EXPECT_EQ(map.device, 1);
  EXPECT_EQ(map.realm_name, "The Vale");
  ASSERT_EQ(map.places.size(), realm->sites.size());
  EXPECT_EQ(map.places[0].name, "Tall Rock");
  EXPECT_EQ(map.places[0].kind, "landmark");
  ASSERT_EQ(map.waystones.size(), 1u);
  EXPECT_EQ(map.waystones[0].name, "Old Stone");
  ASSERT_TRUE(map.player);
  EXPECT_EQ(map.player->x, body->x);
  EXPECT_EQ(map.player->heading, 0.7);
  EXPECT_EQ(map.centre, (std::array<double, 2>{body->x, body->z}));
  EXPECT_TRUE(map.horse);  // the knight is on foot beside his horse
  EXPECT_EQ(map.zoom, 0.3);  // kept
  const auto& found = sim.resource<ov_sim::world_data::Found>();
  EXPECT_EQ(map.fog.side, found.side);
  EXPECT_NE(map.model.status_line.find("places found"), std::string::npos);

  // A second opening over the same realm keeps the places; the frame then draws the realm's name.
  const auto* places_before = map.places.data();
  map.open = false;
  ASSERT_TRUE(open_map(map, source, sim, host.player, 0.0, 0));
  EXPECT_EQ(map.places.data(), places_before);
  const ov_platform::input::InputFrame nothing;
  sm::map_screen(map, {.input = &nothing, .screen_size = {1024, 640}, .dt = 0.016f});
  EXPECT_TRUE(map.open);
}

// The realm's named waters are the map's named areas: each is labelled at the mean of its outline once that
// point's cell is explored, after the named spots; a water without a name or without an outline is not.
TEST(MapOpening, NamedWatersAreLabelledAsAreasOnceExplored) {
  auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::sample::sample_realm());
  ASSERT_EQ(realm->text(realm->waters[0].name), "Lake");
  sim_host::SimHost host = feed::feed_local_game(realm, {});
  auto& found = host.sim.world.resource_mut<ov_sim::world_data::Found>();
  ASSERT_GT(found.side, 0u);
  const auto labels_named = [](const sm::MapScreen& map, std::string_view name) {
    std::vector<sm::math::MapLabel> out;
    for (const sm::math::MapLabel& label : map.model.spot_labels) {
      if (label.name == name) out.push_back(label);
    }
    return out;
  };

  std::fill(found.explored.begin(), found.explored.end(), std::uint8_t{0});
  sm::MapScreen map;
  MapSource source;
  ASSERT_TRUE(open_map(map, source, host.sim.world, host.player, 0, 0));
  EXPECT_TRUE(labels_named(map, "Lake").empty());  // unexplored

  std::fill(found.explored.begin(), found.explored.end(), std::uint8_t{0xff});
  map.open = false;
  ASSERT_TRUE(open_map(map, source, host.sim.world, host.player, 0, 0));
  const std::vector<sm::math::MapLabel> lake = labels_named(map, "Lake");
  ASSERT_EQ(lake.size(), 1u);
  EXPECT_DOUBLE_EQ(lake[0].x, 100.0 / 3);
  EXPECT_DOUBLE_EQ(lake[0].z, 50.0 / 3);
  EXPECT_FALSE(lake[0].has_danger);
  EXPECT_EQ(map.model.spot_labels.back().name, "Lake");  // areas follow the named spots
  EXPECT_EQ(map.model.spot_labels.size(), 2u);  // "Ashford" and the lake; the unnamed spot and water give none
}

TEST(MapOpening, AWorldWithoutARealmDoesNotOpen) {
  ov_ecs::World world;
  world.insert_resource(ov_sim::world_data::Realm{});
  sm::MapScreen map;
  MapSource source;
  EXPECT_FALSE(open_map(map, source, world, 1, 0, 0));
  EXPECT_FALSE(map.open);
  EXPECT_FALSE(map.player);
}

}  // namespace
}  // namespace ov_app::play::map_opening
