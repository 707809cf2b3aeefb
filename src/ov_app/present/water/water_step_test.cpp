#include "ov_app/present/water/water_step.hpp"

#include "ov_app/present/boats/boats.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_sim/boating.hpp"
#include "ov_world/origin.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::water {
namespace {

// A world around the water step as the play world builder leaves it: the boats' view and the origin, and the
// simulation's host when `hosted` (a game; the menus' backdrop has none).
ov_ecs::World world_of(bool hosted) {
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(boats::new_boats_view(std::nullopt));
  if (hosted) world.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  return world;
}

// One water step with the world passes in; what the water pass was handed.
ov_render::water::HandOver water_step(ov_ecs::World& world) {
  ov_render::wakes::HandOver wakes;
  std::optional<ov_render::water::HandOver> passes{ov_render::water::HandOver{}};
  ov_render::models::MovingHandOver models;
  hand_over_water(world, wakes, passes, models);
  return *passes;
}

TEST(WaterStep, AGameHandsTheWaterItsWavesAndTheMenusBackdropKeepsItsWaterWithoutThem) {
  ov_ecs::World game = world_of(true);
  EXPECT_TRUE(water_step(game).waves.has_value()) << "a game's waves go to the water shader";
  ov_ecs::World menus = world_of(false);
  EXPECT_FALSE(water_step(menus).waves.has_value()) << "the menus have no simulation whose waves could be shown";
}

// A game's water step needs the boats' view and the simulation's waves: without either the frame order is
// broken, and the step stops rather than leave the water still under the boats.
TEST(WaterStepDeathTest, AGameWithoutItsBoatsViewOrItsWavesStops) {
  struct Case {
    std::string name;
    std::function<void(ov_ecs::World&)> take;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no boats' view", [](ov_ecs::World& w) { w.remove_resource<boats::BoatsView>(); },
       "Resource does not exist: .*BoatsView"},
      {"no boats' view nor waves",
       [](ov_ecs::World& w) {
         w.remove_resource<boats::BoatsView>();
         w.resource_mut<play::sim_host::SimHost>().sim.world.remove_resource<ov_sim::boating::WaterWaves>();
       },
       "Resource does not exist: .*WaterWaves"},
      {"no waves",
       [](ov_ecs::World& w) {
         w.resource_mut<play::sim_host::SimHost>().sim.world.remove_resource<ov_sim::boating::WaterWaves>();
       },
       "Resource does not exist: .*WaterWaves"},
  };
  for (const Case& c : cases) {
    ov_ecs::World world = world_of(true);
    c.take(world);
    EXPECT_DEATH(water_step(world), c.message) << c.name;
  }
}

}  // namespace
}  // namespace ov_app::water
