// This file defines `RidingWorld`, a small world for the horse and boat tests: the resources those systems
// read on the empty plain, players and horses spawned with the components the systems query, and a schedule
// holding only the systems a test names.
//
//   RidingWorld w;
//   const auto knight = w.player(1, {.x = 0.0});
//   const auto horse = w.horse(2, {.x = 3.0});
//   w.mount(knight, horse);
//   w.run<&ov_sim::systems::horse::riders_follow>();
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <cstddef>
#include <utility>
#include <vector>

namespace ov_sim::testing {

struct RidingWorld {
  ov_ecs::World world;

  RidingWorld() {
    world.insert_resource(Tuning{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(events::Events{});
    world.insert_resource(resources::Inputs{});
    world.insert_resource(SimRng{7});
    world.insert_resource(SimClock{});
    world.insert_resource(boating::Boats{});
    world.insert_resource(ground::Ground::empty());
    world.insert_resource(ground::OpenDoors{});
    world.insert_resource(systems::law::Dismounts{});
    // What the blows of trampling reach.
    world.insert_resource(WorldOptions{});
    world.insert_resource(LevelCurve{});
    world.insert_resource(belongings::Loot{});
    world.insert_resource(systems::foes::camps::Camps{});
    world.insert_resource(systems::fighters::PersonBlows{});
  }

  // A player with id `id` and the given body (radius 0.3 unless set).
  ov_ecs::Entity player(std::uint32_t id, components::Body body, fighting::Combat combat = {}) {
    if (body.radius == 0.0) body.radius = 0.3;
    const ov_ecs::Entity e = world.spawn(components::Id{id}, components::Kind{components::kKindPlayer}, body,
                                         components::Player{}, combat, fighting::Vitals{}, fighting::Gear{},
                                         riding::Rider{}, boating::Aboard{},
                                         components::Health{.current = 100.0, .maximum = 100.0},
                                         systems::collision::Footing{});
    enter(id, e);
    return e;
  }

  // A standing horse with id `id` and the given body (radius 0.7 unless set).
  ov_ecs::Entity horse(std::uint32_t id, components::Body body) {
    if (body.radius == 0.0) body.radius = 0.7;
    const ov_ecs::Entity e =
        world.spawn(components::Id{id}, components::Kind{components::kKindHorse}, body,
                    riding::Horse::at(body.x, body.z), riding::Reins{}, systems::collision::Footing{});
    enter(id, e);
    return e;
  }

  // Enters (id, e) in the id map; later ids handed out start above it.
  void enter(std::uint32_t id, ov_ecs::Entity e) {
    ids::Ids& ids = world.resource_mut<ids::Ids>();
    ids.map.emplace(id, e);
    if (ids.next <= id) ids.next = id + 1;
  }

  std::uint32_t id_of(ov_ecs::Entity e) { return world.get<components::Id>(e)->value; }

  // Puts `person` on `horse`: holding the reins, or behind as its passenger.
  void mount(ov_ecs::Entity person, ov_ecs::Entity horse, bool passenger = false) {
    *world.get_mut<riding::Rider>(person) = riding::Rider{.horse = id_of(horse), .passenger = passenger};
    riding::Horse& h = *world.get_mut<riding::Horse>(horse);
    (passenger ? h.passenger : h.rider) = id_of(person);
    if (!passenger) h.mode = riding::kModeRidden;
  }

  // Runs the systems `Fs` once, chained, in a fresh schedule.
  template <auto... Fs>
  void run(int times = 1) {
    ov_ecs::Schedule schedule("test");
    schedule.set_apply_final_deferred(true);
    std::vector<ov_ecs::SystemConfigs> systems;
    (systems.push_back(ov_ecs::system<Fs>()), ...);
    schedule.add_systems(ov_ecs::SystemConfigs::group(std::move(systems), /*chained=*/true));
    if (!schedule.initialize(world).has_value()) ov_base::fatal("the test schedule doesn't build");
    for (int i = 0; i < times; ++i) schedule.run(world);
  }

  components::Body& body(ov_ecs::Entity e) { return *world.get_mut<components::Body>(e); }
  riding::Horse& horse_of(ov_ecs::Entity e) { return *world.get_mut<riding::Horse>(e); }
  riding::Rider& rider_of(ov_ecs::Entity e) { return *world.get_mut<riding::Rider>(e); }
  riding::Reins& reins_of(ov_ecs::Entity e) { return *world.get_mut<riding::Reins>(e); }
  events::Events& events() { return world.resource_mut<events::Events>(); }

  // The log kinds sent so far, in order.
  std::vector<std::uint8_t> kinds() {
    std::vector<std::uint8_t> out;
    for (const events::Event& e : events().log) out.push_back(e.kind());
    return out;
  }
};

}  // namespace ov_sim::testing
