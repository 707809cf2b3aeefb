/*
 * Codes a list of body records as its difference from a baseline list: the new or changed records,
 * a step of 0, the baseline ids that are gone, and another 0. `write_body_section` ages a copy of
 * each record's baseline and lets `changed_groups` build a mask of the differing groups, which
 * `write_body_group` then writes. `write_body_changes` lays out records the same way from masks
 * the caller gives. Ids go out as steps from the id before, so both lists must be strictly
 * ascending.
 */
#include "ov_host/snapshot/body_section_writer.hpp"

#include <algorithm>
#include <bit>
#include <tuple>

namespace ov_host::snapshot {

namespace {

using ov_sim::net::replica::RemoteBodyRecord;
using ov_net::codec::Bytes;

void put_body_zigzag(Bytes& out, std::int64_t v) { ov_net::codec::write_varint_i64(out, v); }

// Adds no tag or length, so the bytes can be told apart only by the mask and the field order here.
// Position and velocity go as signed differences from `from`; the other groups go whole and ignore
// it.
void write_body_group(Bytes& out, std::uint32_t group, const ov_sim::net::replica::RemoteBodyRecord& r, const ov_sim::net::replica::RemoteBodyRecord& from) {
  using namespace ov_net::codec;
  switch (group) {
    case ov_sim::net::replica::kGroupPosition:
      for (const auto& [now, was] : {std::pair{r.x, from.x}, {r.y, from.y}, {r.z, from.z}}) {
        // Subtracts in 64 bits whatever the field's own width: x held at 100 and now 97 writes -3.
        put_body_zigzag(out, std::int64_t{now} - was);
      }
      return;
    case ov_sim::net::replica::kGroupVelocity:
      for (const auto& [now, was] : {std::pair{r.vx, from.vx}, {r.vy, from.vy}, {r.vz, from.vz}}) {
        put_body_zigzag(out, std::int64_t{now} - was);
      }
      return;
    case ov_sim::net::replica::kGroupHeading:
      write_fixed_u16(out, r.heading);
      return;
    case ov_sim::net::replica::kGroupPitch:
      write_fixed_u16(out, r.pitch);
      return;
    case ov_sim::net::replica::kGroupHealth:
      write_f32(out, r.health);
      write_f32(out, r.health_max);
      return;
    case ov_sim::net::replica::kGroupCombat:
      write_u8(out, r.combat_code);
      write_u8(out, r.foe_code);
      write_varint_u32(out, r.state_time);
      write_varint_u32(out, r.state_length);
      write_u8(out, r.charge);
      write_u8(out, r.weapon);
      write_u8(out, r.next_weapon);
      write_varint_u32(out, r.gear_look);
      write_u8(out, r.combo);
      return;
    case ov_sim::net::replica::kGroupFlags:
      write_varint_u32(out, r.flags);
      return;
    case ov_sim::net::replica::kGroupShape:
      write_u8(out, r.kind);
      write_varint_u32(out, r.radius);
      write_varint_u32(out, r.opt_1);
      write_varint_u32(out, r.water_depth);
      write_u8(out, r.in_cave);
      write_varint_u32(out, r.social_code);
      write_varint_u32(out, r.mount);
      write_varint_u32(out, r.boat);
      write_u8(out, r.seat);
      return;
    case ov_sim::net::replica::kGroupHorse:
      write_u8(out, r.horse_gait);
      put_body_zigzag(out, r.horse_speed);
      put_body_zigzag(out, r.horse_turn);
      write_u8(out, r.horse_state);
      write_u8(out, r.horse_sidestep);
      write_varint_u32(out, r.horse_passenger);
      return;
    case ov_sim::net::replica::kGroupClimb:
      write_u8(out, r.climb_mode);
      write_fixed_u16(out, r.climb_progress);
      write_fixed_u16(out, r.climb_heading);
      put_body_zigzag(out, r.climb_x);
      put_body_zigzag(out, r.climb_z);
      write_fixed_u16(out, r.climb_2);
      return;
    default:
      return;
  }
}

// Whether two records agree on the fields of one group.
bool same_body_group(const RemoteBodyRecord& a, const RemoteBodyRecord& b, std::uint32_t group) {
  // Each case must compare the same fields that `write_body_group` writes for it: a field left out
  // here would not be sent when it alone changes.
  switch (group) {
    case ov_sim::net::replica::kGroupPosition:
      return std::tie(a.x, a.y, a.z) == std::tie(b.x, b.y, b.z);
    case ov_sim::net::replica::kGroupVelocity:
      return std::tie(a.vx, a.vy, a.vz) == std::tie(b.vx, b.vy, b.vz);
    case ov_sim::net::replica::kGroupHeading:
      return a.heading == b.heading;
    case ov_sim::net::replica::kGroupPitch:
      return a.pitch == b.pitch;
    // So 0.0 against -0.0 is a change, while a NaN that keeps its bits is not.
    case ov_sim::net::replica::kGroupHealth:
      // By bit pattern, as the bytes go.
      return std::bit_cast<std::uint32_t>(a.health) == std::bit_cast<std::uint32_t>(b.health) &&
             std::bit_cast<std::uint32_t>(a.health_max) == std::bit_cast<std::uint32_t>(b.health_max);
    case ov_sim::net::replica::kGroupCombat:
      return std::tie(a.combat_code, a.foe_code, a.state_time, a.state_length, a.charge, a.weapon, a.next_weapon,
                      a.gear_look, a.combo) == std::tie(b.combat_code, b.foe_code, b.state_time, b.state_length,
                                                        b.charge, b.weapon, b.next_weapon, b.gear_look, b.combo);
    case ov_sim::net::replica::kGroupFlags:
      return a.flags == b.flags;
    case ov_sim::net::replica::kGroupShape:
      return std::tie(a.kind, a.radius, a.opt_1, a.water_depth, a.in_cave, a.social_code, a.mount, a.boat, a.seat) ==
             std::tie(b.kind, b.radius, b.opt_1, b.water_depth, b.in_cave, b.social_code, b.mount, b.boat, b.seat);
    case ov_sim::net::replica::kGroupHorse:
      return std::tie(a.horse_gait, a.horse_speed, a.horse_turn, a.horse_state, a.horse_sidestep, a.horse_passenger) ==
             std::tie(b.horse_gait, b.horse_speed, b.horse_turn, b.horse_state, b.horse_sidestep, b.horse_passenger);
    case ov_sim::net::replica::kGroupClimb:
      return std::tie(a.climb_mode, a.climb_progress, a.climb_heading, a.climb_x, a.climb_z, a.climb_2) ==
             std::tie(b.climb_mode, b.climb_progress, b.climb_heading, b.climb_x, b.climb_z, b.climb_2);
    // Keeps a group without a case out of the mask, as `write_body_group` has no bytes for it.
    default:
      return true;
  }
}

}  // namespace

void write_body_changes(Bytes& out, std::span<const BodyChange> changes) {
  std::uint32_t id = 0;
  for (const BodyChange& change : changes) {
    // Ids 7 and 9 go out as 7 and 2. A first id of 0 or a repeated id would give the step 0 that
    // ends the list.
    ov_net::codec::write_varint_u32(out, change.record.id - id);
    id = change.record.id;
    ov_net::codec::write_varint_u32(out, change.mask);
    // Deltas are taken against zeros: a test that writes masks by hand gives whole positions.
    const RemoteBodyRecord zero;
    // The bytes follow the order of `kGroupOrder`, whatever order the mask's bits have.
    for (const std::uint32_t group : ov_sim::net::replica::kGroupOrder) {
      if ((change.mask & (1u << group)) != 0) write_body_group(out, group, change.record, zero);
    }
  }
  ov_net::codec::write_varint_u32(out, 0);
}

void write_body_removals(Bytes& out, std::span<const std::uint32_t> ids) {
  std::uint32_t id = 0;
  for (const std::uint32_t removed : ids) {
    ov_net::codec::write_varint_u32(out, removed - id);
    id = removed;
  }
  ov_net::codec::write_varint_u32(out, 0);
}

// Bit n of the result stands for group n. The id is in no group, so it is not compared.
std::uint32_t changed_groups(const RemoteBodyRecord& record, const RemoteBodyRecord* held) {
  const RemoteBodyRecord zero;
  const RemoteBodyRecord& from = held != nullptr ? *held : zero;
  std::uint32_t mask = 0;
  for (const std::uint32_t group : ov_sim::net::replica::kGroupOrder) {
    if (!same_body_group(record, from, group)) mask |= 1u << group;
  }
  return mask;
}

void write_body_section(Bytes& out, std::span<const RemoteBodyRecord> base, std::span<const RemoteBodyRecord> now,
                        std::uint32_t tick_delta) {
  std::uint32_t id = 0;
  for (const RemoteBodyRecord& record : now) {
    // The binary search needs `base` ascending by id; landing on a larger id or the end means the
    // being is new.
    const auto it = std::lower_bound(base.begin(), base.end(), record.id,
                                     [](const RemoteBodyRecord& r, std::uint32_t k) { return r.id < k; });
    RemoteBodyRecord held;
    const bool known = it != base.end() && it->id == record.id;
    if (known) held = *it;
    held.id = record.id;
    // At the header's 100 a tick, a held time of 500 counts as 800 after 3 ticks: a record now at
    // 800 needs no combat group for it, one still at 500 does. A new being's default time is aged
    // too.
    held.state_time = ov_sim::net::replica::aged_state_time(held.state_time, tick_delta);
    const std::uint32_t mask = changed_groups(record, &held);
    // A new record is written even with an empty mask, since its id alone says that it is there.
    if (known && mask == 0) continue;
    ov_net::codec::write_varint_u32(out, record.id - id);
    // Moves on only for written records: with ids 4, 6 and 9, and 6 unchanged, the steps are 4 and
    // 5.
    id = record.id;
    ov_net::codec::write_varint_u32(out, mask);
    for (const std::uint32_t group : ov_sim::net::replica::kGroupOrder) {
      if ((mask & (1u << group)) != 0) write_body_group(out, group, record, held);
    }
  }
  ov_net::codec::write_varint_u32(out, 0);
  std::vector<std::uint32_t> removed;
  for (const RemoteBodyRecord& held : base) {
    // Compares ids only and needs `now` ascending. Walking `base` in order leaves `removed`
    // ascending, as `write_body_removals` needs.
    const bool stays = std::binary_search(
        now.begin(), now.end(), held, [](const RemoteBodyRecord& a, const RemoteBodyRecord& b) { return a.id < b.id; });
    if (!stays) removed.push_back(held.id);
  }
  write_body_removals(out, removed);
}

}  // namespace ov_host::snapshot
