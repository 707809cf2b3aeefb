/*
 * Brings fallen knights back and moves carried sacks. A fallen knight who confirms drops his gear
 * into a sack and gets a `DeathRecord` naming the place where he will wake; later runs count its
 * time up and stand him there once the ground is loaded. Alternatively another player reads a
 * scroll, whose progress is kept in the reader's `mark`, and raises him where he lies. Both ways
 * exclude each other, since a knight with a death record can no longer be raised. Sacks are
 * handled last, from the positions the players have by then.
 */
#include "ov_sim/systems/acts/death_drops.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <numbers>
#include <utility>

namespace ov_sim::systems::acts {

namespace {


// A waking knight waits at least this long, and for the destination's ground at most `kWakeAfterAll`.
constexpr double kShortestWake = 0.8;
constexpr double kWakeAfterAll = 20.0;
// A carrier this near the sack's standing owner sets the sack down at his feet, metres.
constexpr double kHandOver = 2.5;

// Gates both ways back: without this rule a fallen knight can neither give up and wake elsewhere
// nor be raised by a scroll.
bool waking_rule(const WorldOptions& options) {
  return options.type == GameType::Exploration && options.respawn != ov_rules::options::Respawn::Never;
}

// Heights are left out, so reach and hand-over distances hold across different levels.
double ground_distance(double ax, double az, double bx, double bz) { return std::hypot(ax - bx, az - bz); }

// Keeps the nearest candidate; of equally near ones the first.
struct Nearest {
  double x;
  double z;
  std::optional<WakePlace> best{};
  double best_distance = 0.0;

  void offer(WakePlace place) {
    const double d = ground_distance(place.dest_x, place.dest_z, x, z);
    // The strict comparison lets the first of equal candidates win, so the order in which
    // `choose_wake_place` offers them settles ties.
    if (!best || d < best_distance) {
      best_distance = d;
      best = std::move(place);
    }
  }
};

bool is_town_word(std::string_view word) { return word == "town" || word == "city" || word == "village"; }

// A wake point before a building starts this far past its front wall, steps outwards this far at a time, and
// must clear every wall of the settlement by `kWallClearance`; a place built so tightly that no step within
// `kFrontSteps` clears them keeps the last step.
constexpr double kFrontStart = 1.0;
constexpr double kFrontStep = 1.0;
constexpr int kFrontSteps = 64;
constexpr double kWallClearance = 0.5;

// Whether (x, z) lies inside the footprint of `building`, widened by `margin` on every side.
bool within_walls(const ov_realm::RealmBuilding& building, double x, double z, double margin) {
  // Measured in the building's own axes, so a rotated footprint becomes a plain box test. With a
  // width of 10 and a margin of 0.5, points with |u| below 5.5 count as inside, and 5.5 itself is
  // outside.
  const ov_realm::Point local = building.to_local({x, z});
  const double u = local.x - building.footprint_offset.x;
  const double v = local.z - building.footprint_offset.z;
  return std::abs(u) < building.footprint_size.x / 2.0 + margin &&
         std::abs(v) < building.footprint_size.z / 2.0 + margin;
}

// The point before the front of the building `index` of `place` (along its facing, from the middle of its
// front wall), stepped outwards until it clears the walls of every building of the place.
std::pair<double, double> before_building(const ov_realm::Realm& realm, const ov_realm::RealmPlace& place,
                                          std::size_t index) {
  // `index` must lie within `realm.buildings`; the caller checks it. With an offset of 0 and a
  // depth of 8, the front wall is at local z 4 and the search starts at 5.
  const ov_realm::RealmBuilding& building = realm.buildings[index];
  const double front = building.footprint_offset.z + building.footprint_size.z / 2.0;
  const ov_realm::Point start = building.to_world({building.footprint_offset.x, front + kFrontStart});
  const auto clear = [&](double x, double z) {
    for (std::uint32_t k = 0; k < place.building_count; ++k) {
      const std::size_t other = std::size_t{place.first_building} + k;
      // The building itself is tested too, but the start lies 1 past its wall and thus beyond the
      // clearance of 0.5. Indices past the end of the building list are ignored.
      if (other < realm.buildings.size() && within_walls(realm.buildings[other], x, z, kWallClearance)) return false;
    }
    return true;
  };
  // The facing is the building's local +z: (rot_sin, rot_cos) in the world.
  double x = start.x;
  double z = start.z;
  // Each point is tested before stepping on, so a clear start is kept as it is. After 64 steps the
  // point is returned without another test.
  for (int step = 0; step < kFrontSteps && !clear(x, z); ++step) {
    x += kFrontStep * building.rot_sin;
    z += kFrontStep * building.rot_cos;
  }
  return {x, z};
}

// The bag place holding a scroll: `preferred` when it does, else the first that does.
std::optional<std::size_t> scroll_place(const fighting::Gear& gear, std::size_t preferred) {
  const auto holds = [&](std::size_t k) {
    return k < gear.bag.size() && !gear.bag[k].is_empty() && gear.bag[k].kind == ov_rules::items::kScrollRevive;
  };
  // Staying with the preferred place means one scroll is followed through a reading; the bag is
  // searched only when that place no longer holds one.
  if (holds(preferred)) return preferred;
  for (std::size_t k = 0; k < gear.bag.size(); ++k) {
    if (holds(k)) return k;
  }
  return std::nullopt;
}

// Uses the same health formula as the revival by hand in coop.cpp, so both bring a player back
// alike: 100 with a share of 0.4 gives 40. A change to one alone would make them differ.
void get_up(components::Health& health, fighting::Combat& combat, belongings::Mortal& mortal, double share) {
  health.current = ov_base::max_num(ov_base::round_half_up(health.maximum * share), 1.0);
  mortal.revive = 0.0;
  combat.state = 0;
  combat.state_time = 0.0;
  combat.state_duration = 0.0;
}

// Bundles what the helpers share during one run of `death_system`. It holds references and owns
// nothing, so it must not outlive that run.
struct Context {
  const Tuning& tuning;
  const WorldOptions& options;
  const resources::Inputs& inputs;
  const world_data::Realm& realm;
  const world_data::Found& found;
  const ground::WorldAccess& ground;
  ids::Ids& ids;
  events::Events& events;
  belongings::Loot& loot;
  belongings::Sacks& sacks;
  std::uint32_t day;
  Fallen& players;
  DeathScratch& scratch;
};

void give_up(Context& c, std::uint32_t id, components::Body& body, fighting::Gear& gear, belongings::Mortal& mortal,
             const belongings::Knight* knight) {
  const std::optional<std::string> owner = knight != nullptr ? std::optional(knight->name) : std::nullopt;
  // The sack is filled first, because the coins and stacks it took go into the death record and
  // are reported on waking.
  const belongings::SackDrop drop =
      belongings::drop_into_sack(c.ids, c.loot, c.events, c.ground, c.sacks, c.tuning.sacks_per_owner, owner, id, gear,
                                 belongings::DropPoint{body.x, body.y, body.z}, c.day);
  WakePlace place = choose_wake_place(c.realm, c.found, body.x, body.z);
  // Sent before the record is made, since making the record moves the name out of `place`.
  events::send(c.events, WakeStarted{.place = place.name, .dest_x = place.dest_x, .dest_z = place.dest_z, .player = id});
  mortal.death = belongings::DeathRecord{
      .extra = place.kind == 1 ? std::optional(std::pair{place.ref_x, place.ref_z}) : std::nullopt,
      .name = std::move(place.name),
      .x = place.dest_x,
      .z = place.dest_z,
      .down_time = 0.0,
      .sack_amount = drop.coins,
      .sack_stacks = drop.items,
      .flag = static_cast<std::uint8_t>(place.kind == 1 ? 1 : 0),
      .known = place.known};
  // Clears what a scroll reading had gained. The reader's next check finds the death record and
  // ends the reading.
  mortal.revive = 0.0;
}

void wake_when_ready(Context& c, std::uint32_t id, components::Body& body, components::Health& health,
                     fighting::Combat& combat, belongings::Mortal& mortal) {
  // `mortal.death` must be set. The reference points into it, so it must not be used once the
  // record is reset.
  belongings::DeathRecord& waking = *mortal.death;
  waking.down_time += kTickSeconds;
  // Only the horizontal motion is stopped while he waits; a body still falling keeps its vertical
  // speed.
  body.vx = 0.0;
  body.vz = 0.0;
  if (waking.down_time < kShortestWake) return;
  // Asks for a square of 48 by 48 around the destination, since the search for a spot and the
  // height both need the ground there.
  const bool loaded = c.ground.area_loaded(waking.x - 24.0, waking.z - 24.0, waking.x + 24.0,
                                           waking.z + 24.0);
  // Missing ground holds him back only until the waiting time passes 20 s; after that he wakes
  // regardless.
  if (!loaded && !(waking.down_time > kWakeAfterAll)) return;
  // The record is moved out before the reset, because its place and losses are still needed for
  // the spot, the heading and the event.
  const belongings::DeathRecord record = std::move(waking);
  mortal.death.reset();
  const auto [x, z] = wake_spot(c.ground, record, body.radius, c.scratch.solids);
  body.x = x;
  body.y = c.ground.height_at(x, z);
  body.z = z;
  body.vx = body.vy = body.vz = 0.0;
  body.on_ground = 1;
  combat.blocking = false;
  // Waking gives full health, unlike being raised, which gives only a share.
  health.current = health.maximum;
  mortal.revive = 0.0;
  // He turns away from the building he wakes in front of, or else from the centre of the place.
  const double ref_x = record.flag == 1 && record.extra ? record.extra->first : record.x;
  const double ref_z = record.flag == 1 && record.extra ? record.extra->second : record.z;
  // Closer than 0.5 the direction would mean little, so the old heading stays. A spot 3 further
  // along z gives atan2(0, 3) = 0.
  if (ground_distance(x, z, ref_x, ref_z) > 0.5) body.heading = ov_base::atan2(x - ref_x, z - ref_z);
  combat.state = 0;
  combat.state_time = 0.0;
  combat.state_duration = 0.0;
  events::send(c.events, WokeUp{.place = record.name, .x = x, .z = z, .heading = body.heading, .player = id,
                                .gold_lost = record.sack_amount, .stacks_lost = record.sack_stacks});
}

// Sees the hurts sent so far in this tick or since the last step; earlier ones have left the log,
// because each step drains it.
bool was_hurt(const events::Events& events, std::uint32_t player) {
  const auto hurts = events::read<combat::PlayerHurt>(events);
  return std::any_of(hurts.begin(), hurts.end(), [&](const combat::PlayerHurt& h) { return h.player == player; });
}

// The reader's side of a raising: goes on, stops with a reason, or raises the fallen knight.
void read_scroll(Context& c, std::uint32_t id, const components::Body& body, fighting::Gear& gear,
                 const fighting::Combat& combat, belongings::Mortal& mortal) {
  // `mortal.mark` must be set. Its `id` is the fallen player and its `kind` serves as the bag
  // place of the scroll.
  belongings::MortalMark& mark = *mortal.mark;
  const bool hurt = was_hurt(c.events, id);
  const auto found = c.ids.map.find(mark.id);
  // Excluding his own id keeps a reader from being his own target.
  auto target = found != c.ids.map.end() && mark.id != id ? c.players.get(found->second) : std::nullopt;
  // The target must still lie fallen and not have given up; otherwise the reading ends as `Gone`.
  const bool raisable = target && std::get<3>(*target).state == fighting::kCombatFallen &&
                        !std::get<5>(*target).death && waking_rule(c.options);
  std::optional<ReadingChange> stop;
  if (!raisable) {
    stop = ReadingChange::Gone;
  } else if (combat.state > fighting::kCombatKnockedDown || hurt) {
    stop = ReadingChange::ReaderDownOrHurt;
  } else {
    const components::Body& fallen = std::get<1>(*target);
    // Allows half a metre beyond the item's reach. With a radius of 0.4 and a reach of 1.5 the
    // reading holds up to 2.4 between the two centres.
    if (ground_distance(body.x, body.z, fallen.x, fallen.z) > body.radius + c.tuning.revive_item_reach + 0.5) {
      stop = ReadingChange::OutOfReach;
    }
  }
  const std::optional<std::size_t> place = scroll_place(gear, mark.kind);
  // A lost scroll also ends the reading, but an earlier reason takes precedence and is the one
  // reported.
  if (!place && !stop) stop = ReadingChange::Gone;
  if (stop) {
    // The id is copied first because `mark` refers to the value that the reset destroys.
    const std::uint32_t fallen_id = mark.id;
    mortal.mark.reset();
    // Progress is wiped only on a target who could still be raised; one who stands again or has
    // given up is left as he is.
    if (raisable) {
      belongings::Mortal& fallen = std::get<5>(*target);
      fallen.revive = 0.0;
    }
    events::send(c.events, ScrollReading{.reader = id, .fallen = fallen_id, .change = *stop});
    return;
  }
  auto [fallen_id, fallen_body, fallen_health, fallen_combat, fallen_gear, fallen, knight] = *target;
  // The time counts in the reader's own mark, so two readers of one fallen knight do not add up as
  // two revivers by hand do.
  mark.value += kTickSeconds;
  mark.kind = ov_base::narrow<std::uint8_t>(*place);
  // A copy of the progress for the fallen knight, between 0 and 1; the decision below uses the
  // mark's time.
  fallen.revive = ov_base::min_num(mark.value / c.tuning.revive_item_time, 1.0);
  if (mark.value < c.tuning.revive_item_time) return;
  // The scroll is spent only now, so an interrupted reading costs nothing.
  ov_rules::items::use_up(gear, *place, 1);
  const std::uint32_t raised = mark.id;
  mortal.mark.reset();
  get_up(fallen_health, fallen_combat, fallen, c.tuning.revive_health);
  events::send(c.events, items::ItemUsed{.health = 0.0, .mana = 0.0, .player = id,
                                         .kind = ov_rules::items::kScrollRevive});
  events::send(c.events, Revived{.player = raised, .reviver = id, .scroll = 1});
}

void drop_sack(Context& c, belongings::Sack& sack, belongings::SackChange change, std::uint32_t owner,
               std::uint32_t other) {
  // Puts a marker of kind `kSack` into the loot where the sack is; the sack keeps the marker's id
  // to stay linked with it.
  sack.loot_id = belongings::drop_loot(c.ids, c.loot, c.events, c.ground, ov_rules::items::kSack, 1, sack.x, sack.z,
                                       0, belongings::DropPoint{sack.x, sack.y, sack.z});
  // Holder 0 means that nobody carries the sack, which takes it out of `follow_carriers`.
  sack.holder = 0;
  const auto& list = c.loot.list;
  // The binary search needs the loot list in ascending order of id.
  const auto marker = std::lower_bound(list.begin(), list.end(), sack.loot_id,
                                       [](const belongings::LootDrop& d, std::uint32_t key) { return d.id < key; });
  if (marker == list.end() || marker->id != sack.loot_id) ov_base::fatal("just dropped");
  // The sack takes over the position the marker was given, so both agree even if it differs from
  // the one asked for.
  sack.x = marker->x;
  sack.y = marker->y;
  sack.z = marker->z;
  belongings::send_sack_changed(c.events, belongings::SackChanged{.x = sack.x, .y = sack.y, .z = sack.z,
                                                                  .knight = owner, .word = other,
                                                                  .coins = sack.coins,
                                                                  .items = static_cast<std::uint32_t>(sack.items.size()),
                                                                  .sack = sack.id, .change = change});
}

// Works on the player list that `death_system` gathered in this run, so it has to be called after
// that.
void follow_carriers(Context& c) {
  auto& seen = c.scratch.seen;
  seen.clear();
  for (const auto& [id, entity] : c.scratch.players) {
    auto [player_id, body, health, combat, gear, mortal, knight] = *c.players.get(entity);
    // The name is kept as a pointer into the knight's component, which avoids copying it; these
    // entries are valid only for this pass.
    seen.push_back({.knight = knight != nullptr ? &knight->name : nullptr, .x = body.x, .y = body.y, .z = body.z,
                    .id = id, .down = combat.state > fighting::kCombatKnockedDown});
  }
  for (belongings::Sack& sack : c.sacks.list) {
    if (sack.holder == 0) continue;
    const auto owner = std::find_if(seen.begin(), seen.end(), [&](const SackSeen& p) {
      // A sack with an owner's name belongs to the knight of that name; one without belongs to the
      // first player who has no `Knight`.
      return sack.owner ? p.knight != nullptr && *p.knight == *sack.owner : p.knight == nullptr;
    });
    const std::uint32_t owner_id = owner != seen.end() ? owner->id : 0;
    const auto carrier =
        std::find_if(seen.begin(), seen.end(), [&](const SackSeen& p) { return p.id == sack.holder; });
    // If the carrier is no longer among the players, the sack drops where it was last carried.
    if (carrier == seen.end()) {
      drop_sack(c, sack, belongings::SackChange::Dropped, owner_id, 0);
      continue;
    }
    sack.x = carrier->x;
    sack.y = carrier->y;
    sack.z = carrier->z;
    if (carrier->down) {
      drop_sack(c, sack, belongings::SackChange::Dropped, owner_id, 0);
    } else if (owner != seen.end() && !owner->down && owner->id != carrier->id &&
               ground_distance(owner->x, owner->z, carrier->x, carrier->z) <= kHandOver) {
      sack.x = owner->x;
      sack.y = owner->y;
      sack.z = owner->z;
      drop_sack(c, sack, belongings::SackChange::SetDown, owner_id, carrier->id);
    }
  }
}

}  // namespace

// Gathers candidates in three passes, found sites, then towns, then buildings of other
// settlements, and takes the one nearest to (x, z). With no realm or nothing discovered, the
// answer is the shrine.
WakePlace choose_wake_place(const world_data::Realm& realm, const world_data::Found& found, double x, double z) {
  Nearest nearest{.x = x, .z = z};
  if (realm) {
    for (const std::uint32_t k : found.found) {
      // Indices that do not fit this realm are skipped, not treated as errors.
      if (k >= realm->discovery_sites.size()) continue;
      const ov_realm::DiscoverySite& site = realm->discovery_sites[k];
      // `known` marks a found site. It matters later: for a known place `wake_spot` does not
      // search the wide rings.
      nearest.offer({.kind = 0, .name = std::string(realm->text(site.name)), .dest_x = site.position.x,
                     .dest_z = site.position.z, .known = true});
    }
    for (const std::uint32_t q : found.discovered) {
      if (q >= realm->places.size() || !is_town_word(realm->text(realm->places[q].kind))) continue;
      const ov_realm::RealmPlace& place = realm->places[q];
      nearest.offer({.kind = 0, .name = std::string(realm->text(place.name)), .dest_x = place.centre.x,
                     .dest_z = place.centre.z, .known = false});
    }
    // Settlements of other kinds have no square to wake on: the knight wakes before one of their buildings,
    // facing away from it; each building offers its own point and the nearest wins with the rest.
    for (const std::uint32_t q : found.discovered) {
      if (q >= realm->places.size() || is_town_word(realm->text(realm->places[q].kind))) continue;
      const ov_realm::RealmPlace& place = realm->places[q];
      for (std::uint32_t k = 0; k < place.building_count; ++k) {
        const std::size_t index = std::size_t{place.first_building} + k;
        // Indices only rise from here, so the rest would lie past the end as well.
        if (index >= realm->buildings.size()) break;
        const ov_realm::RealmBuilding& building = realm->buildings[index];
        const auto [dest_x, dest_z] = before_building(*realm.realm, place, index);
        nearest.offer({.kind = 1, .ref_x = building.origin.x, .ref_z = building.origin.z,
                       .name = std::string(realm->text(place.name)), .dest_x = dest_x, .dest_z = dest_z,
                       .known = false});
      }
    }
  }
  if (nearest.best) return *nearest.best;
  WakePlace shrine{.name = "the shrine"};
  if (realm) {
    const ov_realm::RealmHeader& header = realm->header;
    const double centre = static_cast<double>(header.centre);
    // Without an explicit centre point, the header's single `centre` value serves for both axes.
    shrine.dest_x = header.centre_point ? header.centre_point->x : centre;
    shrine.dest_z = header.centre_point ? header.centre_point->z : centre;
  }
  return shrine;
}

std::pair<double, double> wake_spot(const ground::WorldAccess& ground, const belongings::DeathRecord& waking,
                                    double radius, std::vector<ground::Solid>& solids) {
  // The point before a building was chosen with care for its walls, so it is used exactly if the
  // ground is clear there.
  if (waking.flag == 1 && travel::spot_is_clear(ground, waking.x, waking.z, radius, solids)) {
    return {waking.x, waking.z};
  }
  if (const auto spot = travel::find_clear_spot(ground, waking.x, waking.z + 3.0, radius, std::nullopt,
                                                solids)) {
    return *spot;
  }
  if (!waking.known) {
    // Rings widen from 14 to 48 in steps of 2. The number of points grows with the radius, 17 at
    // 14 and 58 at 48, which keeps them about 5 apart.
    for (int r = 14; r <= 48; r += 2) {
      const int n = std::max(static_cast<int>(ov_base::round_half_up(1.2 * r)), 8);
      for (int k = 0; k < n; ++k) {
        // Point 0 lies straight along +z from the centre, and the rest go round from there.
        const double a = 2.0 * std::numbers::pi * k / n;
        const double px = waking.x + r * ov_base::sin(a);
        const double pz = waking.z + r * ov_base::cos(a);
        if (travel::spot_is_clear(ground, px, pz, radius, solids)) return {px, pz};
      }
    }
  }
  // The last resort is returned without a test for clearance, so the caller gets a position in
  // every case.
  return {waking.x, waking.z + 3.0};
}

void death_system(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options,
                  ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<world_data::Realm> realm,
                  ov_ecs::Res<world_data::Found> found, ov_ecs::Res<ground::Ground> ground,
                  ov_ecs::ResMut<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                  ov_ecs::ResMut<belongings::Loot> loot, ov_ecs::ResMut<belongings::Sacks> sacks,
                  ov_ecs::Res<DayClock> day, Fallen players, ov_ecs::Local<DeathScratch> scratch) {
  auto& list = scratch->players;
  list.clear();
  // The players are listed before any work, because `ids` is handed on as changeable to the sack
  // and loot calls, and the loop below must not depend on the map staying as it is.
  for (const auto& [id, entity] : ids->map) {
    if (players.get(entity)) list.emplace_back(id, entity);
  }
  Context c{*tuning, *options, *inputs, *realm, *found, **ground, *ids, *events, *loot, *sacks, day->day, players,
            *scratch};
  for (const auto& [id, entity] : list) {
    auto [player_id, body, health, combat, gear, mortal, knight] = *players.get(entity);
    // The check for an existing death record makes giving up happen once, since the knight stays
    // in the fallen state until he wakes.
    if (waking_rule(*options) && combat.state == fighting::kCombatFallen && !mortal.death) {
      const resources::PlayerInput* input = internal::input_of(*inputs, id);
      if (input != nullptr && input->confirm) give_up(c, id, body, gear, mortal, knight);
    }
    // Runs in the same tick as `give_up`, so the waiting time already counts this tick.
    if (mortal.death) wake_when_ready(c, id, body, health, combat, mortal);
    // Also runs for a reader who has fallen himself; that is how his reading gets ended and
    // reported.
    if (mortal.mark) read_scroll(c, id, body, gear, combat, mortal);
  }
  const auto carried = [](const belongings::Sack& sack) { return sack.holder != 0; };
  // The players' positions are collected only when somebody carries a sack, and after the loop, so
  // that waking knights have already been moved.
  if (std::any_of(c.sacks.list.begin(), c.sacks.list.end(), carried)) follow_carriers(c);
}

}  // namespace ov_sim::systems::acts
