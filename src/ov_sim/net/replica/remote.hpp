// This file defines the remote beings of a replica world: every being of the service's simulation that the
// replica shows with a body of its own but does not predict (other players, horses, foes; not the local
// player nor its horse). Each arrives as one `RemoteBodyRecord` of snapshot section 4, coded against the
// baseline's records (`decode_bodies`), and becomes an entity with `Remote` (its view), `Reckoned`, a Body, a
// Rider and, when it holds its place, the `Stationary` marker (`spawn_or_update_body`). Between snapshots
// `reckon_remote_bodies` carries the bodies along their last velocity for a limited time.
//
// Section 4 on the wire (after its tag), all varints LEB128:
//
//   changed records:  { id step (u32, > 0), group mask (u32, <= 1023), the groups of the mask } ... 0
//   removed ids:      { id step (u32, > 0) } ... 0
//
// Ids rise by their steps from 0. Groups are read in the order 0, 1, 2, 9, 3, 4, 5, 6, 7, 8 (see
// `kGroupOrder`); a record starts from the baseline's record of its id (or zeros), its `state_time` aged by
// 100 a tick of delta. docs/replication.md maps the record's fields onto `EntityView`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/riding.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_sim::net::replica {

using ov_net::codec::Cursor;
using ov_net::codec::Decoded;

// The wire groups of a record, by mask bit.
inline constexpr std::uint32_t kGroupPosition = 0;
inline constexpr std::uint32_t kGroupVelocity = 1;
inline constexpr std::uint32_t kGroupHeading = 2;
inline constexpr std::uint32_t kGroupHealth = 3;
inline constexpr std::uint32_t kGroupCombat = 4;
inline constexpr std::uint32_t kGroupFlags = 5;
inline constexpr std::uint32_t kGroupShape = 6;
inline constexpr std::uint32_t kGroupHorse = 7;
inline constexpr std::uint32_t kGroupClimb = 8;
inline constexpr std::uint32_t kGroupPitch = 9;
// The order in which the groups of a record follow one another on the wire.
inline constexpr std::array<std::uint32_t, 10> kGroupOrder{0, 1, 2, 9, 3, 4, 5, 6, 7, 8};
// The largest group mask.
inline constexpr std::uint32_t kMaxGroupMask = 1023;
// The most beings the replica holds (`TooLong` past it). Each being is an entity of the replica world and the
// list carries over between snapshots, each of which may add to it, so a server could otherwise grow the
// world for ever. The bound of the other world lists: far above the persons, foes and beasts of a
// realm and its 16 players.
inline constexpr std::size_t kMaxRemoteBodies = 65536;

// The bits of `RemoteBodyRecord::flags`.
inline constexpr std::uint32_t kFlagOnGround = 1u << 0;
inline constexpr std::uint32_t kFlagCrouching = 1u << 1;
inline constexpr std::uint32_t kFlagSprinting = 1u << 2;
inline constexpr std::uint32_t kFlagSwimming = 1u << 3;
inline constexpr std::uint32_t kFlagSliding = 1u << 4;
inline constexpr std::uint32_t kFlagPassenger = 1u << 5;
inline constexpr std::uint32_t kFlagMind = 1u << 6;
inline constexpr std::uint32_t kFlagBlocking = 1u << 7;
inline constexpr std::uint32_t kFlagSheathed = 1u << 8;
inline constexpr std::uint32_t kFlagAiming = 1u << 9;
inline constexpr std::uint32_t kFlagFoeFirst = 1u << 10;  // bits 10 to 15: a foe's six flags
inline constexpr std::uint32_t kFlagHorseValid = 1u << 16;
inline constexpr std::uint32_t kFlagClimbValid = 1u << 17;
inline constexpr std::uint32_t kMaxFlags = 0x3FFFF;

// State time in the record's unit: 1/3000 s, so 100 a tick.
inline constexpr std::uint32_t kStateTimePerTick = 100;

// One remote being as section 4 carries it, in wire units. Fields are grouped by the mask bit that carries
// them; a new being's fields not yet sent are 0.
struct RemoteBodyRecord {
  std::uint32_t id = 0;  // simulation id, never 0
  // group 0: position, millimetres
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  // group 1: velocity, centimetres per second
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t vz = 0;
  std::uint16_t heading = 0;  // group 2: 2π/65536 radians
  std::uint16_t pitch = 0;    // group 9: the same units
  // group 3
  float health = 0.0f;
  float health_max = 0.0f;
  // group 4
  std::uint8_t combat_code = 0;    // 0 no Combat; v: combat state v - 1 (0 to 14)
  std::uint8_t foe_code = 0;       // 0 not a foe; v: foe state v - 1 (0 to 15)
  std::uint32_t state_time = 0;    // 1/3000 s; aged by 100 a tick when carried
  std::uint32_t state_length = 0;  // 1/3000 s
  std::uint8_t charge = 0;         // 1/255
  std::uint8_t weapon = 0;
  std::uint8_t next_weapon = 0;
  std::uint32_t gear_look = 0;
  std::uint8_t combo = 0;
  std::uint32_t flags = 0;  // group 5: kFlag* bits, at most kMaxFlags
  // group 6
  std::uint8_t kind = 0;          // 0 to 6
  std::uint32_t radius = 0;       // millimetres
  std::uint32_t opt_1 = 0;        // 0 none; v: the foe mark v - 1
  std::uint32_t water_depth = 0;  // millimetres
  std::uint8_t in_cave = 0;
  std::uint32_t social_code = 0;  // 0 none; v: the social code byte v - 1 (at most 256)
  std::uint32_t mount = 0;        // a rider's horse or a horse's rider; 0 none
  std::uint32_t boat = 0;         // 0 not aboard; v: boat index v - 1
  std::uint8_t seat = 0;
  // group 7 (meaningful with kFlagHorseValid)
  std::uint8_t horse_gait = 0;
  std::int32_t horse_speed = 0;     // centimetres per second
  std::int32_t horse_turn = 0;      // thousandths of a radian per second
  std::uint8_t horse_state = 0;     // 0 to 4
  std::uint8_t horse_sidestep = 0;  // a signed byte, hundredths
  std::uint32_t horse_passenger = 0;
  // group 8 (meaningful with kFlagClimbValid)
  std::uint8_t climb_mode = 0;       // 0 to 6
  std::uint16_t climb_progress = 0;  // 1/65535
  std::uint16_t climb_heading = 0;   // 2π/65536 radians
  std::int32_t climb_x = 0;          // millimetres
  std::int32_t climb_z = 0;
  std::uint16_t climb_2 = 0;  // 1/65535

  friend bool operator==(const RemoteBodyRecord&, const RemoteBodyRecord&) = default;
};

// A replicated being's view as the last applied snapshot gave it; the client view copies it whole.
struct Remote {
  view::EntityView view{};
  friend bool operator==(const Remote&, const Remote&) = default;
};

// The seconds by which dead reckoning has moved the being since its record was last written; 0 when written.
struct Reckoned {
  double seconds = 0.0;
  friend bool operator==(const Reckoned&, const Reckoned&) = default;
};

// The most seconds a remote body is carried forward after its last record.
inline constexpr double kReckonLimit = 0.6;

// An angle in 2π/65536 radians as radians in (−π, π]: 32768 is π, 32769 just above −π.
double wire_angle(std::uint16_t units);

// The view the replica writes for a record (every field of `Remote`).
view::EntityView view_of(const RemoteBodyRecord& record);
// The Body a record stands for.
components::Body body_of(const RemoteBodyRecord& record);
// The Rider a record stands for: the mount for a person (kind 0), else none; `passenger` from flags bit 5.
riding::Rider rider_of(const RemoteBodyRecord& record);
// Whether the being holds its place: kind 1, or foe state 7 or 9, or foe state 13 with no ground velocity.
bool stationary_of(const RemoteBodyRecord& record);

// Adds 100 a tick of `tick_delta` to a carried `state_time`, saturating at 0xFFFFFFFF.
std::uint32_t aged_state_time(std::uint32_t state_time, std::uint32_t tick_delta);

// Reads section 4 (after its tag) against the baseline's `base` (ascending by id) and fills `out` (emptied
// first) with the new state's records, ascending by id. `changes` and `removals` are working lists kept by
// the caller and reused (cleared, not freed). `tick_delta` is the snapshot's tick less the baseline's, with
// wrap-around. An absent section is read from the bytes 00 00.
//
// Errors: `Truncated` and `BadVarint` from the readers; `BadValue` for an id step past 0xFFFFFFFF, a mask
// above 1023, a byte above its range, flags above 0x3FFFF, a social code above 256, or a position or velocity
// sum outside the i32 range. After an error `out` is unspecified.
Decoded<void> decode_bodies(Cursor& in, std::span<const RemoteBodyRecord> base, std::uint32_t tick_delta,
                            std::vector<RemoteBodyRecord>& out, std::vector<RemoteBodyRecord>& changes,
                            std::vector<std::uint32_t>& removals);

// Writes one record to the replica world: spawns the being (Id, Kind, Body, Remote, Reckoned 0, Rider and
// Stationary when it holds its place) and records its id in `ov_sim::ids::Ids`, or, when the id names an
// entity, overwrites the Body, Remote and Rider it has, sets Reckoned to 0, and inserts or removes
// Stationary. An id whose entity no longer exists stops the program.
void spawn_or_update_body(ov_ecs::World& world, const RemoteBodyRecord& record);

// Carries every remote body along its view's ground velocity, 1/30 s a run, until `Reckoned` reaches its
// limit: kReckonLimit, or what is left of a dodge (combat state 9 with a positive length). A being whose
// velocity x and z are both 0 is left alone. Allocates nothing.
void reckon_remote_bodies(ov_ecs::Query<components::Body&, const Remote&, Reckoned&> bodies);

}  // namespace ov_sim::net::replica
