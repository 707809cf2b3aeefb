// This file defines the test-only writer of replication snapshots, the form that
// `ov_sim::net::replica::apply_snapshot` reads (the program itself only reads it: the server writes it).
// Host and replica live in one process in tests: the writer looks at a host `Simulation`'s world and writes
// sections 1 (clock), 2 (the player's own record), 3 (the player's horse), 4 (the other beings), 5 to 19 (the
// world lists, world_lists_writer.hpp), 20 (the people), 22 (the player's trade, own_trade_writer.hpp) and 23
// (the player's law, own_law_writer.hpp) as changes against the snapshot it wrote for the base tick the client
// reported.
//
//   SnapshotWriter writer(own_id);
//   ov_sim::step(host, input);                                        // the host takes the client's input
//   const ov_net::codec::Bytes bytes = writer.write(host.world, replica_last_tick);
//   apply_snapshot(replica, writer.tick(), replica_last_tick, acked_input, bytes);
//   EXPECT_EQ(host_hash(host.world, own_id), replica_hash(replica.world));
//
// `write_people` / `write_section` give the lower levels, for tests that break the format on purpose.
//
// Traps of the format:
// - The tag 0 ends a snapshot and must be its last byte; each section tag may come once.
// - A base tick the writer never wrote (or forgot: it keeps the last 64) is written as no base (every
//   record new), so the result must be applied with base tick 0.
// - People are the host's persons within reach of the player's knight (`capture_people`, people_capture.hpp),
//   unless a test hands its own over (`set_people`). A handed person's route must start at the person's own x
//   and z; with flags bit 6 every step must be a multiple of 100; heights only with flags bit 4.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_host/snapshot/world_lists_writer.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_host::snapshot {

using ov_sim::net::replica::PersonRecord;
using ov_sim::net::replica::RemoteBodyRecord;
using ov_sim::net::replica::RoutePoint;

// The component payloads of one entity as sent: its id and one payload per slot (none when absent).
struct SentRecord {
  std::uint32_t id = 0;
  std::vector<std::optional<ov_net::codec::Bytes>> slots;
};

// What one snapshot carried, kept as the base of later ones.
struct SentState {
  std::uint32_t tick = 0;
  SentRecord own;
  SentRecord horse;
  std::vector<RemoteBodyRecord> bodies;  // ascending by id
  std::vector<ov_sim::net::replica::PersonRecord> people;      // ascending by id
  std::vector<ov_sim::net::replica::RoutePoint> points;
  WorldListRecords world;  // sections 5 to 19
  ov_net::codec::Bytes trade;  // section 22's body; empty while the player neither talks nor trades
  ov_net::codec::Bytes law;    // section 23's body; empty only in the state of no snapshot
};

// The record section 4 carries for a host being, in wire units, built from its components.
RemoteBodyRecord body_record(const ov_ecs::World& host, ov_ecs::Entity entity);

// Appends section 20's body for `now` against `base` (the tick `tick` is the snapshot's).
void write_people(ov_net::codec::Bytes& out, std::uint32_t tick, std::span<const ov_sim::net::replica::PersonRecord> base,
                  std::span<const ov_sim::net::replica::RoutePoint> base_points, std::span<const ov_sim::net::replica::PersonRecord> now,
                  std::span<const ov_sim::net::replica::RoutePoint> now_points);

// Appends section 4's body for `now` against `base`, whose state times are aged by `tick_delta` first.
void write_bodies(ov_net::codec::Bytes& out, std::span<const RemoteBodyRecord> base, std::uint32_t tick_delta,
                  std::span<const RemoteBodyRecord> now);

class SnapshotWriter {
 public:
  explicit SnapshotWriter(std::uint32_t own_id) : own_id_(own_id) {}

  // The people section 20 sends from now on in place of the host's, ascending by id, each owning a run of
  // `points`.
  void set_people(std::vector<ov_sim::net::replica::PersonRecord> people, std::vector<RoutePoint> points);

  // The snapshot of `host` as it stands (its tick is the host clock's) against the state written for
  // `base_tick` (0: none). Remembers the state under its tick.
  ov_net::codec::Bytes write(const ov_ecs::World& host, std::uint32_t base_tick);

  // The tick of the last snapshot written.
  std::uint32_t tick() const { return last_tick_; }
  // Whether a snapshot of `tick` is held as a base.
  bool holds(std::uint32_t tick) const { return sent_.contains(tick); }

 private:
  SentState capture(const ov_ecs::World& host, const SentState& base) const;

  std::uint32_t own_id_;
  std::uint32_t last_tick_ = 0;
  bool handed_people_ = false;
  std::vector<PersonRecord> people_;
  std::vector<RoutePoint> points_;
  std::map<std::uint32_t, SentState> sent_;
};

// The determinism hash of a world's replicated state: FNV-1a 64 over the clock's tick and day bits, the
// people's day, the own player's and its horse's masks and component bytes, every other being's view in wire
// units, ascending by id, then the world lists in wire units, in section order: sections 5 to 7, the wild
// animals and beasts of sections 8 and 9 as given (`wild`, `beasts`: a replica keeps them in its newest
// state), sections 10 to 18 and the discoveries.
std::uint64_t replicated_hash(const ov_ecs::World& world, std::uint32_t own_id, std::uint32_t horse_id,
                              std::span<const ov_sim::view::EntityView> others, const KeyedList& wild,
                              const KeyedList& beasts);
// The hash of a host: the other beings as the snapshot writer would send them.
std::uint64_t host_hash(const ov_ecs::World& host, std::uint32_t own_id);
// The hash of a replica: the other beings as their `Remote` views hold them.
std::uint64_t replica_hash(const ov_ecs::World& replica);
// The hash of the world lists alone (`hash_world_lists`): a host's, and a replica's with its newest state's
// wild animals and beasts. Replaying inputs leaves a replica's lists alone, so these agree at any latency.
std::uint64_t host_lists_hash(const ov_ecs::World& host);
std::uint64_t replica_lists_hash(const ov_ecs::World& replica);

}  // namespace ov_host::snapshot
