// This file defines the two halves of a snapshot's application: `decode_snapshot`, which reads the tagged
// sections of a snapshot into a new `SnapshotState`, each coded against the same part of the baseline, and
// `spawn_or_update`, which writes a decoded state into the replica world (beings that left, the player's
// horse, the remote beings, the player's own components, the clock). `apply_snapshot` (replica.hpp) runs them
// in turn; nothing of the world is written before the decode has succeeded.
//
// A snapshot is a list of sections, each a tag byte and a body with no length of its own; the tag 0 ends the
// snapshot and must be its last byte. Each tag may come once and in any order:
//
//   1   the clock: the day's fraction as the 8 bytes of an f64, then the day count (u32 varint)
//   2   the player's own record, 14 slots (net/own.hpp's form; its stamp is the entity's id)
//   3   the player's horse, 5 slots: Body, Health, Footing, Horse, Reins
//   4   the remote beings (remote.hpp); absent: the baseline's beings, aged
//   5-18  the world lists (world_lists.hpp), each a keyed list; absent: the baseline's, advanced by its rates
//   19    three id ranges: discovered cells, found landmarks, known sites; absent: the baseline's totals
//   20  the people and their routes; absent: the baseline's people
//   21  the events of the ticks after the last applied snapshot (event_wire.hpp); absent: none
//   22  the player's own trade: his talk and the shop he trades at (own_trade.hpp); absent: the baseline's
//   23  the player's own law: his standing, a watchman's demand, his reports waiting (own_law.hpp); absent:
//       the baseline's
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_sim/net/replica/replica.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace ov_sim::net::replica {

// Section tags.
inline constexpr std::uint8_t kSectionEnd = 0;
inline constexpr std::uint8_t kSectionClock = 1;
inline constexpr std::uint8_t kSectionOwn = 2;
inline constexpr std::uint8_t kSectionOwnHorse = 3;
inline constexpr std::uint8_t kSectionBodies = 4;
inline constexpr std::uint8_t kSectionPeople = 20;
inline constexpr std::uint8_t kSectionEvents = 21;
inline constexpr std::uint8_t kLastSection = 23;

// The most points one person's route may have, and the highest field mask of a person.
inline constexpr std::uint32_t kMaxRoutePoints = 65536;
// The most route points all people of a state may hold together (`TooLong` past it): routes carry over
// between snapshots with their people, so their sum needs a bound of its own beside the people's count
// (`kMaxListRecords`). Room for 32 routes of the longest kind, or 32 points for each of 65536 people.
inline constexpr std::uint64_t kMaxPeoplePoints = std::uint64_t{kMaxRoutePoints} * 32;
inline constexpr std::uint64_t kMaxPersonMask = 4095;

// Reads the sections of `bytes`, the snapshot of tick `tick`, into `state` (cleared by the caller) against
// `baseline`, using `replica`'s working lists. The first fault ends the decode; `state` then holds partial
// content that the caller throws away.
ov_net::codec::Decoded<void> decode_snapshot(std::span<const std::uint8_t> bytes, std::uint32_t tick,
                                             const SnapshotState& baseline, SnapshotState& state,
                                             Replica& replica);

// Reads section 20's body (after its tag) into `state`'s people and points against `baseline`'s, writing
// over whatever the two lists held.
ov_net::codec::Decoded<void> decode_people(ov_net::codec::Cursor& c, std::uint32_t tick,
                                           const SnapshotState& baseline, SnapshotState& state,
                                           std::vector<std::uint32_t>& removed_ids);

// What the spawn-or-update pass reports.
struct PassResult {
  std::optional<ov_net::codec::DecodeError> error;  // a component decoder's fault: the pass stopped there
  bool horse_changed = false;                        // `own_horse_id` changed
};

// Writes `state` into `world`: despawns the remote beings that left, keeps the player's horse, spawns or
// updates every remote being, writes the player's own components and sets the clocks. The people and their
// route points need no writing: the views read them from the newest state of the ring. A component decoder's
// fault stops it; what it wrote before stays written.
PassResult spawn_or_update(ov_ecs::World& world, Replica& replica, const SnapshotState& state);

// The day's fraction as the world keeps it: the f64 of `bits` brought into [0, 1), 0 for NaN or infinity.
double day_phase_of_bits(std::uint64_t bits);

}  // namespace ov_sim::net::replica
