/*
 * Turns the state of a host world into a byte stream of tagged sections, most of them holding only
 * what differs from an earlier state, and hashes host and replica worlds so the two can be
 * compared. A write first captures the whole state, then encodes it section by section against the
 * state remembered for the base tick, and last stores it as a possible base for later writes. The
 * encoders lean on lists sorted by id, because removals, lookups and id steps all depend on that
 * order. The hashes bring values to the same wire units the encoders use, so rounding lost in
 * sending does not count as a difference.
 */
#include "ov_host/snapshot/snapshot_writer.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/component_wire.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/components.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_host/snapshot/body_section_writer.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_host/snapshot/own_record_writer.hpp"
#include "ov_host/snapshot/own_law_writer.hpp"
#include "ov_host/snapshot/own_trade_writer.hpp"
#include "ov_host/snapshot/people_capture.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace ov_host::snapshot {

namespace {

namespace codec = ov_net::codec;
using codec::Bytes;
using ov_sim::net::replica::kHorseRows;
using ov_sim::net::replica::REPLICATED_COMPONENTS;

// How many written states the writer keeps as bases.
constexpr std::size_t kWriterKeptStates = 64;

std::int64_t wire_i64(double value) { return ov_base::saturating_cast<std::int64_t>(std::round(value)); }
std::int32_t wire_i32(double value) { return ov_base::saturating_cast<std::int32_t>(std::round(value)); }
std::uint32_t wire_u32(double value) { return ov_base::saturating_cast<std::uint32_t>(std::round(value)); }
// Radians as 2π/65536 units, wrapped into the u16 range.
std::uint16_t wire_angle_units(double radians) {
  // The narrowing cast keeps the value modulo 65536, which is what wraps the angle. A full turn
  // gives 65536 and becomes 0; minus a quarter turn gives -16384 and becomes 49152.
  return static_cast<std::uint16_t>(wire_i64(radians * 65536.0 / (2.0 * std::numbers::pi)));
}

// The result points at the entry inside the Ids map, so it holds only while that map is left
// unchanged. Null means the id is unknown or its entity is no longer in the world.
const ov_ecs::Entity* host_entity_of(const ov_ecs::World& world, std::uint32_t id) {
  const ov_sim::ids::Ids& ids = world.resource<ov_sim::ids::Ids>();
  const auto it = ids.map.find(id);
  if (it == ids.map.end() || !world.contains(it->second)) return nullptr;
  return &it->second;
}

// The player's horse as the host assigns it: the horse the player holds the reins of or sits behind on, else
// the first (by id) of the horses tied to him that nobody rides: the one his game gave him, or the last he
// rode. His replica holds that horse whole, Horse and Reins with it, where the other beings come with their
// views only; the use prompt's horse search and the map's horse marker read a `Horse`, so a horse of his sent
// as a remote being offered no "Mount" and showed nowhere until he was already riding it.
std::uint32_t own_horse_of(const ov_ecs::World& world, std::uint32_t own_id) {
  const ov_ecs::Entity* own = host_entity_of(world, own_id);
  if (own == nullptr) return 0;
  const ov_sim::riding::Rider* rider = world.get<ov_sim::riding::Rider>(*own);
  if (rider != nullptr && rider->horse != 0) {
    // A set rider->horse settles the answer. If it names the player himself or a being that is
    // gone, the result is 0 and the tied horses below are not searched.
    if (rider->horse == own_id || host_entity_of(world, rider->horse) == nullptr) return 0;
    return rider->horse;
  }
  for (const auto& [id, entity] : world.resource<ov_sim::ids::Ids>().map) {
    if (id == own_id || !world.contains(entity)) continue;
    const ov_sim::riding::Horse* horse = world.get<ov_sim::riding::Horse>(entity);
    // A tied horse must be free in both seats and have a Body; one that fails is passed over and
    // the search goes on to the next id.
    if (horse != nullptr && horse->owner == own_id && horse->rider == 0 && horse->passenger == 0 &&
        world.get<ov_sim::components::Body>(entity) != nullptr) {
      return id;
    }
  }
  return 0;
}

// Slot i belongs to row i of REPLICATED_COMPONENTS, and an absent component still takes its slot,
// so the bit numbers built from slots keep their meaning. An unknown id gives a record with id 0
// and no slots.
SentRecord sent_own_record(const ov_ecs::World& world, std::uint32_t id) {
  SentRecord record;
  const ov_ecs::Entity* entity = host_entity_of(world, id);
  if (entity == nullptr) return record;
  record.id = id;
  const ov_ecs::EntityRef ref = *world.entity(*entity);
  for (const ov_sim::net::replica::ReplicatedCodec& row : ov_sim::net::replica::REPLICATED_COMPONENTS) {
    Bytes bytes;
    // Whether the component exists is told by encode's result, not by the size of the bytes, so a
    // present component with an empty payload still counts as present.
    record.slots.push_back(row.encode(ref, bytes) ? std::optional<Bytes>(std::move(bytes)) : std::nullopt);
  }
  return record;
}

// The slot order is fixed: 0 to 2 are the horse rows, 3 is Horse and 4 is Reins. In the masks
// Horse is therefore bit value 8 and Reins 16. Moving a slot changes both the stream and the hash.
SentRecord sent_horse_record(const ov_ecs::World& world, std::uint32_t id) {
  SentRecord record;
  const ov_ecs::Entity* entity = host_entity_of(world, id);
  if (id == 0 || entity == nullptr) return record;
  record.id = id;
  const ov_ecs::EntityRef ref = *world.entity(*entity);
  for (std::size_t i = 0; i < 3; ++i) {
    Bytes bytes;
    record.slots.push_back(ov_sim::net::replica::kHorseRows[i].encode(ref, bytes) ? std::optional<Bytes>(std::move(bytes)) : std::nullopt);
  }
  // Horse and Reins have no row writer: the replica only ever reads them.
  std::optional<Bytes> horse;
  // emplace creates the payload only when the component exists and hands it to the encoder to
  // fill; otherwise the optional stays empty and the slot reads as absent.
  if (const ov_sim::riding::Horse* value = ref.get<ov_sim::riding::Horse>()) ov_sim::component_wire::encode_horse(horse.emplace(), *value);
  record.slots.push_back(std::move(horse));
  std::optional<Bytes> reins;
  if (const ov_sim::riding::Reins* value = ref.get<ov_sim::riding::Reins>()) ov_sim::component_wire::encode_reins(reins.emplace(), *value);
  record.slots.push_back(std::move(reins));
  return record;
}

void write_sent_record(Bytes& out, const SentRecord& base, const SentRecord& now) {
  // Id 0 stands for no being and is written as a lone 0, with no masks or parts after it.
  if (now.id == 0) {
    codec::write_varint_u32(out, 0);
    return;
  }
  // One bit per slot in 32-bit masks, so a record can have at most 32 slots. If slots 0, 1 and 3
  // are filled and only slot 3 differs from the base, present is 11 and changed is 8. A component
  // that went away shows only as a bit missing from present.
  std::uint32_t present = 0;
  std::uint32_t changed = 0;
  for (std::size_t i = 0; i < now.slots.size(); ++i) {
    if (!now.slots[i]) continue;
    const std::uint32_t bit = std::uint32_t{1} << i;
    present |= bit;
    // Payloads count as kept only when the base is the same being. After a change of horse every
    // filled slot is sent whole, even where the bytes happen to match.
    const bool kept = base.id == now.id && i < base.slots.size() && base.slots[i] && *base.slots[i] == *now.slots[i];
    if (!kept) changed |= bit;
  }
  write_own_header(out, now.id, present, changed);
  for (std::size_t i = 0; i < now.slots.size(); ++i) {
    // Bits enter changed only for filled slots, so the optional read here has a value. Parts go
    // out in rising slot order, the order of the mask bits.
    if ((changed & (std::uint32_t{1} << i)) != 0) write_part(out, *now.slots[i]);
  }
}

bool same_sent_person(const PersonRecord& a, std::span<const RoutePoint> a_points, const PersonRecord& b,
                 std::span<const RoutePoint> b_points) {
  // The field numbers 1 to 11 must match the loops in write_people. A field compared there but not
  // here would let a changed person be skipped as unchanged.
  for (unsigned k = 1; k <= 11; ++k) {
    PersonRecord x = a;
    PersonRecord y = b;
    if (ov_sim::net::replica::person_field(x, k) != ov_sim::net::replica::person_field(y, k)) return false;
  }
  // Routes are compared by their points, not by first_point: the same route may sit elsewhere in
  // the pool when people before it gained or lost points.
  return std::ranges::equal(a_points.subspan(a.first_point, a.point_count),
                            b_points.subspan(b.first_point, b.point_count));
}

// Writes each id as its distance from the one before. Ids must rise strictly and start above
// `from`, so that each step is at least 1 and 0 can end the list. Ids 0, 4, 5 from -1 give 1, 4,
// 1, 0.
void write_removed_steps(Bytes& out, std::span<const std::uint32_t> ids, std::int64_t from) {
  for (const std::uint32_t id : ids) {
    codec::write_varint_u64(out, static_cast<std::uint64_t>(std::int64_t{id} - from));
    from = id;
  }
  codec::write_varint_u64(out, 0);
}

// FNV-1a, 64 bits.
struct ReplicatedFnv {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  void byte(std::uint8_t b) {
    // The xor comes before the multiply; the other order would be FNV-1 and give different hashes.
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  // Adds no length of its own, so a caller that hashes several runs in a row has to mark where
  // each one ends.
  void bytes(std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) byte(b);
  }
  void u64(std::uint64_t v) {
    // Feeds the low byte first by shifting, so the result does not depend on the machine's byte
    // order: 0x0102 goes in as 02, 01 and six zeros.
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
};

// The order of the fields is part of the hash, and both host and replica views pass through here.
// Scaled values are rounded to whole units, so positions 1.2341 and 1.234 both count as 1234.
void hash_view_wire(ReplicatedFnv& f, const ov_sim::view::EntityView& v) {
  f.u64(v.id);
  f.u64(v.kind);
  for (const double p : v.pos) f.i64(wire_i64(p * 1000.0));
  for (const double p : v.vel) f.i64(wire_i64(p * 100.0));
  f.u64(wire_angle_units(v.heading));
  f.i64(wire_i64(v.radius * 1000.0));
  f.u64(v.body_flag);
  f.u64(wire_angle_units(v.player_value));
  // Health is hashed by the exact bits of its float, with no rounding: the smallest difference a
  // float can hold changes the hash.
  for (const double h : v.health) f.u64(std::bit_cast<std::uint32_t>(static_cast<float>(h)));
  f.i64(wire_i64(v.footing_value * 1000.0));
  f.u64(v.footing_b2), f.u64(v.footing_b4), f.u64(v.footing_b5);
  f.u64(v.state), f.u64(v.foe_state);
  for (const double t : v.act_time) f.i64(wire_i64(t * 3000.0));
  f.i64(wire_i64(v.act_value * 255.0));
  f.u64(v.looks_code);
  f.u64(v.combat_b9), f.u64(v.combat_b15), f.u64(v.combat_b16), f.u64(v.combat_b17);
  f.u64(v.combat_b19), f.u64(v.combat_b20), f.u64(v.combat_b21), f.u64(v.combat_b4);
  f.u64(v.horse_state);
  f.i64(wire_i64(v.horse_pair[0] * 100.0));
  f.i64(wire_i64(v.horse_pair[1] * 1000.0));
  f.i64(wire_i64(v.horse_value * 100.0));
  f.u64(v.horse_u32), f.u64(v.horse_b);
  f.u64(v.climb_state);
  f.u64(v.aboard), f.u64(v.aboard_id), f.u64(v.aboard_b);
  f.u64(v.partner), f.u64(v.rider_b);
  f.u64(v.social), f.u64(v.social_code);
}

void hash_sent_record(ReplicatedFnv& f, const SentRecord& record) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < record.slots.size(); ++i) {
    if (record.slots[i]) mask |= std::uint32_t{1} << i;
  }
  // The mask records which slots are filled, so equal bytes in another slot give another hash.
  f.u64(record.id);
  f.u64(mask);
  for (const auto& slot : record.slots) {
    if (!slot) continue;
    // The size marks the border between payloads. Without it, parts 01 02 and 03 would feed the
    // same bytes as 01 and 02 03.
    f.u64(slot->size());
    f.bytes(*slot);
  }
}

// The state of the replica's last applied snapshot, or an empty one: the wild animals and beasts live only there.
const ov_sim::net::replica::SnapshotState& newest_state_of(const ov_sim::net::replica::Replica& r) {
  // Static, because the function returns a reference and the empty state must outlive the call.
  static const ov_sim::net::replica::SnapshotState kNoState{};
  const ov_sim::net::replica::SnapshotState& newest = r.ring[r.last_tick % ov_sim::net::replica::kRingSize];
  // Ticks that are kRingSize apart share a ring slot, so the stored tick is checked before the
  // slot is taken as the newest. A last_tick of 0 means nothing was applied yet.
  return r.last_tick != 0 && newest.tick == r.last_tick ? newest : kNoState;
}

// Section 22 when the player's trade changed from the base's: his talk and shop, or the body that says he has
// neither.
void write_trade_section(Bytes& out, const Bytes& base, const Bytes& now) {
  // An unchanged trade writes nothing, not even the tag. With no base the base body is empty, so a
  // player without talk or shop gets no section in a first snapshot either.
  if (now == base) return;
  out.push_back(ov_sim::net::replica::kSectionTrade);
  if (now.empty()) {
    ov_sim::net::replica::write_own_trade(out, ov_sim::net::replica::OwnTrade{});
  } else {
    out.insert(out.end(), now.begin(), now.end());
  }
}

// Section 23 when the player's law changed from the base's.
void write_law_section(Bytes& out, const Bytes& base, const Bytes& now) {
  // The law body is empty only in the state of no snapshot, so a first snapshot always carries
  // this section and no body for "none" is needed here.
  if (now == base) return;
  out.push_back(ov_sim::net::replica::kSectionLaw);
  out.insert(out.end(), now.begin(), now.end());
}

}  // namespace

// Each component is optional; a missing one leaves its fields at the record's defaults. The host
// hash goes through this function too, so a change to a scale or a limit here moves both what is
// sent and what is hashed.
RemoteBodyRecord body_record(const ov_ecs::World& host, ov_ecs::Entity entity) {
  RemoteBodyRecord r;
  if (const auto* id = host.get<ov_sim::components::Id>(entity)) r.id = id->value;
  if (const auto* kind = host.get<ov_sim::components::Kind>(entity)) r.kind = std::min<std::uint8_t>(kind->code, 6);
  if (const auto* body = host.get<ov_sim::components::Body>(entity)) {
    r.x = wire_i32(body->x * 1000.0);
    r.y = wire_i32(body->y * 1000.0);
    r.z = wire_i32(body->z * 1000.0);
    r.vx = wire_i32(body->vx * 100.0);
    r.vy = wire_i32(body->vy * 100.0);
    r.vz = wire_i32(body->vz * 100.0);
    r.heading = wire_angle_units(body->heading);
    r.radius = wire_u32(body->radius * 1000.0);
    if (body->on_ground != 0) r.flags |= ov_sim::net::replica::kFlagOnGround;
  }
  if (const auto* player = host.get<ov_sim::components::Player>(entity)) r.pitch = wire_angle_units(player->pitch);
  if (const auto* health = host.get<ov_sim::components::Health>(entity)) {
    r.health = static_cast<float>(health->current);
    r.health_max = static_cast<float>(health->maximum);
  }
  if (const auto* combat = host.get<ov_sim::fighting::Combat>(entity)) {
    // Codes are shifted up by one and capped: state 0 is sent as 1, state 5 as 6, and 13 or
    // anything above as 14.
    r.combat_code = static_cast<std::uint8_t>(std::min<int>(combat->state, 13) + 1);
    r.state_time = wire_u32(combat->state_time * 3000.0);
    r.state_length = wire_u32(combat->state_duration * 3000.0);
    // Clamped before scaling so the result fits a byte: 0.5 gives 127.5 and is sent as 128, 1.0 as
    // 255, and 1.7 also as 255.
    r.charge = static_cast<std::uint8_t>(wire_u32(std::clamp(combat->charge, 0.0, 1.0) * 255.0));
    r.weapon = combat->weapon;
    r.next_weapon = combat->next_weapon;
    r.combo = combat->combo;
    if (combat->crouching) r.flags |= ov_sim::net::replica::kFlagCrouching;
    if (combat->sprinting) r.flags |= ov_sim::net::replica::kFlagSprinting;
    if (combat->blocking) r.flags |= ov_sim::net::replica::kFlagBlocking;
    if (combat->sheathed) r.flags |= ov_sim::net::replica::kFlagSheathed;
    if (combat->drawing) r.flags |= ov_sim::net::replica::kFlagAiming;
  }
  if (const auto* footing = host.get<ov_sim::systems::collision::Footing>(entity)) {
    r.water_depth = wire_u32(footing->water_depth * 1000.0);
    r.in_cave = footing->in_cave;
    if (footing->swimming) r.flags |= ov_sim::net::replica::kFlagSwimming;
    if (footing->slipping) r.flags |= ov_sim::net::replica::kFlagSliding;
  }
  if (const auto* rider = host.get<ov_sim::riding::Rider>(entity)) {
    // mount has two readings: for a player it is the horse's id, for a horse the rider's. The
    // Horse block below runs later and replaces whatever is set here.
    if (r.kind == ov_sim::components::kKindPlayer) r.mount = rider->horse;
    if (rider->passenger) r.flags |= ov_sim::net::replica::kFlagPassenger;
  }
  if (const auto* horse = host.get<ov_sim::riding::Horse>(entity)) {
    r.mount = horse->rider;
    r.flags |= ov_sim::net::replica::kFlagHorseValid;
    r.horse_gait = static_cast<std::uint8_t>(horse->shown_gait);
    r.horse_speed = wire_i32(horse->speed * 100.0);
    r.horse_turn = wire_i32(horse->turn_rate * 1000.0);
    r.horse_state = std::min<std::uint8_t>(horse->mode, 4);
    // The side is sent as signed hundredths in one byte's bits: 1.0 gives 100 and -1.0 gives -100,
    // stored as 156. Once the timer has run out the side is sent as 0, whatever sidestep_side
    // still holds.
    r.horse_sidestep =
        horse->sidestep_timer > 0.0 ? static_cast<std::uint8_t>(static_cast<std::int8_t>(wire_i64(horse->sidestep_side * 100.0))) : 0;
    r.horse_passenger = horse->passenger;
  }
  return r;
}

void write_bodies(Bytes& out, std::span<const RemoteBodyRecord> base, std::uint32_t tick_delta,
                  std::span<const RemoteBodyRecord> now) {
  write_body_section(out, base, now, tick_delta);
}

// The body is the list of removed ids, then one entry for each new or changed person: id step,
// mask, changed fields and, with bit 0, the route. Both person lists must be ascending by id,
// since they are searched by halving and sent as steps.
void write_people(Bytes& out, std::uint32_t tick, std::span<const PersonRecord> base,
                  std::span<const RoutePoint> base_points, std::span<const PersonRecord> now,
                  std::span<const RoutePoint> now_points) {
  std::vector<std::uint32_t> removed;
  for (const PersonRecord& person : base) {
    if (!std::ranges::binary_search(now, person.id, {}, &PersonRecord::id)) removed.push_back(person.id);
  }
  // Starting from -1 makes even id 0 a step of 1, so no id can be mistaken for the ending 0.
  write_removed_steps(out, removed, -1);
  std::int64_t running = -1;
  for (const PersonRecord& person : now) {
    const auto found = std::ranges::lower_bound(base, person.id, {}, &PersonRecord::id);
    const bool had = found != base.end() && found->id == person.id;
    // A new person is compared with a default record, so fields that hold default values set no
    // bit and cost no bytes.
    PersonRecord start = had ? *found : PersonRecord{};
    // An unchanged person leaves `running` where it was, so the next step counts from the last
    // person written. With people 3, 4 and 9 and only 4 unchanged, the steps are 4 and 6.
    if (had && same_sent_person(start, base_points, person, now_points)) continue;
    PersonRecord target = person;
    std::uint64_t mask = 0;
    for (unsigned k = 1; k <= 11; ++k) {
      if (ov_sim::net::replica::person_field(start, k) != ov_sim::net::replica::person_field(target, k)) mask |= std::uint64_t{1} << k;
    }
    const auto run = now_points.subspan(person.first_point, person.point_count);
    const bool same_route =
        had && std::ranges::equal(base_points.subspan(start.first_point, start.point_count), run);
    // Bit 0 marks the route. A new person with no points does not set it, while a known person
    // whose route became empty does, and the count 0 then clears the old route.
    if (!same_route && (had || !run.empty())) mask |= 1;
    codec::write_varint_u64(out, static_cast<std::uint64_t>(std::int64_t{person.id} - running));
    running = person.id;
    codec::write_varint_u64(out, mask);
    for (unsigned k = 1; k <= 11; ++k) {
      if ((mask & (std::uint64_t{1} << k)) == 0) continue;
      const std::int64_t now_value = ov_sim::net::replica::person_field(target, k);
      const std::int64_t was = ov_sim::net::replica::person_field(start, k);
      // Field 5 is sent relative to this snapshot's tick times 1000, not to the base: at tick 200
      // the value 200350 goes out as 350. The others are differences from the base. Subtracting as
      // unsigned avoids signed overflow, and the cast brings back the sign, so a drop of 40 is
      // sent as -40.
      const std::uint64_t sent = k == 5 ? static_cast<std::uint64_t>(now_value) - std::uint64_t{tick} * 1000
                                        : static_cast<std::uint64_t>(now_value) - static_cast<std::uint64_t>(was);
      codec::write_varint_i64(out, static_cast<std::int64_t>(sent));
    }
    if ((mask & 1) == 0) continue;
    codec::write_varint_u32(out, static_cast<std::uint32_t>(run.size()));
    const bool heights = (person.flags & ov_sim::net::replica::kPersonRouteHeights) != 0;
    // Coarse steps are sent in hundreds: a step of 300 goes out as 3. The division drops any
    // remainder, which is why such routes need steps that are multiples of 100.
    const std::int64_t scale = (person.flags & ov_sim::net::replica::kPersonCoarseSteps) != 0 ? 100 : 1;
    // The walk starts at the person's own x and z, already known from the fields, so the first
    // point's x and z are not sent. The second point's step is measured from here.
    RoutePoint at{person.x, person.z, ov_sim::net::replica::kNoHeight};
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (i > 0) {
        codec::write_varint_i64(out, (run[i].x - at.x) / scale);
        codec::write_varint_i64(out, (run[i].z - at.z) / scale);
        at = run[i];
      }
      // Heights are written for the first point as well, since only its x and z can be taken from
      // the person.
      if (heights) {
        const std::int64_t h = run[i].height;
        // 0 is kept for a point with no height. Real heights are folded so small negatives stay
        // short, then raised by one: 0 becomes 1, -1 becomes 2, 1 becomes 3.
        codec::write_varint_u64(out, h == ov_sim::net::replica::kNoHeight
                                         ? 0
                                         : ((static_cast<std::uint64_t>(h) << 1) ^ static_cast<std::uint64_t>(h >> 63)) + 1);
      }
    }
  }
  codec::write_varint_u64(out, 0);
}

void SnapshotWriter::set_people(std::vector<PersonRecord> people, std::vector<RoutePoint> points) {
  // A flag of its own rather than a test for an empty list, so a caller can hand over no people at
  // all and have none sent. Nothing here resets it, so the host's people stay unused from then on.
  handed_people_ = true;
  people_ = std::move(people);
  points_ = std::move(points);
}

// Reads the host and leaves the writer unchanged; storing the result is left to write. The base is
// needed because the choice of people and of world lists takes the earlier state into account.
SentState SnapshotWriter::capture(const ov_ecs::World& host, const SentState& base) const {
  SentState state;
  state.tick = static_cast<std::uint32_t>(host.resource<ov_sim::SimClock>().ticks);
  state.own = sent_own_record(host, own_id_);
  const std::uint32_t horse = own_horse_of(host, own_id_);
  state.horse = sent_horse_record(host, horse);
  for (const auto& [id, entity] : host.resource<ov_sim::ids::Ids>().map) {
    // The player and his horse travel whole in records of their own, so they are left out of the
    // bodies. host_hash has to skip the same beings, or the hashes would cover a different set
    // than is sent.
    if (id == own_id_ || id == horse || !host.contains(entity)) continue;
    if (host.get<ov_sim::components::Body>(entity) == nullptr) continue;
    state.bodies.push_back(body_record(host, entity));
  }
  if (handed_people_) {
    state.people = people_;
    state.points = points_;
  } else if (const auto* people = host.get_resource<ov_sim::systems::people::People>()) {
    const ov_ecs::Entity* own = host_entity_of(host, own_id_);
    const ov_sim::components::Body* body = own != nullptr ? host.get<ov_sim::components::Body>(*own) : nullptr;
    // People are gathered around the player's position, so without a player entity or its Body the
    // lists stay empty.
    if (body != nullptr) capture_people(*people, state.tick, body->x, body->z, base.people, state.people, state.points);
  }
  state.world = capture_world_lists(host, base.world.ranges[0]);
  state.trade = own_trade_body(host, own_id_);
  state.law = own_law_body(host, own_id_);
  return state;
}

Bytes SnapshotWriter::write(const ov_ecs::World& host, std::uint32_t base_tick) {
  static const SentState kNone{};
  // Tick 0 always means no base, even if a state was stored under tick 0.
  const auto base_it = base_tick == 0 ? sent_.end() : sent_.find(base_tick);
  // This may refer to an entry inside sent_, so it must not be read once the new state is stored
  // at the end.
  const SentState& base = base_it == sent_.end() ? kNone : base_it->second;
  SentState now = capture(host, base);
  Bytes out;
  out.push_back(ov_sim::net::replica::kSectionClock);
  const ov_sim::SimClock& clock = host.resource<ov_sim::SimClock>();
  // The day phase is sent as its exact 64 bits, low half first, without rounding. replicated_hash
  // compares those same bits, so any scaling here would make host and replica disagree.
  codec::write_fixed_u32(out, static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(clock.day_phase)));
  codec::write_fixed_u32(out, static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(clock.day_phase) >> 32));
  codec::write_varint_u32(out, host.resource<ov_sim::DayClock>().day);
  out.push_back(ov_sim::net::replica::kSectionOwn);
  write_sent_record(out, base.own, now.own);
  // Without a horse the whole section is left out, whereas the own record is written even when the
  // player is unknown, as a lone 0.
  if (now.horse.id != 0) {
    out.push_back(ov_sim::net::replica::kSectionOwnHorse);
    write_sent_record(out, base.horse, now.horse);
  }
  out.push_back(ov_sim::net::replica::kSectionBodies);
  // With no base the delta is the full tick, but then there are no base bodies for it to age.
  write_bodies(out, base.bodies, now.tick - base.tick, now.bodies);
  write_world_list_sections(out, base.world, now.world, now.tick - base.tick);
  out.push_back(ov_sim::net::replica::kSectionPeople);
  write_people(out, now.tick, base.people, base.points, now.people, now.points);
  write_events_section(out, host, now.tick, base_tick);
  write_trade_section(out, base.trade, now.trade);
  write_law_section(out, base.law, now.law);
  out.push_back(ov_sim::net::replica::kSectionEnd);
  last_tick_ = now.tick;
  // Comes after the last use of `base`: writing the same tick again would replace that entry, and
  // the trimming below may erase it. The map is ordered by tick, so trimming drops the lowest
  // ticks first.
  sent_.insert_or_assign(now.tick, std::move(now));
  while (sent_.size() > kWriterKeptStates) sent_.erase(sent_.begin());
  return out;
}

// `others` must come in the same order on both sides, ascending by id, because the hash depends on
// order. A horse_id of 0 is still hashed, as an empty record, so having no horse differs from
// having one.
std::uint64_t replicated_hash(const ov_ecs::World& world, std::uint32_t own_id, std::uint32_t horse_id,
                              std::span<const ov_sim::view::EntityView> others, const KeyedList& wild,
                              const KeyedList& beasts) {
  ReplicatedFnv f;
  const ov_sim::SimClock& clock = world.resource<ov_sim::SimClock>();
  f.u64(clock.ticks);
  f.u64(std::bit_cast<std::uint64_t>(clock.day_phase));
  f.u64(world.resource<ov_sim::DayClock>().day);
  hash_sent_record(f, sent_own_record(world, own_id));
  hash_sent_record(f, sent_horse_record(world, horse_id));
  for (const ov_sim::view::EntityView& v : others) hash_view_wire(f, v);
  // Carries on from the running hash by reference, so the lists extend the same value instead of
  // starting a second one.
  hash_world_lists(f.h, world, wild, beasts);
  return f.h;
}

std::uint64_t host_hash(const ov_ecs::World& host, std::uint32_t own_id) {
  const std::uint32_t horse = own_horse_of(host, own_id);
  std::vector<ov_sim::view::EntityView> others;
  for (const auto& [id, entity] : host.resource<ov_sim::ids::Ids>().map) {
    if (id == own_id || id == horse || !host.contains(entity)) continue;
    if (host.get<ov_sim::components::Body>(entity) == nullptr) continue;
    // Going through the wire record and back gives the view the same rounding and limits a sent
    // being gets. Hashing raw components would differ from the replica wherever precision is lost.
    others.push_back(ov_sim::net::replica::view_of(body_record(host, entity)));
  }
  const WorldListRecords lists = capture_world_lists(host);
  return replicated_hash(host, own_id, horse, others, lists.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionWild)],
                         lists.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionBeasts)]);
}

std::uint64_t replica_hash(const ov_ecs::World& replica) {
  const ov_sim::net::replica::Replica& r = replica.resource<ov_sim::net::replica::Replica>();
  std::vector<ov_sim::view::EntityView> others;
  for (const auto& [id, entity] : replica.resource<ov_sim::ids::Ids>().map) {
    if (!replica.contains(entity)) continue;
    // The filter is the Remote component, not the ids: only beings shown through a remote view are
    // added, while the player and his horse enter through their own records.
    if (const auto* remote = replica.get<ov_sim::net::replica::Remote>(entity)) others.push_back(remote->view);
  }
  const ov_sim::net::replica::SnapshotState& state = newest_state_of(r);
  // The horse is the one the replica was told about, not one searched for again, so a disagreement
  // over which horse is his shows up in the hash.
  return replicated_hash(replica, r.own_id, r.own_horse_id, others,
                         state.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionWild)],
                         state.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionBeasts)]);
}

std::uint64_t host_lists_hash(const ov_ecs::World& host) {
  const WorldListRecords lists = capture_world_lists(host);
  // Starts from the same value as ReplicatedFnv, and replica_lists_hash must use it too, or equal
  // lists would give different hashes.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  hash_world_lists(h, host, lists.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionWild)],
                   lists.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionBeasts)]);
  return h;
}

std::uint64_t replica_lists_hash(const ov_ecs::World& replica) {
  // Before any snapshot has been applied this is the empty state, so the wild animals and beasts
  // are hashed as empty lists.
  const ov_sim::net::replica::SnapshotState& state = newest_state_of(replica.resource<ov_sim::net::replica::Replica>());
  std::uint64_t h = 0xcbf29ce484222325ULL;
  hash_world_lists(h, replica, state.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionWild)],
                   state.lists[ov_sim::net::replica::list_index(ov_sim::net::replica::kSectionBeasts)]);
  return h;
}

}  // namespace ov_host::snapshot
