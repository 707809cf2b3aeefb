// This file defines the scripted channel between a host and its replica that the replica's script tests run:
// host and replica side by side in one process, the host stepping with the client's inputs and writing a
// snapshot each tick against the tick the client reported; the bytes travel as parts over a scripted channel
// (late, lost, reversed, duplicated, cut off) and are joined by `Parts` before `apply_snapshot`. Header-only,
// so that it needs no more libraries than the tests that include it.
//
//   const ScriptRun run = run_script({.name = "latency", .latency = 3});
//   EXPECT_EQ(count(run, ov_sim::net::replica::kApplied), kTicks - 3);
//
// The host keeps its events (`HostEvents`), so every snapshot carries the events of the ticks after the base
// tick; `ScriptRun` holds the host's events and the ones the replica received, both in wire form.
#pragma once

#include "ov_base/testing/counting_new.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_base/testing/counting_new.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_sim/testing/sample_events.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_sim/world_data.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ov_host::testing::replica_script {

namespace codec = ov_net::codec;
using ov_sim::net::replica::apply_snapshot;
using ov_sim::net::replica::build_schedule;
using ov_sim::net::replica::kApplied;
using ov_sim::net::replica::kMaxPendingInputs;
using ov_sim::net::replica::kRingSize;
using ov_sim::net::replica::Replica;

// How the channel treats the snapshots of a run.
struct Script {
  const char* name;
  std::uint32_t latency = 0;            // ticks from the host's write to the client's receipt
  std::uint32_t lost_tick = 0;          // the snapshot of this tick loses one part (0: none)
  bool reverse_and_repeat = false;      // parts come last first, each twice
  std::uint32_t outage_from = 0;        // snapshots written from this tick ...
  std::uint32_t outage_ticks = 0;       // ... for this many ticks never arrive
  bool optimistic = false;              // the host bases on its last snapshot while the client keeps up
  bool every_kind = false;              // the host also logs one drawn event a tick, kind by kind (t mod 105)
};

// The ticks at which the host does something the replica does not predict.
inline constexpr std::uint32_t kMountTick = 70;
inline constexpr std::uint32_t kTicks = 130;

// The input of tick t: walk, turn, swing, then ride.
inline ov_sim::resources::PlayerInput script_input(std::uint32_t own, std::uint32_t t) {
  ov_sim::resources::PlayerInput input{.player = own};
  input.move_y = t < 20 ? 1.0 : 0.6;
  input.move_x = t >= 30 && t < 40 ? 0.5 : 0.0;
  input.yaw = 0.02 * t;
  input.sprint = t >= 10 && t < 25;
  input.attack = t >= 45 && t < 60;
  input.attack_pressed = t == 45 || t == 52;
  return input;
}

// A small discovery grid, as the realm's installation would lay it out in both worlds.
inline void lay_out_discovery_grid(ov_ecs::World& world) {
  ov_sim::world_data::Found& found = world.resource_mut<ov_sim::world_data::Found>();
  found.side = 8;
  found.cell = 10.0;
  found.origin = -40.0;
  found.explored.assign(8, 0);
}

// The world lists of the host change as a game's would: loot dropped and taken, chests opened, boats rowed,
// a shot in flight, a grave and its funeral, the trader coming and going, doors, looks, animals, discoveries.
inline void churn_world_lists(ov_ecs::World& host, std::uint32_t own, std::uint32_t other, std::uint32_t t) {
  auto& loot = host.resource_mut<ov_sim::belongings::Loot>().list;
  if (t == 5) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      loot.push_back({.x = 60.0 + k, .y = 0.25, .z = -70.0, .timer = 0.0, .id = 900 + k, .count = 2 + k, .value = 7, .kind = static_cast<std::uint8_t>(k + 1)});
    }
  }
  for (ov_sim::belongings::LootDrop& drop : loot) drop.timer += 1.0 / 30.0;
  if (t == 50) loot.erase(loot.begin() + 1);
  auto& chests = host.resource_mut<ov_sim::belongings::Chests>().list;
  if (t == 10) {
    chests.push_back({.x = -55.5, .y = 1.0, .z = 60.25, .heading = 2.5, .id = 920, .tier = 2});
    chests.push_back({.x = -58.0, .y = 1.0, .z = 61.0, .heading = -3.14159, .id = 921, .tier = 0});
  }
  if (t == 60) chests.front().taken = true;
  auto& picked = host.resource_mut<ov_sim::belongings::Picked>().until;
  if (t == 15) picked[33] = 9000;
  if (t == 90) picked.erase(33);
  auto& boats = host.resource_mut<ov_sim::boating::Boats>().list;
  if (t == 2) {
    boats.push_back({.x = 80.0, .z = 80.0, .number = 0});
    boats.push_back({.x = 85.0, .z = 80.0, .number = 1});
  }
  if (t >= 20 && t < 40 && !boats.empty()) {
    boats[1].x += 0.05;
    boats[1].heading = 0.01 * t;
    boats[1].phase = 0.1 * (t % 26);
  }
  if (t == 30 && !boats.empty()) boats[0].seats[1] = other;
  auto& shots = host.resource_mut<ov_sim::fighting::Projectiles>().list;
  if (t == 20) shots.push_back({.x = 90.0, .y = 5.0, .z = 90.0, .vx = 3.0, .id = 940, .owner = own, .shot = 1});
  if (t == 26) shots.clear();
  auto& graves = host.resource_mut<ov_sim::systems::graves::Graves>();
  if (t == 25) {
    graves.graves.push_back({.x = -90.0, .z = -90.0, .heading = 1.0, .serial = 1, .person = 12, .seed = 77, .marker = 2});
    graves.funerals.push_back({.attendees = {}, .since = 25, .serial = 1, .ceremony = 0});
  }
  if (t == 65) graves.funerals.front().ceremony = 1;
  if (t == 85) graves.funerals.clear();
  auto& trader = host.resource_mut<ov_sim::systems::trader::Trader>().trader;
  if (t == 30) trader = ov_sim::systems::trader::TraderRecord{.wares = {4, 9}, .x = 100.0, .z = -100.0, .heading = 0.5, .stock = 1, .open = true};
  if (t == 80) trader->wares = {1, 2, 3, 65};
  if (t == 110) trader.reset();
  auto& doors = host.resource_mut<ov_sim::ground::OpenDoors>().ids;
  if (t == 35) doors.insert({7, 300});
  if (t == 95) doors.erase(7);
  if (t == 40 || t == 100) {
    const ov_ecs::Entity entity = host.resource<ov_sim::ids::Ids>().map.at(other);
    host.get_mut<ov_sim::systems::barber::Looks>(entity)->fields[8] = static_cast<std::uint8_t>(t / 20);
  }
  if (t == 12) {
    host.resource_mut<ov_sim::Wildlife>().animals[5000] = ov_sim::systems::life::WildAnimal{.x = 120.0, .z = 120.0, .life_id = 5000};
  }
  ov_sim::world_data::Found& found = host.resource_mut<ov_sim::world_data::Found>();
  if (t == 45) found.found.push_back(3);
  if (t == 55) {
    found.explored[2] |= 0x11;
    found.found.push_back(1);
  }
  if (t == 75) found.explored[7] |= 0x80;
}

struct ScriptRun {
  std::vector<std::uint8_t> results;        // every apply's result, in order
  std::vector<std::uint64_t> hashes;        // the replica's hash after each applied snapshot
  std::vector<std::uint32_t> unequal;       // applied ticks at zero latency where replica and host differ
  std::vector<std::uint32_t> corrected;     // applied ticks before the mount with a correction not 0
  std::size_t steady_allocations = 0;       // allocations of the applies after warm-up
  std::uint32_t last_tick = 0;
  std::vector<std::uint32_t> lists_unequal;  // applied ticks whose world lists differ from the host's then
  // What the replica's world lists hold at the end.
  std::size_t loot = 0;
  std::vector<std::uint32_t> found;
  std::set<std::uint32_t> doors;
  std::size_t boats = 0;
  bool trader = true;
  std::vector<codec::Bytes> host_events;     // the host's events of the ticks up to `last_tick`, in order, less
                                             // the ones the replica predicts for its own player
  std::vector<codec::Bytes> replica_events;  // the events the applies handed to the replica's log, in order
};

// Whether the replica leaves `event` out of a snapshot because its own player raised it: a predicted kind
// whose first field, written right after the kind, is the player's id.
inline bool predicted_by(const codec::Bytes& written, std::uint8_t kind, std::uint32_t own) {
  if (!ov_sim::net::replica::is_predicted_kind(kind)) return false;
  codec::Cursor c(written);
  (void)codec::read_varint_u64(c);
  const auto first = codec::read_varint_u32(c);
  return first && *first == own;
}

inline ScriptRun run_script(const Script& script) {
  const ov_sim::OptionsRecord record{.seed = 11, .options = {}};
  ov_sim::Simulation host = new_simulation(record);
  ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
  const std::uint32_t own = ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  const std::uint32_t horse = ov_sim::spawn_horse(host.world, 40.0, 40.0, 0.0);
  const std::uint32_t other = ov_sim::spawn_player(host.world, -6.0, 3.0, 2.0, 1.0);
  ov_sim::give_horse(host.world, horse, own);

  ov_sim::Simulation sim = build_schedule(record, own);
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  lay_out_discovery_grid(host.world);
  lay_out_discovery_grid(sim.world);
  std::map<std::uint32_t, std::uint64_t> host_lists;  // the host's world-list hash of each written tick

  snapshot::SnapshotWriter writer(own);
  ov_net::parts::Parts joiner;
  std::multimap<std::uint32_t, codec::host::SnapshotPart> in_flight;  // by the tick they arrive
  std::uint32_t last_sent = 0;
  std::uint32_t sent_before = 0;
  ScriptRun run;
  snapshot::HostEvents& kept = snapshot::keep_host_events(host.world);
  std::vector<std::pair<std::uint32_t, codec::Bytes>> host_events;  // by tick

  for (std::uint32_t t = 1; t <= kTicks; ++t) {
    // The client predicts and reports.
    const ov_sim::resources::PlayerInput input = script_input(own, t);
    Replica& replica = sim.world.resource_mut<Replica>();
    if (replica.pending_inputs.size() >= kMaxPendingInputs) replica.pending_inputs.erase(replica.pending_inputs.begin());
    replica.pending_inputs.push_back({t, input});
    const std::uint32_t reported = replica.last_tick;
    step(sim, input);

    // The host takes the input (the other player walks in circles) and writes.
    if (t == kMountTick) {
      const ov_ecs::Entity knight = host.world.resource<ov_sim::ids::Ids>().map.at(own);
      const ov_ecs::Entity mount = host.world.resource<ov_sim::ids::Ids>().map.at(horse);
      host.world.get_mut<ov_sim::components::Body>(mount)->x = host.world.get<ov_sim::components::Body>(knight)->x + 1.0;
      host.world.get_mut<ov_sim::components::Body>(mount)->z = host.world.get<ov_sim::components::Body>(knight)->z;
      ov_sim::systems::horse::take_reins(
          host.world.resource_mut<ov_sim::events::Events>(),
          {own, host.world.get_mut<ov_sim::components::Body>(knight), host.world.get_mut<ov_sim::riding::Rider>(knight),
           host.world.get_mut<ov_sim::fighting::Combat>(knight), host.world.get_mut<ov_sim::systems::climb::Climber>(knight)},
          {horse, host.world.get_mut<ov_sim::components::Body>(mount), host.world.get_mut<ov_sim::riding::Horse>(mount)});
    }
    host.world.get_mut<ov_sim::components::Body>(host.world.resource<ov_sim::ids::Ids>().map.at(other))->vx = 1.5;
    if (script.every_kind) {
      host.world.resource_mut<ov_sim::events::Events>().log.push_back(
          ov_sim::testing::sample_event(static_cast<std::uint8_t>(t % ov_sim::events::kEventKindCount), t));
    }
    const ov_sim::StepOutput out = step(host, input);
    churn_world_lists(host.world, own, other, t);
    host_lists[t] = snapshot::host_lists_hash(host.world);
    const auto host_tick = static_cast<std::uint32_t>(host.world.resource<ov_sim::SimClock>().ticks);
    kept.record(host_tick, out.events);
    for (const ov_sim::events::Event& event : out.events) {
      codec::Bytes written;
      ov_sim::net::replica::write_event(written, event);
      if (!predicted_by(written, event.kind(), own)) host_events.emplace_back(host_tick, std::move(written));
    }
    std::uint32_t base = reported;
    if (script.optimistic && last_sent != 0 && reported >= sent_before) base = last_sent;
    if (reported != 0 && t - reported > 32) base = 0;
    // The host forgets the events of the ticks the client has reported; a full snapshot carries the rest.
    kept.forget_through(reported);
    const codec::Bytes bytes = writer.write(host.world, base);
    sent_before = last_sent;
    last_sent = t;
    // Parts of 48 bytes, larger when a snapshot would need more than a message's 32 parts.
    const std::size_t part_size = std::max<std::size_t>(48, (bytes.size() + codec::kMaxParts - 1) / codec::kMaxParts);
    std::vector<codec::host::SnapshotPart> parts = ov_host::messages::split_into_parts(bytes, t, base, t, part_size);
    if (t == script.lost_tick && parts.size() > 1) parts.erase(parts.begin() + 1);
    if (script.reverse_and_repeat) {
      std::ranges::reverse(parts);
      std::vector<codec::host::SnapshotPart> twice;
      for (const codec::host::SnapshotPart& part : parts) {
        twice.push_back(part);
        twice.push_back(part);
      }
      parts = std::move(twice);
    }
    const bool cut_off = t >= script.outage_from && t < script.outage_from + script.outage_ticks;
    if (!cut_off) {
      for (codec::host::SnapshotPart& part : parts) in_flight.emplace(t + script.latency, std::move(part));
    }

    // The client takes what arrives.
    const auto [first, last] = in_flight.equal_range(t);
    for (auto it = first; it != last; ++it) {
      const std::optional<ov_net::parts::Joined> joined = joiner.accept(it->second);
      if (!joined) continue;
      // Every ring state has grown to the records' sizes once 32 snapshots have passed since the mount.
      const bool steady = t > kMountTick + kRingSize + 4;
      // The apply puts the log's unread records ahead of the snapshot's events.
      const std::size_t prior = sim.world.resource<ov_sim::events::Events>().log.size();
      const std::size_t allocations_before = ov_base::testing::allocations();
      const std::uint8_t result = apply_snapshot(sim, joined->number, joined->second, joined->third, joined->bytes);
      if (steady) run.steady_allocations += ov_base::testing::allocations() - allocations_before;
      run.results.push_back(result);
      if (result != kApplied) continue;
      const std::vector<ov_sim::events::Event>& log = sim.world.resource<ov_sim::events::Events>().log;
      for (std::size_t i = prior; i < log.size(); ++i) {
        codec::Bytes written;
        ov_sim::net::replica::write_event(written, log[i]);
        run.replica_events.push_back(std::move(written));
      }
      run.hashes.push_back(snapshot::replica_hash(sim.world));
      if (snapshot::replica_lists_hash(sim.world) != host_lists.at(joined->number)) run.lists_unequal.push_back(joined->number);
      if (script.latency == 0 && run.hashes.back() != snapshot::host_hash(host.world, own)) {
        run.unequal.push_back(joined->number);
      }
      const auto& correction = sim.world.resource<Replica>().correction;
      if (joined->number < kMountTick && (correction[0] != 0.0 || correction[1] != 0.0 || correction[2] != 0.0)) {
        run.corrected.push_back(joined->number);
      }
    }
    in_flight.erase(first, last);
  }
  run.last_tick = sim.world.resource<Replica>().last_tick;
  run.loot = sim.world.resource<ov_sim::belongings::Loot>().list.size();
  run.found = sim.world.resource<ov_sim::world_data::Found>().found;
  run.doors = sim.world.resource<ov_sim::ground::OpenDoors>().ids;
  run.boats = sim.world.resource<ov_sim::boating::Boats>().list.size();
  run.trader = sim.world.resource<ov_sim::systems::trader::Trader>().trader.has_value();
  for (auto& [tick, written] : host_events) {
    if (tick <= run.last_tick) run.host_events.push_back(std::move(written));
  }
  return run;
}

inline std::size_t count(const ScriptRun& run, std::uint8_t code) { return static_cast<std::size_t>(std::ranges::count(run.results, code)); }

}  // namespace ov_host::testing::replica_script
