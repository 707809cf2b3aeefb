/*
 * Turns the bytes of one snapshot into a `SnapshotState`, then carries that state into the
 * replica's world. `decode_snapshot` reads tagged sections in whatever order they come, mostly as
 * changes against the baseline state, and once the end tag is met it gives absent lists their
 * baseline contents. It is handed no world, so refused bytes change no entity by themselves.
 * `spawn_or_update` is the second step: it removes departed entities, settles the own horse, then
 * the other bodies, the own player and last the clocks. `Replica` carries the scratch buffers and
 * the ids that one pass leaves for the next.
 */
#include "ov_sim/net/replica/sections.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/components.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/spawn.hpp"

#include <bit>
#include <cmath>
#include <expected>
#include <limits>

namespace ov_sim::net::replica {

namespace {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;
using ov_net::codec::DecodeError;

// The body an absent list section is read from: no removals, no changes.
constexpr std::uint8_t kAbsentSectionBody[] = {0, 0};

Decoded<void> read_clock_section(Cursor& c, SnapshotState& state) {
  OV_TRY(const std::uint8_t* at, c.take(8));
  std::uint64_t bits = 0;
  // Byte 7 goes in first and ends up highest, so the wire is little-endian on any machine: bytes
  // 01 02 and six zeros give 0x0201. The bits stay an integer here, and `day_phase_of_bits` reads
  // them as a double.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | at[i];
  state.day_bits = bits;
  OV_TRY(state.clock_value, ov_net::codec::read_varint_u32(c));
  return {};
}

Decoded<void> read_record_section(Cursor& c, std::uint32_t slots, const OwnRecord& baseline, OwnRecord& out) {
  OV_TRY(const std::uint32_t fresh, own::decode_parts(out, slots, c, baseline));
  (void)fresh;
  return {};
}

// Sums of values the server sends wrap at 64 bits rather than overflow.
std::int64_t wrap_add_i64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrap_mul_i64(std::int64_t a, std::int64_t b) {
  // The casts come before the product because signed overflow is undefined, while unsigned
  // arithmetic wraps. The low 64 bits are the same either way, so negative factors still come out
  // right.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// A route point's height: 0 for none, else the zigzag value of h − 1.
Decoded<std::int64_t> read_point_height(Cursor& c) {
  OV_TRY(const std::uint64_t h, ov_net::codec::read_varint_u64(c));
  if (h == 0) return kNoHeight;
  const std::uint64_t v = h - 1;
  // Undoes the zigzag, which keeps small negative heights short: h = 1 gives 0, h = 2 gives -1, h
  // = 3 gives 1.
  return static_cast<std::int64_t>((v >> 1) ^ (0 - (v & 1)));
}

// A new route of `person`, whose x and z are its first point; the points go into a buffer of the writer's.
Decoded<void> read_person_route(Cursor& c, const PersonRecord& person, PeopleWriter& out) {
  OV_TRY(const std::uint32_t count, ov_net::codec::read_varint_u32(c));
  if (count > kMaxRoutePoints) return std::unexpected(DecodeError::TooLong);
  const bool heights = (person.flags & kPersonRouteHeights) != 0;
  // Every point after the first takes at least two bytes, every height one: a count the bytes left cannot
  // hold is refused before the list grows for it.
  const std::uint64_t least = (count == 0 ? 0 : std::uint64_t{count - 1} * 2) + (heights ? count : 0);
  // Three points with heights need at least 2 * 2 + 3 = 7 bytes. The sum is made in 64 bits, and a
  // count of 0 is taken apart because count - 1 would wrap.
  if (least > c.remaining) return std::unexpected(DecodeError::Truncated);
  const std::int64_t scale = (person.flags & kPersonCoarseSteps) != 0 ? 100 : 1;
  RoutePoints& route = out.begin_route(count);
  RoutePoint at{person.x, person.z, kNoHeight};
  for (std::uint32_t i = 0; i < count; ++i) {
    // The first point has no steps on the wire, since it is the person's own x and z. Each later
    // one is a step from the point before it, so at a scale of 100 a dx of 3 moves x by 300.
    if (i > 0) {
      OV_TRY(const std::int64_t dx, ov_net::codec::read_varint_i64(c));
      OV_TRY(const std::int64_t dz, ov_net::codec::read_varint_i64(c));
      at.x = wrap_add_i64(at.x, wrap_mul_i64(dx, scale));
      at.z = wrap_add_i64(at.z, wrap_mul_i64(dz, scale));
    }
    at.height = kNoHeight;
    if (heights) {
      OV_TRY(at.height, read_point_height(c));
    }
    route.push_back(at);
  }
  return {};
}

// Walks `rows` over `record` as the snapshot says: an absent slot removes its component, a present one is
// decoded unless the entity's value already encodes to its bytes. A decoder's fault stops the walk.
std::optional<DecodeError> walk_component_rows(ov_ecs::World& world, ov_ecs::Entity entity, const OwnRecord& record,
                                     std::span<const ReplicatedCodec> rows, ov_net::codec::Bytes& scratch) {
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    const ReplicatedCodec& row = rows[i];
    ov_ecs::EntityMut handle(world, entity);
    // Bit i of `present` stands for row i, so the order of a row table is part of the wire format,
    // and a table can have at most 32 rows.
    if ((record.present & (std::uint32_t{1} << i)) == 0) {
      row.remove(handle);
      continue;
    }
    const std::span<const std::uint8_t> bytes = record.part(i);
    if (row.matches(handle, bytes, scratch)) continue;
    Cursor c(bytes);
    // Rows walked before the fault keep what they were given; nothing is rolled back.
    if (auto decoded = row.decode(handle, c); !decoded) return decoded.error();
  }
  return std::nullopt;
}

std::optional<ov_ecs::Entity> replica_entity_of(const ov_ecs::World& world, std::uint32_t id) {
  const ids::Ids& ids = world.resource<ids::Ids>();
  const auto it = ids.map.find(id);
  if (it == ids.map.end()) return std::nullopt;
  return it->second;
}

void despawn_departed(ov_ecs::World& world, const Replica& replica, const SnapshotState& state) {
  // One forward walk over two lists, which holds only while both are in ascending id order. With
  // `body_ids` 3, 5, 8 and bodies 3, 8, the walk stops at 8 when asked for 5, and 5 is despawned.
  auto next = state.bodies.begin();
  for (const std::uint32_t id : replica.body_ids) {
    while (next != state.bodies.end() && next->id < id) ++next;
    if (next != state.bodies.end() && next->id == id) continue;
    // Whether the own horse stays is settled by its own record in `spawn_or_update`, not by the
    // list of bodies.
    if (id == replica.own_horse_id) continue;
    despawn_id(world, id);
  }
}

}  // namespace

double day_phase_of_bits(std::uint64_t bits) {
  const double day = std::bit_cast<double>(bits);
  // Infinity and NaN have no phase, and subtracting the floor of infinity would give NaN. Finite
  // days give their fraction: 3.25 gives 0.25 and -0.25 gives 0.75.
  if (!std::isfinite(day)) return 0.0;
  const double phase = day - std::floor(day);
  // A tiny negative value rounds up to exactly 1 above.
  return phase >= 1.0 ? 0.0 : phase;
}

// Merges the baseline's people with the removals and changes of the section, in ascending id
// order. People whom the section does not name are carried forward, so an unchanged person costs
// no bytes.
Decoded<void> decode_people(Cursor& c, std::uint32_t tick, const SnapshotState& baseline, SnapshotState& state,
                            std::vector<std::uint32_t>& removed_ids) {
  OV_CHECK(read_removed_ids(c, removed_ids));
  RemovedCursor removed{removed_ids};
  PeopleCursor prev(baseline.people.pages());
  PeopleWriter out(state.people, state.people_points, baseline.people, baseline.people_points);
  // A step of 0 ends the list, so counting starts at -1 to let a first step of 1 name id 0.
  std::int64_t running = -1;
  while (true) {
    OV_TRY(const std::uint64_t step, ov_net::codec::read_varint_u64(c));
    if (step == 0) break;
    OV_TRY(const std::uint32_t id, step_list_id(running, step));
    carry_forward(removed, out, prev, true, id);
    PersonRecord person{};
    const PersonSlot* old = prev.peek();
    const bool had = old != nullptr && old->id() == id;
    // The baseline's record stays held by its page while the person is written.
    const std::uint64_t old_first = prev.position();
    if (had) {
      person = old->record();
      // Taking moves the cursor past this person, which is why `old_first`, the start of the old
      // points, was read before.
      prev.take();
    }
    person.id = id;
    // The local fields are not on the wire and are cleared even when the rest of the record came
    // from the baseline.
    person.local_bytes = {};
    person.local_value = 0.0F;
    person.local_flag = 0;
    OV_TRY(const std::uint64_t mask, ov_net::codec::read_varint_u64(c));
    if (mask > kMaxPersonMask) return std::unexpected(DecodeError::BadValue);
    // Bit 0 of the mask announces a route and bits 1 to 11 announce fields, sent in that order. A
    // mask of 33 means field 5 and then a route.
    for (unsigned k = 1; k <= 11; ++k) {
      if ((mask & (std::uint64_t{1} << k)) == 0) continue;
      OV_TRY(const std::int64_t value, ov_net::codec::read_varint_i64(c));
      std::int64_t& field = person_field(person, k);
      // The route's start is sent relative to the snapshot's tick, in thousandths of a tick.
      field = k == 5 ? wrap_add_i64(value, wrap_mul_i64(std::int64_t{tick}, 1000)) : wrap_add_i64(field, value);
    }
    if ((mask & 1) != 0) {
      // The route comes after the fields because it starts at the updated x and z and is read by
      // the updated flags.
      OV_CHECK(read_person_route(c, person, out));
      out.push_with_route(person);
    } else if (had && old_first + person.point_count <= baseline.people_points.size()) {
      // No new route was sent, so the old points are used again, provided their whole run lies
      // within the baseline's points.
      out.push_with_baseline_run(person, old_first, *old);
    } else {
      out.push_without_points(person);
    }
  }
  // Without an id to stop at, this carries the baseline's people after the last change.
  carry_forward(removed, out, prev, false, 0);
  out.finish();
  // The people carry over from snapshot to snapshot: a state past the bounds is refused (and discarded).
  if (out.people_written() > kMaxListRecords || out.points_written() > kMaxPeoplePoints) {
    return std::unexpected(DecodeError::TooLong);
  }
  return {};
}

Decoded<void> decode_snapshot(std::span<const std::uint8_t> bytes, std::uint32_t tick, const SnapshotState& baseline,
                              SnapshotState& state, Replica& replica) {
  Cursor c(bytes);
  std::uint32_t seen = 0;
  // Tick 2 against a baseline of 4294967295 gives 3.
  const std::uint32_t delta = tick - baseline.tick;  // wraps, as the server counts it
  while (true) {
    OV_TRY(const std::uint8_t tag, ov_net::codec::read_u8(c));
    if (tag == kSectionEnd) {
      if (!c.empty()) return std::unexpected(DecodeError::Trailing);
      break;
    }
    // The range test must come first: it keeps the shift below the 32 bits of `seen`. A repeated
    // section is refused, so none can overwrite what an earlier one decoded.
    if (tag > kLastSection || (seen & (std::uint32_t{1} << tag)) != 0) return std::unexpected(DecodeError::BadTag);
    seen |= std::uint32_t{1} << tag;
    switch (tag) {
      case kSectionClock:
        OV_CHECK(read_clock_section(c, state));
        break;
      case kSectionOwn:
        OV_CHECK(read_record_section(c, kOwnSlots, baseline.own, state.own));
        break;
      case kSectionOwnHorse:
        OV_CHECK(read_record_section(c, kOwnHorseSlots, baseline.own_horse, state.own_horse));
        break;
      case kSectionBodies:
        OV_CHECK(decode_bodies(c, baseline.bodies, delta, state.bodies, replica.body_changes, replica.body_removals));
        break;
      case kSectionPeople:
        OV_CHECK(decode_people(c, tick, baseline, state, replica.removed_ids));
        break;
      case kSectionLoot:
      case kSectionChests:
      case kSectionPicked:
      case kSectionWild:
      case kSectionBeasts:
      case kSectionBoats:
      case kSectionProjectiles:
      case kSectionGraves:
      case kSectionTrader:
      case kSectionCampTotals:
      case kSectionCampValues:
      case kSectionOpenDoors:
      case kSectionLooks:
      case kSectionWaves:
        OV_CHECK(decode_world_list(c, tag, baseline, state, delta, replica));
        break;
      case kSectionFound:
        OV_CHECK(decode_found_ranges(c, state, replica));
        break;
      case kSectionEvents:
        OV_CHECK(decode_events_section(c, tick, replica));
        break;
      case kSectionTrade:
        OV_CHECK(read_own_trade(c, state.trade));
        break;
      case kSectionLaw:
        OV_CHECK(read_own_law(c, state.law));
        break;
      default:
        // Tags past 23 and tag 0 before the last byte.
        return std::unexpected(DecodeError::BadTag);
    }
  }
  // The baseline's bodies still pass through the decoder, with the same `delta`, when the section
  // is absent.
  if ((seen & (std::uint32_t{1} << kSectionBodies)) == 0) {
    Cursor empty{std::span(kAbsentSectionBody)};
    OV_CHECK(decode_bodies(empty, baseline.bodies, delta, state.bodies, replica.body_changes, replica.body_removals));
  }
  carry_absent_lists(seen, baseline, state, delta, replica);
  if ((seen & (std::uint32_t{1} << kSectionFound)) == 0) state.totals = baseline.totals;
  if ((seen & (std::uint32_t{1} << kSectionTrade)) == 0) state.trade = baseline.trade;
  if ((seen & (std::uint32_t{1} << kSectionLaw)) == 0) state.law = baseline.law;
  // Two zero bytes read as no removals and an immediate end of list, so everyone is carried over.
  if ((seen & (std::uint32_t{1} << kSectionPeople)) == 0) {
    Cursor empty{std::span(kAbsentSectionBody)};
    OV_CHECK(decode_people(empty, tick, baseline, state, replica.removed_ids));
  }
  return {};
}

PassResult spawn_or_update(ov_ecs::World& world, Replica& replica, const SnapshotState& state) {
  PassResult result;
  despawn_departed(world, replica, state);

  // The player's horse. An id equal to the player's own would despawn the player below: it counts as none.
  std::uint32_t horse = state.own_horse.stamp;
  if (horse == replica.own_id) horse = 0;
  if (horse != replica.own_horse_id) {
    if (replica.own_horse_id != 0) despawn_id(world, replica.own_horse_id);
    if (horse != 0) {
      // The new horse's id may stand in the world already as another body; that entity goes, and
      // the horse starts from a fresh one.
      despawn_id(world, horse);
      spawn_replicated(world, horse, components::kKindHorse);
    }
    replica.own_horse_id = horse;
    result.horse_changed = true;
  }
  if (replica.own_horse_id != 0) {
    if (const auto entity = replica_entity_of(world, replica.own_horse_id)) {
      result.error = walk_component_rows(world, *entity, state.own_horse, std::span<const ReplicatedCodec>(kHorseRows), replica.match_scratch);
      // Returning here leaves the bodies, the own player and the clocks as they were, though
      // `horse_changed` may already be set.
      if (result.error) return result;
    }
  }

  // Rebuilt once the horse is settled, so a former horse can return as an ordinary body. The order
  // of `state.bodies` is kept, as `despawn_departed` needs it at the next snapshot.
  replica.body_ids.clear();
  for (const RemoteBodyRecord& record : state.bodies) {
    if (record.id == replica.own_id || record.id == replica.own_horse_id) continue;
    spawn_or_update_body(world, record);
    replica.body_ids.push_back(record.id);
  }

  if (!replica_entity_of(world, replica.own_id)) spawn_replicated(world, replica.own_id, components::kKindPlayer);
  const auto own = replica_entity_of(world, replica.own_id);
  if (!own || !world.contains(*own)) ov_base::fatal("bound above");
  result.error = walk_component_rows(world, *own, state.own, std::span<const ReplicatedCodec>(REPLICATED_COMPONENTS), replica.match_scratch);
  if (result.error) return result;

  // The clocks move last, so a fault in a component row leaves them at the earlier tick.
  SimClock& clock = world.resource_mut<SimClock>();
  clock.ticks = state.tick;
  clock.day_phase = day_phase_of_bits(state.day_bits);
  // A `keep_sacks` call after this pass stamps newly added sacks with this day.
  world.resource_mut<DayClock>().day = state.clock_value;

  return result;
}

}  // namespace ov_sim::net::replica
