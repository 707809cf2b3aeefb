// This file defines `SkeletonWorld`, a small world for testing the skeletons a tick at a time: the resources
// the nearby index and the skeletons system fetch, a `CaveGround` the test shapes, players, and skeletons
// spawned with every component the system reads.
//
//   SkeletonWorld w;
//   const std::uint32_t player = w.add_player(0.0, 0.0);
//   const std::uint32_t skel = w.add_skeleton({.x = 1.5});
//   w.tick();
//   EXPECT_EQ(w.foe(skel).state, fighting::kFoeWindUp);
//
// `tick` runs the rebuild of the nearby index and the skeletons system, in that order, in one schedule kept
// for the world's life, so the system's lists carry over as they do in a game.
#pragma once

#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/collision.hpp"
#include "ov_sim/systems/combat/status.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/testing/acts_world.hpp"
#include "ov_sim/testing/cave_ground.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace ov_sim::testing {

// How a test skeleton starts.
struct SkeletonSpec {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::optional<fighting::Home> home{};  // none: a wave skeleton
  std::uint8_t role = 0;
  std::uint8_t alert = 0;
  std::uint8_t state = fighting::kFoeReady;
  std::uint8_t in_cave = 0;
  std::optional<double> damage_factor{};
  std::uint32_t level = 0;
  double health = 60.0;
};

class SkeletonWorld {
 public:
  ActsWorld acts;
  ov_ecs::World& world = acts.world;
  CaveGround* ground = nullptr;

  SkeletonWorld() {
    world.insert_resource(spatial::Nearby{});
    world.insert_resource(systems::foes::cave_nav::CaveWays{});
    world.insert_resource(systems::combat::status::PlayWeather{});
    world.insert_resource(fighting::Projectiles{});
    ground::insert_ground(world, CaveGround{});
    ground = static_cast<CaveGround*>(world.resource_mut<ground::Ground>().access.get());
    // Noon, clear weather.
    world.resource_mut<SimClock>().day_phase = 0.23;
    schedule_ = std::make_unique<ov_ecs::Schedule>("skeletons");
    schedule_->add_systems(ov_ecs::chain(ov_ecs::system<&spatial::rebuild_nearby>(),
                                         ov_ecs::system<&systems::foes::skeletons::skeletons_system>()));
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

  std::uint32_t add_skeleton(const SkeletonSpec& s) {
    fighting::Foe foe{.state = s.state, .damage_factor = s.damage_factor, .foe_level = s.level};
    foe.can_act = 1;
    fighting::Mind mind{.home = s.home};
    mind.role = s.role;
    mind.alert = s.alert;
    systems::collision::Footing footing{};
    footing.in_cave = s.in_cave;
    const ov_ecs::Entity entity =
        world.spawn(components::Kind{components::kKindSkeleton},
                    components::Body{.x = s.x, .y = s.y, .z = s.z, .heading = s.heading, .radius = 0.4, .on_ground = 1},
                    components::Health{s.health, s.health}, foe, mind, footing,
                    fighting::Skeleton{});
    return acts.enter(entity);
  }

  void tick() {
    if (!initialized_) {
      if (!schedule_->initialize(world)) ov_base::fatal("the skeleton test schedule doesn't build");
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
  systems::foes::camps::Camps& camps() { return world.resource_mut<systems::foes::camps::Camps>(); }
  fighting::Projectiles& projectiles() { return world.resource_mut<fighting::Projectiles>(); }
  void set_day_phase(double phase) { world.resource_mut<SimClock>().day_phase = phase; }
  Tuning& tuning() { return world.resource_mut<Tuning>(); }

 private:
  std::unique_ptr<ov_ecs::Schedule> schedule_;
  bool initialized_ = false;
};

}  // namespace ov_sim::testing
