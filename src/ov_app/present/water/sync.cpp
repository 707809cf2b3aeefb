#include "ov_app/present/water/sync.hpp"

#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/look.hpp"
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <array>

namespace ov_app::water {

namespace {

// One surface handed to the water pass: a chunk's or a far tile's.
struct BuiltSurface {
  const ov_render::water::WaterMesh* mesh;
  std::int32_t version;
  ov_render::Vec3 place;
  float size;  // metres a side: 64 for a chunk, 1024 for a tile
  bool middle;
};

// A surface set anew; whether the pass kept it (a mesh without indices is none). Kept out of line: a steady
// frame only moves the surfaces the pass holds.
[[gnu::noinline, gnu::cold]] bool set_surface(ov_render::water::WaterPass& pass, const ov_gpu::Device& device,
                                              std::uint64_t key, const BuiltSurface& surface) {
  ov_render::water::set_chunk(pass.state, device, key, surface.version, surface.mesh, surface.place, surface.size,
                              surface.middle);
  return pass.state.chunks.contains(key);
}

}  // namespace

std::uint64_t middle_key(std::int32_t i, std::int32_t j) {
  return (std::uint64_t{1} << 63) + (std::uint64_t{static_cast<std::uint32_t>(i)} << 31) +
         (static_cast<std::uint32_t>(j) & 0x7FFF'FFFFu);
}

namespace {

// The next two are kept out of line: a steady frame runs only their checks.

// Some chunk or tile left: the keys of this frame, then every surface without one goes.
[[gnu::noinline, gnu::cold]] void drop_gone(ov_ecs::World& play_world, ov_render::water::WaterPass& pass,
                                            const WaterJobs& jobs) {
  sync_scratch::KeySet alive = sync_scratch::take_alive_keys(play_world);
  sync_scratch::with_held<ov_ecs::Entity, const ov_world::streaming::Chunk&, const WaterBuilt&>(
      play_world, [&](const auto& chunks, ov_ecs::World&) {
        chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk&, const WaterBuilt& built) {
          if (built.mesh) alive.insert(entity.to_bits());
        });
      });
  for (const auto& [coord, built] : jobs.middle_built) {
    if (built.mesh) alive.insert(middle_key(coord.first, coord.second));
  }
  std::erase_if(pass.state.chunks, [&](const auto& entry) { return !alive.contains(entry.first); });
  sync_scratch::put_alive_keys(play_world, std::move(alive));
}

// The new reflection map handed over. One of the wrong size keeps the map the pass holds.
[[gnu::noinline, gnu::cold]] void hand_map(const ov_render::water::HandOver& passes, ov_render::water::WaterPass& pass,
                                           const WaterJobs& jobs, MapSent& sent) {
  if (jobs.map) {
    ov_render::water::set_reflection_map(
        pass, passes.device, passes.queue,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs.map->size, 0xFFFF'FFFFu)), jobs.map->origin_x,
        jobs.map->origin_z, jobs.map->texels);
  } else {
    pass.reflection.present = false;
  }
  sent.value = jobs.map_version;
}

}  // namespace

void sync_water(ov_ecs::World& play_world, const ov_render::water::HandOver& passes) {
  const std::array<double, 3> origin = play_world.resource<ov_world::origin::RenderOrigin>().origin;
  ov_render::water::WaterPass& pass = passes.pass;
  const WaterJobs& jobs = play_world.resource<WaterJobs>();
  // Surfaces of this frame's chunks and tiles that the pass holds after the walk: when they are all it holds,
  // no chunk or tile left and no set of alive keys is needed (a steady frame builds none). A surface set
  // anew counts only when it was kept (a mesh without indices is none).
  std::size_t kept = 0;
  const auto hand = [&](std::uint64_t key, const BuiltSurface& surface) {
    const auto found = pass.state.chunks.find(key);
    if (found != pass.state.chunks.end() && found->second.version == surface.version) [[likely]] {
      ov_render::water::move_chunk(pass, passes.queue, key, surface.place);
      ++kept;
      return;
    }
    if (set_surface(pass, passes.device, key, surface)) ++kept;
  };
  // The held state used where it lies rather than moved out and back as `with_held` does: the walk reaches
  // none of the world's resources.
  sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const WaterBuilt&>(play_world)
      .query(play_world)
      .each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const WaterBuilt& built) {
        if (!built.mesh) return;  // its old surface goes below
        const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin[0]),
                                    static_cast<float>(-origin[1]),
                                    static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin[2])};
        hand(entity.to_bits(), {built.mesh.get(), static_cast<std::int32_t>(built.version), place, 64.0f, false});
      });
  // Middle water: the far tiles' squares.
  for (const auto& [coord, built] : jobs.middle_built) {
    if (!built.mesh) continue;
    const ov_render::Vec3 place{static_cast<float>(static_cast<double>(built.origin_x) - origin[0]),
                                static_cast<float>(-origin[1]),
                                static_cast<float>(static_cast<double>(built.origin_z) - origin[2])};
    hand(middle_key(coord.first, coord.second),
         {built.mesh.get(), static_cast<std::int32_t>(built.version), place, 1024.0f, true});
  }
  if (pass.state.chunks.size() != kept) [[unlikely]] {
    drop_gone(play_world, pass, jobs);
  }
  pass.origin = origin;
  const ov_world::sky::Weather* weather = play_world.get_resource<ov_world::sky::Weather>();
  set_water_look(play_world.resource<air::Air>(), weather != nullptr ? weather->rain : 0.0f, pass.look);
  // The reflection map, when a new one came in.
  MapSent& sent = play_world.resource_mut<MapSent>();
  if (sent.value != jobs.map_version) [[unlikely]] {
    hand_map(passes, pass, jobs, sent);
  }
}

}  // namespace ov_app::water
