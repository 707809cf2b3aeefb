#include "ov_sim/net/replica/replica.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/sacks.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/step.hpp"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

namespace ov_sim::net::replica {

namespace {

void clear_own_record(OwnRecord& record) {
  record.bytes.clear();
  record.ranges.clear();
  record.stamp = 0;
  record.present = 0;
}

// The local player's position, when the player's entity exists and has a body.
std::optional<std::array<double, 3>> own_player_position(const ov_ecs::World& world, std::uint32_t own_id) {
  const auto entity = find_entity(world, own_id);
  if (!entity) return std::nullopt;
  const components::Body* body = entity->get<components::Body>();
  if (body == nullptr) return std::nullopt;
  return std::array<double, 3>{body->x, body->y, body->z};
}

// Makes `state` the scratch state. Its people and points go at once: what it shares stays with the states that
// still hold it, and what it wrote alone is let go now (its pages freed, its records' slots free for the next
// state) rather than held until the next application.
void to_scratch(Replica& replica, SnapshotState&& state) {
  state.people.clear();
  state.people_points.clear();
  replica.scratch = std::move(state);
}

// Everything after the staleness test, with the resource held out of the world.
std::uint8_t apply_held(Simulation& sim, Replica& replica, std::uint32_t tick, std::uint32_t base_tick,
                        std::uint32_t acked_input, std::span<const std::uint8_t> bytes) {
  ov_ecs::World& world = sim.world;
  if (tick <= replica.last_tick) return kStale;

  SnapshotState state = std::move(replica.scratch);
  replica.scratch = SnapshotState{};
  state.clear();
  state.tick = tick;

  const SnapshotState* baseline = &replica.empty_state;
  if (base_tick != 0) {
    baseline = &replica.ring[base_tick % kRingSize];
    if (baseline->tick != base_tick) {
      to_scratch(replica, std::move(state));
      return kNoBaseline;
    }
  }

  for (std::vector<std::uint32_t>& ids : replica.new_ids) ids.clear();
  replica.events.clear();

  // The new state shares the baseline's people and points and writes its own only where they change: nothing
  // a ring slot reads is written, so a fault from here on leaves every slot as it was.
  if (auto decoded = decode_snapshot(bytes, tick, *baseline, state, replica); !decoded) {
    to_scratch(replica, std::move(state));
    return static_cast<std::uint8_t>(decoded.error());
  }

  // The pass writes the own player's gear: what it held is what a sack of his this snapshot drops holds.
  OwnPack pack;
  note_own_pack(world, replica.own_id, replica.events, pack);
  const std::optional<std::array<double, 3>> before = own_player_position(world, replica.own_id);
  const PassResult pass = spawn_or_update(world, replica, state);
  if (pass.error) {
    to_scratch(replica, std::move(state));
    return static_cast<std::uint8_t>(*pass.error);
  }

  apply_world_lists(world, state.lists, replica.new_ids, replica.found_ids);
  keep_sacks(world, replica.own_id, replica.events, pack);
  apply_own_trade(world, replica.own_id, state.trade);

  std::swap(replica.ring[tick % kRingSize], state);
  to_scratch(replica, std::move(state));
  replica.last_tick = tick;

  std::size_t acked = 0;
  while (acked < replica.pending_inputs.size() && replica.pending_inputs[acked].number <= acked_input) ++acked;
  replica.pending_inputs.erase(replica.pending_inputs.begin(),
                               replica.pending_inputs.begin() + static_cast<std::ptrdiff_t>(acked));

  world.resource_mut<ids::Ids>().next = kLocalIdBase;

  // Events the last prediction raised and nobody has read yet go out ahead of the snapshot's own.
  events::drain_events(world.resource_mut<events::Events>(), replica.replayed_events);
  replica.events.insert(replica.events.begin(), std::make_move_iterator(replica.replayed_events.begin()),
                        std::make_move_iterator(replica.replayed_events.end()));
  replica.replayed_events.clear();

  // The events of replayed ticks are kept back: the player saw them when those ticks were first predicted.
  for (const PendingInput& pending : replica.pending_inputs) {
    set_inputs(world.resource_mut<resources::Inputs>(), pending.input);
    sim.tick_schedule.run(world);
    events::drain_events(world.resource_mut<events::Events>(), replica.replayed_events);
  }

  events::Events& log = world.resource_mut<events::Events>();
  for (events::Event& event : replica.events) log.log.push_back(std::move(event));
  replica.events.clear();

  const std::optional<std::array<double, 3>> after = own_player_position(world, replica.own_id);
  replica.correction = {0.0, 0.0, 0.0};
  if (before && after) {
    for (std::size_t k = 0; k < 3; ++k) replica.correction[k] = (*after)[k] - (*before)[k];
  }
  for (std::size_t k = 0; k < 3; ++k) replica.offset[k] -= replica.correction[k];
  if (pass.horse_changed) replica.offset_decay = kOffsetDecayHorse;

  const double x = replica.offset[0];
  const double y = replica.offset[1];
  const double z = replica.offset[2];
  // A NaN length compares false against the limit, and a NaN offset would never fade: it snaps too.
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length <= kMaxOffset)) {
    replica.offset = {0.0, 0.0, 0.0};
    replica.offset_decay = kOffsetDecay;
  }
  return kApplied;
}

}  // namespace

void SnapshotState::clear() {
  clear_own_record(own);
  clear_own_record(own_horse);
  bodies.clear();
  for (KeyedList& list : lists) list.clear();
  totals = {};
  trade.clear();
  law.clear();
  people.clear();
  people_points.clear();
  day_bits = 0;
  tick = 0;
  clock_value = 0;
}

Replica Replica::fresh(std::uint32_t own_id) {
  Replica replica;
  replica.own_id = own_id;
  replica.pending_inputs.reserve(kMaxPendingInputs + 1);
  return replica;
}

std::uint8_t apply_snapshot(Simulation& sim, std::uint32_t tick, std::uint32_t base_tick, std::uint32_t acked_input,
                            std::span<const std::uint8_t> bytes) {
  if (sim.world.get_resource<Replica>() == nullptr) ov_base::fatal("apply_snapshot on a replica");
  return sim.world.resource_scope<Replica>([&](ov_ecs::World&, Replica& replica) {
    return apply_held(sim, replica, tick, base_tick, acked_input, bytes);
  });
}

std::size_t held_bytes(const Replica& replica) {
  HeldBytes held;
  const auto add_state = [&held](const SnapshotState& state) {
    for (const OwnRecord* record : {&state.own, &state.own_horse}) {
      held.add_bytes(record->bytes.capacity() + record->ranges.capacity() * sizeof(record->ranges[0]));
    }
    held.add_bytes(state.bodies.capacity() * sizeof(RemoteBodyRecord));
    for (const KeyedList& list : state.lists) {
      held.add_bytes(list.ids.capacity() * sizeof(list.ids[0]) + list.fields.capacity() * sizeof(list.fields[0]));
    }
    held.add(state.people);
    held.add(state.people_points);
  };
  for (const SnapshotState& state : replica.ring) add_state(state);
  add_state(replica.scratch);
  return held.total() + sizeof(Replica);
}

}  // namespace ov_sim::net::replica
