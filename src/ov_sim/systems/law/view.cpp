/*
 * Gathers what the law knows of one player into a `LawView` and changes nothing in the world.
 * `law_view` first makes sure that realm, body and gear exist, then fills the view in three parts:
 * from the player's law record if there is one, from the town he stands in, and from the nearest
 * dead body. `town_at` and `price_factor` also stand alone for other callers, and the view uses
 * them itself, so both get the same town and the same prices.
 */
#include "ov_sim/systems/law/view.hpp"

#include "ov_base/numeric.hpp"
#include "ov_realm/queries.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/systems/law/labels.hpp"
#include "ov_sim/systems/law/reckoning.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::law::view {

// File-local helpers, in a named namespace so that they cannot meet another file's in a unity build.
namespace law_view_detail {

// The watch saw the player this recently: 2 s.
constexpr std::int64_t kSeenNowTicks = 60;
// A body counts as the one the player stands at within this ground distance and height difference, metres.
constexpr double kBodyReach = 1.9;
constexpr double kBodyHeight = 1.5;

// A count as the view's signed fields hold it, the largest they can when it is larger.
std::int32_t count_field(std::uint64_t count) {
  // The comparison is made in 64 bits, before the cast, so a huge count cannot turn negative.
  return static_cast<std::int32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// For example 3.26 becomes 32.6, then 33, then 3.3.
double round_tenths(double value) { return ov_base::round_half_away(value * 10.0) / 10.0; }

double owed_at(const LawRecord& record, std::uint32_t place) {
  // A place without an entry means nothing owed. `find` is used because the record is const and
  // reading must not add an entry.
  const auto it = record.wanted.find(place);
  return it == record.wanted.end() ? 0.0 : it->second;
}

// Every place where the player owes at least 1 gold: highest rounded bounty first, then by place.
std::vector<WantedTown> wanted_towns(const ov_realm::Realm& realm, const LawRecord& record) {
  std::vector<WantedTown> out;
  for (const auto& [place, gold] : record.wanted) {
    // Tested before rounding: 0.99 is left out although it would round to 1. Written as a
    // negation, it also drops a value that is not a number.
    if (!(gold >= 1.0)) continue;
    out.push_back({.name = place_name(realm, place), .town = place, .bounty = ov_base::round_half_away(gold)});
  }
  std::stable_sort(out.begin(), out.end(), [](const WantedTown& a, const WantedTown& b) {
    // Compares the rounded bounties: 12.4 and 11.6 both show as 12, so the lower place index goes
    // first.
    return a.bounty != b.bounty ? a.bounty > b.bounty : a.town < b.town;
  });
  return out;
}

// Stolen things from `place` in the player's pack: stolen stacks carry the place in their owner's low word.
std::int32_t stolen_from(const fighting::Gear& gear, std::uint32_t place) {
  std::uint64_t count = 0;
  for (const ov_rules::items::ItemStack& stack : gear.bag) {
    // Only bound stacks are looked at, and the high half of `owner` is masked off before it is
    // compared with the place.
    if (stack.state == ov_rules::items::StackState::Bound && (stack.owner & 0xFFFF'FFFFu) == place) {
      count += stack.count;
    }
  }
  return count_field(count);
}

// Each part of the record that is present fills its own group of fields; an absent one leaves that
// group at the view's defaults.
void fill_record_parts(LawView& view, const ov_realm::Realm& realm, const LawRecord& record,
                       const ground::OpenDoors& doors, const fighting::Gear& gear, std::int64_t now) {
  if (record.errand) {
    const Errand& errand = *record.errand;
    // Short durations count as one tick, which also keeps a zero from dividing. A lock of 90 ticks
    // shows 0.5 after 45 and stays at 1 once its time is over.
    const double duration = errand.duration >= 2 ? static_cast<double>(errand.duration) : 1.0;
    view.lock_progress = ov_base::min_num(static_cast<double>(now - errand.started) / duration, 1.0);
  }
  view.wanted = wanted_towns(realm, record);
  for (const auto& [mark, taken] : record.marks) {
    // The mark's key begins with an indoor code, so the shift by 11 bits gives its place.
    view.notes.push_back(mark.second + " (" + place_name(realm, mark.first >> 11) + ")");
  }
  if (record.follower.active != 0) {
    const Follower& demand = record.follower;
    view.demand_by = first_name(realm, demand.guard);
    view.demand_town_name = place_name(realm, demand.place);
    view.demand_until = demand.until;
    view.demand_by_person = demand.guard;
    // The fine is worked out from what is owed in the demand's own place, not where the player
    // stands now. It must be set before `demand_affordable`, which compares the gold with it.
    view.demand_fine = demanded_fine(owed_at(record, demand.place));
    view.demand_stolen = stolen_from(gear, demand.place);
    view.demand_affordable = gear.gold >= view.demand_fine;
  }
  if (record.hunt) {
    const Hunt& hunt = *record.hunt;
    view.hunt_town_name = place_name(realm, hunt.place);
    view.hunt_seers = static_cast<std::uint32_t>(hunt.hunters.size());
    // Seen 59 ticks ago still counts as now, 60 ticks ago no longer does.
    view.hunt_seen_now = now - hunt.last_seen < kSeenNowTicks;
    view.hunt_fighting = hunt.armed != 0;
    view.hunt_yielded = hunt.yielded != 0;
  }
  if (record.custody) {
    const Custody& cell = *record.custody;
    view.cell_label = cell.cell_place_name;
    // Stage 0 is the way to the cell; from the lock-in on the player is inside.
    if (cell.stage == 0) view.cell_escort = cell.led == 1 ? first_name(realm, cell.guard) : std::string();
    view.cell_sentence_hours = cell.hours;
    // Never below zero, even when more hours have been served than were given.
    view.cell_hours_left = round_tenths(ov_base::max_num(cell.hours - cell.served, 0.0));
    view.cell_asleep = cell.waiting != 0;
    // False for a cell without a door key as well as for one whose door is shut.
    view.cell_door_open = cell.door_key.has_value() && doors.ids.contains(*cell.door_key);
  }
  if (record.held_goods) {
    const HeldGoods& kept = *record.held_goods;
    // The town is named only once the custody is over; the counts of things and gold are given in
    // either case.
    if (!record.custody) view.kept_town_name = place_name(realm, kept.place);
    std::uint64_t things = 0;
    // Added up in 64 bits and cut to the field's range afterwards, so many large stacks cannot
    // overflow on the way.
    for (const HeldSlot& slot : kept.items) things += slot.count;
    view.kept_things = count_field(things);
    view.kept_gold = count_field(kept.coins);
  }
  view.seen_tick = record.last_deed;
  // `watched` keeps its default until the record holds an answer, so unknown is not written as a
  // plain no.
  if (record.seen) view.watched = *record.seen != 0;
}

// The dead body nearest the player within reach, the earlier in the fights' order of equally near ones.
void fill_body(LawView& view, const ov_ecs::World& world, const ov_realm::Realm& realm, const ids::Ids& ids,
               const components::Body& player) {
  const auto& fights = world.resource<fighters::Fights>();
  double best = kBodyReach;
  const fighters::PersonFight* taken = nullptr;
  // A fallen person is passed over when he has no fighter id, when that id is no longer mapped, or
  // when his entity lacks a body or a fight.
  for (const auto& [person, fallen] : fights.fallen) {
    if (fallen.fighter == 0) continue;
    const auto it = ids.map.find(fallen.fighter);
    if (it == ids.map.end()) continue;
    const auto* body = world.get<components::Body>(it->second);
    const auto* fight = world.get<fighters::PersonFight>(it->second);
    if (body == nullptr || fight == nullptr) continue;
    const double d = std::hypot(body->x - player.x, body->z - player.z);
    // The height is tested together with the distance, before `best` shrinks. A body right below
    // on another floor therefore does not hide a farther one on the player's own floor.
    if (d < best && std::fabs(body->y - player.y) < kBodyHeight) {
      best = d;
      taken = fight;
    }
  }
  if (taken == nullptr) return;
  view.body_name = first_name(realm, taken->person);
  view.body_flag = taken->robbed != 0;
}

}  // namespace law_view_detail

std::optional<LawView> law_view(const ov_ecs::World& world, std::uint32_t player) {
  using namespace law_view_detail;
  const auto* realm_resource = world.get_resource<world_data::Realm>();
  if (realm_resource == nullptr || !*realm_resource) return std::nullopt;
  const ov_realm::Realm& realm = *realm_resource->realm;
  const auto& law = world.resource<Law>();
  const auto& doors = world.resource<ground::OpenDoors>();
  const auto& people = world.resource<people::People>();
  const std::int64_t now = static_cast<std::int64_t>(world.resource<SimClock>().ticks);
  const auto& ids = world.resource<ids::Ids>();

  const auto found = ids.map.find(player);
  // The id may still be mapped after its entity has gone, so the world is asked as well.
  if (found == ids.map.end() || !world.contains(found->second)) return std::nullopt;
  const auto* body = world.get<components::Body>(found->second);
  const auto* gear = world.get<fighting::Gear>(found->second);
  if (body == nullptr || gear == nullptr) return std::nullopt;

  LawView view;
  const auto record_it = law.records.find(player);
  // Having no record is not a failure: the player is still given a town, a price factor and a
  // body.
  const LawRecord* record = record_it == law.records.end() ? nullptr : &record_it->second;
  if (record != nullptr) fill_record_parts(view, realm, *record, doors, *gear, now);

  const std::optional<std::uint32_t> here = town_at(realm, body->x, body->z);
  if (here) {
    view.here_name = place_name(realm, *here);
    view.here_standing = round_tenths(people.standing_of(static_cast<std::int32_t>(*here), player));
    // Rounded without the 1 gold limit of the wanted list: 0.6 owed shows as 1 here but has no row
    // there.
    view.here_bounty = record != nullptr ? ov_base::round_half_away(owed_at(*record, *here)) : 0.0;
    view.here_town = *here;
  }
  // Outside every town `here` is none and the factor is 1.0.
  view.price_factor = price_factor(law, people, player, here);
  fill_body(view, world, realm, ids, *body);
  return view;
}

std::optional<std::uint32_t> town_at(const ov_realm::Realm& realm, double x, double z) {
  std::optional<std::uint32_t> best;
  double best_distance = 0.0;
  for (const std::uint32_t place : ov_realm::places_at(realm, x, z, 0.0)) {
    const ov_realm::RealmPlace& p = realm.places[place];
    const double dx = p.centre.x - x;
    const double dz = p.centre.z - z;
    const double distance = dx * dx + dz * dz;
    // The first place is taken whatever its distance, as `best_distance` means nothing until then.
    // Squared distances are enough for comparing: centres 3 m and 4 m away give 9 and 16.
    if (!best || distance < best_distance) {
      best = place;
      best_distance = distance;
    }
  }
  return best;
}

double price_factor(const Law& law, const people::People& people, std::uint32_t player,
                    std::optional<std::uint32_t> town) {
  using namespace law_view_detail;
  if (!town) return 1.0;
  // Two opinions go in: the regard of the people in this town, and the standing with the law
  // region it belongs to. The second stays 0 when the town has no region or the player no record
  // or entry there.
  const double regard = people.standing_of(static_cast<std::int32_t>(*town), player);
  double standing = 0.0;
  if (const std::optional<std::uint32_t> region = town_of(law, *town)) {
    if (const auto record = law.records.find(player); record != law.records.end()) {
      if (const auto it = record->second.standing.find(*region); it != record->second.standing.end()) {
        standing = it->second;
      }
    }
  }
  // The wanted test takes the town itself, not its region. A regard of -20 and a standing of 0
  // give 1 + 0.75 × 20 / 25 = 1.60, or 2.00 for a player wanted there.
  return law_word::price_factor(regard, standing, is_wanted_at(law, player, *town));
}

}  // namespace ov_sim::systems::law::view
