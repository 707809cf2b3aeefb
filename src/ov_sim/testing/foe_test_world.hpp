// This file defines `FoeTestWorld`, the common ground of the small worlds that test foe systems a tick at a
// time (`HunterWorld`, `SkeletonWorld`): the resources the nearby index and the foe systems fetch, a
// `CaveGround` the test shapes, players that can be hunted, and a schedule of the nearby-index rebuild followed
// by the systems under test, kept for the world's life so the systems' lists carry over as they do in a game.
// It starts at noon, in clear weather, on level ground everywhere.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/testing/acts_world.hpp"
#include "ov_sim/testing/cave_ground.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace ov_sim::testing {

class FoeTestWorld {
 public:
  ActsWorld acts;
  ov_ecs::World& world = acts.world;
  CaveGround* ground = nullptr;

  // `tested` runs after the rebuild of the nearby index, in the schedule called `name`.
  template <typename Tested>
  FoeTestWorld(const std::string& name, Tested tested) : name_(name) {
    world.insert_resource(spatial::Nearby{});
    world.insert_resource(systems::foes::cave_nav::CaveWays{});
    world.insert_resource(systems::combat::status::PlayWeather{});
    world.insert_resource(fighting::Projectiles{});
    world.insert_resource(world_data::Props{});
    ground::insert_ground(world, CaveGround{});
    ground = static_cast<CaveGround*>(world.resource_mut<ground::Ground>().access.get());
    world.resource_mut<SimClock>().day_phase = 0.23;
    schedule_ = std::make_unique<ov_ecs::Schedule>(name);
    schedule_->add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(), std::move(tested)));
    schedule_->set_apply_final_deferred(true);
  }

  // A player standing at (x, y, z); returns its id.
  std::uint32_t add_player(double x, double z, double y = 0.0, std::uint8_t in_cave = 0) {
    const std::uint32_t id = acts.add_player(x, z);
    world.insert(acts.entity(id), fighting::Vitals{});
    world.insert(acts.entity(id), fighting::Gear{});
    acts.get<components::Body>(id)->y = y;
    acts.get<systems::collision::Footing>(id)->in_cave = in_cave;
    return id;
  }

  void tick() {
    if (!initialized_) {
      if (!schedule_->initialize(world)) ov_base::fatal("the " + name_ + " test schedule doesn't build");
      initialized_ = true;
    }
    schedule_->run(world);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }

  components::Body& body(std::uint32_t id) { return *acts.get<components::Body>(id); }
  fighting::Foe& foe(std::uint32_t id) { return *acts.get<fighting::Foe>(id); }
  fighting::Mind& mind(std::uint32_t id) { return *acts.get<fighting::Mind>(id); }
  components::Health& health(std::uint32_t id) { return *acts.get<components::Health>(id); }
  fighting::Combat& combat(std::uint32_t id) { return *acts.get<fighting::Combat>(id); }
  systems::combat::status::PlayWeather& weather() {
    return world.resource_mut<systems::combat::status::PlayWeather>();
  }
  systems::foes::cave_nav::CaveWays& ways() { return world.resource_mut<systems::foes::cave_nav::CaveWays>(); }
  fighting::Projectiles& projectiles() { return world.resource_mut<fighting::Projectiles>(); }
  world_data::Props& props() { return world.resource_mut<world_data::Props>(); }
  void set_day_phase(double phase) { world.resource_mut<SimClock>().day_phase = phase; }
  Tuning& tuning() { return world.resource_mut<Tuning>(); }

 private:
  std::string name_;
  std::unique_ptr<ov_ecs::Schedule> schedule_;
  bool initialized_ = false;
};

}  // namespace ov_sim::testing
