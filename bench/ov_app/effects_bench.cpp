// The effects' hand-over of 1,000 requests a frame beside a plain fill of the same number of 80-byte burst
// records (the aim: within 3×), and the wakes' gathering of 200 sources with the choice of the nearest 64
// beside a plain loop that writes every source into a splat (the aim: within 1.5×). Both allocate nothing
// once warm (allocs_per_frame), nor does a frame of the ice with 24 bodies, 12 bursts and 8 scatters.
#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_app/present/water/wakes.hpp"
#include "ov_render/frame/details/frame_particles.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The effects' hand-in, then the renderer's prepare step over `particles`, as the frame sync runs them.
void hand_in(ov_app::effects::Effects& e, ov_render::particles::FrameParticles& particles) {
  ov_render::particles::HandOver handed{.share = 1.0f, .record = std::nullopt};
  ov_app::effects::hand_over(e, handed, {64.0, 0.0, -64.0});
  ov_render::particles::hand_particles(particles, handed);
}

using namespace ov_app;

constexpr std::size_t kRequests = 1000;

std::vector<effects::EffectRequest> busy_requests() {
  std::vector<effects::EffectRequest> list;
  for (std::size_t k = 0; k < kRequests; ++k) {
    effects::EffectRequest r = effects::request_at(k % 68, {100.0 + 0.1 * k, 3.0, -50.0 + 0.2 * k});
    r.count = 1 + k % 5;
    r.tint = {0.9f, 0.8f, 0.7f};
    list.push_back(r);
  }
  return list;
}

void report(benchmark::State& state, std::uint64_t allocations) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_PlainBurstFill(benchmark::State& state) {
  const std::vector<effects::EffectRequest> requests = busy_requests();
  std::vector<ov_render::particle_recording::Burst> bursts;
  bursts.reserve(kRequests);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    bursts.clear();
    for (const effects::EffectRequest& r : requests) {
      const ov_render::particles::Burst b{.at = {static_cast<float>(r.at[0]), static_cast<float>(r.at[1]),
                                                 static_cast<float>(r.at[2]), r.strength},
                                          .ids = {static_cast<std::uint32_t>(r.kind), 0, r.count, 0}};
      ov_render::particle_recording::Burst bytes;
      std::memcpy(bytes.data(), &b, sizeof b);
      bursts.push_back(bytes);
    }
    benchmark::DoNotOptimize(bursts.data());
  }
  report(state, ov_bench::allocations() - before);
}
BENCHMARK(BM_PlainBurstFill);

void BM_HandOver(benchmark::State& state) {
  const std::vector<effects::EffectRequest> requests = busy_requests();
  effects::Effects e;
  ov_render::particles::FrameParticles particles;
  particles.state.bursts.reserve(kRequests);
  e.requests.reserve(kRequests);
  e.requests = requests;
  hand_in(e, particles);  // the kinds, once
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    e.requests.assign(requests.begin(), requests.end());
    particles.state.bursts.clear();
    particles.state.emit_count = 0;
    hand_in(e, particles);
    benchmark::DoNotOptimize(particles.state.bursts.data());
  }
  report(state, ov_bench::allocations() - before);
}
BENCHMARK(BM_HandOver);

std::vector<wakes::WakeSource> busy_sources() {
  std::vector<wakes::WakeSource> list;
  for (std::size_t k = 0; k < 200; ++k) {
    list.push_back({.x = -30.0 + 0.3 * k, .z = 20.0 - 0.17 * k, .vel = {1.0f, 0.5f}, .radius = 0.5f, .press = 0.04f,
                    .drag = 2.0f, .foam = 0.1f});
  }
  return list;
}

void BM_PlainSplatLoop(benchmark::State& state) {
  const std::vector<wakes::WakeSource> sources = busy_sources();
  std::vector<wakes::Splat> out(sources.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const wakes::WakeSource& s = sources[k];
      out[k] = {.pos = {static_cast<float>(s.x + 32.0), static_cast<float>(s.z + 32.0)},
                .radius = s.radius, .press = s.press, .vel = s.vel, .drag = s.drag, .foam = s.foam};
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainSplatLoop);

void BM_NearestSplats(benchmark::State& state) {
  const std::vector<wakes::WakeSource> sources = busy_sources();
  std::array<wakes::Splat, wakes::kMostSplats> out{};
  const wakes::Window window{-32, -32, 64.0f};
  wakes::nearest_splats(sources, window, {0.0, 0.0}, out);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(wakes::nearest_splats(sources, window, {0.0, 0.0}, out));
    benchmark::DoNotOptimize(out.data());
  }
  report(state, ov_bench::allocations() - before);
}
BENCHMARK(BM_NearestSplats);

// A frame of the ice: 24 frozen or chilled bodies, every burst and scatter slot busy, every variant found.
void BM_IceFrame(benchmark::State& state) {
  ice::Ice ice = ice::new_ice();
  for (std::uint16_t k = 0; k < 4; ++k) ice.parts[k] = {true, 1, k};
  std::vector<ice::BodySighting> beings;
  for (std::uint32_t id = 1; id <= 24; ++id) {
    beings.push_back({.id = id, .position = {1.0 * id, 0.0, 2.0}, .yaw = 0.1 * id, .radius = 0.4, .kind = 4,
                      .chilled = true, .frozen = id % 2 == 0});
  }
  const ice::IceGround flat{.terrain = [](double, double) { return 0.0; }, .surface = {}};
  for (int k = 0; k < 12; ++k) ice::shatter(ice, {2.0 * k, 0.5, 0.0}, &flat);
  std::vector<effects::IceRequest> requests;
  const ice::IceInputs inputs{.dt = 1.0 / 60.0, .beings = beings, .ground = &flat};
  // Every frame starts its bursts and scatters from the same ages, the warm ones too.
  const auto rewind = [&ice] {
    for (ice::IceBurst& b : ice.bursts) b.age = 0.2f;
    for (ice::IceScatter& s : ice.scatters) s.age = 1.0f;
  };
  // Two seconds of frames: the bodies' frost and blocks grow in fully, and the lists with them.
  for (int k = 0; k < 120; ++k) {
    rewind();
    ice::step(ice, inputs, requests);
  }
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    rewind();
    ice::step(ice, inputs, requests);
    benchmark::DoNotOptimize(ice.bodies_out.data());
  }
  // Counted before the counters' own map grows.
  report(state, ov_bench::allocations() - before);
  state.counters["pieces"] = static_cast<double>(ice.bursts_out.size() + ice.bodies_out.size());
}
BENCHMARK(BM_IceFrame);

}  // namespace


