// This file defines the client's copy of an online game's simulation, the replica: the resource `Replica`
// that a replica world holds between snapshots, `SnapshotState`, the decoded form of one snapshot (which later
// snapshots are coded against), and `apply_snapshot`, the one call that writes a snapshot from the server into
// the replica world and replays the inputs the server has not yet taken into account.
//
//   ov_sim::Simulation sim = ov_sim::net::replica::build_schedule(record, own_id);    // schedule.hpp
//   ... every tick: the play flow queues its input in `pending_inputs` and steps `sim` ...
//   const std::uint8_t result = apply_snapshot(sim, tick, base_tick, acked_input, bytes);
//   if (result != kApplied) { ... 0 to 6: malformed, 9: base not held, 10: stale ... }
//
// The snapshot's sections are read in sections.hpp; the remote beings are in remote.hpp, the component rows
// of the player's own record in components.hpp, the world lists (sections 5 to 19) in world_lists.hpp, the
// events (section 21) in event_wire.hpp, the player's trade (section 22) in own_trade.hpp, his law (section 23) in
// own_law.hpp.
#pragma once

#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/net/own.hpp"
#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"
#include "ov_sim/net/replica/own_law.hpp"
#include "ov_sim/net/replica/own_trade.hpp"
#include "ov_sim/net/replica/people_list.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/net/replica/world_lists.hpp"
#include "ov_sim/records/people_path.hpp"
#include "ov_sim/resources.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {

// The results of `apply_snapshot` besides the codec's error codes 0 to 6.
inline constexpr std::uint8_t kApplied = 255;
inline constexpr std::uint8_t kNoBaseline = 9;  // the base tick's state is not held
inline constexpr std::uint8_t kStale = 10;      // the tick is not newer than the last applied one

// How many snapshot states the ring holds; the state of tick t lives in slot t mod kRingSize.
inline constexpr std::size_t kRingSize = 32;
// The most inputs the play flow queues; the queue is made with room for one more.
inline constexpr std::size_t kMaxPendingInputs = 120;
// The first id the replica hands out itself, far above the server's ids.
inline constexpr std::uint32_t kLocalIdBase = 1U << 30;
// The component slots of the player's own record and of the player's horse.
inline constexpr std::uint32_t kOwnSlots = 14;
inline constexpr std::uint32_t kOwnHorseSlots = 5;
// The display offset snaps to the prediction past this length, metres.
inline constexpr double kMaxOffset = 3.0;
// The offset's fade per tick: the usual one, and the slower one after mounting or leaving a horse.
inline constexpr double kOffsetDecay = 0.8;
inline constexpr double kOffsetDecayHorse = 0.9;

// The component record of one entity: the payload bytes of its components, one range per slot. The reader
// calls the entity's id `stamp`: the id is what a kept slot is checked against. Empty (id 0, mask 0) when the
// section is absent.
using OwnRecord = own::OwnParts;

// The decoded state of one snapshot; also the baseline that later snapshots are coded against. Its lists are
// cleared, not freed, between uses, except the people and their points, which states share (people_list.hpp):
// a state lets go of them when it is cleared.
struct SnapshotState {
  OwnRecord own;                          // section 2: the local player's components
  OwnRecord own_horse;                    // section 3: the components of the local player's horse
  std::vector<RemoteBodyRecord> bodies;   // section 4, ascending by id
  std::array<KeyedList, kWorldLists> lists{};  // sections 5 to 18, each ascending by id
  std::array<std::uint32_t, 3> totals{};  // section 19's three range totals, carried from the baseline
  PeopleList people;                      // section 20, ascending by id
  RouteRuns people_points;                // the people's route points, each person one contiguous run
  std::uint64_t day_bits = 0;             // section 1: the bits of the time of day (an f64 in [0, 1))
  std::uint32_t tick = 0;                 // the snapshot's tick; 0 for a state that holds none
  std::uint32_t clock_value = 0;          // section 1: the people's day count
  OwnTrade trade;                         // section 22: the player's talk and shop
  OwnLaw law;                             // section 23: the player's standing with the law

  // Empties every list and clears the clock and records, keeping the storage of the lists that are the
  // state's own.
  void clear();
};

// One queued input of the local player: its number, which the server acknowledges, and the tick's record.
struct PendingInput {
  std::uint32_t number = 0;
  resources::PlayerInput input{};
};

// The replica's resource between snapshots. Taken out of the world while a snapshot is applied.
struct Replica {
  std::array<SnapshotState, kRingSize> ring{};  // recently applied states, tick t in slot t mod 32
  SnapshotState scratch;                        // spare state whose storage the next application reuses; holds no
                                                // people or points (they belong to the states that share them)
  SnapshotState empty_state;                    // every list empty, tick 0: the baseline of base tick 0
  std::vector<RemoteBodyRecord> body_changes;   // section 4's changed records, while decoding
  std::vector<std::uint32_t> body_removals;     // section 4's removed ids, while decoding
  std::vector<std::uint32_t> body_ids;          // remote beings written into the world last time, ascending
  std::vector<PendingInput> pending_inputs;     // not yet acknowledged, oldest first; room for 121
  std::vector<events::Event> replayed_events;   // raised while inputs were replayed
  ov_net::codec::Bytes match_scratch;           // the component rows' `matches` buffer
  std::vector<std::uint32_t> removed_ids;       // removed ids of a keyed list, while decoding
  std::array<std::vector<std::uint32_t>, 3> new_ids;  // ids section 19 added to its three ranges
  std::array<std::set<std::uint32_t>, 2> found_ids;  // `world_data::Found::found` and `rumoured` as sorted sets
  std::vector<events::Event> events;            // events to hand to the world's log after the application
  std::array<double, 3> offset{};               // display offset added to the local player's shown position
  double offset_decay = kOffsetDecay;           // the offset's factor per tick
  std::array<double, 3> correction{};           // how far the last application moved the local player
  std::uint32_t own_id = 0;                     // the local player's simulation id
  std::uint32_t last_tick = 0;                  // tick of the last applied snapshot; 0 before the first
  std::uint32_t own_horse_id = 0;               // the local player's horse as the server assigns it; 0 none

  // A replica of the player `own_id` with nothing applied yet.
  static Replica fresh(std::uint32_t own_id);
};

// Decodes `bytes` (the snapshot of tick `tick` coded against the state of `base_tick`, 0 for none), writes it
// into the replica world, drops the inputs up to `acked_input` and replays the rest through the replica
// schedule. Returns kApplied, the codec's error code (0 to 6) of a malformed snapshot, kNoBaseline or
// kStale; what a failure leaves is said at each step in replica.cpp. The world must hold a `Replica`, or the
// program stops with "apply_snapshot on a replica".
std::uint8_t apply_snapshot(Simulation& sim, std::uint32_t tick, std::uint32_t base_tick,
                            std::uint32_t acked_input, std::span<const std::uint8_t> bytes);

// The bytes the ring's states and the scratch state hold: each state's own lists (their capacity) and the
// people, route points and pages that states share, each counted once. A measure for tests and tools.
std::size_t held_bytes(const Replica& replica);

}  // namespace ov_sim::net::replica
