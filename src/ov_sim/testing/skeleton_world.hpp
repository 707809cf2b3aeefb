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

#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/testing/foe_test_world.hpp"

#include <cstdint>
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

class SkeletonWorld : public FoeTestWorld {
 public:
  SkeletonWorld()
      : FoeTestWorld("skeleton", ov_ecs::system<&systems::foes::skeletons::skeletons_system>()) {}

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

  systems::foes::camps::Camps& camps() { return world.resource_mut<systems::foes::camps::Camps>(); }
};

}  // namespace ov_sim::testing
