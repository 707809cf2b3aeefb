// The blending of 2,000 entity views between two snapshots, as every frame does it, against a plain loop
// that copies the current views into the output list in the same run. The target is at most 1.5 times the
// copy; both keep their output list, so neither allocates once warm (counted).
//
// The snapshots hold what a crowded frame holds: most beings moved a little and turned across ±π now and
// then, one in 50 jumped more than 25 m, one in 40 is new and one in 40 has left.
#include "common/counting_new.hpp"
#include "ov_base/math.hpp"
#include "ov_base/random.hpp"
#include "ov_sim/view/interpolate.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using ov_sim::view::EntityView;

constexpr std::uint32_t kViews = 2000;

struct Snapshots {
  std::vector<EntityView> previous;
  std::vector<EntityView> current;
};

const Snapshots& snapshots() {
  static const Snapshots snaps = [] {
    Snapshots s;
    ov_base::Mulberry32 rng(41);
    for (std::uint32_t i = 0; i < kViews; ++i) {
      const std::uint32_t id = 1 + 3 * i;
      EntityView v;
      v.id = id;
      v.pos = {rng.jitter(0.0, 500.0), rng.jitter(20.0, 20.0), rng.jitter(0.0, 500.0)};
      v.heading = rng.jitter(0.0, ov_base::kPi);
      v.player_value = rng.jitter(0.0, 1.0);
      v.state = static_cast<std::uint8_t>(rng.index(4));
      v.act_time = {rng.jitter(1.0, 1.0), 2.0};
      if (i % 40 != 7) s.previous.push_back(v);  // new in the current snapshot
      EntityView now = v;
      now.id = i % 40 == 11 ? id + 1 : id;  // left, and another took a neighbouring id
      const double jump = i % 50 == 3 ? 30.0 : 0.2;
      now.pos[0] += jump;
      now.pos[2] -= 0.1;
      now.heading += rng.jitter(0.0, 0.3);
      now.act_time[0] += 1.0 / 30.0;
      s.current.push_back(now);
    }
    return s;
  }();
  return snaps;
}

void BM_InterpolateViews(benchmark::State& state) {
  const Snapshots& s = snapshots();
  std::vector<EntityView> out;
  ov_sim::view::interpolate_views(s.previous, s.current, 0.5, out);
  const std::uint64_t before = ov_bench::allocations();
  double alpha = 0.0;
  for (auto _ : state) {
    ov_sim::view::interpolate_views(s.previous, s.current, alpha, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    alpha = alpha >= 1.0 ? 0.0 : alpha + 0.125;
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(ov_bench::allocations() - before),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InterpolateViews)->Unit(benchmark::kMicrosecond);

// The same run's floor: the current views copied one by one into a kept list.
void BM_CopyViews(benchmark::State& state) {
  const Snapshots& s = snapshots();
  std::vector<EntityView> out;
  out.reserve(s.current.size());
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    out.clear();
    for (const EntityView& v : s.current) out.push_back(v);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(ov_bench::allocations() - before),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CopyViews)->Unit(benchmark::kMicrosecond);

}  // namespace
