// This file defines the scripted channel between a host and its replica that the replica's script tests run:
// host and replica side by side in one process, the host stepping with the client's inputs and writing a
// snapshot each tick against the tick the client reported; the bytes travel as parts over a scripted channel
// (late, lost, reversed, duplicated, cut off) and are joined by `Parts` before `apply_snapshot`. Header-only,
// so that it needs no more libraries than the tests that include it.
//
//   const ScriptRun run = run_script({.name = "latency", .latency = 3});
//   EXPECT_EQ(count(run, net::replica::kApplied), kTicks - 3);
//
// The host keeps its events (`HostEvents`), so every snapshot carries the events of the ticks after the base
// tick; `ScriptRun` holds the host's events and the ones the replica received, both in wire form.
#pragma once

#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"
#include "ov_net/testing/server_encoder.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_sim/testing/event_section_writer.hpp"
#include "ov_sim/testing/snapshot_writer.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's hooks, called on every allocation and release (its header is not installed here).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ov_sim::testing::replica_script {

namespace codec = ov_net::codec;
using net::replica::apply_snapshot;
using net::replica::build_schedule;
using net::replica::kApplied;
using net::replica::kMaxPendingInputs;
using net::replica::kRingSize;
using net::replica::Replica;

// Counts the heap allocations made on this thread while a counter is open (sanitizer builds only: the hook is
// the sanitizer's).
inline thread_local std::size_t g_counted = 0;
inline thread_local bool g_counting = false;
#if defined(__SANITIZE_ADDRESS__)
inline void count_malloc(const volatile void*, std::size_t) {
  if (g_counting) ++g_counted;
}
inline void ignore_free(const volatile void*) {}
#endif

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
inline resources::PlayerInput script_input(std::uint32_t own, std::uint32_t t) {
  resources::PlayerInput input{.player = own};
  input.move_y = t < 20 ? 1.0 : 0.6;
  input.move_x = t >= 30 && t < 40 ? 0.5 : 0.0;
  input.yaw = 0.02 * t;
  input.sprint = t >= 10 && t < 25;
  input.attack = t >= 45 && t < 60;
  input.attack_pressed = t == 45 || t == 52;
  return input;
}

struct ScriptRun {
  std::vector<std::uint8_t> results;        // every apply's result, in order
  std::vector<std::uint64_t> hashes;        // the replica's hash after each applied snapshot
  std::vector<std::uint32_t> unequal;       // applied ticks at zero latency where replica and host differ
  std::vector<std::uint32_t> corrected;     // applied ticks before the mount with a correction not 0
  std::size_t steady_allocations = 0;       // allocations of the applies after warm-up (sanitizer builds)
  std::uint32_t last_tick = 0;
  std::vector<codec::Bytes> host_events;     // the host's events of the ticks up to `last_tick`, in order, less
                                             // the ones the replica predicts for its own player
  std::vector<codec::Bytes> replica_events;  // the events the applies handed to the replica's log, in order
};

// Whether the replica leaves `event` out of a snapshot because its own player raised it: a predicted kind
// whose first field, written right after the kind, is the player's id.
inline bool predicted_by(const codec::Bytes& written, std::uint8_t kind, std::uint32_t own) {
  if (!net::replica::is_predicted_kind(kind)) return false;
  codec::Cursor c(written);
  (void)codec::read_varint_u64(c);
  const auto first = codec::read_varint_u32(c);
  return first && *first == own;
}

inline ScriptRun run_script(const Script& script) {
  const OptionsRecord record{.seed = 11, .options = {}};
  Simulation host = new_simulation(record);
  ground::insert_ground(host.world, PlainWorld{});
  const std::uint32_t own = spawn_player(host.world, 0.0, 3.0, 0.0, 0.0);
  const std::uint32_t horse = spawn_horse(host.world, 40.0, 40.0, 0.0);
  const std::uint32_t other = spawn_player(host.world, -6.0, 3.0, 2.0, 1.0);
  give_horse(host.world, horse, own);

  Simulation sim = build_schedule(record, own);
  ground::insert_ground(sim.world, PlainWorld{});

  SnapshotWriter writer(own);
  ov_net::parts::Parts joiner;
  std::multimap<std::uint32_t, codec::Part> in_flight;  // by the tick they arrive
  std::uint32_t last_sent = 0;
  std::uint32_t sent_before = 0;
  ScriptRun run;
  HostEvents& kept = keep_host_events(host.world);
  std::vector<std::pair<std::uint32_t, codec::Bytes>> host_events;  // by tick

#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer has room for a few hooks only, and other tests count too: the hook goes in once.
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(count_malloc, ignore_free) != 0;
  (void)hooked;
#endif

  for (std::uint32_t t = 1; t <= kTicks; ++t) {
    // The client predicts and reports.
    const resources::PlayerInput input = script_input(own, t);
    Replica& replica = sim.world.resource_mut<Replica>();
    if (replica.pending_inputs.size() >= kMaxPendingInputs) replica.pending_inputs.erase(replica.pending_inputs.begin());
    replica.pending_inputs.push_back({t, input});
    const std::uint32_t reported = replica.last_tick;
    step(sim, input);

    // The host takes the input (the other player walks in circles) and writes.
    if (t == kMountTick) {
      const ov_ecs::Entity knight = host.world.resource<ids::Ids>().map.at(own);
      const ov_ecs::Entity mount = host.world.resource<ids::Ids>().map.at(horse);
      host.world.get_mut<components::Body>(mount)->x = host.world.get<components::Body>(knight)->x + 1.0;
      host.world.get_mut<components::Body>(mount)->z = host.world.get<components::Body>(knight)->z;
      systems::horse::take_reins(
          host.world.resource_mut<events::Events>(),
          {own, host.world.get_mut<components::Body>(knight), host.world.get_mut<riding::Rider>(knight),
           host.world.get_mut<fighting::Combat>(knight), host.world.get_mut<systems::climb::Climber>(knight)},
          {horse, host.world.get_mut<components::Body>(mount), host.world.get_mut<riding::Horse>(mount)});
    }
    host.world.get_mut<components::Body>(host.world.resource<ids::Ids>().map.at(other))->vx = 1.5;
    if (script.every_kind) {
      host.world.resource_mut<events::Events>().log.push_back(
          sample_event(static_cast<std::uint8_t>(t % events::kEventKindCount), t));
    }
    const StepOutput out = step(host, input);
    const auto host_tick = static_cast<std::uint32_t>(host.world.resource<SimClock>().ticks);
    kept.record(host_tick, out.events);
    for (const events::Event& event : out.events) {
      codec::Bytes written;
      write_event(written, event);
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
    std::vector<codec::Part> parts = ov_net::testing::split_into_parts(bytes, t, base, t, part_size);
    if (t == script.lost_tick && parts.size() > 1) parts.erase(parts.begin() + 1);
    if (script.reverse_and_repeat) {
      std::ranges::reverse(parts);
      std::vector<codec::Part> twice;
      for (const codec::Part& part : parts) {
        twice.push_back(part);
        twice.push_back(part);
      }
      parts = std::move(twice);
    }
    const bool cut_off = t >= script.outage_from && t < script.outage_from + script.outage_ticks;
    if (!cut_off) {
      for (codec::Part& part : parts) in_flight.emplace(t + script.latency, std::move(part));
    }

    // The client takes what arrives.
    const auto [first, last] = in_flight.equal_range(t);
    for (auto it = first; it != last; ++it) {
      const std::optional<ov_net::parts::Joined> joined = joiner.accept(it->second);
      if (!joined) continue;
      // Every ring state has grown to the records' sizes once 32 snapshots have passed since the mount.
      const bool steady = t > kMountTick + kRingSize + 4;
      // The apply puts the log's unread records ahead of the snapshot's events.
      const std::size_t prior = sim.world.resource<events::Events>().log.size();
      g_counting = steady;
      g_counted = 0;
      const std::uint8_t result = apply_snapshot(sim, joined->number, joined->second, joined->third, joined->bytes);
      g_counting = false;
      if (steady) run.steady_allocations += g_counted;
      run.results.push_back(result);
      if (result != kApplied) continue;
      const std::vector<events::Event>& log = sim.world.resource<events::Events>().log;
      for (std::size_t i = prior; i < log.size(); ++i) {
        codec::Bytes written;
        write_event(written, log[i]);
        run.replica_events.push_back(std::move(written));
      }
      run.hashes.push_back(replica_hash(sim.world));
      if (script.latency == 0 && run.hashes.back() != host_hash(host.world, own)) {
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
  for (auto& [tick, written] : host_events) {
    if (tick <= run.last_tick) run.host_events.push_back(std::move(written));
  }
  return run;
}

inline std::size_t count(const ScriptRun& run, std::uint8_t code) { return static_cast<std::size_t>(std::ranges::count(run.results, code)); }

}  // namespace ov_sim::testing::replica_script
