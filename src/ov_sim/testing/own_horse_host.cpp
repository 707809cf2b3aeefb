#include "ov_sim/testing/own_horse_host.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_world/plain_ground.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_sim::testing {

namespace {
// Named apart from the other hosts' scripts, which share this namespace in a unity build.
namespace own_horse_scripts_parts {

bool horse_standing(const OwnHorseHost& host) {
  return std::fabs(find_entity(host.sim.world, host.horse)->get<riding::Horse>()->speed) < 0.05;
}

constexpr OwnHorseStep kBesideHisHorse[] = {{.input = {}, .ticks = 5}};
// Three ticks beside his horse, E at "Mount", a minute's worth of W in the saddle, ticks until the horse
// stands, and E at "Dismount".
constexpr OwnHorseStep kMountRideDismount[] = {{.input = {}, .ticks = 3},
                                               {.input = {.interact_pressed = true}},
                                               {.input = {.move_y = 1.0}, .ticks = 60},
                                               {.input = {}, .ticks = 120, .until = horse_standing},
                                               {.input = {.interact_pressed = true}}};
// Three ticks facing west, where the horse before him stands, then E.
constexpr OwnHorseStep kHorseBeforeHim[] = {{.input = {.yaw = kFacingWest}, .ticks = 3},
                                            {.input = {.yaw = kFacingWest, .interact_pressed = true}}};

// A horse 1.6 m west of him, where he looks; his own horse out of reach, lest a press that finds no horse
// faced take it.
void horse_before_him(OwnHorseHost& host) {
  host.stand_horse(host.stray, -1.6, 0.0);
  host.stand_horse(host.horse, 20.0, 0.0);
}

const OwnHorseScript kScripts[] = {
    {"beside his horse", [](OwnHorseHost&) {}, kBesideHisHorse},
    {"mount, ride and dismount", [](OwnHorseHost&) {}, kMountRideDismount},
    {"a horse tied to nobody before him", horse_before_him, kHorseBeforeHim},
    {"a horse another member rides before him",
     [](OwnHorseHost& host) {
       horse_before_him(host);
       host.take_reins(host.other, host.stray);
     },
     kHorseBeforeHim},
};

}  // namespace own_horse_scripts_parts
}  // namespace

void lay_own_horse_ground(Simulation& sim) {
  ground::insert_ground(sim.world, PlainWorld{});
  for (std::int32_t i = -1; i <= 0; ++i) {
    for (std::int32_t j = -1; j <= 0; ++j) add_chunk(sim.world, ov_world::plain_ground::plain_chunk({i, j}));
  }
}

OwnHorseHost::OwnHorseHost() {
  lay_own_horse_ground(sim);
  own = spawn_player(sim.world, 0.0, 0.0, 0.0, kFacingEast);
  horse = spawn_horse(sim.world, 1.5, 0.0, 0.0);
  stray = spawn_horse(sim.world, -20.0, 0.0, 0.0);
  other = spawn_player(sim.world, 0.0, 0.0, -20.0, 0.0);
  give_horse(sim.world, horse, own);
}

void OwnHorseHost::stand_horse(std::uint32_t id, double x, double z) {
  auto entity = find_entity_mut(sim.world, id);
  auto* body = entity->get_mut<components::Body>();
  body->x = x;
  body->z = z;
  auto* mount = entity->get_mut<riding::Horse>();
  mount->anchor_x = mount->target_x = x;
  mount->anchor_z = mount->target_z = z;
}

void OwnHorseHost::take_reins(std::uint32_t knight, std::uint32_t id) {
  auto k = find_entity_mut(sim.world, knight);
  auto h = find_entity_mut(sim.world, id);
  systems::horse::take_reins(
      sim.world.resource_mut<events::Events>(),
      {knight, k->get_mut<components::Body>(), k->get_mut<riding::Rider>(), k->get_mut<fighting::Combat>(),
       k->get_mut<systems::climb::Climber>()},
      {id, h->get_mut<components::Body>(), h->get_mut<riding::Horse>()});
}

resources::PlayerInput own_horse_input(const OwnHorseHost& host, resources::PlayerInput input) {
  input.player = host.own;
  if (input.yaw == 0.0) input.yaw = kFacingEast;
  return input;
}

std::span<const OwnHorseScript> own_horse_scripts() { return own_horse_scripts_parts::kScripts; }

const OwnHorseScript& own_horse_script(std::string_view name) {
  for (const OwnHorseScript& script : own_horse_scripts_parts::kScripts) {
    if (script.name == name) return script;
  }
  ov_base::fatal("no own horse script \"{}\"", name);
}

std::string own_horse_snapshot_name(std::string_view name, std::uint32_t tick, std::uint32_t base) {
  return fmt::format("own horse/{}/tick {} against {}", name, tick, base);
}

}  // namespace ov_sim::testing
