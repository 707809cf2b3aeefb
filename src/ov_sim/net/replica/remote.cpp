/*
 * Decodes the remote beings of a snapshot into records, turns each record into the parts of an
 * entity, and moves those entities between snapshots. `decode_bodies` touches no world: it reads
 * the changed records, then the removed ids, and merges both with the baseline into one list
 * ascending by id. The baseline must have that order too, because both the lookup and the merge
 * rely on it. `spawn_or_update_body` derives view, Body, Rider and marker from one record and
 * finds the entity through the `ids::Ids` map. `reckon_remote_bodies` then works from the stored
 * view and the `Reckoned` time, which each later write resets.
 */
#include "ov_sim/net/replica/remote.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::net::replica {

namespace {

using ov_net::codec::DecodeError;

// The ids of a list of records rise by varint steps from 0; a step that passes 0xFFFFFFFF is `BadValue`.
Decoded<std::uint32_t> next_body_id(Cursor& in, std::uint32_t running, std::uint32_t& step) {
  // The step goes back to the caller beside the sum, because a step of 0 is what ends a list.
  OV_TRY(step, ov_net::codec::read_varint_u32(in));
  // The sum is taken in 64 bits. From 0xFFFFFFFE a step of 1 passes and a step of 2 is refused; in
  // 32 bits the latter would wrap to 0 and break the rising order the searches and the merge need.
  if (std::uint64_t{running} + step > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(DecodeError::BadValue);
  }
  return running + step;
}

// A zigzag varint that must fit an i32.
Decoded<std::int32_t> read_body_i32(Cursor& in) {
  OV_TRY(const std::int64_t v, ov_net::codec::read_varint_i64(in));
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(DecodeError::BadValue);
  }
  return static_cast<std::int32_t>(v);
}

// Adds a zigzag delta to an i32; the sum must fit an i32.
Decoded<void> add_body_delta(Cursor& in, std::int32_t& field) {
  OV_TRY(const std::int64_t delta, ov_net::codec::read_varint_i64(in));
  // Done in wrapping u64 arithmetic: a delta near the i64 ends must not overflow the sum.
  const auto sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(field) + static_cast<std::uint64_t>(delta));
  // A wrapped sum shows by moving the wrong way. With a field of 1 and a delta of the i64 maximum
  // the sum lands on the i64 minimum, below the field, though the delta is positive.
  const bool overflowed = (delta > 0 && sum < field) || (delta < 0 && sum > field);
  if (overflowed || sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(DecodeError::BadValue);
  }
  field = static_cast<std::int32_t>(sum);
  return {};
}

// A byte of at most `last`; above is `BadValue`.
Decoded<std::uint8_t> read_body_byte(Cursor& in, std::uint8_t last) {
  OV_TRY(const std::uint8_t b, ov_net::codec::read_u8(in));
  if (b > last) return std::unexpected(DecodeError::BadValue);
  return b;
}

// Position and velocity are added to what the record already holds, so for a new being the delta
// is the value itself; the other groups overwrite. The reads follow the byte order of the wire and
// cannot be rearranged. An error can leave the record half written, and the caller then returns
// without storing it.
Decoded<void> read_body_group(Cursor& in, std::uint32_t group, RemoteBodyRecord& r) {
  switch (group) {
    case kGroupPosition:
      // A held x of 12000 with a delta of -250 becomes 11750, which is 11.75 in the Body.
      for (std::int32_t* v : {&r.x, &r.y, &r.z}) OV_CHECK(add_body_delta(in, *v));
      return {};
    case kGroupVelocity:
      for (std::int32_t* v : {&r.vx, &r.vy, &r.vz}) OV_CHECK(add_body_delta(in, *v));
      return {};
    case kGroupHeading: {
      OV_TRY(r.heading, ov_net::codec::read_fixed_u16(in));
      return {};
    }
    case kGroupPitch: {
      OV_TRY(r.pitch, ov_net::codec::read_fixed_u16(in));
      return {};
    }
    case kGroupHealth: {
      OV_TRY(r.health, ov_net::codec::read_f32(in));
      OV_TRY(r.health_max, ov_net::codec::read_f32(in));
      return {};
    }
    case kGroupCombat: {
      OV_TRY(r.combat_code, read_body_byte(in, 14));
      OV_TRY(r.foe_code, read_body_byte(in, 15));
      OV_TRY(r.state_time, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.state_length, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.charge, ov_net::codec::read_u8(in));
      OV_TRY(r.weapon, ov_net::codec::read_u8(in));
      OV_TRY(r.next_weapon, ov_net::codec::read_u8(in));
      OV_TRY(r.gear_look, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.combo, ov_net::codec::read_u8(in));
      return {};
    }
    case kGroupFlags: {
      OV_TRY(r.flags, ov_net::codec::read_varint_u32(in));
      if (r.flags > kMaxFlags) return std::unexpected(DecodeError::BadValue);
      return {};
    }
    case kGroupShape: {
      OV_TRY(r.kind, read_body_byte(in, 6));
      OV_TRY(r.radius, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.opt_1, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.water_depth, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.in_cave, ov_net::codec::read_u8(in));
      OV_TRY(r.social_code, ov_net::codec::read_varint_u32(in));
      // `view_of` stores the code less 1 in a byte: 256 becomes 255, while 257 would be cut to 0
      // and pass for another code.
      if (r.social_code > 256) return std::unexpected(DecodeError::BadValue);
      OV_TRY(r.mount, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.boat, ov_net::codec::read_varint_u32(in));
      OV_TRY(r.seat, ov_net::codec::read_u8(in));
      return {};
    }
    case kGroupHorse: {
      OV_TRY(r.horse_gait, ov_net::codec::read_u8(in));
      OV_TRY(r.horse_speed, read_body_i32(in));
      OV_TRY(r.horse_turn, read_body_i32(in));
      OV_TRY(r.horse_state, read_body_byte(in, 4));
      OV_TRY(r.horse_sidestep, ov_net::codec::read_u8(in));
      OV_TRY(r.horse_passenger, ov_net::codec::read_varint_u32(in));
      return {};
    }
    case kGroupClimb: {
      OV_TRY(r.climb_mode, read_body_byte(in, 6));
      OV_TRY(r.climb_progress, ov_net::codec::read_fixed_u16(in));
      OV_TRY(r.climb_heading, ov_net::codec::read_fixed_u16(in));
      OV_TRY(r.climb_x, read_body_i32(in));
      OV_TRY(r.climb_z, read_body_i32(in));
      OV_TRY(r.climb_2, ov_net::codec::read_fixed_u16(in));
      return {};
    }
    default:
      // `kGroupOrder` holds just the groups 0 to 9, which all have a case, so wire data does not
      // lead here; a group added to the order without a case does.
      ov_base::fatal("remote beings: no wire group {}", group);
  }
}

// The baseline's record of `id`, or none.
const RemoteBodyRecord* baseline_body(std::span<const RemoteBodyRecord> base, std::uint32_t id) {
  const auto it = std::lower_bound(base.begin(), base.end(), id,
                                   [](const RemoteBodyRecord& r, std::uint32_t k) { return r.id < k; });
  // The search yields the first record whose id is not below `id`, which may be a later being,
  // hence the comparison. The pointer looks into the baseline's storage, so the caller copies the
  // record before changing it.
  return it != base.end() && it->id == id ? &*it : nullptr;
}

Decoded<void> read_changed_bodies(Cursor& in, std::span<const RemoteBodyRecord> base, std::uint32_t tick_delta,
                                  std::vector<RemoteBodyRecord>& changes) {
  std::uint32_t id = 0;
  for (;;) {
    std::uint32_t step = 0;
    OV_TRY(id, next_body_id(in, id, step));
    // Since 0 ends the list, the steps before it are positive: ids rise strictly, none appears
    // twice and none is 0.
    if (step == 0) return {};
    RemoteBodyRecord record;
    if (const RemoteBodyRecord* held = baseline_body(base, id)) record = *held;
    record.id = id;
    // Ageing comes before the groups are read, so that a combat group replaces the aged time with
    // the one sent. The other way round, a fresh time would be aged as well.
    record.state_time = aged_state_time(record.state_time, tick_delta);
    OV_TRY(const std::uint32_t mask, ov_net::codec::read_varint_u32(in));
    if (mask > kMaxGroupMask) return std::unexpected(DecodeError::BadValue);
    for (const std::uint32_t group : kGroupOrder) {
      // A mask of 515 has bits 0, 1 and 9 set: position, velocity and pitch are read and the rest
      // stays as the baseline had it.
      if ((mask & (1u << group)) != 0) OV_CHECK(read_body_group(in, group, record));
    }
    changes.push_back(record);
    // Every change ends up in the merged list, so more than it may hold is refused before it grows further.
    if (changes.size() > kMaxRemoteBodies) return std::unexpected(DecodeError::TooLong);
  }
}

// The ids count up from 0 again, independent of the changed list before it. An id the baseline
// lacks has no effect, because the merge looks up only ids it holds.
Decoded<void> read_removed_bodies(Cursor& in, std::vector<std::uint32_t>& removals) {
  std::uint32_t id = 0;
  for (;;) {
    std::uint32_t step = 0;
    OV_TRY(id, next_body_id(in, id, step));
    if (step == 0) return {};
    removals.push_back(id);
  }
}

// The removed ids are read in rising order, so a search by halving finds one.
bool body_removed(const std::vector<std::uint32_t>& removals, std::uint32_t id) {
  return std::binary_search(removals.begin(), removals.end(), id);
}

double body_units(std::uint32_t value, double per_unit) { return static_cast<double>(value) / per_unit; }

std::uint8_t body_flag_bit(std::uint32_t flags, std::uint32_t bit) { return (flags & bit) != 0 ? 1 : 0; }

}  // namespace

double wire_angle(std::uint16_t units) {
  const double angle = static_cast<double>(units) * (2.0 * ov_base::kPi / 65536.0);
  // 49152 units are 3π/2, which comes out as −π/2.
  return angle > ov_base::kPi ? angle - 2.0 * ov_base::kPi : angle;
}

std::uint32_t aged_state_time(std::uint32_t state_time, std::uint32_t tick_delta) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Tested before the multiplication, which would wrap from a delta of 42949673 on. A wrapped tick
  // difference such as 0xFFFFFFFF therefore saturates too.
  if (tick_delta > kMax / kStateTimePerTick) return kMax;
  const std::uint32_t add = tick_delta * kStateTimePerTick;
  // Compares with the room left instead of adding first: for 4294967200 and an `add` of 100 the
  // limit is 4294967195, so the result saturates rather than wrapping to a small time.
  return state_time > kMax - add ? kMax : state_time + add;
}

view::EntityView view_of(const RemoteBodyRecord& r) {
  view::EntityView v;
  v.id = r.id;
  v.kind = r.kind;
  v.voice = view::voice_byte_of(r.kind);
  v.size = view::size_byte_of(r.kind);
  v.pos = {r.x / 1000.0, r.y / 1000.0, r.z / 1000.0};
  v.vel = {r.vx / 100.0, r.vy / 100.0, r.vz / 100.0};
  v.heading = wire_angle(r.heading);
  v.radius = body_units(r.radius, 1000.0);
  v.body_flag = body_flag_bit(r.flags, kFlagOnGround);
  // Ground speed only, so a fall does not count: velocities of 3 along x and 4 along z give 5
  // whatever y is.
  v.speed = std::sqrt(v.vel[0] * v.vel[0] + v.vel[2] * v.vel[2]);
  v.player_value = wire_angle(r.pitch);
  v.health = {static_cast<double>(r.health), static_cast<double>(r.health_max)};
  v.footing_value = body_units(r.water_depth, 1000.0);
  v.footing_b2 = body_flag_bit(r.flags, kFlagSwimming);
  v.footing_b4 = r.in_cave;
  v.footing_b5 = body_flag_bit(r.flags, kFlagSliding);
  if (r.opt_1 != 0) v.foe_mark = r.opt_1 - 1;
  // Codes are one above the state so that 0 can mean the part is absent: code 10 is state 9, code
  // 0 becomes `kNoPart`.
  v.state = r.combat_code == 0 ? view::kNoPart : static_cast<std::uint8_t>(r.combat_code - 1);
  v.foe_state = r.foe_code == 0 ? view::kNoPart : static_cast<std::uint8_t>(r.foe_code - 1);
  v.act_time = {body_units(r.state_time, 3000.0), body_units(r.state_length, 3000.0)};
  v.act_value = body_units(r.charge, 255.0);
  v.looks_code = r.gear_look;
  v.combat_b9 = body_flag_bit(r.flags, kFlagBlocking);
  v.combat_b15 = r.weapon;
  v.combat_b16 = r.next_weapon;
  v.combat_b17 = body_flag_bit(r.flags, kFlagSheathed);
  v.combat_b19 = body_flag_bit(r.flags, kFlagAiming);
  v.combat_b20 = body_flag_bit(r.flags, kFlagCrouching);
  v.combat_b21 = body_flag_bit(r.flags, kFlagSprinting);
  v.combat_b4 = r.combo;
  v.foe_b = body_flag_bit(r.flags, kFlagFoeFirst);
  // `k` from 0 to 3 takes bits 11 to 14; bit 10 went to `foe_b` and bit 15 goes to `foe_busy`.
  for (std::uint32_t k = 0; k < 4; ++k) v.foe_flags[k] = body_flag_bit(r.flags, kFlagFoeFirst << (k + 1));
  v.foe_busy = body_flag_bit(r.flags, kFlagFoeFirst << 5);
  v.mind_flag = body_flag_bit(r.flags, kFlagMind);
  // An absent part is its marker 255 with its other fields 0, as the client view writes it in a local game.
  if ((r.flags & kFlagHorseValid) != 0) {
    v.horse_state = r.horse_state;
    v.horse_pair = {r.horse_speed / 100.0, r.horse_turn / 1000.0};
    // The byte is reread as signed before scaling: 156 is -100, so -1.0.
    v.horse_value = static_cast<std::int8_t>(r.horse_sidestep) / 100.0;
    v.horse_u32 = r.horse_passenger;
    v.horse_b = r.horse_gait;
  }
  if ((r.flags & kFlagClimbValid) != 0) {
    v.climb_state = r.climb_mode;
    v.climb_progress = body_units(r.climb_progress, 65535.0);
    v.climb_heading = wire_angle(r.climb_heading);
    v.climb_a = r.climb_x / 1000.0;
    v.climb_b = r.climb_z / 1000.0;
    v.climb_c = body_units(r.climb_2, 65535.0);
  }
  if (r.boat != 0) {
    v.aboard = 1;
    v.aboard_id = r.boat - 1;
    v.aboard_b = r.seat;
  }
  v.partner = r.mount;
  v.rider_b = body_flag_bit(r.flags, kFlagPassenger);
  if (r.social_code != 0) {
    v.social = 1;
    v.social_code = static_cast<std::uint8_t>(r.social_code - 1);
  }
  return v;
}

// Uses the same divisors as `view_of`, so Body and view agree when written. Reckoning later moves
// the Body alone.
components::Body body_of(const RemoteBodyRecord& r) {
  return components::Body{.x = r.x / 1000.0,
                          .y = r.y / 1000.0,
                          .z = r.z / 1000.0,
                          .vx = r.vx / 100.0,
                          .vy = r.vy / 100.0,
                          .vz = r.vz / 100.0,
                          .heading = wire_angle(r.heading),
                          .radius = body_units(r.radius, 1000.0),
                          .on_ground = body_flag_bit(r.flags, kFlagOnGround)};
}

riding::Rider rider_of(const RemoteBodyRecord& r) {
  // On a horse's record `mount` names its rider, so taking it for other kinds would make the horse
  // ride its own rider.
  return riding::Rider{.horse = r.kind == components::kKindPlayer ? r.mount : 0u,
                       .passenger = (r.flags & kFlagPassenger) != 0};
}

bool stationary_of(const RemoteBodyRecord& r) {
  if (r.kind == components::kKindPerson) return true;
  if (r.foe_code == 0) return false;
  const std::uint32_t foe_state = r.foe_code - 1u;
  // State 13 depends on the velocity as well, so a foe can gain or lose the marker without
  // changing state.
  return foe_state == 7 || foe_state == 9 || (foe_state == 13 && r.vx == 0 && r.vz == 0);
}

// `base` must not view `out` or `changes`, as both are emptied before the baseline is read.
Decoded<void> decode_bodies(Cursor& in, std::span<const RemoteBodyRecord> base, std::uint32_t tick_delta,
                            std::vector<RemoteBodyRecord>& out, std::vector<RemoteBodyRecord>& changes,
                            std::vector<std::uint32_t>& removals) {
  out.clear();
  changes.clear();
  removals.clear();
  OV_CHECK(read_changed_bodies(in, base, tick_delta, changes));
  OV_CHECK(read_removed_bodies(in, removals));
  // Merge by id: changed records replace or join the baseline's, removed ones drop out, the rest are carried
  // and aged. A removed id that also has a changed record keeps the changed record.
  auto changed = changes.begin();
  // Both lists ascend, so one pass keeps the result ascending. With a baseline of 3, 5, 8, changes
  // 4, 5 and removal 8, it carries 3, puts 4 in before 5, takes the changed 5 and drops 8.
  for (const RemoteBodyRecord& held : base) {
    while (changed != changes.end() && changed->id < held.id) out.push_back(*changed++);
    if (changed != changes.end() && changed->id == held.id) {
      out.push_back(*changed++);
      continue;
    }
    if (body_removed(removals, held.id)) continue;
    RemoteBodyRecord carried = held;
    // Changed records were aged while being read, so every record of the result is aged once.
    carried.state_time = aged_state_time(carried.state_time, tick_delta);
    out.push_back(carried);
  }
  // What remains has ids above the baseline's last one, or is the whole list when the baseline is
  // empty.
  out.insert(out.end(), changed, changes.end());
  // Needed besides the limit on the changes, since carried records count too: 65536 carried and
  // one new being are too many.
  if (out.size() > kMaxRemoteBodies) return std::unexpected(DecodeError::TooLong);
  return {};
}

void spawn_or_update_body(ov_ecs::World& world, const RemoteBodyRecord& record) {
  const view::EntityView view = view_of(record);
  const components::Body body = body_of(record);
  const riding::Rider rider = rider_of(record);
  const bool stationary = stationary_of(record);
  const ids::Ids& ids = world.resource<ids::Ids>();
  const auto found = ids.map.find(record.id);
  if (found == ids.map.end()) {
    const ov_ecs::Entity entity =
        world.spawn(components::Id{record.id}, components::Kind{record.kind}, body, Remote{view}, Reckoned{}, rider);
    if (stationary) world.insert(entity, components::Stationary{});
    // Without this entry the next record of the same id would spawn a second entity.
    world.resource_mut<ids::Ids>().map.try_emplace(record.id, entity);
    return;
  }
  const ov_ecs::Entity entity = found->second;
  if (!world.contains(entity)) {
    ov_base::fatal("remote beings: the id {} names the entity {}, which no longer exists", record.id, entity);
  }
  if (auto* held = world.get_mut<components::Body>(entity)) *held = body;
  if (auto* held = world.get_mut<Remote>(entity)) held->view = view;
  if (auto* held = world.get_mut<riding::Rider>(entity)) *held = rider;
  // The body now stands where the record puts it, so the allowance starts afresh; otherwise a
  // being that had used it up would stay still between later snapshots.
  if (auto* held = world.get_mut<Reckoned>(entity)) held->seconds = 0.0;
  const bool marked = world.has<components::Stationary>(entity);
  if (stationary && !marked) world.insert(entity, components::Stationary{});
  if (!stationary && marked) world.remove<components::Stationary>(entity);
}

// Each run is one tick. The velocity comes from the stored view, not from the Body, and height is
// left as sent.
void reckon_remote_bodies(ov_ecs::Query<components::Body&, const Remote&, Reckoned&> bodies) {
  bodies.each([](components::Body& body, const Remote& remote, Reckoned& reckoned) {
    const view::EntityView& v = remote.view;
    double limit = kReckonLimit;
    // A dodge is carried only for what is left of it.
    if (v.state == fighting::kCombatDodge && v.act_time[1] > 0.0)
      limit = ov_base::clamp(v.act_time[1] - v.act_time[0], 0.0, kReckonLimit);
    // Tested before the move, so the last step may pass the limit by less than a tick. A dodge of
    // 0.5 s that is 0.35 s old has 0.15 s left and gets five steps; one past its length gets none.
    if (reckoned.seconds >= limit) return;
    if (v.vel[0] == 0.0 && v.vel[2] == 0.0) return;
    reckoned.seconds += kTickSeconds;
    body.x += v.vel[0] / kTicksPerSecond;
    body.z += v.vel[2] / kTicksPerSecond;
  });
}

}  // namespace ov_sim::net::replica
