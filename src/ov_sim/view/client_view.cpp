/*
 * Turns a simulation or replica world into the flat record that the drawing side reads.
 * `client_view` looks up its resources, copies the clock, the waves and the day, and then refills
 * the lists one after another; a replica resource switches wildlife, beasts and people over to the
 * replica's own state. A being of the id map that carries a `Remote` view is listed with that view
 * as it stands, and otherwise `local_view` assembles one from the components found through a
 * `BeingRow`. The parts write into one shared `EntityView` and leave its defaults where a
 * component is absent.
 */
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
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/graves.hpp"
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

// The components of one being, read in place in its table: the table is found once for the being, not once
// for each of the fifteen components a view looks for.
class BeingRow {
 public:
  // The row is a place in the table, not the being itself, so a `BeingRow` is good only while the
  // world's tables stay as they are. Here it lives for one turn of the loop over a const world.
  BeingRow(const World& world, Entity entity)
      : table_(&world.archetype(world.location(entity).archetype)), row_(world.location(entity).row) {}

  // The being's T, or null.
  template <class T>
  const T* get() const {
    // A null column means that beings of this archetype have no T at all. The cast relies on the
    // column having been looked up by the type id of this same T.
    const ov_ecs::Column* column = table_->column(ov_ecs::type_id<T>());
    return column == nullptr ? nullptr : static_cast<const T*>(column->at(row_));
  }

 private:
  const ov_ecs::Archetype* table_;
  std::uint32_t row_;
};

// Facing the way a direction (dx, dz) points: atan2(-dx, -dz), as every heading of the world.
double facing(double dx, double dz) { return ov_base::atan2(-dx, -dz); }

// The combat part: from Combat when the being has it, else from its Foe (states, times, flags), else none.
void fill_combat(const BeingRow& being, EntityView& v) {
  // Combat is asked for first because both parts write `act_time`. A being that has Combat and
  // Foe, as a fighter may, shows its Combat times.
  if (const auto* combat = being.get<fighting::Combat>()) {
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
    // Gear is read only inside the Combat branch, so a being that wears gear but has no Combat
    // keeps the default looks code.
    if (const auto* gear = being.get<fighting::Gear>()) {
      v.looks_code = gear_looks_code(std::span<const ov_rules::items::ItemKind, ov_rules::items::kWornPlaceCount>(
          gear->worn.data(), ov_rules::items::kWornPlaceCount));
    }
    // Without this return a being with both parts would have its `act_time` overwritten by the
    // Foe's times and its foe fields filled as well.
    return;
  }
  // `combat_b4` holds the combo step for a being with Combat, but for a hunter without Combat it
  // is the charge as 0 or 1. A reader has to know which part filled it.
  if (const auto* hunter = being.get<systems::life::hunters::Hunter>()) v.combat_b4 = flag_byte(hunter->charge);
  if (const auto* foe = being.get<fighting::Foe>()) {
    v.foe_state = foe->state;
    v.act_time = {foe->state_time, foe->state_length};
    v.foe_b = foe->guard;
    // A time counts as running only when it is above zero. Burn 1.0, slow 0, hold 0 and root 2.0
    // give {1, 0, 0, 1}, and this order of the four is what readers index by.
    v.foe_flags = {flag_byte(foe->burn_time > 0.0), flag_byte(foe->slow_time > 0.0), flag_byte(foe->hold_time > 0.0),
                   flag_byte(foe->root_time > 0.0)};
    v.foe_busy = flag_byte(foe->knockback_time > 0.0);
  }
}

// The climb part: the move's kind, its facing and how far it has got.
void fill_climb(const systems::climb::Climber& climber, EntityView& v) {
  // A being that has a Climber but no current move leaves the whole climb part at its defaults,
  // the same as one with no Climber.
  if (!climber.climb) return;
  const systems::climb::ClimbMove& move = *climber.climb;
  // The state is the position of the alternative within the variant: 0 vault, 1 mantle, 2 ladder,
  // 3 wall climb. Reordering the alternatives would change the numbers in the view.
  v.climb_state = static_cast<std::uint8_t>(move.kind.index());
  // A vault or mantle runs for its duration; its progress is the share of it gone.
  const auto timed = [&](double dir_x, double dir_z, double duration, double top) {
    v.climb_heading = facing(dir_x, dir_z);
    // The check keeps a zero duration from being divided by; such a move counts as done. A time of
    // 0.4 in 0.8 gives 0.5, and 0.9 in 0.5 is capped at 1.0.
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
    // The ladder's height rather than its foot: a top of 4.5 and a bottom of 1.0 give 3.5, so the
    // foot is `climb_a - climb_b`.
    v.climb_b = ladder->top_y - ladder->bottom_y;
    v.climb_c = move.time;
  } else if (const auto* wall = std::get_if<systems::climb::WallClimb>(&move.kind)) {
    v.climb_heading = facing(wall->normal_x, wall->normal_z);
    // An infinite or NaN wall top is shown as 0, so a reader can't tell it from a wall whose top
    // is at height 0.
    v.climb_a = std::isfinite(wall->wall_top) ? wall->wall_top : 0.0;
  }
}

// The view of a being simulated here, which has Kind and Body.
EntityView local_view(const BeingRow& being, std::uint32_t id, const components::Kind& kind,
                      const components::Body& body) {
  EntityView v;
  v.id = id;
  v.kind = kind.code;
  v.pos = {body.x, body.y, body.z};
  v.vel = {body.vx, body.vy, body.vz};
  v.heading = body.heading;
  v.radius = body.radius;
  v.body_flag = body.on_ground;
  // Only the ground speed: vx 3, vz 4 and vy -9 give 5, so a falling being doesn't seem to run.
  v.speed = std::sqrt(body.vx * body.vx + body.vz * body.vz);
  v.voice = voice_byte_of(kind.code);
  v.size = size_byte_of(kind.code);
  if (const auto* player = being.get<components::Player>()) v.player_value = player->pitch;
  if (const auto* health = being.get<components::Health>()) v.health = {health->current, health->maximum};
  if (const auto* footing = being.get<systems::collision::Footing>()) {
    v.footing_value = footing->water_depth;
    v.footing_b2 = flag_byte(footing->swimming);
    v.footing_b4 = footing->in_cave;
    v.footing_b5 = flag_byte(footing->slipping);
  }
  const auto* foe = being.get<fighting::Foe>();
  // Other kinds may carry a Foe too, but their mark stays empty rather than 0, so a level of 0 can
  // still be told from no mark.
  if (foe != nullptr && (kind.code == components::kKindSkeleton || kind.code == components::kKindWolf ||
                         kind.code == components::kKindBear)) {
    v.foe_mark = foe->foe_level;
  }
  fill_combat(being, v);
  if (const auto* mind = being.get<fighting::Mind>()) {
    v.mind_flag = flag_byte(mind->alert == 2 && kind.code == components::kKindSkeleton);
  }
  const auto* rider = being.get<riding::Rider>();
  const auto* horse = being.get<riding::Horse>();
  if (horse != nullptr) {
    v.horse_state = horse->mode;
    v.horse_pair = {horse->speed, horse->turn_rate};
    // The side is kept in the horse after the step has ended, so it is shown only while the timer
    // is above zero; a timer of -0.4 gives 0.
    v.horse_value = horse->sidestep_timer > 0.0 ? horse->sidestep_side : 0.0;
    v.horse_u32 = horse->passenger;
    // A negative gait wraps into the unsigned byte: -1 becomes 255. A reader has to turn it back
    // into a signed byte.
    v.horse_b = static_cast<std::uint8_t>(horse->shown_gait);
  }
  // Horse id 0 means that the rider sits on none. The ridden horse goes first; a being whose rider
  // part names none falls back to its own horse part, whose rider may be 0 as well.
  if (rider != nullptr && rider->horse != 0) {
    v.partner = rider->horse;
  } else if (horse != nullptr) {
    v.partner = horse->rider;
  }
  if (rider != nullptr) v.rider_b = flag_byte(rider->passenger);
  if (const auto* climber = being.get<systems::climb::Climber>()) fill_climb(*climber, v);
  // The boat and seat can still hold values while `aboard` is 0, so they are copied only for a
  // being that is on a boat.
  if (const auto* aboard = being.get<boating::Aboard>(); aboard != nullptr && aboard->aboard != 0) {
    v.aboard = 1;
    v.aboard_id = aboard->boat;
    v.aboard_b = aboard->seat;
  }
  if (const auto* social = being.get<belongings::Social>(); social != nullptr && social->act != belongings::kNoAct) {
    v.social = 1;
    // Bits 0 to 3 hold the act plus one, and bits 4 to 6 the low three bits of the sequence; bit 7
    // stays clear. Act 4 with sequence 5 gives 0x05 | 0x50 = 0x55. The sequence wraps at 8, so it
    // tells a repeated act from the one before, not how many there were.
    v.social_code = static_cast<std::uint8_t>(((social->act + 1u) & 0x0Fu) |
                                              ((static_cast<unsigned>(social->act_seq) << 4) & 0x70u));
  }
  return v;
}

// The views come out in the order of the id map, and the search for the own player at the end
// relies on that order being ascending.
void fill_entities(const World& world, const ids::Ids& ids, const net::replica::Replica* replica,
                   std::vector<EntityView>& out) {
  out.clear();
  for (const auto& [id, entity] : ids.map) {
    // This has to come before the `BeingRow`, which asks the world for the being's location.
    if (!world.contains(entity)) ov_base::fatal("the being of id {} is gone from the world", id);
    const BeingRow being(world, entity);
    // A remote view is pushed whole, with its own id and kind, and local components are not
    // consulted. Its id has to equal the map's key, or the list would lose its order.
    if (const auto* remote = being.get<net::replica::Remote>()) {
      out.push_back(remote->view);
      continue;
    }
    const auto* kind = being.get<components::Kind>();
    const auto* body = being.get<components::Body>();
    // A being that lacks either part is left out quietly; only one that is gone from the world
    // stops the program.
    if (kind == nullptr || body == nullptr) continue;
    out.push_back(local_view(being, id, *kind, *body));
  }
  if (replica == nullptr || out.empty()) return;
  const std::array<double, 3>& c = replica->correction;
  if (c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0) return;
  const auto own = std::lower_bound(out.begin(), out.end(), replica->own_id,
                                    [](const EntityView& v, std::uint32_t key) { return v.id < key; });
  // When the own player isn't listed, the search lands on the next higher id. With ids 3, 5, 9 and
  // own id 4 it would be 5, and without this check that being would be moved.
  if (own == out.end() || own->id != replica->own_id) return;
  // Only the position in the view shifts; the player's Body, velocity and heading stay as they
  // are.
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
  // The first funeral with the grave's serial decides. Any ceremony value other than 1 counts as
  // gathering.
  for (const systems::graves::Funeral& funeral : graves.funerals) {
    if (funeral.serial != serial) continue;
    if (funeral.ceremony != 1) return 0.0;
    // Taken apart in doubles: a replica's funeral tick comes from the server and may be anything, and an
    // integer difference could overflow.
    const double since = static_cast<double>(tick) - static_cast<double>(funeral.since);
    // A ceremony begun 600 ticks ago gives 0.5 and one begun 1,500 ticks ago is held at 1. A start
    // later than `tick` gives a negative share, which becomes 0.
    return std::clamp(since / kGraveRiseTicks, 0.0, 1.0);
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
  // filled.
  const ids::Ids& ids = world.resource<ids::Ids>();
  const SimClock& clock = world.resource<SimClock>();
  const DayClock& day = world.resource<DayClock>();
  const belongings::Loot& loot = world.resource<belongings::Loot>();
  const belongings::Chests& chests = world.resource<belongings::Chests>();
  const belongings::Picked& picked = world.resource<belongings::Picked>();
  const boating::Boats& boats = world.resource<boating::Boats>();
  const boating::WaterWaves& waves = world.resource<boating::WaterWaves>();
  const systems::graves::Graves& graves = world.resource<systems::graves::Graves>();
  const Wildlife& wildlife = world.resource<Wildlife>();
  const Beasts& beasts = world.resource<Beasts>();
  const systems::people::People& people = world.resource<systems::people::People>();
  const ground::Ground& ground = world.resource<ground::Ground>();
  // Null here means a local simulation, unlike the resources above, which have to exist. This
  // pointer alone decides which branch is taken below.
  const net::replica::Replica* replica = ov_sim::replica::get_replica(world);

  // Ticks stay far below 2^63 in any game; the view carries them signed, as the grave rise takes differences.
  out.tick = static_cast<std::int64_t>(clock.ticks);
  out.days = clock.day_phase;
  out.waves = {.direction = waves.direction, .strength = waves.strength, .stamp = waves.stamp};
  out.day = day.day;

  parts::fill_entities(world, ids, replica, out.entities);
  fill_loot(loot, out.loot);
  fill_chests(chests, out.chests);
  fill_picked(picked, clock.ticks, out.picked);
  // The replica's own `Wildlife`, `Beasts` and `People` were looked up above and must exist, yet
  // online they are not read. `ground` is dereferenced in both branches, so it has to be set in a
  // replica world too.
  if (replica == nullptr) {
    fill_wildlife(wildlife, out.wildlife);
    fill_beasts(beasts, out.beasts);
    fill_people(people, *ground, clock.ticks, out.people);
  } else {
    fill_replica_wildlife(*replica, out.wildlife);
    fill_replica_beasts(*replica, out.beasts);
    fill_replica_people(*replica, *ground, clock.ticks, out.people);
  }
  parts::fill_boats(boats, out.boats);
  // Uses `out.tick`, so the tick must have been copied into the record before this call.
  parts::fill_graves(graves, out.tick, out.graves);
}

}  // namespace ov_sim::view
