/*
 * Keeps horses standing in the stalls of stables, inns and byres while players are around, and
 * removes the untaken ones once no player is near. Stalls::slots ties each slot key to a horse id;
 * a key in it means the slot is spoken for and gets no second horse. The passes share one list of
 * player positions, gathered beforehand in the scratch. Despawning runs before spawning, so a slot
 * freed in a pass can be filled again in the same pass.
 */
#include "ov_sim/systems/horse/stalls.hpp"

#include "ov_base/math.hpp"
#include "ov_ecs/commands.hpp"
#include "ov_realm/queries.hpp"
#include "ov_sim/spawn.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace ov_sim::systems::horse {

namespace {

using ::ov_sim::riding::Horse;
using ::ov_sim::riding::HorseStall;

constexpr std::uint64_t kTakenEvery = 10;
constexpr std::uint64_t kTakenPhase = 5;
constexpr std::uint64_t kPassEvery = 60;
constexpr double kTakenDistance = 30.0;
// Well above kSpawnReach, so a player moving about near the spawn limit does not make horses come
// and go on every pass.
constexpr double kDespawnDistance = 420.0;
constexpr double kPlaceReach = 220.0;
constexpr double kSpawnReach = 220.0;
constexpr double kOut = 2.6;
constexpr double kLoadedHalf = 2.0;
constexpr double kTurnAside = 1.4;
// Keys hold four slots per building within 8192 per place.
constexpr std::uint32_t kMaxOrdinal = 2047;
constexpr std::uint8_t kStateAway = 12;

bool near_any(const std::vector<std::array<double, 2>>& players, double x, double z, double reach) {
  return std::any_of(players.begin(), players.end(),
                     [&](const std::array<double, 2>& p) { return std::hypot(p[0] - x, p[1] - z) <= reach; });
}

// Runs on ticks 5, 15, 25 and so on. Only a horse under a player's reins counts, once it is 30 m
// or more from its stall; from then on the despawn pass leaves it alone, even without a rider.
void mark_taken(std::uint64_t now, const ids::Ids& ids, const StallPlayers& players, const StallHorses& horses) {
  if (now % kTakenEvery != kTakenPhase) return;
  for (const auto& [id, entity] : ids.map) {
    auto item = horses.get(entity);
    if (!item) continue;
    auto [body, horse] = *item;
    if (horse.rider == 0 || !horse.stall || horse.stall->taken) continue;
    const auto rider = ids.map.find(horse.rider);
    if (rider == ids.map.end() || !players.contains(rider->second)) continue;
    if (std::hypot(body.x - horse.stall->x, body.z - horse.stall->z) >= kTakenDistance) horse.stall->taken = true;
  }
}

void despawn_pass(ids::Ids& ids, Stalls& stalls, ov_ecs::Commands& commands, const StallHorses& horses,
                  StallScratch& scratch) {
  // Iterates over a copy, because the loop erases keys from stalls.slots.
  scratch.slots.assign(stalls.slots.begin(), stalls.slots.end());
  for (const auto& [key, horse_id] : scratch.slots) {
    const auto found = ids.map.find(horse_id);
    if (found != ids.map.end()) {
      const ov_ecs::Entity entity = found->second;
      if (auto item = horses.get(entity)) {
        auto [body, horse] = *item;
        // Skipping keeps the key, so the stall of a ridden or taken horse stays unfilled for as
        // long as that horse exists.
        if (horse.rider != 0 || (horse.stall && horse.stall->taken)) continue;
        if (near_any(scratch.players, body.x, body.z, kDespawnDistance)) continue;
        ids.map.erase(horse_id);
        commands.entity(entity).despawn();
      }
    }
    // Also reached when the horse's id is no longer known: the stale key goes and the stall can be
    // filled anew.
    stalls.slots.erase(key);
  }
}

struct SpotPlace {
  double x;
  double z;
  double dx;
  double dz;
};

// The base point and outward direction of a building's stalls: its stand spot when the place lists one,
// else the building itself facing along its facing pair read backwards.
SpotPlace stall_base(const ov_realm::Realm& realm, std::uint32_t place, std::uint32_t ordinal,
                     const ov_realm::RealmBuilding& building) {
  SpotPlace out{building.origin.x, building.origin.z, building.rot_sin, building.rot_cos};
  if (place < realm.place_spots.size()) {
    // The stand spots are the place's third keyed list (keys 4 × ordinal).
    for (const ov_realm::KeyedSpot& spot : realm.place_spots[place].keyed_3) {
      if (spot.key != 4 * ordinal) continue;
      out = {spot.spot.position.x, spot.spot.position.z, spot.spot.position.x - building.origin.x,
             spot.spot.position.z - building.origin.z};
      break;
    }
  }
  const double length_squared = out.dx * out.dx + out.dz * out.dz;
  // A spot exactly on the building's origin gives no direction; dividing by its zero length would
  // turn the position into NaN.
  if (length_squared > 0.0) {
    const double length = std::sqrt(length_squared);
    out.dx /= length;
    out.dz /= length;
  }
  return out;
}

void spawn_stall_horse(const Tuning& tuning, const ground::WorldAccess& world, ids::Ids& ids, Stalls& stalls,
                       ov_ecs::Commands& commands, std::uint64_t key, HorseStall stall, double heading) {
  const double y = world.floor_height(stall.x, stall.z, std::nullopt);
  const std::uint32_t id = ids::next_id(ids);
  Horse horse = Horse::at(stall.x, stall.z);
  horse.stall = stall;
  const ov_ecs::Entity entity =
      commands
          .spawn(BeingParts{.id = {id},
                            .kind = {components::kKindHorse},
                            .body = {.x = stall.x, .y = y, .z = stall.z, .heading = heading,
                                     .radius = tuning.horse_radius, .on_ground = 1},
                            .health = {.current = 1.0, .maximum = 1.0},
                            .footing = {}},
                 std::move(horse), ::ov_sim::riding::Reins{})
          .id();
  ids.map.emplace(id, entity);
  stalls.slots.emplace(key, id);
}

void spawn_pass(const Tuning& tuning, const ov_realm::Realm& realm, const ground::WorldAccess& world, ids::Ids& ids,
                Stalls& stalls, ov_ecs::Commands& commands, StallScratch& scratch) {
  scratch.places.clear();
  for (const auto& [x, z] : scratch.players) {
    for (const std::uint32_t place : ov_realm::places_at(realm, x, z, kPlaceReach)) scratch.places.push_back(place);
  }
  // Players close together find the same places. Sorting removes the repeats and lets ids be
  // handed out in place order, whatever the order of the players.
  std::sort(scratch.places.begin(), scratch.places.end());
  scratch.places.erase(std::unique(scratch.places.begin(), scratch.places.end()), scratch.places.end());
  for (const std::uint32_t place : scratch.places) {
    const auto buildings = ov_realm::buildings_of(realm, place);
    for (std::uint32_t ordinal = 0; ordinal < buildings.size() && ordinal <= kMaxOrdinal; ++ordinal) {
      const ov_realm::RealmBuilding& building = buildings[ordinal];
      const std::uint32_t count = building.kind < realm.strings.size() ? stall_count(realm.text(building.kind)) : 0;
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint64_t key = stall_key(place, ordinal, k);
        // The first slot is exempt from being left empty, so every building with stalls can have
        // at least one horse.
        if (stalls.slots.contains(key) || (k > 0 && slot_left_empty(place, ordinal, k))) continue;
        const SpotPlace base = stall_base(realm, place, ordinal, building);
        const double side = k % 2 == 0 ? 1.0 : -1.0;
        // Slots alternate between the two sides and k / 2 is a whole-number division. From a base
        // at (10, 10) facing +z, slots 0, 1 and 2 stand at x = 6.6, 13.4 and 4.9, all at z = 12.6.
        const double aside = 3.4 + 1.7 * (k / 2);
        const double x = base.x + kOut * base.dx + side * aside * -base.dz;
        const double z = base.z + kOut * base.dz + side * aside * base.dx;
        if (!near_any(scratch.players, x, z, kSpawnReach)) continue;
        // Without loaded ground there is no floor to stand on; the slot stays free and is tried
        // again on the next pass.
        if (!world.area_loaded(x - kLoadedHalf, z - kLoadedHalf, x + kLoadedHalf, z + kLoadedHalf)) continue;
        // Outward, then turned 1.4 radians towards the middle, so horses on opposite sides look
        // across the front at each other.
        const double heading = ov_base::atan2(-base.dx, -base.dz) + side * kTurnAside;
        spawn_stall_horse(tuning, world, ids, stalls, commands, key,
                          HorseStall{.place = place, .building = ordinal, .x = x, .z = z}, heading);
      }
    }
  }
}

}  // namespace

// Keep counts at four or fewer, or slot keys run into those of the next building.
std::uint32_t stall_count(std::string_view kind) {
  if (kind == "stable") return 3;
  if (kind == "inn") return 2;
  if (kind == "byre") return 1;
  return 0;
}

// Depends on the numbers alone, so a slot left empty stays empty on every pass. With place +
// ordinal = 1, slot 1 gives 4 and is empty, while slot 2 gives 5 and is filled.
bool slot_left_empty(std::uint32_t place, std::uint32_t ordinal, std::uint32_t slot) {
  return (3 * (std::uint64_t{place} + ordinal) + slot) % 4 == 0;
}

void horse_stalls(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<Stalls> stalls,
                  ov_ecs::Commands commands, StallPlayers players, StallHorses horses,
                  ov_ecs::Local<StallScratch> scratch) {
  const std::uint64_t now = clock->ticks;
  mark_taken(now, *ids, players, horses);
  // Without a realm next_check stays put, so the first pass comes as soon as there is one.
  if (!*realm || now < stalls->next_check) return;
  stalls->next_check = now + kPassEvery;
  scratch->players.clear();
  players.each([&](const components::Body& body, const fighting::Combat& combat) {
    if (combat.state != kStateAway) scratch->players.push_back({body.x, body.z});
  });
  despawn_pass(*ids, *stalls, commands, horses, *scratch);
  spawn_pass(*tuning, *realm->realm, **ground, *ids, *stalls, commands, *scratch);
}

}  // namespace ov_sim::systems::horse
