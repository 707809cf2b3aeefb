/*
 * Turns the simulation's wave state into the block the water shader reads and queues it for
 * upload. `sync_wave_block` gathers the waves, the render origin and the tick fraction, and hands
 * them to `wave_block`, which keeps no state between calls. World positions and times stay in
 * doubles until the origin is subtracted or the phase is reduced, and only then become floats.
 */
#include "ov_app/boats.hpp"

#include "ov_app/play/sim_host.hpp"
#include "ov_base/math.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/waves.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ov_app::boats {

ov_render::water::WavesBlock wave_block(const ov_sim::boating::WaterWaves& waves, const std::array<double, 3>& origin,
                                        double alpha) {
  ov_render::water::WavesBlock block{};
  // With `alpha` 1 this is the stamp itself; with 0.25 it lies 0.025 s before it.
  const double time = waves.stamp - (1.0 - alpha) / 30.0;
  const std::array<ov_world::waves::WaveRun, 4> runs = ov_world::waves::wave_runs(waves.direction);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ov_world::waves::WaveRun& run = runs[i];
    // `fmod` keeps the sign of its dividend, so a negative phase needs a whole turn added.
    // Reducing in double first matters because a float of a large coordinate or time would lose
    // the fraction of a turn.
    double phase = std::fmod(run.k * (run.dx * origin[0] + run.dz * origin[2]) - run.w * time, ov_base::kTwoPi);
    if (phase < 0.0) phase += ov_base::kTwoPi;
    // A remainder just below zero raised by 2π rounds to 2π in floats: that is the phase 0.
    auto stored = static_cast<float>(phase);
    if (stored >= static_cast<float>(ov_base::kTwoPi)) stored = 0.0f;
    block.runs[i] = {static_cast<float>(run.dx), static_cast<float>(run.dz), static_cast<float>(run.k), stored};
    block.shares[i] = static_cast<float>(run.share);
  }
  // The lakes nearest the origin: (squared distance to the rectangle, list position), ascending.
  std::vector<std::pair<double, std::size_t>> near;
  near.reserve(waves.bodies.size());
  for (std::size_t n = 0; n < waves.bodies.size(); ++n) {
    const ov_sim::boating::WaterBody& body = waves.bodies[n];
    // An origin within the rectangle's span gives 0; origin 0 against a span of 13 to 23 gives 13.
    // The inner `max` keeps the upper bound from falling below the lower one, which `std::clamp`
    // requires.
    const double dx = std::clamp(origin[0], body.min[0], std::max(body.min[0], body.max[0])) - origin[0];
    const double dz = std::clamp(origin[2], body.min[1], std::max(body.min[1], body.max[1])) - origin[2];
    near.emplace_back(dx * dx + dz * dz, n);
  }
  // Pairs compare by distance first and then by index, so the order is fully determined for equal
  // distances.
  std::sort(near.begin(), near.end());
  const std::size_t count = std::min(near.size(), kMostLakes);
  for (std::size_t slot = 0; slot < count; ++slot) {
    const std::size_t n = near[slot].second;
    const ov_sim::boating::WaterBody& body = waves.bodies[n];
    // `heights` may be shorter than `bodies`; a lake without an entry gets height 0.
    const double height = n < waves.heights.size() ? waves.heights[n] : 0.0;
    block.lakes[2 * slot] = {static_cast<float>(body.min[0] - origin[0]), static_cast<float>(body.min[1] - origin[2]),
                             static_cast<float>(body.max[0] - origin[0]), static_cast<float>(body.max[1] - origin[2])};
    block.lakes[2 * slot + 1] = {static_cast<float>(body.level - origin[1]), static_cast<float>(height), 0.0f, 0.0f};
  }
  block.misc = {static_cast<float>(ov_world::waves::open_water_amplitude(waves.strength)), static_cast<float>(count),
                0.0f, 0.0f};
  return block;
}

void sync_wave_block(ov_ecs::World& play_world, ov_render::Renderer& renderer) {
  if (renderer.world.installed == nullptr) return;
  const auto* host = play_world.get_resource<play::sim_host::SimHost>();
  if (host == nullptr) return;
  const auto* waves = host->sim.world.get_resource<ov_sim::boating::WaterWaves>();
  if (waves == nullptr) return;
  const auto* origin = play_world.get_resource<ov_world::origin::RenderOrigin>();
  // Without a render origin the block is built around (0, 0, 0), leaving lake rectangles at their
  // world coordinates.
  const std::array<double, 3> at = origin != nullptr ? origin->origin : std::array<double, 3>{};
  ov_render::water::write_waves(renderer.world.passes().water, renderer.queue, wave_block(*waves, at, host->alpha));
}

}  // namespace ov_app::boats
