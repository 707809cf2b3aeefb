// The plain loops the framework's rows are measured against, shared by the framework's own benchmark and the
// side-by-side one: the same work on bare arrays, with nothing to look up, no tables to choose and no ticks.
//   pos += vel     two packed arrays walked together, as a table's columns are;
//   append + pop   a row appended to two packed arrays and later popped, as a table's columns grow and shrink;
//   indexed get    pos += vel through a shuffled index, one random row at a time;
//   80 calls       a loop of 80 calls through function pointers, the least a run of 80 systems can cost.
#pragma once

#include "common/times_reporter.hpp"
#include "ov_base/random.hpp"
#include "ov_ecs/type_info.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace ov_ecs_bench {

inline constexpr float kStep = 1.0f / 30.0f;

struct Position {
  float x = 0;
  float y = 0;
};
struct Velocity {
  float x = 0;
  float y = 0;
};
// The component added and removed again: a third one, as a stun or an effect is.
struct Stunned {
  float seconds = 0;
};
// Stunned as the framework should keep it: a component added and removed often is what sparse-set storage is
// for (adding it moves nothing else of the entity), so the framework's add + remove rows use this one, and the
// table form keeps a row of its own for comparison.
struct SparseStunned {
  float seconds = 0;
  static constexpr ov_ecs::Storage kStorage = ov_ecs::Storage::SparseSet;
};

// 0..count-1 in a fixed shuffled order.
inline std::vector<std::uint32_t> shuffled_indices(std::size_t count) {
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  ov_base::Mulberry32 random(7);
  for (std::size_t i = order.size(); i > 1; --i) {
    std::swap(order[i - 1], order[random.index(static_cast<std::uint32_t>(i))]);
  }
  return order;
}

// `items` in the fixed shuffled order of shuffled_indices.
template <class T>
std::vector<T> shuffled(const std::vector<T>& items) {
  std::vector<T> out;
  out.reserve(items.size());
  for (const std::uint32_t i : shuffled_indices(items.size())) out.push_back(items[i]);
  return out;
}

// pos += vel over `count` rows of two packed arrays; an item is a row.
inline void floor_pos_vel(benchmark::State& state, std::size_t count) {
  std::vector<Position> positions(count);
  std::vector<Velocity> velocities(count, Velocity{1, 2});
  for (auto _ : state) {
    Position* p = positions.data();
    const Velocity* v = velocities.data();
    for (std::size_t i = 0; i < count; ++i) {
      p[i].x += v[i].x * kStep;
      p[i].y += v[i].y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// `count` rows appended to two packed arrays, then popped; an item is a row appended and popped.
inline void floor_append_pop(benchmark::State& state, std::size_t count) {
  std::vector<Position> positions;
  std::vector<Velocity> velocities;
  positions.reserve(count);
  velocities.reserve(count);
  for (auto _ : state) {
    for (std::size_t i = 0; i < count; ++i) {
      positions.push_back({static_cast<float>(i), 0});
      velocities.push_back({1, 1});
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::DoNotOptimize(velocities.data());
    for (std::size_t i = 0; i < count; ++i) {
      positions.pop_back();
      velocities.pop_back();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// pos += vel for `count` rows in a shuffled order, each through its index; an item is a row.
inline void floor_indexed_get(benchmark::State& state, std::size_t count) {
  std::vector<Position> positions(count);
  std::vector<Velocity> velocities(count, Velocity{1, 2});
  const std::vector<std::uint32_t> order = shuffled_indices(count);
  for (auto _ : state) {
    for (const std::uint32_t i : order) {
      positions[i].x += velocities[i].x * kStep;
      positions[i].y += velocities[i].y * kStep;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// What every trivial system of the schedule rows does to the resources.
struct Counter {
  std::uint64_t value = 0;
};
struct Config {
  std::uint64_t step = 1;
};

template <int I>
void trivial_step(Counter& counter, const Config& config) {
  counter.value += config.step + I;
}

template <int... I>
constexpr std::array<void (*)(Counter&, const Config&), sizeof...(I)> trivial_steps(std::integer_sequence<int, I...>) {
  return {&trivial_step<I>...};
}

// 80 calls through function pointers the compiler cannot see through; an iteration is one run of the 80.
inline void floor_80_calls(benchmark::State& state) {
  auto steps = trivial_steps(std::make_integer_sequence<int, 80>{});
  Counter counter;
  const Config config;
  for (auto _ : state) {
    benchmark::DoNotOptimize(steps);
    for (auto* step : steps) step(counter, config);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(counter.value);
}

// A table row: the time of an item (the iteration's time over `items`) of each named benchmark, as the median with
// the lowest and highest repetition, then the first's ratio to the last (the floor), taken repetition by
// repetition. An empty name leaves its cell empty.
inline void print_row(const ov_bench::TimesReporter& reporter, const char* work, const std::vector<std::string>& names,
                      double items) {
  std::printf("| %-30s", work);
  for (const std::string& name : names) {
    const auto found = reporter.samples.find(name);
    if (name.empty() || found == reporter.samples.end()) {
      std::printf(" | %-24s", name.empty() ? "" : "-");
      continue;
    }
    const ov_bench::Spread s = ov_bench::Spread::of(found->second);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", s.median / items, s.lowest / items, s.highest / items);
    std::printf(" | %-24s", text);
  }
  const ov_bench::Spread r = reporter.ratio_spread(names.front(), names.back());
  std::printf(" | %-6.2f |\n", r.median);
}

}  // namespace ov_ecs_bench
