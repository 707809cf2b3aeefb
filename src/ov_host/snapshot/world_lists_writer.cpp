/*
 * Turns a world's loot, chests, boats, graves, discoveries and other lists into integer records,
 * writes the difference between two such captures as bytes, and hashes them. capture_world_lists
 * fills one KeyedList per section and three id ranges; write_world_list_sections then pairs each
 * list with its base for write_keyed_list and hands the ranges to write_id_range. The writer
 * bisects a list's ids and sends the gaps between them, so the ids must be ascending and unique.
 * No state is kept between calls: the caller holds the base capture.
 */
#include "ov_host/snapshot/world_lists_writer.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

namespace ov_host::snapshot {

namespace world_lists_writing {

namespace codec = ov_net::codec;
namespace replica = ov_sim::net::replica;

// Rounds to the nearest integer, halves away from zero, and saturates, so a value too large for 64
// bits becomes the limit instead of an undefined cast.
std::int64_t wire_of(double value) { return ov_base::saturating_cast<std::int64_t>(std::round(value)); }
std::int64_t mm(double metres) { return wire_of(metres * 1000.0); }
std::int64_t cents(double value) { return wire_of(value * 100.0); }
std::int64_t milli(double value) { return wire_of(value * 1000.0); }
// Radians as the low 16 bits of a turn.
std::int64_t turn_units(double radians) {
  // The cast to 16 bits wraps the angle into one turn: minus a quarter turn is -16384 and becomes
  // 49152, and a full turn, 65536, becomes 0.
  return static_cast<std::uint16_t>(wire_of(radians * 65536.0 / (2.0 * std::numbers::pi)));
}
std::int64_t flag(bool value) { return value ? 1 : 0; }
// Shifts the enum up by one so that 0 is free to mean no outcome.
std::int64_t outcome_code(const std::optional<ov_sim::run::Outcome>& outcome) {
  return outcome ? static_cast<std::int64_t>(*outcome) + 1 : 0;
}

// Records gathered in any order: sorted by id before they form a list, the first of an id kept.
struct Unsorted {
  std::uint32_t width;
  std::vector<std::pair<std::uint32_t, std::vector<std::int64_t>>> records;

  void add(std::uint32_t id, std::vector<std::int64_t> fields) { records.emplace_back(id, std::move(fields)); }
  KeyedList list() {
    // The sort has to be stable: of two records with the same id, the one added first stays first,
    // and the loop below skips the later one.
    std::ranges::stable_sort(records, {}, &std::pair<std::uint32_t, std::vector<std::int64_t>>::first);
    KeyedList out;
    out.width = width;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i > 0 && records[i].first == records[i - 1].first) continue;
      out.push(records[i].first, records[i].second);
    }
    return out;
  }
};

KeyedList& list_of(WorldListRecords& records, std::uint8_t section) {
  return records.lists[replica::list_index(section)];
}

// Eight cells share a byte, lowest bit first: cell 10 is bit 2 of byte 1. A cell past the end of
// the grid reads as unexplored.
bool explored_bit(const ov_sim::world_data::Found& found, std::uint64_t cell) {
  return cell / 8 < found.explored.size() && (found.explored[cell / 8] & (1U << (cell % 8))) != 0;
}

// Holds the caller's hash by reference, so each byte changes it in place and several of these can
// continue one another's hash.
struct WriterFnv {
  std::uint64_t& h;
  void byte(std::uint8_t b) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  void u64(std::uint64_t v) {
    // Shifting out the low byte first makes the hash independent of the machine's byte order.
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

}  // namespace world_lists_writing

WorldListRecords capture_world_lists(const ov_ecs::World& world, std::span<const std::uint32_t> known_cells) {
  using namespace world_lists_writing;
  WorldListRecords out;
  // Widths are set before any record is added, so a list that stays empty still has the width of
  // its section.
  for (std::size_t k = 0; k < replica::kWorldLists; ++k) out.lists[k].width = replica::world_list_shape(k).width;
  const auto width = [](std::uint8_t section) { return replica::world_list_shape(replica::list_index(section)).width; };

  Unsorted loot{width(replica::kSectionLoot), {}};
  for (const ov_sim::belongings::LootDrop& d : world.resource<ov_sim::belongings::Loot>().list) {
    loot.add(d.id, {d.kind, d.count, mm(d.x), mm(d.y), mm(d.z), wire_of(d.timer * 30.0)});
  }
  list_of(out, replica::kSectionLoot) = loot.list();

  Unsorted chests{width(replica::kSectionChests), {}};
  for (const ov_sim::belongings::Chest& c : world.resource<ov_sim::belongings::Chests>().list) {
    chests.add(c.id, {mm(c.x), mm(c.y), mm(c.z), turn_units(c.heading), c.tier, flag(c.taken)});
  }
  list_of(out, replica::kSectionChests) = chests.list();

  for (const auto& [id, until] : world.resource<ov_sim::belongings::Picked>().until) {
    // Clamped before the cast, since a larger unsigned value would turn negative.
    const std::int64_t count = static_cast<std::int64_t>(std::min<std::uint64_t>(until, std::numeric_limits<std::int64_t>::max()));
    list_of(out, replica::kSectionPicked).push(id, std::array{count});
  }

  // This resource may be absent, and then the section's list stays empty; the same holds for the
  // beasts below.
  if (const ov_sim::Wildlife* wild = world.get_resource<ov_sim::Wildlife>()) {
    for (const auto& [id, a] : wild->animals) {
      list_of(out, replica::kSectionWild)
          .push(id, std::array{mm(a.x), mm(a.y), mm(a.z), turn_units(a.heading), std::int64_t{static_cast<std::uint8_t>(a.kind)},
                               std::int64_t{static_cast<std::uint8_t>(a.state)}, wire_of(a.state_time * 3000.0),
                               cents(std::sqrt(a.vel_x * a.vel_x + a.vel_z * a.vel_z)), flag(a.bleed_left > 0.0),
                               flag(a.limp_left > 0.0)});
    }
  }
  if (const ov_sim::Beasts* beasts = world.get_resource<ov_sim::Beasts>()) {
    for (const auto& [id, b] : beasts->beasts) {
      list_of(out, replica::kSectionBeasts)
          .push(id, std::array{mm(b.from_x), mm(b.from_z), mm(b.target_x), mm(b.target_z), b.phase_start,
                               milli(b.speed), turn_units(b.heading), std::int64_t{b.seed}, std::int64_t{b.looks},
                               std::int64_t{b.kind}, std::int64_t{static_cast<std::uint8_t>(b.state)}});
    }
  }

  const std::vector<ov_sim::boating::Boat>& boats = world.resource<ov_sim::boating::Boats>().list;
  // A boat's place in the vector is its id, so the ids ascend without sorting, but reordering the
  // vector would show up as changes to the boats.
  for (std::size_t i = 0; i < boats.size(); ++i) {
    const ov_sim::boating::Boat& b = boats[i];
    list_of(out, replica::kSectionBoats)
        .push(static_cast<std::uint32_t>(i),
              std::array{mm(b.x), mm(b.y), mm(b.z), turn_units(b.heading), turn_units(b.pitch), turn_units(b.roll),
                         cents(b.vx), cents(b.vz), cents(b.vy), milli(b.turn_rate), milli(b.phase), flag(b.oars_idle),
                         std::int64_t{b.seats[0]}, std::int64_t{b.seats[1]}});
  }

  Unsorted shots{width(replica::kSectionProjectiles), {}};
  for (const ov_sim::fighting::Projectile& p : world.resource<ov_sim::fighting::Projectiles>().list) {
    shots.add(p.id, {static_cast<std::uint8_t>(p.kind), p.owner, p.shot, mm(p.x), mm(p.y), mm(p.z), cents(p.vx),
                     cents(p.vy), cents(p.vz), milli(p.power), p.roofed});
  }
  list_of(out, replica::kSectionProjectiles) = shots.list();

  const ov_sim::systems::graves::Graves& graves = world.resource<ov_sim::systems::graves::Graves>();
  Unsorted grave_records{width(replica::kSectionGraves), {}};
  for (const ov_sim::systems::graves::Grave& g : graves.graves) {
    std::int64_t funeral = 0;
    std::int64_t since = 0;
    // Joins a grave to the first funeral with its serial: 0 stands for no funeral, 1 for one whose
    // ceremony is 0, and 2 for one whose ceremony is set.
    for (const ov_sim::systems::graves::Funeral& f : graves.funerals) {
      if (f.serial != g.serial) continue;
      funeral = f.ceremony != 0 ? 2 : 1;
      since = f.since;
      break;
    }
    grave_records.add(g.serial, {mm(g.x), mm(g.y), mm(g.z), turn_units(g.heading), g.marker, g.person, g.seed,
                                 funeral, since});
  }
  list_of(out, replica::kSectionGraves) = grave_records.list();

  // There is at most one trader, kept under id 0. Without one the list is empty, and against a
  // base that had one this is written as a removal.
  if (const auto& trader = world.resource<ov_sim::systems::trader::Trader>().trader) {
    std::array<std::int64_t, 10> fields{mm(trader->x), mm(trader->z), turn_units(trader->heading),
                                        flag(trader->open), trader->stock};
    const std::size_t count = std::min<std::size_t>(trader->wares.size(), 4);
    fields[replica::kTraderWareCount] = static_cast<std::int64_t>(count);
    // Wares are stored plus one so that 0 marks an unused slot: wares 4 and 9 give count 2 and
    // slots 5, 10, 0, 0. Wares after the fourth are not sent.
    for (std::size_t k = 0; k < count; ++k) fields[replica::kTraderWares + k] = std::int64_t{trader->wares[k]} + 1;
    list_of(out, replica::kSectionTrader).push(0, fields);
  }

  const ov_sim::systems::foes::camps::Camps& camps = world.resource<ov_sim::systems::foes::camps::Camps>();
  list_of(out, replica::kSectionCampTotals).push(0, std::array<std::int64_t, 2>{camps.cleared, camps.killed});
  for (std::size_t i = 0; i < camps.camps.size(); ++i) {
    const ov_sim::systems::foes::camps::Camp& camp = camps.camps[i];
    // An active camp with nobody remaining gives 1, which keeps it distinct from an inactive
    // camp's 0.
    list_of(out, replica::kSectionCampValues)
        .push(static_cast<std::uint32_t>(i), std::array{camp.active ? std::int64_t{camp.remaining} + 1 : 0});
  }

  for (const std::uint32_t id : world.resource<ov_sim::ground::OpenDoors>().ids) {
    // An open door has no fields: its id being in the list is the whole state, and closing it is a
    // removal.
    list_of(out, replica::kSectionOpenDoors).push(id, {});
  }

  for (const auto& [id, entity] : world.resource<ov_sim::ids::Ids>().map) {
    // The id map can still name an entity that the world no longer holds, so this is checked
    // before its component is read.
    if (!world.contains(entity)) continue;
    const ov_sim::systems::barber::Looks* looks = world.get<ov_sim::systems::barber::Looks>(entity);
    if (looks == nullptr) continue;
    std::array<std::int64_t, 18> fields{};
    // The loop is bounded by the source alone, so looks->fields must not outgrow the 18 slots.
    // Slots that nothing fills stay 0.
    for (std::size_t f = 0; f < looks->fields.size(); ++f) fields[f] = looks->fields[f];
    fields[replica::kLooksHelmet] = looks->helmet;
    list_of(out, replica::kSectionLooks).push(id, fields);
  }

  const ov_sim::WaveState* waves = world.get_resource<ov_sim::WaveState>();
  const ov_sim::run::Run* run = world.get_resource<ov_sim::run::Run>();
  if (waves != nullptr && run != nullptr) {
    // The default result only lets the fields below be read when there is none; the outcome sent
    // as 0 tells the reader that no last result exists.
    const ov_sim::run::RunResult last = run->last_result.value_or(ov_sim::run::RunResult{});
    list_of(out, replica::kSectionWaves)
        .push(0, std::array{std::int64_t{waves->wave}, flag(waves->in_wave), milli(waves->next_wave_in),
                            std::int64_t{waves->to_spawn}, std::int64_t{waves->alive}, outcome_code(run->ending),
                            run->ending ? milli(run->ending_in) : 0, outcome_code(run->outcome),
                            std::int64_t{run->kills}, milli(run->time), std::int64_t{run->restarts},
                            run->last_result ? static_cast<std::int64_t>(last.outcome) + 1 : 0, std::int64_t{last.wave}, std::int64_t{last.kills},
                            milli(last.time)});
  }

  const ov_sim::world_data::Found& found = world.resource<ov_sim::world_data::Found>();
  std::set<std::uint32_t> listed;
  // Cells the receiver already has come first and in its order, because write_id_range sends only
  // what follows them. With 9 and 4 known and cells 2, 4 and 9 explored, the range is 9, 4, 2. The
  // set drops repeats and keeps the second pass from listing a cell again.
  for (const std::uint32_t cell : known_cells) {
    if (explored_bit(found, cell) && listed.insert(cell).second) out.ranges[0].push_back(cell);
  }
  // Whole bytes can hold more bits than the grid has cells: a side of 5 needs 25 cells but 4 bytes
  // have 32 bits, and the extra bits are ignored.
  const std::uint64_t cells = std::min<std::uint64_t>(found.side * found.side, found.explored.size() * 8);
  for (std::uint64_t cell = 0; cell < cells && cell <= std::numeric_limits<std::uint32_t>::max(); ++cell) {
    if (explored_bit(found, cell) && !listed.contains(static_cast<std::uint32_t>(cell))) {
      out.ranges[0].push_back(static_cast<std::uint32_t>(cell));
    }
  }
  out.ranges[1] = found.found;
  out.ranges[2] = found.rumoured;
  return out;
}

// Writes the removed ids, a 0, the new or changed records, and another 0. Ids go out as the gap
// from the previous one, starting at -1, so even id 0 gives a gap of 1 and 0 can only be an end
// mark. Removing 3 and 7 writes 4, 4, 0.
void write_keyed_list(ov_net::codec::Bytes& out, const KeyedList& base, ListShape shape, std::uint32_t tick_delta,
                      const KeyedList& now) {
  using namespace world_lists_writing;
  // Fields beyond the end of the rates have rate 0.
  const auto rate = [&](std::size_t i) { return i < shape.rates.size() ? shape.rates[i] : 0; };
  std::int64_t running = -1;
  for (const std::uint32_t id : base.ids) {
    if (std::ranges::binary_search(now.ids, id)) continue;
    codec::write_varint_u64(out, static_cast<std::uint64_t>(std::int64_t{id} - running));
    running = id;
  }
  codec::write_varint_u64(out, 0);
  running = -1;
  for (std::size_t n = 0; n < now.size(); ++n) {
    const std::uint32_t id = now.ids[n];
    // A record missing from the base is compared with zeros, so only its nonzero fields are sent.
    std::array<std::int64_t, replica::kMaxListFields> start{};
    const auto at = std::ranges::lower_bound(base.ids, id);
    const bool had = at != base.ids.end() && *at == id;
    if (had) {
      const auto from = base.record(static_cast<std::size_t>(at - base.ids.begin()));
      // The comparison is with what the reader works out by itself: if the advanced base is 18, a
      // present value of 18 costs nothing and 20 sends 2.
      for (std::size_t i = 0; i < shape.width; ++i) start[i] = replica::advance_by_rate(from[i], rate(i), tick_delta);
    }
    const auto values = now.record(n);
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < shape.width; ++i) {
      // One bit per field, so changes in fields 0 and 3 give mask 9. The width may not exceed 64
      // or kMaxListFields.
      if (values[i] != start[i]) mask |= std::uint64_t{1} << i;
    }
    // A new record is written even with an empty mask, or the reader would never learn of its id;
    // an open door is such a record.
    if (had && mask == 0) continue;
    codec::write_varint_u64(out, static_cast<std::uint64_t>(std::int64_t{id} - running));
    running = id;
    codec::write_varint_u64(out, mask);
    for (std::size_t i = 0; i < shape.width; ++i) {
      if ((mask & (std::uint64_t{1} << i)) == 0) continue;
      // Subtracting as unsigned wraps where signed subtraction could overflow, as saturated values
      // can lie at both ends of the range. Adding the difference with the same wrapping restores
      // the value.
      codec::write_varint_i64(out, static_cast<std::int64_t>(static_cast<std::uint64_t>(values[i]) -
                                                             static_cast<std::uint64_t>(start[i])));
    }
  }
  codec::write_varint_u64(out, 0);
}

void write_id_range(ov_net::codec::Bytes& out, std::size_t known, std::span<const std::uint32_t> now) {
  using namespace world_lists_writing;
  // Keeps the offset within the span when the present range is shorter than the base. With 5 ids
  // of which 3 are known, the output is 5, 3 and the last two ids.
  known = std::min(known, now.size());
  codec::write_varint_u32(out, static_cast<std::uint32_t>(now.size()));
  codec::write_varint_u32(out, static_cast<std::uint32_t>(known));
  for (const std::uint32_t id : now.subspan(known)) codec::write_varint_u32(out, id);
}

void write_world_list_sections(ov_net::codec::Bytes& out, const WorldListRecords& base, const WorldListRecords& now,
                               std::uint32_t tick_delta) {
  using namespace world_lists_writing;
  for (std::size_t k = 0; k < replica::kWorldLists; ++k) {
    const ListShape shape = replica::world_list_shape(k);
    // The body is built apart because its tag may be written only once it is known to hold a
    // change.
    codec::Bytes body;
    write_keyed_list(body, base.lists[k], shape, tick_delta, now.lists[k]);
    // Two zeros are the two end marks with nothing before them. A removal or a change makes the
    // body longer, so no real change is dropped here.
    if (body.size() == 2 && body[0] == 0 && body[1] == 0) continue;
    // Tags follow the list index, so the sections must stay numbered without gaps in the order of
    // the lists.
    out.push_back(static_cast<std::uint8_t>(replica::kSectionLoot + k));
    out.insert(out.end(), body.begin(), body.end());
  }
  bool grew = false;
  // Lengths alone are compared, which is enough while ranges are only appended to. One difference
  // sends all three ranges, as they share a single tag.
  for (std::size_t r = 0; r < 3; ++r) grew = grew || now.ranges[r].size() != base.ranges[r].size();
  if (!grew) return;
  out.push_back(replica::kSectionFound);
  for (std::size_t r = 0; r < 3; ++r) write_id_range(out, base.ranges[r].size(), now.ranges[r]);
}

void hash_keyed_list(std::uint64_t& hash, const KeyedList& list) {
  using namespace world_lists_writing;
  WriterFnv f{hash};
  // The length goes in first so that the same numbers divided differently between neighbouring
  // lists do not hash alike.
  f.u64(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    f.u64(list.ids[i]);
    for (const std::int64_t v : list.record(i)) f.u64(static_cast<std::uint64_t>(v));
  }
}

void hash_world_lists(std::uint64_t& hash, const ov_ecs::World& world, const KeyedList& wild, const KeyedList& beasts) {
  using namespace world_lists_writing;
  const WorldListRecords records = capture_world_lists(world);
  for (std::size_t k = 0; k < replica::kWorldLists; ++k) {
    const auto section = static_cast<std::uint8_t>(replica::kSectionLoot + k);
    // The caller's lists replace the captured ones for these two sections, while their place in
    // the hash order stays the same.
    if (section == replica::kSectionWild) {
      hash_keyed_list(hash, wild);
    } else if (section == replica::kSectionBeasts) {
      hash_keyed_list(hash, beasts);
    } else {
      hash_keyed_list(hash, records.lists[k]);
    }
  }
  const ov_sim::world_data::Found& found = world.resource<ov_sim::world_data::Found>();
  WriterFnv f{hash};
  f.u64(found.explored.size());
  // The raw grid is hashed instead of the captured range, so the order in which cells were first
  // sent does not affect the result.
  for (const std::uint8_t b : found.explored) f.byte(b);
  f.u64(found.found.size());
  for (const std::uint32_t id : found.found) f.u64(id);
  f.u64(found.rumoured.size());
  for (const std::uint32_t id : found.rumoured) f.u64(id);
  f.u64(found.discovered.size());
  for (const std::uint32_t place : found.discovered) f.u64(place);
}

}  // namespace ov_host::snapshot
