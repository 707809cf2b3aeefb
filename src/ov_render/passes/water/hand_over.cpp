#include "ov_render/passes/water/hand_over.hpp"

#include "ov_gpu/device.hpp"
#include "ov_render/core/uploads.hpp"
#include "ov_render/passes/water/falls.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/passes/water/water_pass.hpp"

#include <algorithm>
#include <vector>

namespace ov_render::water {

namespace {

// A surface set anew; whether the pass kept it (a mesh without indices is none). Kept out of line: a steady
// frame only moves the surfaces the pass holds.
[[gnu::noinline, gnu::cold]] bool set_surface(WaterPass& pass, const ov_gpu::Device& device, const Surface& surface) {
  set_chunk(pass.state, device, surface.key, surface.version, surface.mesh, surface.place, surface.size,
            surface.middle);
  return pass.state.chunks.contains(surface.key);
}

// Some chunk or tile left: every surface whose key the record lacks goes. Kept out of line: a steady frame
// runs only the count that finds none left.
[[gnu::noinline, gnu::cold]] std::size_t drop_gone(WaterPass& pass, const WaterRecord& record) {
  std::vector<std::uint64_t> alive;
  alive.reserve(record.surfaces.size());
  for (const Surface& surface : record.surfaces) {
    if (surface.mesh != nullptr) alive.push_back(surface.key);
  }
  std::sort(alive.begin(), alive.end());
  return std::erase_if(pass.state.chunks,
                       [&](const auto& entry) { return !std::binary_search(alive.begin(), alive.end(), entry.first); });
}

// The new reflection map handed in, or none any more.
[[gnu::noinline, gnu::cold]] void hand_map(WaterPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                           const std::optional<MapHand>& map) {
  if (map) {
    set_reflection_map(pass, device, queue, map->side, map->corner_x, map->corner_z, map->texels);
  } else {
    pass.reflection.present = false;
  }
}

}  // namespace

WaterStatus Intake::hand_water(const WaterRecord& record) const {
  WaterPass& pass = passes_.pass;
  // Surfaces of this frame that the pass holds after the walk: when they are all it holds, no chunk or tile
  // left and no set of live keys is needed (a steady frame builds none).
  WaterStatus status;
  for (const Surface& surface : record.surfaces) {
    if (surface.mesh == nullptr) continue;  // its old surface goes below
    const auto found = pass.state.chunks.find(surface.key);
    if (found != pass.state.chunks.end() && found->second.version == surface.version) [[likely]] {
      move_chunk(pass, passes_.uploads.queue, surface.key, surface.place);
      ++status.kept;
      continue;
    }
    if (set_surface(pass, passes_.uploads.device, surface)) ++status.kept;
  }
  if (pass.state.chunks.size() != status.kept) [[unlikely]] {
    status.dropped = drop_gone(pass, record);
  }
  pass.origin = record.origin;
  pass.look = record.look;
  if (record.map_changed) [[unlikely]] {
    hand_map(pass, passes_.uploads.device, passes_.uploads.queue, record.map);
  }
  return status;
}

std::uint64_t Intake::hand_waves(const WavesBlock& block) const {
  write_waves(passes_.pass, passes_.uploads.queue, block);
  return passes_.pass.waves_serial;
}

bool Intake::holds_waves(std::uint64_t serial) const {
  return passes_.pass.waves_written.has_value() && passes_.pass.waves_serial == serial;
}

void Intake::hand_falls(const falls::FallsRecord& record) const {
  falls::FallsPass& pass = passes_.falls;
  pass.pending.wind = record.wind;
  pass.pending.far = record.far;
  if (record.mesh_built) falls::upload_mesh(pass.falls, passes_.uploads.device, passes_.uploads.queue, record.vertices, record.indices);
}

}  // namespace ov_render::water

namespace ov_render::pools {

bool HandOver::drawn() const { return pass_.pipeline.impl() != nullptr; }

void HandOver::hand_pools(const PoolsRecord& record) const {
  pass_.glow = record.glow;
  if (record.gathered) set_pools(pass_, uploads_.device, uploads_.queue, record.pools, pass_.glow);
}

}  // namespace ov_render::pools
