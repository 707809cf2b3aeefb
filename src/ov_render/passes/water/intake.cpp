#include "ov_render/passes/water/intake.hpp"

#include "ov_gpu/device.hpp"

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

WaterStatus take_water(WaterPass& pass, const Uploads& uploads, const WaterRecord& record) {
  // Surfaces of this frame that the pass holds after the walk: when they are all it holds, no chunk or tile
  // left and no set of live keys is needed (a steady frame builds none).
  WaterStatus status;
  for (const Surface& surface : record.surfaces) {
    if (surface.mesh == nullptr) continue;  // its old surface goes below
    const auto found = pass.state.chunks.find(surface.key);
    if (found != pass.state.chunks.end() && found->second.version == surface.version) [[likely]] {
      move_chunk(pass, uploads.queue, surface.key, surface.place);
      ++status.kept;
      continue;
    }
    if (set_surface(pass, uploads.device, surface)) ++status.kept;
  }
  if (pass.state.chunks.size() != status.kept) [[unlikely]] {
    status.dropped = drop_gone(pass, record);
  }
  pass.origin = record.origin;
  pass.look = record.look;
  if (record.map_changed) [[unlikely]] {
    hand_map(pass, uploads.device, uploads.queue, record.map);
  }
  return status;
}

bool take_waves(WaterPass& pass, const ov_gpu::Queue& queue, const WavesBlock& block, std::uint64_t number) {
  const bool wrote = write_waves(pass, queue, block);
  // Held under the hand-in's number whether written now or found there already: the bytes are those handed.
  if (pass.waves_written) pass.waves_serial = number;
  return wrote;
}

std::uint64_t waves_held(const WaterPass& pass) { return pass.waves_written ? pass.waves_serial : 0; }

void take_falls(falls::FallsPass& pass, const Uploads& uploads, const falls::FallsRecord& record) {
  pass.pending.wind = record.wind;
  pass.pending.far = record.far;
  if (record.mesh_built) falls::upload_mesh(pass.falls, uploads.device, uploads.queue, record.vertices, record.indices);
}

}  // namespace ov_render::water

namespace ov_render::pools {

bool drawn(const PoolsPass& pass) { return pass.pipeline.impl() != nullptr; }

void take_pools(PoolsPass& pass, const Uploads& uploads, const PoolsRecord& record) {
  pass.glow = record.glow;
  if (record.gathered) set_pools(pass, uploads.device, uploads.queue, record.pools, pass.glow);
}

}  // namespace ov_render::pools
