#include "ov_render/passes/ground/walls_prepare.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace ov_render::walls {

WallsMesh mesh_of(const MeshView& view) {
  WallsMesh mesh;
  mesh.walls.assign(view.walls.begin(), view.walls.end());
  mesh.flat.assign(view.flat.begin(), view.flat.end());
  mesh.glass.assign(view.glass.begin(), view.glass.end());
  mesh.pieces.assign(view.pieces.begin(), view.pieces.end());
  mesh.piece_ranges.reserve(view.piece_ranges.size());
  for (const std::array<std::uint32_t, 3>& range : view.piece_ranges) {
    mesh.piece_ranges.push_back({range[0], range[1], range[2]});
  }
  mesh.flag = view.flag;
  return mesh;
}

namespace {

// The near chunks of the frame; the far shells already in the map are left alone.
void prepare_near(WallsState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue, HandOver& handed) {
  const auto [shells_from, shells_to] = handed.shell_keys;
  const auto is_shell = [&](std::uint64_t key) { return handed.is_shell(key); };
  // The chunks of this frame that the map holds after the walk: when they are all its chunks (the far tiles'
  // shells aside), none left and no set of alive keys is needed (a steady frame builds none).
  std::size_t kept = 0;
  for (const ChunkSource& chunk : handed.chunks) {
    const auto found = state.chunks.find(chunk.key);
    if (found != state.chunks.end() && found->second.version == chunk.version) {
      place_chunk(state, queue, chunk.key, chunk.offset, chunk.corner);
      if (!is_shell(chunk.key)) ++kept;
      continue;
    }
    if (!chunk.meshes) {
      if (state.chunks.erase(chunk.key) > 0) state.changes += 1;
      continue;
    }
    set_chunk(state, device, chunk.key, chunk.version, mesh_of(*chunk.meshes), chunk.offset, chunk.corner);
    if (state.chunks.contains(chunk.key) && !is_shell(chunk.key)) ++kept;
  }
  // The shells' keys lie in one run of the sorted map, and the chunks' keys on either side of it. The run is
  // counted, not the chunks around it (a map is counted by walking it, and the near chunks are the many).
  const auto far_from = state.chunks.lower_bound(shells_from);
  const auto far_to = state.chunks.lower_bound(shells_to);
  const std::size_t chunk_entries = state.chunks.size() - static_cast<std::size_t>(std::distance(far_from, far_to));
  if (chunk_entries == kept) [[likely]] return;
  // Some chunk left: the keys of this frame, then every chunk without one goes.
  std::vector<std::uint64_t>& alive = handed.alive;
  alive.clear();
  for (const ChunkSource& chunk : handed.chunks) alive.push_back(chunk.key);
  std::sort(alive.begin(), alive.end());
  const auto gone = [&](const auto& entry) {
    return !std::binary_search(alive.begin(), alive.end(), entry.first) && !is_shell(entry.first);
  };
  if (std::erase_if(state.chunks, gone) > 0) state.changes += 1;
}

void prepare_shells(WallsState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                    const HandOver& handed) {
  for (const std::uint64_t key : handed.shells_dropped) {
    if (state.chunks.erase(key) > 0) state.changes += 1;
  }
  for (const ShellSource& shell : handed.shells_made) {
    set_chunk(state, device, shell.key, shell.version, shell.mesh, shell.offset, shell.corner);
  }
  for (const ShellRanges& ranged : handed.shells_ranged) {
    const auto chunk = state.chunks.find(ranged.key);
    if (chunk != state.chunks.end()) chunk->second.drawn = ranged.drawn;
  }
  for (const ShellPlace& place : handed.shells_placed) place_chunk(state, queue, place.key, place.offset, place.corner);
}

}  // namespace

void prepare_chunks(WallsState& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue, HandOver& handed) {
  prepare_near(state, device, queue, handed);
  prepare_shells(state, device, queue, handed);
  handed.chunks.clear();
  handed.shells_dropped.clear();
  handed.shells_made.clear();
  handed.shells_ranged.clear();
  handed.shells_placed.clear();
}

}  // namespace ov_render::walls
