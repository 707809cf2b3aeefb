// Reading a snapshot's events section of 1,000 mixed events (every kind in turn, texts and lists included, in
// four groups of 250) into the replica's event list, which is emptied between rounds as each application
// empties it. The target: at most 0.1 ms for the 1,000.
#include "ov_net/codec/read.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_host/snapshot/event_section_writer.hpp"
#include "ov_sim/testing/sample_events.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kTick = 5000;
constexpr std::uint32_t kEvents = 1000;
constexpr std::uint32_t kGroups = 4;

ov_net::codec::Bytes mixed_section() {
  std::vector<std::vector<ov_sim::events::Event>> ticks(kGroups);
  for (std::uint32_t i = 0; i < kEvents; ++i) {
    const auto kind = static_cast<std::uint8_t>((i * 37) % ov_sim::events::kEventKindCount);
    ticks[i % kGroups].push_back(ov_sim::testing::sample_event(kind, 1000 + i));
  }
  std::vector<ov_host::snapshot::EventGroup> groups;
  for (std::uint32_t g = 0; g < kGroups; ++g) groups.push_back({kTick - g, ticks[g]});
  ov_net::codec::Bytes bytes;
  ov_host::snapshot::write_event_groups(bytes, kTick, groups);
  return bytes;
}

void BM_ReadEventsSection(benchmark::State& state) {
  const ov_net::codec::Bytes bytes = mixed_section();
  ov_sim::net::replica::Replica replica;
  replica.own_id = 7;
  replica.last_tick = kTick - 10;
  for (auto _ : state) {
    replica.events.clear();
    ov_net::codec::Cursor c(bytes);
    const auto read = ov_sim::net::replica::decode_events_section(c, kTick, replica);
    if (!read || replica.events.size() != kEvents) state.SkipWithError("the section does not read back");
    benchmark::DoNotOptimize(replica.events.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadEventsSection)->Unit(benchmark::kMicrosecond);

}  // namespace
