/*
 * Flattens the resources of a world into one run of bytes, so that two simulations can be compared
 * for equality or by digest. `resource_bytes` goes through a fixed list of types; for each,
 * `write_resource` records whether the world holds it and then calls the `write` overload for that
 * type, which may call others for nested records. Nothing here reads the bytes back, so their
 * layout is simply the order of the calls, and any change to that order changes the recorded
 * digests. Components of entities are not visited. Shared or derived data is summed up by lengths,
 * presence or a digest instead of being written out.
 */
#include "ov_sim/testing/resource_bytes.hpp"

#include "ov_base/overloaded.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/history.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/residency.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/systems/horse/stalls.hpp"
#include "ov_sim/systems/items/chests.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/weather.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <variant>

namespace ov_sim::testing {

namespace {

using ov_platform::wire::Writer;

// The thresholds carry their length, as their number can vary from curve to curve; the parameters
// follow without one.
void write(Writer& w, const LevelCurve& curve) {
  w.write_len(curve.thresholds.size());
  for (const double t : curve.thresholds) w.write_f64(t);
  for (const double p : curve.params) w.write_f64(p);
}
void write(Writer& w, const SimClock& clock) {
  w.write_u64(clock.ticks);
  w.write_f64(clock.day_phase);
}
void write(Writer& w, const DayClock& day) {
  w.write_f64(day.hour);
  w.write_u32(day.day);
  w.write_bool(day.started);
}
// The plain numbers come from the table `tuning_fields`, so a field added to that table is written
// without a change here, and its position in the table sets its position in the bytes.
void write(Writer& w, const Tuning& tuning) {
  for (const TuningField& field : tuning_fields()) w.write_f64(field.value_in(tuning));
  // The two region lists go separately because they hold names as well as numbers. Looping over
  // their addresses avoids copying the lists, and each has its own length, so a region moved from
  // one to the other shows.
  for (const auto* list : {&tuning.region_levels, &tuning.region_level_aliases}) {
    w.write_len(list->size());
    for (const RegionLevel& region : *list) {
      w.write_string(region.name);
      w.write_f64(region.level);
    }
  }
}
template <class Enum>
void write_code(Writer& w, Enum code) {
  // An enumeration wider than a byte would lose its upper bits in the cast below, so it is refused
  // at compile time.
  static_assert(sizeof(Enum) == 1);
  w.write_u8(static_cast<std::uint8_t>(code));
}
// Field by field, in record order: the record has padding, whose bytes differ from copy to copy.
void write(Writer& w, const WorldOptions& o) {
  // A field added to the record must be written here too.
  static_assert(sizeof(WorldOptions) == 76);
  // The thirteen numbers take 52 bytes and the 23 codes and flags below take one each. That makes
  // 75, which alignment to four bytes rounds up to the 76 asserted above.
  for (const std::uint32_t value : {o.enemyHealth, o.enemyDamage, o.maxAlive, o.firstWaveDelay, o.waveBreak,
                                    o.startWave, o.endWave, o.bleedOut, o.reviveHealth, o.respawnWait, o.manaRegen,
                                    o.levelMin, o.levelMax}) {
    w.write_u32(value);
  }
  write_code(w, o.preset);
  write_code(w, o.comeback);
  write_code(w, o.waveGrowth);
  write_code(w, o.density);
  write_code(w, o.joining);
  write_code(w, o.pausing);
  write_code(w, o.timeOfDay);
  write_code(w, o.dayLength);
  write_code(w, o.weather);
  w.write_bool(o.sword);
  w.write_bool(o.bow);
  w.write_bool(o.magic);
  // The type stands among the flags because that is its place in the record; grouping the codes
  // together would change the bytes.
  write_code(w, o.type);
  w.write_bool(o.scaleWithPlayers);
  w.write_bool(o.revives);
  write_code(w, o.respawn);
  write_code(w, o.afterDefeat);
  w.write_bool(o.friendlyFire);
  w.write_bool(o.healthRegen);
  w.write_bool(o.horses);
  write_code(w, o.kicks);
  w.write_bool(o.chat);
  w.write_bool(o.funMode);
}
// Worlds that look alike but have drawn a different number of random values differ here at once,
// before the next draw makes the difference visible elsewhere.
void write(Writer& w, const SimRng& rng) { w.write_u32(rng.state); }
void write(Writer& w, const WorldSeed& seed) { w.write_u32(seed.value); }
// The entity handle is written beside its id, so the same id on a different entity counts as a
// difference. The next free id goes in as well: two worlds with equal maps still differ if one has
// handed out an id since released.
void write(Writer& w, const ids::Ids& ids) {
  w.write_u32(ids.next);
  w.write_len(ids.map.size());
  for (const auto& [id, entity] : ids.map) {
    w.write_u32(id);
    w.write_u64(entity.to_bits());
  }
}
void write(Writer& w, const ground::OpenDoors& doors) {
  w.write_len(doors.ids.size());
  for (const std::uint32_t id : doors.ids) w.write_u32(id);
}
// The entries are written in the order they are held, and that order is part of the comparison.
// The cells and the player list follow as they stand, so an index built differently over equal
// entries shows too.
void write(Writer& w, const spatial::Nearby& nearby) {
  w.write_len(nearby.entries.size());
  for (const spatial::NearbyEntry& e : nearby.entries) {
    w.write_f64x3(e.position);
    w.write_f64x3(e.velocity);
    w.write_f64(e.radius);
    w.write_u64(e.entity.to_bits());
    w.write_u32(e.id);
    w.write_u8(e.kind);
    w.write_bool(e.active);
  }
  // A cell's key and its entry number are both written: two tables with the same keys but pointing
  // at other entries are not equal.
  w.write_len(nearby.cells.size());
  for (const spatial::NearbyCell& cell : nearby.cells) {
    w.write_u64(cell.key);
    w.write_u32(cell.entry);
  }
  w.write_len(nearby.players.size());
  for (const std::uint32_t index : nearby.players) w.write_u32(index);
}
// The slots go out by position, not by age, with `head` after them. Equal samples held in
// different slots therefore give different bytes.
void write(Writer& w, const history::History& history) {
  w.write_len(history.slots.size());
  for (const history::HistorySlot& slot : history.slots) {
    w.write_u64(slot.tick);
    w.write_len(slot.samples.size());
    for (const history::HistorySample& sample : slot.samples) {
      w.write_u32(sample.id);
      w.write_f64x3(sample.position);
    }
  }
  w.write_u64(history.head);
}
// An event counts by its kind alone and a channel by its length, without its key. An event that
// differs only in its fields leaves this section unchanged, and must show through the other
// resources it affects.
void write(Writer& w, const events::Events& events) {
  w.write_len(events.log.size());
  for (const events::Event& event : events.log) w.write_u8(event.kind());
  w.write_len(events.channels.size());
  for (const auto& [key, channel] : events.channels) w.write_len(channel->size());
}
void write(Writer& w, const WaveState& waves) {
  w.write_f64(waves.next_wave_in);
  w.write_f64(waves.spawn_in);
  w.write_u32(waves.wave);
  w.write_u32(waves.to_spawn);
  w.write_u32(waves.alive);
  w.write_bool(waves.in_wave);
}
// One byte serves for both cases: 0xFF says that there is no outcome, which works as long as no
// outcome has the value 255. No separate flag is written.
void write_outcome(Writer& w, const std::optional<run::Outcome>& outcome) {
  w.write_u8(outcome ? static_cast<std::uint8_t>(*outcome) : 0xFF);
}
// The last result is a record of its own inside the run, so `kills` appears twice: once for the
// finished run, if there is one, and once for the current count.
void write(Writer& w, const run::Run& run) {
  write_outcome(w, run.ending);
  w.write_f64(run.ending_in);
  w.write_f64(run.time);
  w.write_bool(run.last_result.has_value());
  if (run.last_result) {
    write_outcome(w, run.last_result->outcome);
    w.write_f64(run.last_result->time);
    w.write_u32(run.last_result->wave);
    w.write_u32(run.last_result->kills);
  }
  w.write_u32(run.kills);
  w.write_u32(run.restarts);
  write_outcome(w, run.outcome);
  // A request that has been made but not yet acted on is part of the state: the replay sets this
  // flag between steps.
  w.write_bool(run.restart);
}
void write(Writer& w, const residency::Watchers& watchers) {
  w.write_len(watchers.list.size());
  for (const residency::Watcher& watcher : watchers.list) {
    w.write_f64(watcher.x);
    w.write_f64(watcher.z);
    w.write_f64(watcher.facing_x);
    w.write_f64(watcher.facing_z);
    w.write_u32(watcher.id);
  }
}
void write(Writer& w, const residency::LifeIds& ids) { w.write_u32(ids.next); }
// Written for each live animal by the `Wildlife` writer, after the key the animal is held under.
// The braced lists below only save lines; the order of names inside them is the order of the
// bytes.
void write(Writer& w, const systems::life::WildAnimal& a) {
  // Who has had a share in the animal's wounds varies in number, so a length comes first; without
  // it, one contribution more could be read as the start of the position.
  w.write_len(a.shares.size());
  for (const fighting::Contribution& c : a.shares) {
    w.write_u32(c.id);
    w.write_u8(c.skill);
    w.write_f64(c.share);
  }
  for (const double v : {a.x, a.y, a.z, a.heading, a.vel_x, a.vel_z, a.state_time, a.health, a.max_health}) {
    w.write_f64(v);
  }
  w.write_i32(a.cell.cx);
  w.write_i32(a.cell.cz);
  w.write_u64(a.slot);
  for (const double v : {a.home_x, a.home_z, a.extra, a.target_x, a.target_z, a.timer, a.threat_x, a.threat_z,
                         a.calm_time, a.bleed_left, a.limp_left, a.credited_health}) {
    w.write_f64(v);
  }
  w.write_u32(a.life_id);
  w.write_u32(a.group);
  w.write_u32(a.attacker);
  w.write_bool(a.deep_water);
  w.write_u8(static_cast<std::uint8_t>(a.kind));
  w.write_u8(static_cast<std::uint8_t>(a.state));
  w.write_bool(a.in_cave);
}
// Two views of the same animals go in: the rosters by cell, with each slot's rest and the id of
// its live animal, and then the live animals by id. A slot and an animal that fall out of step
// with another world's show in either half.
void write(Writer& w, const Wildlife& wild) {
  w.write_len(wild.rosters.size());
  for (const auto& [key, slots] : wild.rosters) {
    w.write_i32(key.cx);
    w.write_i32(key.cz);
    // The slots are written whether or not an animal is out, so a resting slot's remaining time is
    // compared as well.
    w.write_len(slots.size());
    for (const systems::life::WildSlot& s : slots) {
      w.write_u32(s.resting);
      w.write_f64(s.rest_left);
      w.write_f64(s.x);
      w.write_f64(s.z);
      w.write_f64(s.extra);
      w.write_u32(s.group);
      w.write_u32(s.live_id);
      w.write_u8(static_cast<std::uint8_t>(s.kind));
    }
  }
  w.write_len(wild.animals.size());
  for (const auto& [id, animal] : wild.animals) {
    w.write_u32(id);
    write(w, animal);
  }
  // The wildlife has a random state of its own, apart from `SimRng`, so an extra draw here leaves
  // the other one equal.
  w.write_u32(wild.rng);
}
// Fields that may be missing put a flag in front and write their value only when there is one, so
// the length of a beast's bytes varies with its state.
void write(Writer& w, const systems::life::Beast& b) {
  w.write_bool(b.lying_since.has_value());
  if (b.lying_since) w.write_i64(*b.lying_since);
  w.write_u64(b.slot);
  w.write_f64(b.from_x);
  w.write_f64(b.from_z);
  w.write_f64(b.target_x);
  w.write_f64(b.target_z);
  w.write_i64(b.phase_start);
  w.write_f64(b.speed);
  w.write_f64(b.heading);
  w.write_i64(b.next_think);
  w.write_f64(b.health);
  // The path is held by pointer. Its points are written and not its address, which would differ
  // between two runs that are otherwise the same.
  w.write_bool(b.path != nullptr);
  if (b.path) {
    w.write_len(b.path->size());
    for (const ov_realm::Point& p : *b.path) {
      w.write_f64(p.x);
      w.write_f64(p.z);
    }
  }
  w.write_u32(b.life_id);
  w.write_u32(b.herd);
  w.write_u32(b.seed);
  // The step along the path goes in even when there is no path, so a number left over from an
  // earlier walk is compared too.
  w.write_i32(b.path_step);
  w.write_bool(b.penned);
  w.write_u8(static_cast<std::uint8_t>(b.state));
  w.write_u8(b.kind);
  w.write_u8(b.looks);
}
// Covers what the herd shares: its alarm, the ids of its members, the door it uses and where it
// gathers. The single beasts are written by `Beasts` under their own ids.
void write(Writer& w, const systems::life::HerdState& h) {
  w.write_bool(h.alarm.has_value());
  if (h.alarm) {
    w.write_f64(h.alarm->x);
    w.write_f64(h.alarm->z);
    w.write_i64(h.alarm->until);
  }
  w.write_len(h.ids.size());
  for (const std::uint32_t id : h.ids) w.write_u32(id);
  // The door has three states: nothing recorded (false), recorded as not found (true, false,
  // number) and recorded as found (true, true, number).
  w.write_bool(h.door.has_value());
  if (h.door) {
    w.write_bool(h.door->found);
    w.write_u32(h.door->door);
  }
  w.write_f64(h.gather_x);
  w.write_f64(h.gather_z);
  w.write_i64(h.regroup_at);
  w.write_len(h.gone_slots.size());
  for (const std::uint64_t slot : h.gone_slots) w.write_u64(slot);
  w.write_bool(h.active);
  w.write_u8(static_cast<std::uint8_t>(h.mode));
}
// Herds come before beasts, each under its key. Both maps have a length, so a herd without living
// beasts still leaves its mark.
void write(Writer& w, const Beasts& beasts) {
  w.write_len(beasts.herds.size());
  for (const auto& [index, herd] : beasts.herds) {
    w.write_u32(index);
    write(w, herd);
  }
  w.write_len(beasts.beasts.size());
  for (const auto& [id, beast] : beasts.beasts) {
    w.write_u32(id);
    write(w, beast);
  }
  w.write_i64(beasts.next_pass);
  w.write_u64(beasts.day);
  w.write_f64(beasts.last_hour);
  // Slots killed today are grouped by index, with a length for each group: {1: [4], 2: [5]} and
  // {1: [4, 5]} give different bytes.
  w.write_len(beasts.killed_today.size());
  for (const auto& [index, slots] : beasts.killed_today) {
    w.write_u32(index);
    w.write_len(slots.size());
    for (const std::uint64_t slot : slots) w.write_u64(slot);
  }
  w.write_u32(beasts.rng);
}
// A point has a fixed two values and so needs no length. Lists of points write their own count
// before calling this.
void write(Writer& w, const boating::Xz& p) {
  w.write_f64(p[0]);
  w.write_f64(p[1]);
}
// Each body's bounds are written beside its outline, though they might look like a repetition: a
// bound that no longer fits the outline would otherwise go unseen.
void write(Writer& w, const boating::WaterWaves& waves) {
  w.write_len(waves.bodies.size());
  for (const boating::WaterBody& body : waves.bodies) {
    w.write_len(body.outline.size());
    for (const boating::Xz& p : body.outline) write(w, p);
    write(w, body.min);
    write(w, body.max);
    w.write_f64(body.level);
  }
  w.write_len(waves.heights.size());
  for (const double h : waves.heights) w.write_f64(h);
  write(w, waves.direction);
  w.write_f64(waves.strength);
  // The stamp is compared along with the heights, so equal waves worked out at different times are
  // not taken for the same state.
  w.write_f64(waves.stamp);
}
// Six plain numbers in a fixed order. Swapping two names in the list would compile and still
// change the digests.
void write(Writer& w, const systems::weather::PlayWeather& weather) {
  for (const double v : {weather.clouds, weather.rain, weather.wind, weather.fog, weather.wind_x, weather.wind_z}) {
    w.write_f64(v);
  }
}
void write(Writer& w, const systems::law::Dismounts& orders) {
  w.write_len(orders.ids.size());
  for (const std::uint32_t id : orders.ids) w.write_u32(id);
}
// The slots map a key to an id. The time of the next check goes in as well, so that two worlds due
// to check at different ticks differ before either does it.
void write(Writer& w, const systems::horse::Stalls& stalls) {
  w.write_len(stalls.slots.size());
  for (const auto& [key, id] : stalls.slots) {
    w.write_u64(key);
    w.write_u32(id);
  }
  w.write_u64(stalls.next_check);
}
// Both maps are keyed by a number and carry their own lengths. A rest is a pair, whose two halves
// are written one after the other with no count between them.
void write(Writer& w, const save::SaveCarry& carry) {
  w.write_len(carry.rests.size());
  for (const auto& [player, place] : carry.rests) {
    w.write_u32(player);
    w.write_u32(place.first);
    w.write_u32(place.second);
  }
  w.write_len(carry.carried.size());
  for (const auto& [key, value] : carry.carried) {
    w.write_u32(key);
    w.write_u64(value);
  }
}
// Shared by the writers for props, climb edges and chest chunks, so that a chunk is named by the
// same bytes in each.
void write(Writer& w, const ov_world::ChunkCoord& coord) {
  w.write_i32(coord.i);
  w.write_i32(coord.j);
}
// A props record by its colliders' ids and the length of each prop list: records are the chunks' own,
// never changed by the simulation, so these tell which record a chunk holds.
void write(Writer& w, const ov_world::chunk_data::ChunkSolids& record) {
  w.write_len(record.colliders.size());
  for (const ov_world::chunk_data::Collider& collider : record.colliders) w.write_u32(collider.id);
  const ov_world::chunk_data::PropLists& p = record.props;
  // The fourteen lengths have fixed places, so two ladders and three doors do not look like three
  // ladders and two doors. A list added to the props has to be named here to be counted.
  for (const std::size_t n : {p.ladders.size(), p.doors.size(), p.decks.size(), p.beds.size(), p.chests.size(),
                              p.boards.size(), p.waystones.size(), p.dens.size(), p.stalls.size(), p.seats.size(),
                              p.forages.size(), p.landmarks.size(), p.fires.size(), p.trees.size()}) {
    w.write_len(n);
  }
}
void write(Writer& w, const world_data::Props& props) {
  w.write_len(props.props.size());
  for (const auto& [coord, record] : props.props) {
    write(w, coord);
    // The record is reached through a pointer, which has to be set for each chunk in the map.
    write(w, *record);
  }
  // The chunks seen and the chunks arrived are lists apart from the map, and each keeps the order
  // in which its container gives them.
  w.write_len(props.seen.size());
  for (const ov_world::ChunkCoord& coord : props.seen) write(w, coord);
  w.write_len(props.arrived.size());
  for (const ov_world::ChunkCoord& coord : props.arrived) write(w, coord);
}
// Results not yet collected are left out: when they arrive depends on the job threads.
void write(Writer& w, const systems::climb::edges::ClimbEdges& edges) {
  // The replay test compares runs with one and with eight job threads, so whatever is written here
  // has to change at fixed steps and not with the timing of a thread.
  w.write_u64(edges.lane.next_ticket());
  w.write_u64(edges.lane.in_flight());
  w.write_len(edges.slots.size());
  for (const auto& [coord, slot] : edges.slots) {
    write(w, coord);
    // The index of the variant's alternative goes first and tells which of the two layouts below
    // follows: a ticket for a pending slot, or a whole grid for a ready one.
    w.write_u8(static_cast<std::uint8_t>(slot.index()));
    if (const auto* pending = std::get_if<systems::climb::edges::Pending>(&slot)) {
      w.write_u64(pending->ticket);
    } else {
      // A ready slot must hold a grid, as the pointer is followed without a branch for an empty
      // one. The grid's contents are written, so two slots are equal when their cells are,
      // wherever those are stored.
      const systems::climb::edges::EdgeGrid& grid = *std::get<systems::climb::edges::Ready>(slot).grid;
      w.write_i32(grid.x0);
      w.write_i32(grid.z0);
      w.write_i32(grid.width);
      w.write_i32(grid.height);
      w.write_bytes(grid.cells);
    }
  }
}
// A timeline depends on its seed and climate as well as on the segments it has so far. With both
// written, two timelines that agree up to now but would go on differently are told apart.
void write(Writer& w, const ov_rules::weather::WeatherTimeline& timeline) {
  w.write_len(timeline.segments.size());
  for (const auto& segment : timeline.segments) {
    w.write_f64(segment.start);
    w.write_f64(segment.blend);
    w.write_u8(static_cast<std::uint8_t>(segment.kind));
  }
  w.write_u32(timeline.seed);
  w.write_u8(static_cast<std::uint8_t>(timeline.climate));
}

// Each player's input is written in list order, so the same inputs handed in another order give
// other bytes.
void write(Writer& w, const resources::Inputs& inputs) {
  w.write_len(inputs.list.size());
  for (const resources::PlayerInput& in : inputs.list) {
    w.write_u32(in.player);
    w.write_f64(in.move_x);
    w.write_f64(in.move_y);
    w.write_f64(in.yaw);
    w.write_f64(in.pitch);
    // Sixteen flags, one value each. They are not packed into bits, so the first differing byte
    // points to a single flag.
    for (const bool flag : {in.sprint, in.gallop, in.crouch, in.jump, in.dodge, in.call_horse, in.block,
                            in.interact, in.attack, in.attack_pressed, in.interact_pressed, in.sheathe,
                            in.weapon_chosen, in.confirm, in.offer, in.cancel}) {
      w.write_bool(flag);
    }
    // A missing value writes false and 0, a value of 0 writes true and 0. The size stays the same
    // in both cases and the flag keeps them apart.
    for (const std::optional<std::uint8_t>& byte : {in.weapon, in.emote, in.quick}) {
      w.write_bool(byte.has_value());
      w.write_u8(byte.value_or(0));
    }
    w.write_bool(in.travel_to.has_value());
    w.write_u32(in.travel_to.value_or(0));
    for (const std::uint8_t byte : {in.command, in.p1, in.p2, in.p3}) w.write_u8(byte);
    w.write_u32(in.p4);
    // Bit 1 of the talk's presence byte says a seen tick follows at the record's end, so a record without
    // one keeps the bytes it had before records carried it.
    w.write_u8(static_cast<std::uint8_t>((in.talk ? 1 : 0) | (in.seen_tick ? 2 : 0)));
    // Without a talk these fields hold zeros, so the layout does not shift. A talk with person 7
    // and no question writes 1, 7, false, 0; if a seen tick is present as well, the first byte is
    // 3 and the tick comes after the rest.
    w.write_u32(in.talk ? in.talk->person : 0);
    w.write_bool(in.talk && in.talk->ask);
    w.write_u8(in.talk && in.talk->ask ? *in.talk->ask : 0);
    // The one part of an input whose length varies; bit 1 of the byte above announces it.
    if (in.seen_tick) w.write_u64(*in.seen_tick);
  }
}
// Shots are written in list order, with their motion, age and lifetime, so that one which is about
// to expire differs from a fresh one at the same place.
void write(Writer& w, const fighting::Projectiles& projectiles) {
  w.write_len(projectiles.list.size());
  for (const fighting::Projectile& p : projectiles.list) {
    w.write_u64(p.foe_shot);
    w.write_f64(p.damage);
    w.write_u32(p.level);
    for (const double v : {p.x, p.y, p.z, p.vx, p.vy, p.vz, p.power, p.age, p.lifetime}) w.write_f64(v);
    for (const std::uint32_t v : {p.id, p.owner, p.shot}) w.write_u32(v);
    w.write_u8(static_cast<std::uint8_t>(p.kind));
    w.write_u8(p.roofed);
  }
}
// Writes nothing after a false flag, unlike the `write_optional` for doubles further down, which
// fills the gap with 0.0. Exchanging one for the other changes the bytes of each missing value.
void write_opt(Writer& w, const std::optional<double>& value) {
  w.write_bool(value.has_value());
  if (value) w.write_f64(*value);
}
// Used for the stacks inside a sack. The owner and the state are written beside kind and count, so
// equal goods of different standing are not equal here.
void write(Writer& w, const ov_rules::items::ItemStack& stack) {
  w.write_u32(static_cast<std::uint32_t>(stack.state));
  w.write_u64(stack.owner);
  w.write_u32(stack.count);
  w.write_u8(stack.kind);
}
// Camps first, then the finds, then the ids of the chests and the running totals. Each list has
// its own length, since all of them can be empty.
void write(Writer& w, const systems::foes::camps::Camps& camps) {
  w.write_len(camps.camps.size());
  for (const systems::foes::camps::Camp& camp : camps.camps) {
    // A camp whose floor is not known yet writes only the flag, which keeps it apart from a floor
    // at height 0.
    write_opt(w, camp.floor);
    // Flag and countdown are both written, so the time left is compared even when no refill is
    // pending.
    w.write_u8(camp.refill_pending ? 1 : 0);
    w.write_f64(camp.refill_in);
    w.write_len(camp.foes.size());
    for (const std::uint32_t id : camp.foes) w.write_u32(id);
    w.write_f64(camp.x);
    w.write_f64(camp.z);
    for (const std::uint32_t v : {camp.level, camp.size, camp.remaining}) w.write_u32(v);
    for (const bool v : {camp.named, camp.active}) w.write_u8(v ? 1 : 0);
    w.write_u8(camp.tier);
    w.write_u8(camp.band);
  }
  w.write_len(camps.finds.size());
  for (const systems::foes::camps::CampFind& find : camps.finds) {
    // A find need not belong to a camp. With a camp, a 1 and the number follow; without one, a
    // single 0, so camp 0 and no camp stay distinct.
    w.write_u8(find.camp ? 1 : 0);
    if (find.camp) w.write_u32(*find.camp);
    for (const double v : {find.x, find.y, find.z}) w.write_f64(v);
    w.write_string(find.name);
    // The spots are nested in the find and counted there, so a spot that moves from one find to
    // the next shows although the total stays the same.
    w.write_len(find.spots.size());
    for (const systems::foes::camps::ChestSpot& spot : find.spots) {
      for (const double v : {spot.x, spot.y, spot.z}) w.write_f64(v);
      w.write_u8(spot.grade);
      w.write_u8(spot.listed);
    }
    w.write_u32(find.claimed);
    w.write_u32(find.reopen_day);
    w.write_u8(find.item);
  }
  w.write_len(camps.chest_ids.size());
  for (const std::uint32_t id : camps.chest_ids) w.write_u32(id);
  w.write_u32(camps.cleared);
  w.write_u32(camps.killed);
  w.write_u8(camps.level_grid ? 1 : 0);
}
// The box around each way is written after its points, so that a way with the right points and a
// wrong box is noticed.
void write(Writer& w, const systems::foes::cave_nav::CaveWays& ways) {
  w.write_len(ways.ways.size());
  for (const systems::foes::cave_nav::CaveWay& way : ways.ways) {
    w.write_len(way.points.size());
    for (const ov_realm::TunnelPoint& p : way.points) {
      for (const double v : {p.x, p.y, p.z, p.radius}) w.write_f64(v);
    }
    for (const double v : {way.min_x, way.min_z, way.max_x, way.max_z}) w.write_f64(v);
  }
}
// The timer is part of a drop, so two worlds in which the same thing fell at different times
// differ even while it lies at the same place.
void write(Writer& w, const belongings::Loot& loot) {
  w.write_len(loot.list.size());
  for (const belongings::LootDrop& drop : loot.list) {
    for (const double v : {drop.x, drop.y, drop.z, drop.timer}) w.write_f64(v);
    for (const std::uint32_t v : {drop.id, drop.count, drop.value}) w.write_u32(v);
    w.write_u8(drop.kind);
  }
}
void write(Writer& w, const belongings::Chests& chests) {
  w.write_len(chests.list.size());
  for (const belongings::Chest& chest : chests.list) {
    // Chance and level always take their full width, with 0 for a missing value. The flag in front
    // says whether that 0 was set.
    w.write_u8(chest.page_chance ? 1 : 0);
    w.write_f64(chest.page_chance.value_or(0.0));
    w.write_u8(chest.level ? 1 : 0);
    w.write_u32(chest.level.value_or(0));
    for (const double v : {chest.x, chest.y, chest.z, chest.heading}) w.write_f64(v);
    w.write_u32(chest.id);
    w.write_u8(chest.taken ? 1 : 0);
    w.write_u8(chest.tier);
    w.write_u8(chest.source);
  }
  // Opened places are pairs of whole numbers, held apart from the chests in the list. Two worlds
  // with equal lists still differ if a different set of places has been opened.
  w.write_len(chests.opened.size());
  for (const auto& [x, z] : chests.opened) {
    w.write_i64(x);
    w.write_i64(z);
  }
}
void write(Writer& w, const systems::items::ChestChunks& chunks) {
  w.write_len(chunks.placed.size());
  for (const ov_world::ChunkCoord& coord : chunks.placed) write(w, coord);
}
// Each id goes with a tick, so a thing picked one step later in one of two worlds is seen here.
void write(Writer& w, const belongings::Picked& picked) {
  w.write_len(picked.until.size());
  for (const auto& [id, tick] : picked.until) {
    w.write_u32(id);
    w.write_u64(tick);
  }
}
// The list order is part of the state: the replay test expects the sacks in a given order once the
// oldest has been pushed out. Each sack writes its items first, counted, then its owner and place.
void write(Writer& w, const belongings::Sacks& sacks) {
  w.write_len(sacks.list.size());
  for (const belongings::Sack& sack : sacks.list) {
    w.write_len(sack.items.size());
    for (const ov_rules::items::ItemStack& stack : sack.items) write(w, stack);
    // A sack without an owner writes only the flag and so differs from one whose owner is an empty
    // name.
    w.write_bool(sack.owner.has_value());
    if (sack.owner) w.write_string(*sack.owner);
    for (const double v : {sack.x, sack.y, sack.z}) w.write_f64(v);
    for (const std::uint32_t v : {sack.id, sack.coins, sack.stamp, sack.loot_id, sack.holder}) w.write_u32(v);
  }
}
// The realm is shared and never changes: its decoded bytes stand for it, as their length and FNV-1a digest.
void write(Writer& w, const world_data::Realm& realm) {
  w.write_bool(realm.realm != nullptr);
  // The flag above has already said that there is no realm, and everything below follows the
  // pointer.
  if (realm.realm == nullptr) return;
  const std::vector<std::uint8_t>* bytes = realm.realm->file_bytes.get();
  // A realm built in memory may have no file bytes, as the replay's does. It then counts as length
  // 0 with the starting digest, the same as any other realm without bytes.
  w.write_len(bytes == nullptr ? 0 : bytes->size());
  std::uint64_t digest = 0xcbf29ce484222325;
  if (bytes != nullptr) {
    // Each byte is mixed in before the multiplication, so the result depends on the order of the
    // bytes and not just on which ones occur.
    for (const std::uint8_t b : *bytes) digest = (digest ^ b) * 0x100000001b3;
  }
  w.write_u64(digest);
}
// The explored cells go with the measures of their grid (side, cell, origin, radius), since the
// same cells on another grid would mean other ground.
void write(Writer& w, const world_data::Found& found) {
  w.write_len(found.explored.size());
  for (const std::uint8_t b : found.explored) w.write_u8(b);
  w.write_len(found.recent.size());
  for (const std::uint32_t v : found.recent) w.write_u32(v);
  w.write_u64(found.side);
  for (const double v : {found.cell, found.origin, found.radius}) w.write_f64(v);
  // Found, rumoured and discovered are three lists with a length each, so a number that moves from
  // one to the next changes the bytes although the same numbers are present.
  w.write_len(found.found.size());
  for (const std::uint32_t v : found.found) w.write_u32(v);
  w.write_len(found.rumoured.size());
  for (const std::uint32_t v : found.rumoured) w.write_u32(v);
  w.write_len(found.discovered.size());
  for (const std::uint32_t v : found.discovered) w.write_u32(v);
}
void write(Writer& w, const systems::coop::Coop& coop) { w.write_bool(coop.all_down); }
// Position, speed and the rates of turning all go in, not just what is seen of a boat: two boats
// at one spot with different rates part in the next step.
void write(Writer& w, const boating::Boats& boats) {
  w.write_len(boats.list.size());
  for (const boating::Boat& boat : boats.list) {
    for (const double v : {boat.x, boat.y, boat.z, boat.heading, boat.pitch, boat.roll, boat.vx, boat.vz,
                           boat.turn_rate, boat.vy, boat.pitch_rate, boat.roll_rate}) {
      w.write_f64(v);
    }
    // The two seats are written by place, so the same two people in exchanged seats count as a
    // difference.
    w.write_u32(boat.seats[0]);
    w.write_u32(boat.seats[1]);
    for (const double v : {boat.stroke, boat.steer, boat.phase, boat.mooring_x, boat.mooring_z}) w.write_f64(v);
    w.write_u32(boat.number);
    w.write_bool(boat.oars_idle);
  }
}

// ---- People ----
// Written field by field. Left out: the cell and claim maps (rebuilt every tick, and hash maps whose order
// means nothing) and the scratch lists.

void write_optional(Writer& w, const std::optional<double>& value) {
  // The 0.0 keeps the size the same with and without a value; the flag in front tells a missing
  // height from a height of 0.
  w.write_bool(value.has_value());
  w.write_f64(value.value_or(0.0));
}

// Points, rooms, door stops and heights are counted separately, and nothing here relies on their
// lengths agreeing.
void write(Writer& w, const systems::people::path::Path& path) {
  w.write_len(path.points.size());
  for (const auto& p : path.points) {
    w.write_f64(p.x);
    w.write_f64(p.z);
  }
  w.write_len(path.rooms.size());
  for (const std::int32_t room : path.rooms) w.write_i32(room);
  w.write_len(path.door_stops.size());
  // A door stop holds progress as well as layout: `opened` and `passed` change while a person is
  // on the way, so equal paths at different stages differ.
  for (const auto& stop : path.door_stops) {
    w.write_f64(stop.at);
    w.write_i32(stop.room);
    w.write_u8(stop.door);
    w.write_u8(stop.opened);
    w.write_u8(stop.passed);
  }
  // No heights and an empty list of heights are different states: the first writes false, the
  // second true and a length of 0.
  w.write_bool(path.heights.has_value());
  if (path.heights) {
    w.write_len(path.heights->size());
    for (const double h : *path.heights) w.write_f64(h);
  }
}

// A path alone does not say where the walker is. With the start tick and the speed, equal paths
// begun at different times are told apart.
void write(Writer& w, const systems::people::Walk& walk) {
  write(w, walk.path);
  w.write_f64(walk.start_tick);
  w.write_f64(walk.speed);
}

// An entry is written both as a person's current one and as part of a day's plan, so a change here
// alters the bytes of `Person` and of `Days`.
void write(Writer& w, const systems::people::PlanEntry& e) {
  w.write_f64(e.place.point.x);
  w.write_f64(e.place.point.z);
  w.write_f64(e.place.heading);
  write_optional(w, e.place.height);
  w.write_i32(e.place.building);
  w.write_u8(e.place.kind);
  w.write_f64(e.start);
  w.write_f64(e.end);
  w.write_u8(static_cast<std::uint8_t>(e.activity));
  w.write_u8(e.mode);
  w.write_u8(e.flag);
  // The link is summed up by its length and number of points, without the points themselves. The
  // pointer's address is never written, as it has no meaning outside its own run.
  w.write_bool(e.link != nullptr);
  if (e.link) {
    w.write_f64(e.link->length);
    w.write_len(e.link->points.size());
  }
}

// Fields come in the order of the calls, with those that may be missing behind a flag. Plans and
// links are shortened: the person gives a count and the current entry, while whole plans are
// written by `Days`.
void write(Writer& w, const systems::people::Person& p) {
  // Entry 0 is a valid answer, so the flag is needed to tell it from no entry, which also writes
  // 0.
  w.write_bool(p.plan_entry.has_value());
  w.write_u64(p.plan_entry.value_or(0));
  write_optional(w, p.ground_y);
  w.write_u8(p.joining_leg);
  w.write_f64(p.join_at);
  w.write_i64(p.ground_cache.valid);
  w.write_f64(p.ground_cache.x);
  w.write_f64(p.ground_cache.z);
  w.write_f64(p.ground_cache.height);
  w.write_bool(p.ring_spot.has_value());
  if (p.ring_spot) {
    w.write_u64(p.ring_spot->entry);
    w.write_f64(p.ring_spot->x);
    w.write_f64(p.ring_spot->z);
    w.write_f64(p.ring_spot->heading);
    w.write_u8(p.ring_spot->found);
  }
  w.write_bool(p.path.has_value());
  if (p.path) write(w, *p.path);
  // A paused walk carries its own path beside the current one, with the progress made and the tick
  // of the pause, so a person who stopped elsewhere on the same path differs.
  w.write_bool(p.paused_path.has_value());
  if (p.paused_path) {
    write(w, p.paused_path->walk);
    w.write_f64(p.paused_path->progress);
    w.write_i64(p.paused_path->paused_at);
    w.write_u8(p.paused_path->backwards);
    w.write_u8(p.paused_path->act);
  }
  w.write_u32(p.indoors);
  w.write_i32(p.room);
  // The number of entries stands in front even when there is no current one. In that case nothing
  // follows it and the position comes next.
  w.write_len(p.entry_count());
  if (const auto* e = p.current_entry()) write(w, *e);
  for (const double v : {p.x, p.z, p.heading, p.moved, p.walk_speed, p.leg_from, p.leg_to, p.push_x, p.push_z}) {
    w.write_f64(v);
  }
  // All of these are ticks at which something is due or has happened. Writing them shows a
  // difference in timing many steps before it shows in where a person stands.
  for (const std::int64_t v : {p.look_until, p.next_act_at, p.state_since, p.next_plan_check, p.resume_at,
                               p.sidestep_until, p.pace_check_at, p.in_view_at, p.called_home_at, p.talk_until}) {
    w.write_i64(v);
  }
  // Like the link of an entry, the leg is given by its measures and number of points only.
  w.write_bool(p.leg != nullptr);
  if (p.leg) {
    w.write_f64(p.leg->length);
    w.write_f64(p.leg->pace);
    w.write_len(p.leg->points.size());
  }
  for (const std::uint32_t v : {p.talk_with, p.realm_index, p.look_at, p.heed_target, p.revision, p.held}) w.write_u32(v);
  for (const std::int32_t v : {p.place, p.plan_day, p.idle_slot, p.wake_count}) w.write_i32(v);
  // One byte each, whether the field is a yes or no or a small number such as `mode`, `act` or
  // `warnings`.
  for (const std::uint8_t v : {p.entry_kept, p.backwards, p.at_spot, p.walking_to_entry, p.in_view, p.active,
                               p.pinned, p.off_spot, p.push_checked, p.gone, p.mode, p.act, p.shelter_level,
                               p.warnings, p.night_sleeper}) {
    w.write_u8(v);
  }
}

// After the persons come the memories they share, mostly maps with a number or a pair as key. Each
// has its length in front, so an entry that leaves one map and enters another of the same shape is
// seen.
void write(Writer& w, const systems::people::People& people) {
  w.write_len(people.persons.size());
  for (const auto& p : people.persons) write(w, p);
  w.write_len(people.sightings.size());
  for (const auto& s : people.sightings) {
    for (const double v : {s.forward_x, s.forward_z, s.x, s.y, s.z, s.radius}) w.write_f64(v);
    w.write_u32(s.body);
  }
  w.write_len(people.place_reach.size());
  for (const double r : people.place_reach) w.write_f64(r);
  // A parked leg keeps the entry, the progress and the time at which it was left, under the
  // person's index.
  w.write_len(people.parked_legs.size());
  for (const auto& [index, parked] : people.parked_legs) {
    w.write_u32(index);
    w.write_u64(parked.entry);
    w.write_f64(parked.progress);
    w.write_f64(parked.hour);
    w.write_i32(parked.day);
  }
  w.write_len(people.crowd_counts.size());
  for (const auto& [body, count] : people.crowd_counts) {
    w.write_u32(body);
    w.write_i32(count);
  }
  w.write_len(people.players_seen.size());
  for (const auto& [body, at] : people.players_seen) {
    w.write_u32(body);
    w.write_f64(at.first);
    w.write_f64(at.second);
  }
  w.write_len(people.removed.size());
  for (const std::uint32_t index : people.removed) w.write_u32(index);
  w.write_len(people.order_days.size());
  for (const auto& [household, day] : people.order_days) {
    w.write_u32(household);
    w.write_i32(day);
  }
  // The key is a pair, so the order of its halves matters: (3, 8) and (8, 3) are two memories.
  w.write_len(people.heed_memory.size());
  for (const auto& [pair, m] : people.heed_memory) {
    w.write_u32(pair.first);
    w.write_u32(pair.second);
    // Written ahead of the list below, where a missing tick appears as 0. A talk at tick 0 gives
    // true and 0, no talk gives false and 0.
    w.write_bool(m.talked_at.has_value());
    for (const std::int64_t v : {m.talked_at.value_or(0), m.first_seen, m.last_seen, m.addressed_at, m.yard_asked_at,
                                 m.remarked_at, m.greeted_at, m.acknowledged_at}) {
      w.write_i64(v);
    }
    for (const double v : {m.offence, m.fear, m.stare}) w.write_f64(v);
  }
  w.write_len(people.standing.size());
  for (const auto& [key, value] : people.standing) {
    w.write_i32(key.first);
    w.write_u32(key.second);
    w.write_f64(value);
  }
  // Two maps of the same shape written in a fixed order, each with its length: body 5 on the first
  // cooldown does not look like body 5 on the second.
  for (const auto* ticks : {&people.say_cooldown, &people.ack_cooldown}) {
    w.write_len(ticks->size());
    for (const auto& [body, tick] : *ticks) {
      w.write_u32(body);
      w.write_i64(tick);
    }
  }
  w.write_len(people.armed_reports.size());
  for (const auto& [key, tick] : people.armed_reports) {
    w.write_i32(key.first);
    w.write_u32(key.second);
    w.write_i64(tick);
  }
  w.write_len(people.cries.size());
  for (const auto& cry : people.cries) {
    w.write_f64(cry.x);
    w.write_f64(cry.z);
    w.write_i64(cry.expires);
    w.write_u32(cry.body);
  }
  // The chaser and the starting tick are both written, so a new gathering under the same key and
  // leader still counts as another.
  w.write_len(people.gathering_leaders.size());
  for (const auto& [key, leader] : people.gathering_leaders) {
    w.write_u32(key);
    w.write_u32(leader.chaser);
    w.write_u64(leader.since);
  }
  w.write_f64(people.last_hour);
  w.write_i64(people.full_setup_at);
  w.write_i32(people.day);
  w.write_u8(people.started);
}

// Holds the plans that a `Person` only counts, under a key of three parts. The visits follow in a
// map of their own.
void write(Writer& w, const systems::people::plans::Days& days) {
  w.write_len(days.plans.size());
  for (const auto& [key, plan] : days.plans) {
    w.write_u32(std::get<0>(key));
    w.write_u32(std::get<1>(key));
    w.write_u8(std::get<2>(key));
    // The entries below have no length of their own, only this count ahead of them. A plan whose
    // entries are not held writes its count and its box and nothing more.
    w.write_u64(plan.count);
    for (const double v : {plan.min_x, plan.min_z, plan.max_x, plan.max_z}) w.write_f64(v);
    if (plan.entries) {
      for (const auto& e : *plan.entries) write(w, e);
    }
  }
  // A visit is a plan entry with the first and last day it applies to, so the same visit over
  // other days differs.
  w.write_len(days.visits.size());
  for (const auto& [index, visit] : days.visits) {
    w.write_u32(index);
    write(w, visit.entry);
    w.write_u32(visit.from_day);
    w.write_u32(visit.to_day);
  }
}

// Eight points, sixteen numbers, in a fixed order and without a length. The point type here has
// named members, unlike the indexed one used for boats and water, so the overload for that one
// does not fit.
void write(Writer& w, const systems::people::team::TeamPose& pose) {
  for (const systems::people::team::Xz& p : {pose.walker, pose.walk_dir, pose.lead, pose.beast, pose.beast_dir,
                                             pose.hitch, pose.cart, pose.cart_dir}) {
    w.write_f64(p.x);
    w.write_f64(p.z);
  }
}

// The present and the last pose are both written, since two teams at the same place may have come
// there from different ones.
void write(Writer& w, const systems::people::team::Teams& teams) {
  w.write_len(teams.list.size());
  for (const systems::people::team::Team& team : teams.list) {
    write(w, team.pose);
    write(w, team.last_pose);
    w.write_u64(team.updated_tick);
    w.write_f64(team.speed);
    w.write_u32(team.key);
    w.write_u8(team.ox);
    w.write_u8(team.seen);
  }
}

// Orders are written in list order. Each begins with the fields that are common to all kinds,
// followed by the values of its own kind.
void write(Writer& w, const systems::people::PeopleOrders& orders) {
  w.write_len(orders.list.size());
  namespace p = systems::people;
  for (const p::PersonOrder& o : orders.list) {
    // The kind has to come before the values, because some kinds look the same without it: a
    // provoke and a hold order each write a single number, and a calm-down and a remove order
    // write none.
    w.write_u8(static_cast<std::uint8_t>(o.kind()));
    w.write_u8(o.sub);
    w.write_u32(o.realm_index);
    // One function for each kind of order. A kind added to the variant without a function here
    // does not compile, so it cannot be left out by accident.
    std::visit(ov_base::Overloaded{[&](const p::TalkOrder& v) {
                            w.write_u32(v.player);
                            w.write_f64(v.seconds);
                          },
                          [&](const p::SummonOrder& v) {
                            w.write_u32(v.target);
                            w.write_f64(v.speed);
                            w.write_u64(v.walk);
                            w.write_f64(v.x);
                            w.write_f64(v.z);
                          },
                          [&](const p::FaceOrder& v) {
                            w.write_f64(v.x);
                            w.write_f64(v.z);
                          },
                          [&](const p::LeadOrder& v) {
                            w.write_u32(v.room);
                            w.write_u32(v.target);
                            w.write_f64(v.x);
                            w.write_f64(v.y);
                            w.write_f64(v.z);
                            w.write_f64(v.speed);
                          },
                          [&](const p::RelocateOrder& v) {
                            w.write_f64(v.heading);
                            w.write_f64(v.x);
                            w.write_f64(v.z);
                          },
                          [&](const p::CalmDownOrder&) {}, [&](const p::ProvokeOrder& v) { w.write_u32(v.player); },
                          [&](const p::RemoveOrder&) {}, [&](const p::HoldOrder& v) { w.write_u32(v.holder); },
                          [&](const p::ReleaseOrder& v) {
                            w.write_f64(v.x);
                            w.write_f64(v.y);
                            w.write_f64(v.z);
                            w.write_f64(v.heading);
                            w.write_u32(v.how);
                            w.write_u32(v.player);
                          },
                          [&](const p::MarkOrder& v) { w.write_i32(v.day); }},
               o.values);
  }
}

// `cleared` is a list of persons, the two maps give a person's id in a fight, and the fallen and
// the mourning follow under the person's number.
void write(Writer& w, const systems::fighters::Fights& fights) {
  w.write_len(fights.cleared.size());
  for (const std::uint32_t person : fights.cleared) w.write_u32(person);
  // Fighters and avengers have the same shape and are told apart by their order and by the length
  // in front of each.
  for (const auto* map : {&fights.fighters, &fights.avengers}) {
    w.write_len(map->size());
    for (const auto& [person, id] : *map) {
      w.write_u32(person);
      w.write_u32(id);
    }
  }
  w.write_len(fights.fallen.size());
  for (const auto& [person, f] : fights.fallen) {
    w.write_u32(person);
    for (const std::uint64_t v : {f.found, f.found_at, f.died_at}) w.write_u64(v);
    // Whether there is a note is written even when its text is not, so an empty note and no note
    // differ.
    w.write_bool(f.note.has_value());
    if (f.note) w.write_string(*f.note);
    w.write_f64(f.x);
    w.write_f64(f.z);
    for (const std::uint32_t v : {f.person, f.town, f.household, f.killer, f.fighter}) w.write_u32(v);
    w.write_u8(f.done);
  }
  w.write_len(fights.mourning.size());
  for (const auto& [person, m] : fights.mourning) {
    w.write_u32(person);
    w.write_f64(m.x);
    w.write_f64(m.z);
    w.write_u64(m.until);
  }
}

// The graves come first, then the funerals with those attending, then the persons still pending.
// The next serial closes the section, so worlds with equal graves differ if one has used up more
// serials.
void write(Writer& w, const systems::graves::Graves& graves) {
  w.write_len(graves.graves.size());
  for (const systems::graves::Grave& g : graves.graves) {
    for (const double v : {g.x, g.y, g.z, g.heading}) w.write_f64(v);
    for (const std::uint32_t v : {g.serial, g.person, g.place, g.household, g.seed, g.day}) w.write_u32(v);
    w.write_u8(g.marker);
  }
  w.write_len(graves.funerals.size());
  for (const systems::graves::Funeral& f : graves.funerals) {
    w.write_len(f.attendees.size());
    // Each attendee's place, act and arrival are compared, so two funerals with the same people at
    // different stages are not equal.
    for (const systems::graves::Attendee& a : f.attendees) {
      w.write_f64(a.x);
      w.write_f64(a.z);
      w.write_u32(a.person);
      w.write_u8(a.act);
      w.write_u8(a.arrived);
    }
    w.write_i64(f.since);
    w.write_u32(f.serial);
    w.write_u8(f.ceremony);
  }
  w.write_len(graves.pending.size());
  for (const std::uint32_t person : graves.pending) w.write_u32(person);
  w.write_u32(graves.next_serial);
}

// ---- Law ----

void write_field(Writer& w, std::uint32_t v) { w.write_u32(v); }
void write_field(Writer& w, std::uint8_t v) { w.write_u8(v); }
// These have to be declared before the template below. The template looks up `write_field` where
// it is defined, and the records live in another namespace, so overloads declared later in this
// one would not be found.
void write_field(Writer& w, const systems::law::Hunt& h);
void write_field(Writer& w, const systems::law::Custody& c);
void write_field(Writer& w, const systems::law::Errand& e);
void write_field(Writer& w, const systems::law::HeldGoods& g);
void write_field(Writer& w, const systems::law::Summons& s);

// Writes nothing after a false flag. For an optional double the plain function of the same name
// further up is the better match, and that one does write a 0.0, so the type of the value decides
// the layout.
template <class T>
void write_optional(Writer& w, const std::optional<T>& value) {
  w.write_bool(value.has_value());
  if (value) write_field(w, *value);
}

// A hunt names people in several lists: hunters, others, riders and those who rode out. Each is
// counted separately, so a person who passes from one to another shows even if the total stays the
// same.
void write_field(Writer& w, const systems::law::Hunt& h) {
  w.write_u8(h.form);
  write_optional(w, h.taker);
  w.write_len(h.hunters.size());
  for (const std::uint32_t p : h.hunters) w.write_u32(p);
  w.write_len(h.others.size());
  for (const auto& [p, flag] : h.others) {
    w.write_u32(p);
    w.write_u8(flag);
  }
  // A rider's post is written with the stable and whether he is mounted, so the same rider before
  // and after mounting differs.
  w.write_len(h.riders.size());
  for (const auto& [p, post] : h.riders) {
    w.write_u32(p);
    for (const double v : {post.x, post.z, post.heading}) w.write_f64(v);
    w.write_u32(post.stable);
    w.write_u8(post.mounted);
  }
  w.write_len(h.rode_out.size());
  for (const std::uint32_t p : h.rode_out) w.write_u32(p);
  for (const std::int64_t v : {h.started, h.last_seen}) w.write_i64(v);
  for (const double v : {h.seen_x, h.seen_z, h.seen_vx, h.seen_vz}) w.write_f64(v);
  for (const std::int64_t v : {h.next_call, h.yielded_at}) w.write_i64(v);
  w.write_u32(h.place);
  w.write_u8(h.armed);
  w.write_u8(h.yielded);
}

// Joins where a prisoner is held, who leads and guards him, and how far his time has run. `hours`
// and `served` are both written, so equal remainders of different terms are kept apart.
void write_field(Writer& w, const systems::law::Custody& c) {
  w.write_u64(c.kind);
  // The coordinates of the door front and of the inside go without a length; the optional key
  // between them brings its own flag.
  for (const double v : c.door_front) w.write_f64(v);
  write_optional(w, c.door_key);
  for (const double v : c.inside) w.write_f64(v);
  w.write_u32(c.cell_place);
  w.write_u32(c.building);
  w.write_u64(c.room);
  w.write_string(c.cell_place_name);
  w.write_u32(c.led);
  w.write_u32(c.guard);
  for (const double v : {c.hours, c.served, c.fine}) w.write_f64(v);
  w.write_i64(c.since);
  w.write_u64(c.apart);
  w.write_u32(c.arrest_place);
  w.write_u8(c.waiting);
  w.write_u8(c.stage);
}

// `started` and `duration` are written separately and not as an end tick: a start at 100 lasting
// 50 and a start at 120 lasting 30 both end at 150 but are different errands.
void write_field(Writer& w, const systems::law::Errand& e) {
  w.write_u8(e.form);
  w.write_u32(e.place);
  for (const double v : e.chest) w.write_f64(v);
  write_optional(w, e.door_key);
  w.write_i64(e.started);
  w.write_i64(e.duration);
}

// Goods, gold owed and coins are three separate accounts. The goods are a list of slots in order,
// the gold owed a map by place.
void write_field(Writer& w, const systems::law::HeldGoods& g) {
  w.write_len(g.items.size());
  for (const systems::law::HeldSlot& s : g.items) {
    for (const std::uint32_t v : {s.tag, s.place, s.town, s.count}) w.write_u32(v);
    w.write_u8(s.kind);
  }
  w.write_len(g.owed.size());
  for (const auto& [place, gold] : g.owed) {
    w.write_u32(place);
    w.write_f64(gold);
  }
  for (const std::uint32_t v : {g.building, g.place, g.coins}) w.write_u32(v);
}

void write_field(Writer& w, const systems::law::Summons& s) {
  w.write_i64(s.until);
  w.write_i64(s.next_move);
  w.write_u32(s.guard);
  w.write_u32(s.place);
  w.write_u8(s.state);
}

// Shared by the maps from a number to an amount. They are ordered maps, so the entries come out by
// key, and the order in which amounts were added leaves no trace in the bytes.
template <class K>
void write_gold_map(Writer& w, const std::map<K, double>& map) {
  w.write_len(map.size());
  for (const auto& [key, value] : map) {
    // Decided at compile time by the size of the key: an eight-byte key is written whole and
    // others as four bytes, so that no wide key is cut short.
    if constexpr (sizeof(K) == 8) {
      w.write_u64(key);
    } else {
      w.write_u32(key);
    }
    w.write_f64(value);
  }
}

// One player's dealings with the law. Parts held as plain members are written in full on every
// call, while those that may be missing go through `write_optional`.
void write(Writer& w, const systems::law::LawRecord& r) {
  // `active` is written together with the values it governs, here and in the small records below.
  // What an inactive record still holds is therefore compared as well.
  w.write_u64(r.follower.active);
  w.write_i64(r.follower.until);
  w.write_u32(r.follower.guard);
  w.write_u32(r.follower.place);
  w.write_u64(r.rob_mark.pending);
  w.write_i64(r.rob_mark.key);
  w.write_i64(r.rob_mark.tick);
  w.write_u64(r.picked_lock.set);
  w.write_u32(r.picked_lock.building);
  w.write_i64(r.picked_lock.tick);
  w.write_u8(r.report.pending);
  w.write_i64(r.report.since);
  w.write_u32(r.report.place);
  write_optional(w, r.hunt);
  write_optional(w, r.custody);
  write_optional(w, r.errand);
  write_optional(w, r.held_goods);
  w.write_u32(r.forbidden_room.set);
  w.write_u32(r.forbidden_room.building);
  write_optional(w, r.summons);
  write_gold_map(w, r.wanted);
  write_gold_map(w, r.taken_from_dead);
  write_gold_map(w, r.standing);
  w.write_i64(r.last_deed);
  w.write_i64(r.free_after);
  // A mark's key is a number with a string, and the string is part of it: two marks with the same
  // number and different strings are two entries.
  w.write_len(r.marks.size());
  for (const auto& [key, flag] : r.marks) {
    w.write_u32(key.first);
    w.write_string(key.second);
    w.write_u8(flag);
  }
  w.write_len(r.trespassed.size());
  for (const std::uint64_t area : r.trespassed) w.write_u64(area);
  w.write_i64(r.gate_called_at);
  write_gold_map(w, r.gate_turns);
  w.write_i64(r.last_visit);
  write_optional(w, r.seen);
}

// Covers what is shared, such as reports, containers and holds, with the players' own records in
// between. Each player's number stands ahead of his record.
void write(Writer& w, const systems::law::Law& law) {
  w.write_len(law.reports.size());
  for (const systems::law::CrimeReport& c : law.reports) {
    w.write_u64(c.active);
    w.write_i64(c.due);
    for (const double v : {c.x, c.z, c.value}) w.write_f64(v);
    w.write_i64(c.deed_tick);
    w.write_u32(c.player);
    w.write_u32(c.place);
    w.write_u8(static_cast<std::uint8_t>(c.kind));
  }
  // The list is read by position, so a place without a town still writes its flag; leaving it out
  // would shift all the places after it.
  w.write_len(law.town_of_place.size());
  for (const std::optional<std::uint32_t>& town : law.town_of_place) write_optional(w, town);
  // The wardens are held by pointer and read without a branch for an empty one, so the pointer
  // must be set whenever the resource is present.
  w.write_len(law.gate_wardens->size());
  for (const systems::law::GateWardens& g : *law.gate_wardens) {
    w.write_len(g.guards.size());
    for (const std::uint32_t p : g.guards) w.write_u32(p);
    w.write_u32(g.place);
    w.write_u32(g.building);
  }
  w.write_len(law.records.size());
  for (const auto& [player, record] : law.records) {
    w.write_u32(player);
    write(w, record);
  }
  w.write_len(law.containers.size());
  for (const auto& [key, c] : law.containers) {
    w.write_u32(key);
    w.write_len(c.goods.size());
    for (const auto& [kind, count] : c.goods) {
      w.write_u8(kind);
      w.write_u32(count);
    }
    // `has_key` is written beside `key`, so a container with key 0 is not mistaken for one without
    // a key.
    for (const std::uint32_t v : {c.has_key, c.key, c.coins, c.emptied, c.emptied_day, c.refills}) w.write_u32(v);
  }
  w.write_i64(law.last_cooling);
  w.write_f64(law.last_time_of_day);
  w.write_len(law.gate_hunt_at.size());
  for (const auto& [place, tick] : law.gate_hunt_at) {
    w.write_u32(place);
    w.write_i64(tick);
  }
  w.write_len(law.holds.size());
  for (const auto& [person, tick] : law.holds) {
    w.write_u32(person);
    w.write_i64(tick);
  }
  // A list of persons inside a map: the inner length marks where one horse's witnesses end and the
  // next horse begins.
  w.write_len(law.horse_witnesses.size());
  for (const auto& [horse, persons] : law.horse_witnesses) {
    w.write_u32(horse);
    w.write_len(persons.size());
    for (const std::uint32_t p : persons) w.write_u32(p);
  }
  w.write_len(law.horses_reported.size());
  for (const std::uint32_t horse : law.horses_reported) w.write_u32(horse);
  // Only whether a realm is attached; its contents are covered by the realm's own section.
  w.write_bool(law.realm != nullptr);
  w.write_u32(law.day_count);
}

// Notes are written in list order with their tick, so the same notes raised in another order or at
// another step differ.
void write(Writer& w, const systems::law::LawNotes& notes) {
  w.write_len(notes.list.size());
  for (const systems::law::LawNote& n : notes.list) {
    w.write_u8(n.kind);
    w.write_u8(n.flags);
    for (const std::uint32_t v : {n.a, n.b, n.c, n.who}) w.write_u32(v);
    w.write_i64(n.tick);
    w.write_f64(n.x);
    w.write_f64(n.z);
  }
}

// The list is behind a pointer that has to be set. The turn of each gate is written as its cosine
// and sine, the form in which the entry holds it.
void write(Writer& w, const systems::law::Gatehouses& gates) {
  w.write_len(gates.list->size());
  for (const systems::law::GateEntry& g : *gates.list) {
    for (const double v : {g.x, g.z, g.cos, g.sin}) w.write_f64(v);
    for (const std::uint32_t v : {g.place, g.building, g.door}) w.write_u32(v);
  }
}

void write(Writer& w, const systems::law::Robs& robs) {
  w.write_len(robs.list.size());
  for (const systems::law::RobEntry& r : robs.list) {
    for (const std::uint32_t v : {r.player, r.body, r.person, r.place}) w.write_u32(v);
    w.write_u8(r.take);
  }
}


// These orders have one record for all kinds, unlike the orders to people above: fields that a
// kind does not use are written too.
void write(Writer& w, const systems::fighters::FightOrders& orders) {
  w.write_len(orders.list.size());
  for (const systems::fighters::FightOrder& o : orders.list) {
    w.write_u8(static_cast<std::uint8_t>(o.kind));
    for (const double v : {o.x, o.z, o.heading}) w.write_f64(v);
    for (const std::uint32_t v : {o.player, o.person, o.place, o.building}) w.write_u32(v);
    w.write_u8(o.style);
  }
}

// Of the towns only the presence is written. The two maps share a key of two numbers and are told
// apart by their order, and the places on alert follow as a list.
void write(Writer& w, const law_word::LawWord& word) {
  w.write_bool(word.towns != nullptr);
  for (const auto* map : {&word.wanted, &word.standing}) {
    w.write_len(map->size());
    for (const auto& [key, value] : *map) {
      w.write_u32(key.first);
      w.write_u32(key.second);
      w.write_f64(value);
    }
  }
  w.write_len(word.alert.size());
  for (const std::uint32_t place : word.alert) w.write_u32(place);
}

// Talks go by player and rumours by person. Whatever may be missing in a talk still writes its
// full width, with zeros and a false flag.
void write(Writer& w, const systems::trade::Trade& trade) {
  w.write_len(trade.talks.size());
  for (const auto& [player, talk] : trade.talks) {
    w.write_u32(player);
    w.write_bool(talk.door.has_value());
    w.write_f64(talk.door ? talk.door->x : 0.0);
    w.write_f64(talk.door ? talk.door->z : 0.0);
    w.write_bool(talk.site.has_value());
    w.write_u32(talk.site.value_or(0));
    // What has been said is a map from string to string, so it counts both which lines were used
    // and under which key.
    w.write_len(talk.said.size());
    for (const auto& [key, id] : talk.said) {
      w.write_string(key);
      w.write_string(id);
    }
    for (const std::uint32_t v : {talk.person, talk.lines}) w.write_u32(v);
    for (const std::uint8_t v : {talk.traded, talk.trade_anyway, talk.mode}) w.write_u8(v);
  }
  w.write_len(trade.rumours.size());
  for (const auto& [person, told] : trade.rumours) {
    w.write_u32(person);
    w.write_u32(told);
  }
}

// Keeps visits, stocks, haggles, deals and lodgers apart, each behind a length. Visits and lodgers
// are keyed by player, stocks by site, and haggles and deals by a pair of numbers.
void write(Writer& w, const systems::trade::shop::Shops& shops) {
  w.write_len(shops.visits.size());
  for (const auto& [player, visit] : shops.visits) {
    w.write_u32(player);
    w.write_bool(visit.site.has_value());
    w.write_u32(visit.site.value_or(0));
    for (const bool v : {visit.open, visit.after_hours}) w.write_bool(v);
    w.write_u8(visit.haggle_mood);
  }
  w.write_len(shops.stocks.size());
  for (const auto& [site, stock] : shops.stocks) {
    w.write_u32(site);
    // The full stock is written with what was sold and bought since, not as the remainder: 10 less
    // 3 sold and 7 with none sold leave the same goods but are different states.
    w.write_len(stock.full.size());
    for (const auto& [kind, count] : stock.full) {
      w.write_u8(kind);
      w.write_u32(count);
    }
    for (const auto* counts : {&stock.sold, &stock.bought}) {
      w.write_len(counts->size());
      for (const auto& [kind, count] : *counts) {
        w.write_u8(kind);
        w.write_u32(count);
      }
    }
    for (const std::uint32_t v : {stock.period, stock.day}) w.write_u32(v);
  }
  w.write_len(shops.haggles.size());
  // The day stands with the pair that forms the key, so a haggle carried over from an earlier day
  // differs from a new one that has reached the same offer.
  for (const auto& [key, entry] : shops.haggles) {
    for (const std::uint32_t v : {key.first, key.second, entry.day}) w.write_u32(v);
    const systems::trade::shop::HaggleState& h = entry.state;
    w.write_len(h.reasons.size());
    for (const std::string& reason : h.reasons) w.write_string(reason);
    w.write_string(h.line);
    for (const double v : {h.offer, h.asked, h.settled, h.limit}) w.write_f64(v);
    w.write_u32(h.rounds);
    w.write_u32(static_cast<std::uint32_t>(h.patience));
    for (const std::uint8_t v : {h.state, h.last_line}) w.write_u8(v);
  }
  // A single number for each pair, written in one list with the two halves of its key.
  w.write_len(shops.dealt.size());
  for (const auto& [key, coins] : shops.dealt) {
    for (const std::uint32_t v : {key.first, key.second, coins}) w.write_u32(v);
  }
  w.write_len(shops.lodgers.size());
  for (const auto& [player, until] : shops.lodgers) {
    w.write_u32(player);
    w.write_u64(until);
  }
}

// The tables are derived from the realm; their sizes and the realm they were built from say enough.
void write(Writer& w, const systems::trade::sites::TradeData& data) {
  w.write_bool(data.tables != nullptr);
  // The lines below reach into the tables through the arrow operator of the resource itself, so
  // they may run only when tables are held.
  if (!data.tables) return;
  for (const std::size_t n : {data->sites.size(), data->boards.size(), data->categories.size()}) w.write_len(n);
  w.write_bool(data->realm != nullptr);
}

// The keeper is written as four bytes and the board as eight. Each map has its own length, so a
// player with a board and no keeper is represented as well.
void write(Writer& w, const systems::trade::UseFor& use_for) {
  w.write_len(use_for.keepers.size());
  for (const auto& [player, keeper] : use_for.keepers) {
    w.write_u32(player);
    w.write_u32(keeper);
  }
  w.write_len(use_for.boards.size());
  for (const auto& [player, board] : use_for.boards) {
    w.write_u32(player);
    w.write_u64(board);
  }
}

// Shared by the open and closed postings, the plain notices and those kept by day. Each missing
// value is a false flag alone, so the length of a notice depends on which of the four it has.
void write_notice(Writer& w, const systems::postings::Notice& n) {
  write_optional(w, n.camp);
  write_optional(w, n.recipient);
  write_optional(w, n.count);
  write_optional(w, n.taken);
  w.write_f64(n.x);
  w.write_f64(n.z);
  for (const std::uint32_t v : {n.id, n.place, n.level, n.pay, n.day}) w.write_u32(v);
  for (const std::uint8_t v : {n.bounty, n.delivered, n.kind, n.item, n.reward}) w.write_u8(v);
}

// Used for both the open and the closed list, so that a posting looks the same in either. One that
// is closed lowers the first length by one and raises the second.
void write_open_postings(Writer& w, const std::vector<systems::postings::OpenPosting>& list) {
  w.write_len(list.size());
  for (const systems::postings::OpenPosting& posting : list) {
    w.write_bool(posting.camp_link.has_value());
    // Written only when there is a link, so link 0 and no link remain distinct.
    if (posting.camp_link) w.write_u64(*posting.camp_link);
    write_notice(w, posting.notice);
    w.write_len(posting.credited.size());
    for (const std::uint32_t player : posting.credited) w.write_u32(player);
  }
}

// Starts with the limit, which may be missing, then gives the postings, the notices, the foes
// bound to them and the visits to boards. The two stamps at the end are compared with the rest.
void write(Writer& w, const systems::postings::Postings& postings) {
  w.write_bool(postings.camp_limit.has_value());
  if (postings.camp_limit) w.write_u64(*postings.camp_limit);
  write_open_postings(w, postings.open_postings);
  write_open_postings(w, postings.closed_postings);
  w.write_len(postings.beasts.size());
  for (const std::uint32_t id : postings.beasts) w.write_u32(id);
  w.write_len(postings.notices.size());
  for (const systems::postings::Notice& notice : postings.notices) write_notice(w, notice);
  write_optional(w, postings.day_mark);
  w.write_len(postings.foe_postings.size());
  for (const auto& [foe, posting] : postings.foe_postings) {
    w.write_u32(foe);
    w.write_u32(posting);
  }
  w.write_len(postings.strengthened.size());
  for (const std::uint32_t foe : postings.strengthened) w.write_u32(foe);
  // Each place keeps the day its notices are for, so a set left from yesterday differs from the
  // same set made today.
  w.write_len(postings.day_notices.size());
  for (const auto& [place, day] : postings.day_notices) {
    w.write_u32(place);
    w.write_u32(day.day);
    w.write_len(day.notices.size());
    for (const systems::postings::Notice& notice : day.notices) write_notice(w, notice);
  }
  w.write_len(postings.board_visits.size());
  for (const auto& [player, visit] : postings.board_visits) {
    w.write_u32(player);
    w.write_f64(visit.x);
    w.write_f64(visit.z);
    w.write_u32(visit.place);
    w.write_u32(visit.stamp);
    w.write_u8(visit.watch_only);
  }
  w.write_u32(postings.visit_stamp);
  w.write_u32(postings.seen_stamp);
}

// A missing resource is a single false flag, a present but empty one is true followed by its zero
// lengths. This template has to stay below the `write` overloads: it finds them by what is
// declared before it, since their resource types belong to other namespaces.
template <class T>
void write_resource(Writer& w, const ov_ecs::World& world) {
  const T* value = world.get_resource<T>();
  w.write_bool(value != nullptr);
  if (value != nullptr) write(w, *value);
}

}  // namespace

// Takes over the storage of `reuse` and hands it back with the result, so a caller that passes its
// last result in again can spare an allocation. The world is only read.
std::vector<std::uint8_t> resource_bytes(const ov_ecs::World& world, std::vector<std::uint8_t> reuse) {
  Writer w(std::move(reuse));
  // The list below fixes the order of the sections. A type added here needs a `write` overload,
  // and it changes the bytes of every world, even one without that resource, because its flag is
  // written all the same.
  write_resource<LevelCurve>(w, world);
  write_resource<SimClock>(w, world);
  write_resource<DayClock>(w, world);
  write_resource<Tuning>(w, world);
  write_resource<WorldOptions>(w, world);
  write_resource<SimRng>(w, world);
  write_resource<WorldSeed>(w, world);
  write_resource<ids::Ids>(w, world);
  write_resource<resources::Inputs>(w, world);
  write_resource<events::Events>(w, world);
  write_resource<ground::OpenDoors>(w, world);
  write_resource<fighting::Projectiles>(w, world);
  write_resource<spatial::Nearby>(w, world);
  write_resource<systems::foes::camps::Camps>(w, world);
  write_resource<systems::foes::cave_nav::CaveWays>(w, world);
  write_resource<WaveState>(w, world);
  write_resource<run::Run>(w, world);
  // Present in the list although jobs feed it: its writer leaves out results that have not been
  // collected.
  write_resource<systems::climb::edges::ClimbEdges>(w, world);
  write_resource<world_data::Props>(w, world);
  write_resource<belongings::Loot>(w, world);
  write_resource<belongings::Chests>(w, world);
  write_resource<belongings::Picked>(w, world);
  write_resource<belongings::Sacks>(w, world);
  write_resource<systems::items::ChestChunks>(w, world);
  write_resource<world_data::Realm>(w, world);
  write_resource<world_data::Found>(w, world);
  write_resource<residency::Watchers>(w, world);
  write_resource<residency::LifeIds>(w, world);
  write_resource<Wildlife>(w, world);
  write_resource<Beasts>(w, world);
  write_resource<systems::coop::Coop>(w, world);
  write_resource<history::History>(w, world);
  write_resource<boating::Boats>(w, world);
  write_resource<boating::WaterWaves>(w, world);
  write_resource<systems::weather::PlayWeather>(w, world);
  write_resource<systems::law::Dismounts>(w, world);
  write_resource<systems::horse::Stalls>(w, world);
  write_resource<save::SaveCarry>(w, world);
  write_resource<ov_rules::weather::WeatherTimeline>(w, world);
  // The people, their plans and their orders are separate resources, so a person's section and the
  // plans it refers to are compared independently.
  write_resource<systems::people::People>(w, world);
  write_resource<systems::people::plans::Days>(w, world);
  write_resource<systems::people::team::Teams>(w, world);
  write_resource<systems::people::PeopleOrders>(w, world);
  write_resource<systems::fighters::Fights>(w, world);
  write_resource<systems::graves::Graves>(w, world);
  write_resource<systems::law::Law>(w, world);
  write_resource<systems::law::LawNotes>(w, world);
  write_resource<systems::law::Gatehouses>(w, world);
  write_resource<systems::law::Robs>(w, world);
  write_resource<systems::fighters::FightOrders>(w, world);
  write_resource<law_word::LawWord>(w, world);
  write_resource<systems::trade::Trade>(w, world);
  write_resource<systems::trade::shop::Shops>(w, world);
  write_resource<systems::trade::sites::TradeData>(w, world);
  write_resource<systems::trade::UseFor>(w, world);
  write_resource<systems::postings::Postings>(w, world);
  return w.take();
}

}  // namespace ov_sim::testing

