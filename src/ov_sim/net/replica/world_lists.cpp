/*
 * Decodes the world lists of a snapshot and writes them into the replica world's resources and
 * components. A list that came is read against the baseline's; one that did not goes through the
 * same reader with an empty body, so both ways leave a whole list in the state.
 * `apply_world_lists` then turns the records' integer fields into world units, testing item kinds
 * and array indices before use. The picked, open-door and looks passes walk two id-ordered
 * sequences side by side and need ascending ids. Found cells, landmarks and sites travel as new
 * ids alone, which are added and never taken back.
 */
#include "ov_sim/net/replica/world_lists.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/tick.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace ov_sim::net::replica {

// File-local helpers, in a named namespace so that a unity build of the library cannot mix them up.
namespace world_lists_impl {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;

// The per-tick rates of the two lists that move between snapshots: a loot record ages one tick a tick, a wild
// animal's phase runs 100/3000 s a tick.
constexpr std::array<std::int64_t, 6> kLootRates{0, 0, 0, 0, 0, 1};
constexpr std::array<std::int64_t, 10> kWildRates{0, 0, 0, 0, 0, 0, 100, 0, 0, 0};

// Fields per record of each list, in section order starting at the loot section. The apply
// functions index a record by field without testing its length, so a width must cover the highest
// field read from that list. A width of 0 makes a list of ids alone.
constexpr std::array<std::uint32_t, kWorldLists> kListWidths{6, 6, 1, 10, 11, 14, 11, 9, 10, 2, 1, 0, 18, 15};

// The body an absent list section is read from: no removals, no changes.
constexpr std::uint8_t kAbsentListBody[] = {0, 0};

// Boats beyond this count are never made from a snapshot.
constexpr std::size_t kMaxReplicaBoats = 65536;

// A simulation id carried in a field: 0 (none) when the field lies outside the u32 range.
std::uint32_t id_field(std::int64_t field) {
  // The range is tested before the cast so that a bad field cannot wrap into some being's id: 7
  // stays 7, while -1 and 4294967296 both give 0.
  return field >= 0 && field <= std::int64_t{std::numeric_limits<std::uint32_t>::max()} ? static_cast<std::uint32_t>(field) : 0;
}

// An optional two-valued code: 1 gives the first variant, 2 the second, anything else none.
std::optional<run::Outcome> outcome_field(std::int64_t field) {
  if (field == 1) return run::Outcome::Victory;
  if (field == 2) return run::Outcome::Defeat;
  return std::nullopt;
}

// Rebuilds the loot from nothing at each call, so a drop that is no longer in the list disappears
// without a removal step.
void apply_loot(ov_ecs::World& world, const KeyedList& list) {
  std::vector<belongings::LootDrop>& loot = world.resource_mut<belongings::Loot>().list;
  loot.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto r = list.record(i);
    // The kind is compared as a 64-bit number because it is cast straight to the enum below; a
    // record with id 0 or a kind outside the item table is left out.
    if (list.ids[i] == 0 || r[kLootKind] < 0 || r[kLootKind] >= std::int64_t{ov_rules::items::kItemKindCount}) continue;
    // The age field counts ticks and the timer seconds, hence the division. No field of the record
    // feeds `value`, so it is 0.
    loot.push_back(belongings::LootDrop{.x = millimetres(r[kLootX]),
                            .y = millimetres(r[kLootY]),
                            .z = millimetres(r[kLootZ]),
                            .timer = static_cast<double>(r[kLootAge]) / kTicksPerSecond,
                            .id = list.ids[i],
                            .count = low_u32(r[kLootCount]),
                            .value = 0,
                            .kind = static_cast<ov_rules::items::ItemKind>(r[kLootKind])});
  }
}

void apply_chests(ov_ecs::World& world, const KeyedList& list) {
  std::vector<belongings::Chest>& chests = world.resource_mut<belongings::Chests>().list;
  chests.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto r = list.record(i);
    // The tier must be 0 to 2 before it is narrowed to a byte: a tier of 256 would otherwise turn
    // into 0 and pass for a real one.
    if (list.ids[i] == 0 || r[kChestTier] < 0 || r[kChestTier] > 2) continue;
    chests.push_back(belongings::Chest{.x = millimetres(r[kChestX]),
                           .y = millimetres(r[kChestY]),
                           .z = millimetres(r[kChestZ]),
                           .heading = angle_of_units(r[kChestHeading]),
                           .id = list.ids[i],
                           .taken = r[kChestTaken] != 0,
                           .tier = static_cast<std::uint8_t>(r[kChestTier]),
                           .source = belongings::kChestFromChunk});
  }
}

// The map ends up holding exactly the list's entries; entries that stay are updated in place, so a steady
// list allocates nothing.
void apply_picked(ov_ecs::World& world, const KeyedList& list) {
  // Walks the map and the list together, which works only while the list's ids ascend. With 3, 7
  // and 9 in the map and 7 and 8 in the list, 3 is erased, 7 updated, 8 put in before 9, and 9
  // falls to the last erase.
  std::map<std::uint32_t, std::uint64_t>& until = world.resource_mut<belongings::Picked>().until;
  auto at = until.begin();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t id = list.ids[i];
    while (at != until.end() && at->first < id) at = until.erase(at);
    // A negative tick is raised to 0 first; cast as it stands, -1 would become the largest u64 and
    // the entry would seem to last forever.
    const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(list.record(i)[kPickedUntil], 0));
    if (at != until.end() && at->first == id) {
      at->second = value;
      ++at;
    } else {
      // Inserting into a map leaves its iterators valid, so `at` still names the next greater id
      // and the walk goes on from there.
      until.emplace_hint(at, id, value);
    }
  }
  until.erase(at, until.end());
}

// A record's id is the boat's index in the list. Boats are updated in place and never removed
// here: one the list does not name keeps its last values.
void apply_boats(ov_ecs::World& world, const KeyedList& list) {
  std::vector<boating::Boat>& boats = world.resource_mut<boating::Boats>().list;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t id = list.ids[i];
    // Fills the gap up to the id with default boats, each numbered by its place: with one boat
    // held, id 3 adds boats 1, 2 and 3.
    while (boats.size() <= id && boats.size() < kMaxReplicaBoats) {
      boats.push_back(boating::Boat{.number = static_cast<std::uint32_t>(boats.size())});
    }
    // Reached when the growth stopped at the cap: id 70000 fills the list up to 65536 boats and is
    // then passed over, where indexing would run off the end.
    if (id >= boats.size()) continue;
    const auto r = list.record(i);
    boating::Boat& boat = boats[id];
    boat.x = millimetres(r[kBoatX]);
    boat.y = millimetres(r[kBoatY]);
    boat.z = millimetres(r[kBoatZ]);
    boat.heading = angle_of_units(r[kBoatHeading]);
    boat.pitch = angle_of_units(r[kBoatPitch]);
    boat.roll = angle_of_units(r[kBoatRoll]);
    boat.vx = hundredths(r[kBoatVx]);
    boat.vz = hundredths(r[kBoatVz]);
    boat.vy = hundredths(r[kBoatVy]);
    boat.turn_rate = thousandths(r[kBoatTurn]);
    boat.phase = thousandths(r[kBoatPhase]);
    boat.oars_idle = r[kBoatIdle] != 0;
    // A seat field of 0, or one outside the u32 range, leaves the seat with id 0, which stands for
    // nobody.
    boat.seats = {id_field(r[kBoatSeat0]), id_field(r[kBoatSeat1])};
  }
}

void apply_projectiles(ov_ecs::World& world, const KeyedList& list) {
  std::vector<fighting::Projectile>& shots = world.resource_mut<fighting::Projectiles>().list;
  shots.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto r = list.record(i);
    // A shot needs an owner as well as an id and a kind of 0 to 4; an owner field that does not
    // fit a u32 counts as none and drops the shot.
    if (list.ids[i] == 0 || r[kShotKind] < 0 || r[kShotKind] > 4 || id_field(r[kShotOwner]) == 0) continue;
    // With an infinite lifetime no age can end the shot here. It goes when a later list lacks its
    // id, as the shots are rebuilt from the list at each call.
    shots.push_back(fighting::Projectile{.x = millimetres(r[kShotX]),
                                         .y = millimetres(r[kShotY]),
                                         .z = millimetres(r[kShotZ]),
                                         .vx = hundredths(r[kShotVx]),
                                         .vy = hundredths(r[kShotVy]),
                                         .vz = hundredths(r[kShotVz]),
                                         .power = thousandths(r[kShotPower]),
                                         .age = 0.0,
                                         .lifetime = std::numeric_limits<double>::infinity(),
                                         .id = list.ids[i],
                                         .owner = id_field(r[kShotOwner]),
                                         .shot = low_u32(r[kShotCount]),
                                         .kind = static_cast<fighting::ProjectileKind>(r[kShotKind]),
                                         .roofed = static_cast<std::uint8_t>(r[kShotRoofed])});
  }
}

// Graves and funerals are cleared and refilled together, since both come from the same records and
// a funeral finds its grave by the shared serial.
void apply_graves(ov_ecs::World& world, const KeyedList& list) {
  systems::graves::Graves& graves = world.resource_mut<systems::graves::Graves>();
  graves.graves.clear();
  graves.funerals.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto r = list.record(i);
    graves.graves.push_back(systems::graves::Grave{.x = millimetres(r[kGraveX]),
                                                   .y = millimetres(r[kGraveY]),
                                                   .z = millimetres(r[kGraveZ]),
                                                   .heading = angle_of_units(r[kGraveHeading]),
                                                   .serial = list.ids[i],
                                                   .person = low_u32(r[kGravePerson]),
                                                   .seed = low_u32(r[kGraveSeed]),
                                                   .marker = static_cast<std::uint8_t>(r[kGraveMarker])});
    // The funeral code is the ceremony plus one: 1 gives ceremony 0, 2 gives ceremony 1, and any
    // other value means that no funeral is held. The attendees are not in the record and start
    // empty.
    if (r[kGraveFuneral] == 1 || r[kGraveFuneral] == 2) {
      graves.funerals.push_back(systems::graves::Funeral{
          .attendees = {}, .since = r[kGraveSince], .serial = list.ids[i], .ceremony = static_cast<std::uint8_t>(r[kGraveFuneral] - 1)});
    }
  }
}

void apply_waves(ov_ecs::World& world, const KeyedList& list) {
  // An empty list changes nothing, so the waves and the run keep their last values. This differs
  // from the trader, whose empty list removes him.
  if (list.empty()) return;
  const auto r = list.record(0);
  // Only a waves game has the waves and the run: an exploration replica has neither, and keeps it so.
  if (WaveState* waves = world.get_resource_mut<WaveState>()) {
    waves->wave = low_u32(r[kWaveNumber]);
    waves->in_wave = r[kWaveActive] != 0;
    waves->next_wave_in = thousandths(r[kWaveNextIn]);
    waves->to_spawn = low_u32(r[kWaveToSpawn]);
    waves->alive = low_u32(r[kWaveAlive]);
  }
  if (run::Run* run = world.get_resource_mut<run::Run>()) {
    run->ending = outcome_field(r[kRunEnding]);
    // The countdown means something only while an ending is set; without one it is forced to 0
    // whatever the field holds.
    run->ending_in = run->ending ? thousandths(r[kRunEndingIn]) : 0.0;
    run->outcome = outcome_field(r[kRunOutcome]);
    run->kills = low_u32(r[kRunKills]);
    run->time = thousandths(r[kRunTime]);
    run->restarts = low_u32(r[kRunRestarts]);
    // The last result is replaced as a whole or cleared, so its time, wave and kills always belong
    // to the outcome beside them.
    if (const auto last = outcome_field(r[kRunLast])) {
      run->last_result = run::RunResult{.outcome = *last,
                                        .time = thousandths(r[kRunLastTime]),
                                        .wave = low_u32(r[kRunLastWave]),
                                        .kills = low_u32(r[kRunLastKills])};
    } else {
      run->last_result.reset();
    }
  }
}

void apply_trader(ov_ecs::World& world, const KeyedList& list) {
  std::optional<systems::trader::TraderRecord>& trader = world.resource_mut<systems::trader::Trader>().trader;
  // The list holds the trader as its first record; no record means no trader, and the one held is
  // dropped with his wares.
  if (list.empty()) {
    trader.reset();
    return;
  }
  const auto r = list.record(0);
  // The wares list is refilled in place: a steady trader allocates nothing.
  if (!trader) trader.emplace();
  trader->wares.clear();
  // The record has four ware slots after the count. The clamp keeps the loop inside them: a count
  // of 9 reads four, a count of -1 reads none.
  const std::int64_t count = std::clamp<std::int64_t>(r[kTraderWareCount], 0, 4);
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t v = r[kTraderWares + static_cast<std::size_t>(k)];
    // A ware is sent as its item kind plus one, so 1 is kind 0 and 0 is an empty slot. Codes
    // outside the table are skipped, and the wares list may end up shorter than the count.
    if (v >= 1 && v <= std::int64_t{ov_rules::items::kItemKindCount}) {
      trader->wares.push_back(static_cast<ov_rules::items::ItemKind>(v - 1));
    }
  }
  trader->x = millimetres(r[kTraderX]);
  trader->z = millimetres(r[kTraderZ]);
  trader->heading = angle_of_units(r[kTraderHeading]);
  trader->open = r[kTraderOpen] != 0;
  trader->stock = low_u32(r[kTraderStock]);
  // No field of the record feeds these two, so they are set to 0 instead of keeping what an
  // earlier trader left.
  trader->next_restock = 0;
  trader->progress = 0;
}

// Takes two lists: the totals, one record for all camps, and the values, one record per camp with
// the camp's index as its id. Camps are never added or removed, and one that is not named keeps
// its state.
void apply_camps(ov_ecs::World& world, const KeyedList& totals, const KeyedList& values) {
  systems::foes::camps::Camps& camps = world.resource_mut<systems::foes::camps::Camps>();
  if (!totals.empty()) {
    camps.cleared = low_u32(totals.record(0)[kCampsCleared]);
    camps.killed = low_u32(totals.record(0)[kCampsKilled]);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The camps come from the world itself, not from the snapshot, so an index past their end is
    // skipped and the list is not grown for it.
    if (values.ids[i] >= camps.camps.size()) continue;
    systems::foes::camps::Camp& camp = camps.camps[values.ids[i]];
    const std::int64_t v = values.record(i)[kCampRemaining];
    // The field is the remaining count plus one, with 0 for an inactive camp: 1 is an active camp
    // with 0 remaining, and 2^32 gives 4294967295, the largest count that fits. An inactive camp
    // keeps its old `remaining`.
    camp.active = v >= 1 && v <= (std::int64_t{1} << 32);
    if (camp.active) camp.remaining = static_cast<std::uint32_t>(v - 1);
  }
}

// The set ends up holding exactly the list's ids, kept entries untouched.
void apply_open_doors(ov_ecs::World& world, const KeyedList& list) {
  std::set<std::uint32_t>& open = world.resource_mut<ground::OpenDoors>().ids;
  auto at = open.begin();
  for (const std::uint32_t id : list.ids) {
    while (at != open.end() && *at < id) at = open.erase(at);
    if (at != open.end() && *at == id) {
      ++at;
    } else {
      // The hint is the first door with a greater id, which is where the new one belongs, so the
      // insert needs no search, and `at` stays valid for the next id.
      open.insert(at, id);
    }
  }
  // What is left lies past the list's last id and is no longer open. With an empty list this line
  // alone empties the set.
  open.erase(at, open.end());
}

// Writes looks only to beings that already have a live entity in the id map, so it has to run
// after new beings are spawned; a being it passes over gets its looks at a later call whose list
// still names it.
void apply_looks(ov_ecs::World& world, const KeyedList& list) {
  const ids::Ids* ids = world.get_resource<ids::Ids>();
  if (ids == nullptr) return;
  // Both the list and the id map ascend by id: one walk finds every entity, a few steps at a time, halving
  // only across a gap.
  const auto end = ids->map.end();
  auto found = ids->map.begin();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint32_t id = list.ids[i];
    if (id == 0) continue;
    // Neighbouring ids usually sit a few entries apart, so up to eight single steps are tried
    // before the binary search over the rest of the map.
    for (int step = 0; step < 8 && found != end && found->first < id; ++step) ++found;
    if (found != end && found->first < id) {
      found = std::lower_bound(found, end, id, [](const auto& pair, std::uint32_t key) { return pair.first < key; });
    }
    // When the id is not in the map, `found` rests on the next greater one and is not moved back,
    // so the following ids still match. The entity is tested too, as the map may name one that is
    // gone.
    if (found == end || found->first != id || !world.contains(found->second)) continue;
    const ov_ecs::Entity entity = found->second;
    const auto r = list.record(i);
    systems::barber::Looks looks{.helmet = static_cast<std::uint8_t>(r[kLooksHelmet] != 0 ? 1 : 0)};
    // Look field `f` is read from record slot `f`, so the order of the slots is the order of
    // `fields`. Values are clamped to a byte, where a bare cast would wrap 256 to 0.
    for (std::size_t f = 0; f < looks.fields.size(); ++f) {
      looks.fields[f] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(r[f], 0, 255));
    }
    const systems::barber::Looks* held = world.get<systems::barber::Looks>(entity);
    // Equal looks stop here, before `get_mut`, so a being whose looks stayed the same is not
    // written to at each snapshot.
    if (held != nullptr && *held == looks) continue;
    if (held != nullptr) {
      *world.get_mut<systems::barber::Looks>(entity) = looks;
    } else {
      world.insert(entity, looks);
    }
  }
}

// A cell or place index along one axis of the discovery grid: NaN gives 0, values past the i64 range its ends.
std::int64_t grid_index(double coordinate, double origin, double cell) {
  // Rounding down matters just below the origin: with origin -100 and cells of 50, a coordinate of
  // -101 gives -1, which callers reject, where cutting off the fraction would give cell 0.
  return ov_base::saturating_cast<std::int64_t>(std::floor((coordinate - origin) / cell));
}

// Adds the new ids of the three ranges to what the world already knows, then marks the places
// whose centre cell is explored. `found_ids` belongs to the caller and must be kept between calls,
// as it mirrors the two id lists.
void apply_found(ov_ecs::World& world, std::span<const std::vector<std::uint32_t>, 3> new_ids,
                 std::array<std::set<std::uint32_t>, 2>& found_ids) {
  if (std::ranges::all_of(new_ids, [](const std::vector<std::uint32_t>& ids) { return ids.empty(); })) return;
  world_data::Found& found = world.resource_mut<world_data::Found>();
  const world_data::Realm* realm = world.get_resource<world_data::Realm>();
  // side² may pass the u64 range: every u32 cell number lies below it then.
  const bool huge = found.side > std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t cells = huge ? std::numeric_limits<std::uint64_t>::max() : found.side * found.side;
  for (const std::uint32_t cell : new_ids[0]) {
    const std::uint64_t byte = cell / 8;
    // A bit set shorter than the grid (never in a built world) cannot take the cell.
    if (cell >= cells || byte >= found.explored.size()) continue;
    // Eight cells share a byte, lowest bit first: cell 19 is bit 3 of byte 2, mask 8.
    const auto bit = static_cast<std::uint8_t>(1U << (cell % 8));
    // A cell already explored is not added to `recent` again, so repeated ids leave no second
    // entry there.
    if ((found.explored[byte] & bit) != 0) continue;
    found.explored[byte] |= bit;
    found.recent.push_back(cell);
  }
  world_data::bound_recent(found);
  // The found waystones (range 1) and the sites known from trade talk (range 2), each into its own list. A
  // list's sorted mirror answers "already there?" without a scan; the list itself keeps its order.
  const std::array<std::vector<std::uint32_t>*, 2> targets{&found.found, &found.rumoured};
  for (std::size_t r = 0; r < targets.size(); ++r) {
    std::vector<std::uint32_t>& list = *targets[r];
    std::set<std::uint32_t>& mirror = found_ids[r];
    // List and mirror grow by one together below, so differing sizes show that the list was filled
    // elsewhere, as on a first call with ids already known; the mirror is then built anew from it.
    if (mirror.size() != list.size()) mirror = std::set<std::uint32_t>(list.begin(), list.end());
    for (const std::uint32_t id : new_ids[r + 1]) {
      if (list.size() >= kMaxFoundIds) break;  // a list that only grows stops somewhere
      if (mirror.insert(id).second) list.push_back(id);
    }
  }
  // Without a realm there are no places to mark, and a side of 0 has no cells to look them up in.
  // The cells and ids added above stay.
  if (realm == nullptr || !*realm || found.side == 0) return;
  // Columns and rows are signed so that places outside the grid can be told by a negative index;
  // the side is capped to the i64 range to be compared with them.
  const auto side = static_cast<std::int64_t>(std::min<std::uint64_t>(found.side, std::numeric_limits<std::int64_t>::max()));
  const std::vector<ov_realm::RealmPlace>& places = (*realm)->places;
  for (std::size_t p = 0; p < places.size(); ++p) {
    const std::int64_t column = grid_index(places[p].centre.x, found.origin, found.cell);
    const std::int64_t row = grid_index(places[p].centre.z, found.origin, found.cell);
    if (column < 0 || column >= side || row < 0 || row >= side) continue;
    // Cells are numbered row by row: with a side of 100, row 2 and column 5 give cell 205, which
    // is bit 5 of byte 25.
    const auto cell = static_cast<std::uint64_t>(row) * found.side + static_cast<std::uint64_t>(column);
    const std::uint64_t byte = cell / 8;
    // Tests the whole explored set, not just the cells of this call, so a place whose cell was
    // explored earlier is marked as well.
    if (byte >= found.explored.size() || (found.explored[byte] & (1U << (cell % 8))) == 0) continue;
    found.discovered.insert(static_cast<std::uint32_t>(p));
  }
}

}  // namespace world_lists_impl

// Gives the width and the per-tick rates the list reader needs. Lists other than loot and wild
// animals get empty rates, so their fields do not move between snapshots. An index past the last
// list is a programming error and ends the program.
ListShape world_list_shape(std::size_t k) {
  if (k >= kWorldLists) ov_base::fatal("the world lists are 0 to {}, not {}", kWorldLists - 1, k);
  ListShape shape{world_lists_impl::kListWidths[k], {}};
  if (k == list_index(kSectionLoot)) shape.rates = world_lists_impl::kLootRates;
  if (k == list_index(kSectionWild)) shape.rates = world_lists_impl::kWildRates;
  return shape;
}

// The u16 cast wraps the field to one turn of 65536 units, and the result lies in (-pi, pi]: 16384
// gives pi/2, 32768 gives pi, 49152 gives -pi/2, and -1 wraps to 65535, just below zero.
double angle_of_units(std::int64_t field) {
  const auto units = static_cast<std::uint16_t>(field);
  const double angle = static_cast<double>(units) * (2.0 * std::numbers::pi / 65536.0);
  return angle > std::numbers::pi ? angle - 2.0 * std::numbers::pi : angle;
}

// Baseline list, shape and target list share one index, so a section is always coded against its
// own earlier self. `removed_ids` is a working list borrowed from the replica.
Decoded<void> decode_world_list(Cursor& c, std::uint8_t section, const SnapshotState& baseline,
                                SnapshotState& state, std::uint32_t tick_delta, Replica& replica) {
  const std::size_t k = list_index(section);
  return read_keyed_list(c, baseline.lists[k], world_list_shape(k), tick_delta, replica.removed_ids, state.lists[k]);
}

// The totals go into the state, but the new ids go into the replica's working lists, in the order
// `apply_found` expects: cells, landmarks, sites.
Decoded<void> decode_found_ranges(Cursor& c, SnapshotState& state, Replica& replica) {
  for (std::size_t r = 0; r < 3; ++r) {
    OV_TRY(state.totals[r], read_id_range(c, replica.new_ids[r]));
  }
  return {};
}

// Fills in the lists whose section did not come. Bit n of `seen` stands for section n, so this
// must run after the last section is read, or a list still to come would count as absent. A loot
// record aged 40 becomes 43 over a delta of 3.
void carry_absent_lists(std::uint32_t seen, const SnapshotState& baseline, SnapshotState& state,
                        std::uint32_t tick_delta, Replica& replica) {
  for (std::size_t k = 0; k < kWorldLists; ++k) {
    const auto section = static_cast<std::uint8_t>(kSectionLoot + k);
    if ((seen & (std::uint32_t{1} << section)) != 0) continue;
    Cursor empty{std::span(world_lists_impl::kAbsentListBody)};
    // Two zero bytes always decode.
    if (!decode_world_list(empty, section, baseline, state, tick_delta, replica)) {
      ov_base::fatal("an absent list section failed to decode");
    }
  }
}

// Writes decoded lists into the world, with the found ids last. The beings must be spawned before
// this call, because the looks are attached to their entities. The wild animals' list is not
// written here.
void apply_world_lists(ov_ecs::World& world, std::span<const KeyedList, kWorldLists> lists,
                       std::span<const std::vector<std::uint32_t>, 3> new_ids,
                       std::array<std::set<std::uint32_t>, 2>& found_ids) {
  world_lists_impl::apply_loot(world, lists[list_index(kSectionLoot)]);
  world_lists_impl::apply_chests(world, lists[list_index(kSectionChests)]);
  world_lists_impl::apply_picked(world, lists[list_index(kSectionPicked)]);
  world_lists_impl::apply_boats(world, lists[list_index(kSectionBoats)]);
  world_lists_impl::apply_projectiles(world, lists[list_index(kSectionProjectiles)]);
  world_lists_impl::apply_graves(world, lists[list_index(kSectionGraves)]);
  world_lists_impl::apply_waves(world, lists[list_index(kSectionWaves)]);
  world_lists_impl::apply_trader(world, lists[list_index(kSectionTrader)]);
  world_lists_impl::apply_camps(world, lists[list_index(kSectionCampTotals)], lists[list_index(kSectionCampValues)]);
  world_lists_impl::apply_open_doors(world, lists[list_index(kSectionOpenDoors)]);
  world_lists_impl::apply_looks(world, lists[list_index(kSectionLooks)]);
  world_lists_impl::apply_found(world, new_ids, found_ids);
}

}  // namespace ov_sim::net::replica
