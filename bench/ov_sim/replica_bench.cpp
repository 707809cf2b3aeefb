// The snapshot application of an online client: 16 players (the client's own and 15 others standing by) and
// 2,000 persons walking 8-point routes. A steady apply takes a snapshot coded against the tick before, in
// which 200 persons changed; the floor it is held against is a copy of the same bytes plus a copy of the
// base's people and route points, which any application must at least read and write. Two more programs show
// the first snapshot (base 0: every person and route sent whole) and a steady apply that replays 120 pending
// inputs through the replica schedule, and one more a steady apply whose changed persons also take new routes.
// `allocs` counts the heap allocations per apply: a steady one makes only the pages listing its changed persons
// (states share everything else, so a changed page cannot be written over in place), plus a buffer for each
// new route.
//
// The steady stream alternates two people states A and B: the bytes of "B against A" and "A against B" do not
// depend on the tick (no route start is re-sent), so two snapshots written once serve every tick.
//
// Two more show a hostile host's crowd, the most the bounds allow (65,536 persons on 32-point routes, 2,097,152
// points): a snapshot that changes one person's route, one that turns one person in every 32, and one that
// turns every person. `ring_mb` is what the ring holds once every slot took such a snapshot.
#include "common/counting_new.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica/sections.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace ov_sim;
using net::replica::PersonRecord;
using net::replica::RoutePoint;

constexpr int kPlayers = 16;
constexpr std::uint32_t kPersons = 2000;
constexpr std::uint32_t kRoutePoints = 8;
constexpr std::uint32_t kChangedEvery = 10;  // 200 of 2,000

// The people of state A, or of B, where every tenth person has turned and changed its pace, and with
// `new_routes` also set off on a route of its own (so that no state can take its baseline's points whole).
void people_state(bool b, bool new_routes, std::vector<PersonRecord>& people, std::vector<RoutePoint>& points) {
  people.clear();
  points.clear();
  for (std::uint32_t i = 0; i < kPersons; ++i) {
    const bool changed = b && i % kChangedEvery == 0;
    const std::int64_t x = 100 * static_cast<std::int64_t>(i % 50) - 2500;
    const std::int64_t z = 100 * static_cast<std::int64_t>(i / 50) - 2000;
    people.push_back({.id = 1000 + i,
                      .flags = 0x01,
                      .x = x,
                      .z = z,
                      .heading = changed ? 9000 : 4000,
                      .route_start = 0,
                      .speed = changed ? 1500 : 1350,
                      .value_8 = 33,
                      .first_point = i * kRoutePoints,
                      .point_count = kRoutePoints});
    for (std::uint32_t k = 0; k < kRoutePoints; ++k) {
      const std::int64_t turn = changed && new_routes ? 40 * static_cast<std::int64_t>(k) : 0;
      points.push_back({x + 150 * static_cast<std::int64_t>(k), z + 70 * static_cast<std::int64_t>(k % 3) + turn,
                        net::replica::kNoHeight});
    }
  }
}

// A host of 16 players, its replica, and the snapshots that drive it.
struct Stream {
  OptionsRecord record{.seed = 9, .options = {}};
  Simulation host = new_simulation(record);
  std::uint32_t own = 0;
  ov_net::codec::Bytes first;      // tick 1, base 0: A whole
  ov_net::codec::Bytes b_after_a;  // tick 2 against 1
  ov_net::codec::Bytes a_after_b;  // tick 3 against 2
  Simulation sim;  // built last: `make` fills the members above

  explicit Stream(bool new_routes = false) : sim(make(new_routes)) {}

  Simulation make(bool new_routes) {
    ground::insert_ground(host.world, PlainWorld{});
    own = spawn_player(host.world, 0.0, 0.0, 0.0, 0.0);
    for (int k = 1; k < kPlayers; ++k) spawn_player(host.world, 2.0 * k, 0.0, 1.0, 0.1 * k);
    Simulation replica = net::replica::build_schedule(record, own);
    ground::insert_ground(replica.world, PlainWorld{});

    ov_host::snapshot::SnapshotWriter writer(own);
    std::vector<PersonRecord> people;
    std::vector<RoutePoint> points;
    people_state(false, new_routes, people, points);
    writer.set_people(people, points);
    step(host, resources::PlayerInput{.player = own});
    first = writer.write(host.world, 0);
    people_state(true, new_routes, people, points);
    writer.set_people(people, points);
    step(host, resources::PlayerInput{.player = own});
    b_after_a = writer.write(host.world, 1);
    people_state(false, new_routes, people, points);
    writer.set_people(people, points);
    step(host, resources::PlayerInput{.player = own});
    a_after_b = writer.write(host.world, 2);
    return replica;
  }

  std::uint8_t apply(std::uint32_t tick, std::uint32_t base, std::uint32_t acked, const ov_net::codec::Bytes& bytes) {
    return net::replica::apply_snapshot(sim, tick, base, acked, bytes);
  }
};

// Applies the alternating stream from tick 2 on; `pending` inputs stay queued and are replayed each time.
void steady(benchmark::State& state, std::size_t pending, bool new_routes = false) {
  Stream s(new_routes);
  if (s.apply(1, 0, 0, s.first) != net::replica::kApplied) std::abort();
  net::replica::Replica& replica = s.sim.world.resource_mut<net::replica::Replica>();
  for (std::size_t k = 0; k < pending; ++k) {
    replica.pending_inputs.push_back({static_cast<std::uint32_t>(k + 1), resources::PlayerInput{.player = s.own}});
  }
  std::uint32_t tick = 1;
  // Settle: every list of every ring slot reaches its size.
  for (int k = 0; k < 40; ++k, ++tick) {
    if (s.apply(tick + 1, tick, 0, tick % 2 == 1 ? s.b_after_a : s.a_after_b) != net::replica::kApplied) std::abort();
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    const std::uint8_t result = s.apply(tick + 1, tick, 0, tick % 2 == 1 ? s.b_after_a : s.a_after_b);
    benchmark::DoNotOptimize(result);
    ++tick;
  }
  state.counters["allocs"] =
      static_cast<double>(ov_bench::allocations() - before) / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(s.b_after_a.size());
}

void BM_SteadyApply(benchmark::State& state) { steady(state, 0); }
BENCHMARK(BM_SteadyApply)->Unit(benchmark::kMicrosecond);

void BM_SteadyApply120Replays(benchmark::State& state) { steady(state, 120); }
BENCHMARK(BM_SteadyApply120Replays)->Unit(benchmark::kMicrosecond);

// The steady apply where the 200 changed persons also set off on new routes each time: every state writes
// its points itself.
void BM_SteadyApplyNewRoutes(benchmark::State& state) { steady(state, 0, true); }
BENCHMARK(BM_SteadyApplyNewRoutes)->Unit(benchmark::kMicrosecond);

// The first snapshot, on a replica built anew each time outside the timing.
void BM_ApplyBaseZero(benchmark::State& state) {
  Stream s;
  for (auto _ : state) {
    state.PauseTiming();
    s.sim = net::replica::build_schedule(s.record, s.own);
    ground::insert_ground(s.sim.world, PlainWorld{});
    state.ResumeTiming();
    const std::uint8_t result = s.apply(1, 0, 0, s.first);
    benchmark::DoNotOptimize(result);
  }
  state.counters["bytes"] = static_cast<double>(s.first.size());
}
BENCHMARK(BM_ApplyBaseZero)->Unit(benchmark::kMicrosecond);

// The floor of a steady apply: the snapshot's bytes copied once, and the base's people and points copied into
// a state whose lists already have room.
void BM_CopyFloor(benchmark::State& state) {
  Stream s;
  if (s.apply(1, 0, 0, s.first) != net::replica::kApplied) std::abort();
  const net::replica::SnapshotState& base = s.sim.world.resource<net::replica::Replica>().ring[1];
  std::vector<std::uint8_t> bytes(s.b_after_a.size());
  const std::vector<PersonRecord> base_people(base.people.begin(), base.people.end());
  const net::replica::RoutePoints base_points = base.people_points.get();
  std::vector<PersonRecord> people(base_people.size());
  net::replica::RoutePoints points = base_points;
  for (auto _ : state) {
    std::memcpy(bytes.data(), s.b_after_a.data(), s.b_after_a.size());
    people.assign(base_people.begin(), base_people.end());
    points.xz.assign(base_points.xz.begin(), base_points.xz.end());
    points.heights.assign(base_points.heights.begin(), base_points.heights.end());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::DoNotOptimize(people.data());
    benchmark::DoNotOptimize(points.xz.data());
    benchmark::DoNotOptimize(points.heights.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMicrosecond);

// The same floor with the copies going round 32 destinations, as the states of the replica's ring do: each
// destination was last written 32 copies ago and has left the caches.
void BM_CopyFloorRing(benchmark::State& state) {
  Stream s;
  if (s.apply(1, 0, 0, s.first) != net::replica::kApplied) std::abort();
  const net::replica::SnapshotState& base = s.sim.world.resource<net::replica::Replica>().ring[1];
  const std::vector<PersonRecord> base_people(base.people.begin(), base.people.end());
  const net::replica::RoutePoints base_points = base.people_points.get();
  struct Copy {
    std::vector<std::uint8_t> bytes;
    std::vector<PersonRecord> people;
    net::replica::RoutePoints points;
  };
  std::vector<Copy> ring(net::replica::kRingSize);
  for (Copy& c : ring) {
    c.bytes.resize(s.b_after_a.size());
    c.people.reserve(base_people.size());
    c.points.xz.reserve(base_points.size());
    c.points.heights.reserve(base_points.size());
  }
  std::size_t k = 0;
  for (auto _ : state) {
    Copy& c = ring[k++ % ring.size()];
    std::memcpy(c.bytes.data(), s.b_after_a.data(), s.b_after_a.size());
    c.people.assign(base_people.begin(), base_people.end());
    c.points.xz.assign(base_points.xz.begin(), base_points.xz.end());
    c.points.heights.assign(base_points.heights.begin(), base_points.heights.end());
    benchmark::DoNotOptimize(c.bytes.data());
    benchmark::DoNotOptimize(c.people.data());
    benchmark::DoNotOptimize(c.points.xz.data());
    benchmark::DoNotOptimize(c.points.heights.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFloorRing)->Unit(benchmark::kMicrosecond);

// A section 20 of `ids` (ascending), each person turning by one when `turn`, else setting off on a new route of
// 32 points whose steps are `step` centimetres along x; then the end tag.
ov_net::codec::Bytes crowd_snapshot(const std::vector<std::uint32_t>& ids, bool turn, std::int64_t step) {
  ov_net::codec::Bytes out{net::replica::kSectionPeople, 0};
  std::int64_t last = -1;
  for (const std::uint32_t id : ids) {
    ov_net::codec::write_varint_u64(out, static_cast<std::uint64_t>(id - last));
    last = id;
    ov_net::codec::write_varint_u64(out, turn ? 0b10000 : 0b101);
    ov_net::codec::write_varint_i64(out, 1);
    if (turn) continue;
    ov_net::codec::write_varint_u32(out, 32);
    for (int k = 1; k < 32; ++k) {
      ov_net::codec::write_varint_i64(out, step);
      ov_net::codec::write_varint_i64(out, 0);
    }
  }
  out.push_back(0);
  out.push_back(net::replica::kSectionEnd);
  return out;
}

// The crowd sent in snapshots of 6,554 persons, then the changes applied against the tick before, over and
// over: one route, or a turn of one person in every `stride` (a different one each time). The ring is full of
// such snapshots before the timing starts.
void crowd(benchmark::State& state, bool spread, std::uint32_t stride = 32) {
  Stream s;
  std::uint32_t tick = 0;
  for (std::uint32_t from = 0; from < net::replica::kMaxListRecords; from += 6554) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = from; id < std::min<std::uint32_t>(from + 6554, net::replica::kMaxListRecords); ++id) {
      ids.push_back(id);
    }
    ++tick;
    if (s.apply(tick, tick - 1, 0, crowd_snapshot(ids, false, 1)) != net::replica::kApplied) std::abort();
  }
  std::vector<ov_net::codec::Bytes> next;
  for (std::uint32_t k = 0; k < 32; ++k) {
    std::vector<std::uint32_t> ids;
    if (spread) {
      for (std::uint32_t id = k % stride; id < net::replica::kMaxListRecords; id += stride) ids.push_back(id);
    } else {
      ids.push_back(k * 2039);
    }
    next.push_back(crowd_snapshot(ids, spread, 2 + k % 3));
  }
  std::size_t k = 0;
  for (; k < net::replica::kRingSize; ++k) {
    ++tick;
    if (s.apply(tick, tick - 1, 0, next[k % next.size()]) != net::replica::kApplied) std::abort();
  }
  for (auto _ : state) {
    ++tick;
    const std::uint8_t result = s.apply(tick, tick - 1, 0, next[k++ % next.size()]);
    benchmark::DoNotOptimize(result);
  }
  state.counters["bytes"] = static_cast<double>(next[0].size());
  state.counters["ring_mb"] =
      static_cast<double>(net::replica::held_bytes(s.sim.world.resource<net::replica::Replica>())) / 1e6;
}

void BM_CrowdOneRoute(benchmark::State& state) { crowd(state, false); }
BENCHMARK(BM_CrowdOneRoute)->Unit(benchmark::kMicrosecond);

void BM_CrowdSpreadTurns(benchmark::State& state) { crowd(state, true); }
BENCHMARK(BM_CrowdSpreadTurns)->Unit(benchmark::kMicrosecond);

// Every person turns in every snapshot (196 kB each): the states then hold no person in common, and the ring
// holds 32 whole lists of people (the route points stay shared).
void BM_CrowdEveryoneTurns(benchmark::State& state) { crowd(state, true, 1); }
BENCHMARK(BM_CrowdEveryoneTurns)->Unit(benchmark::kMicrosecond);

}  // namespace
