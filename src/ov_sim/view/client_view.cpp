#include "ov_sim/view/client_view.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/climb.hpp"
#include "ov_sim/systems/collision.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/life/hunter.hpp"
#include "ov_sim/systems/people/people.hpp"
#include "ov_sim/view/looks.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <variant>

namespace ov_sim::view {

namespace client_view_parts {

using ov_ecs::Entity;
using ov_ecs::World;

std::uint8_t flag_byte(bool on) { return on ? 1 : 0; }

// Facing the way a direction (dx, dz) points: atan2(-dx, -dz), as every heading of the world.
double facing(double dx, double dz) { return ov_base::atan2(-dx, -dz); }

// The combat part: from Combat when the being has it, else from its Foe (states, times, flags), else none.
void fill_combat(const World& world, Entity e, EntityView& v) {
  if (const auto* combat = world.get<fighting::Combat>(e)) {
    v.state = combat->state;
    v.act_time = {combat->state_time, combat->state_duration};
    v.act_value = combat->charge;
    v.combat_b4 = combat->combo;
    v.combat_b9 = flag_byte(combat->blocking);
    v.combat_b15 = combat->weapon;
    v.combat_b16 = combat->next_weapon;
    v.combat_b17 = flag_byte(combat->sheathed);
    v.combat_b19 = flag_byte(combat->drawing);
    v.combat_b20 = flag_byte(combat->crouching);
    v.combat_b21 = flag_byte(combat->sprinting);
    if (const auto* gear = world.get<fighting::Gear>(e)) {
      v.looks_code = gear_looks_code(std::span<const ov_rules::items::ItemKind, ov_rules::items::kWornPlaceCount>(
          gear->worn.data(), ov_rules::items::kWornPlaceCount));
    }
    return;
  }
  if (const auto* hunter = world.get<systems::life::hunters::Hunter>(e)) v.combat_b4 = flag_byte(hunter->charge);
  if (const auto* foe = world.get<fighting::Foe>(e)) {
    v.foe_state = foe->state;
    v.act_time = {foe->state_time, foe->state_length};
    v.foe_b = foe->guard;
    v.foe_flags = {flag_byte(foe->burn_time > 0.0), flag_byte(foe->slow_time > 0.0), flag_byte(foe->hold_time > 0.0),
                   flag_byte(foe->root_time > 0.0)};
    v.foe_busy = flag_byte(foe->knockback_time > 0.0);
  }
}

// The climb part: the move's kind, its facing and how far it has got.
void fill_climb(const systems::climb::Climber& climber, EntityView& v) {
  if (!climber.climb) return;
  const systems::climb::ClimbMove& move = *climber.climb;
  v.climb_state = static_cast<std::uint8_t>(move.kind.index());
  // A vault or mantle runs for its duration; its progress is the share of it gone.
  const auto timed = [&](double dir_x, double dir_z, double duration, double top) {
    v.climb_heading = facing(dir_x, dir_z);
    v.climb_progress = duration > 0.0 ? std::min(move.time / duration, 1.0) : 1.0;
    v.climb_a = top;
  };
  if (const auto* vault = std::get_if<systems::climb::Vault>(&move.kind)) {
    timed(vault->dir_x, vault->dir_z, vault->duration, vault->top);
  } else if (const auto* mantle = std::get_if<systems::climb::Mantle>(&move.kind)) {
    timed(mantle->dir_x, mantle->dir_z, mantle->duration, mantle->top);
  } else if (const auto* ladder = std::get_if<systems::climb::Ladder>(&move.kind)) {
    v.climb_heading = facing(ladder->normal_x, ladder->normal_z);
    v.climb_progress = ladder->progress;
    v.climb_a = ladder->top_y;
    v.climb_b = ladder->top_y - ladder->bottom_y;
    v.climb_c = move.time;
  } else if (const auto* wall = std::get_if<systems::climb::WallClimb>(&move.kind)) {
    v.climb_heading = facing(wall->normal_x, wall->normal_z);
    v.climb_a = std::isfinite(wall->wall_top) ? wall->wall_top : 0.0;
  }
}

// The view of a being simulated here, which has Kind and Body.
EntityView local_view(const World& world, Entity e, std::uint32_t id, const components::Kind& kind,
                      const components::Body& body) {
  EntityView v;
  v.id = id;
  v.kind = kind.code;
  v.pos = {body.x, body.y, body.z};
  v.vel = {body.vx, body.vy, body.vz};
  v.heading = body.heading;
  v.radius = body.radius;
  v.body_flag = body.on_ground;
  v.speed = std::sqrt(body.vx * body.vx + body.vz * body.vz);
  if (const auto* player = world.get<components::Player>(e)) v.player_value = player->pitch;
  if (const auto* health = world.get<components::Health>(e)) v.health = {health->current, health->maximum};
  if (const auto* footing = world.get<systems::collision::Footing>(e)) {
    v.footing_value = footing->water_depth;
    v.footing_b2 = flag_byte(footing->swimming);
    v.footing_b4 = footing->in_cave;
    v.footing_b5 = flag_byte(footing->slipping);
  }
  const auto* foe = world.get<fighting::Foe>(e);
  if (foe != nullptr && (kind.code == components::kKindSkeleton || kind.code == components::kKindWolf ||
                         kind.code == components::kKindBear)) {
    v.foe_mark = foe->foe_level;
  }
  fill_combat(world, e, v);
  if (const auto* mind = world.get<fighting::Mind>(e)) {
    v.mind_flag = flag_byte(mind->alert == 2 && kind.code == components::kKindSkeleton);
  }
  const auto* rider = world.get<riding::Rider>(e);
  const auto* horse = world.get<riding::Horse>(e);
  if (horse != nullptr) {
    v.horse_state = horse->mode;
    v.horse_pair = {horse->speed, horse->turn_rate};
    v.horse_value = horse->sidestep_timer > 0.0 ? horse->sidestep_side : 0.0;
    v.horse_u32 = horse->passenger;
    v.horse_b = static_cast<std::uint8_t>(horse->shown_gait);
  }
  if (rider != nullptr && rider->horse != 0) {
    v.partner = rider->horse;
  } else if (horse != nullptr) {
    v.partner = horse->rider;
  }
  if (rider != nullptr) v.rider_b = flag_byte(rider->passenger);
  if (const auto* climber = world.get<systems::climb::Climber>(e)) fill_climb(*climber, v);
  if (const auto* aboard = world.get<boating::Aboard>(e); aboard != nullptr && aboard->aboard != 0) {
    v.aboard = 1;
    v.aboard_id = aboard->boat;
    v.aboard_b = aboard->seat;
  }
  if (const auto* social = world.get<belongings::Social>(e); social != nullptr && social->act != belongings::kNoAct) {
    v.social = 1;
    v.social_code = static_cast<std::uint8_t>(((social->act + 1u) & 0x0Fu) |
                                              ((static_cast<unsigned>(social->act_seq) << 4) & 0x70u));
  }
  return v;
}

void fill_entities(const World& world, const net::replica::Replica* replica, std::vector<EntityView>& out) {
  out.clear();
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    if (!world.contains(entity)) ov_base::fatal("the being of id {} is gone from the world", id);
    if (const auto* remote = world.get<net::replica::Remote>(entity)) {
      out.push_back(remote->view);
      continue;
    }
    const auto* kind = world.get<components::Kind>(entity);
    const auto* body = world.get<components::Body>(entity);
    if (kind == nullptr || body == nullptr) continue;
    out.push_back(local_view(world, entity, id, *kind, *body));
  }
  if (replica == nullptr || out.empty()) return;
  const std::array<double, 3>& c = replica->correction;
  if (c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0) return;
  const auto own = std::lower_bound(out.begin(), out.end(), replica->own_id,
                                    [](const EntityView& v, std::uint32_t key) { return v.id < key; });
  if (own == out.end() || own->id != replica->own_id) return;
  for (std::size_t k = 0; k < 3; ++k) own->pos[k] += c[k];
}

void fill_boats(const boating::Boats& boats, std::vector<BoatView>& out) {
  out.clear();
  for (const boating::Boat& b : boats.list) {
    out.push_back({.pos = {b.x, b.y, b.z},
                   .heading = b.heading,
                   .pitch = b.pitch,
                   .roll = b.roll,
                   .vx = b.vx,
                   .vz = b.vz,
                   .turn_rate = b.turn_rate,
                   .vy = b.vy,
                   .phase = b.phase,
                   .seats = b.seats,
                   .index = b.number,
                   .oars_idle = flag_byte(b.oars_idle)});
  }
}

// How far a grave has risen at `tick`: 0 while its funeral gathers, the ceremony's share of its first 1,200
// ticks once it has begun, 1 when the grave has no funeral (buried long ago, or a funeral that has ended).
double grave_rise(const systems::graves::Graves& graves, std::uint32_t serial, std::int64_t tick) {
  for (const systems::graves::Funeral& funeral : graves.funerals) {
    if (funeral.serial != serial) continue;
    if (funeral.ceremony != 1) return 0.0;
    return std::clamp(static_cast<double>(tick - funeral.since) / kGraveRiseTicks, 0.0, 1.0);
  }
  return 1.0;
}

void fill_graves(const systems::graves::Graves& graves, std::int64_t tick, std::vector<GraveView>& out) {
  out.clear();
  for (const systems::graves::Grave& g : graves.graves) {
    out.push_back({.x = g.x,
                   .y = g.y,
                   .z = g.z,
                   .heading = g.heading,
                   .grave_rise = grave_rise(graves, g.serial, tick),
                   .serial = g.serial,
                   .seed = g.seed,
                   .day = g.day,
                   .marker = g.marker});
  }
}

}  // namespace client_view_parts

void client_view(const ov_ecs::World& world, ClientView& out) {
  namespace parts = client_view_parts;
  // Every resource the view reads is looked up first, so that a world missing one stops before anything is
  // filled. Ground, People, Wildlife and Beasts are read by the beings' lists.
  const SimClock& clock = world.resource<SimClock>();
  const DayClock& day = world.resource<DayClock>();
  const belongings::Loot& loot = world.resource<belongings::Loot>();
  const belongings::Chests& chests = world.resource<belongings::Chests>();
  const belongings::Picked& picked = world.resource<belongings::Picked>();
  const boating::Boats& boats = world.resource<boating::Boats>();
  const boating::WaterWaves& waves = world.resource<boating::WaterWaves>();
  const systems::graves::Graves& graves = world.resource<systems::graves::Graves>();
  static_cast<void>(world.resource<ids::Ids>());
  static_cast<void>(world.resource<Wildlife>());
  static_cast<void>(world.resource<Beasts>());
  static_cast<void>(world.resource<systems::people::People>());
  static_cast<void>(world.resource<ground::Ground>());
  const auto* replica = world.get_resource<net::replica::Replica>();

  // Ticks stay far below 2^63 in any game; the view carries them signed, as the grave rise takes differences.
  out.tick = static_cast<std::int64_t>(clock.ticks);
  out.days = clock.day_phase;
  out.waves = {.direction = waves.direction, .strength = waves.strength, .stamp = waves.stamp};
  out.day = day.day;

  parts::fill_entities(world, replica, out.entities);
  fill_loot(loot, out.loot);
  fill_chests(chests, out.chests);
  fill_picked(picked, clock.ticks, out.picked);
  fill_beings_lists(world, out.tick, out.wildlife, out.beasts, out.people);
  parts::fill_boats(boats, out.boats);
  parts::fill_graves(graves, out.tick, out.graves);
}

}  // namespace ov_sim::view
