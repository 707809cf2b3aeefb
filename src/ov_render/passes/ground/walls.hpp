// This file defines the renderer's GPU form of the buildings of each world chunk: `WallsState`, the map of
// `WallsChunk`s that `set_chunk` makes or replaces from a chunk's `WallsMesh` when the mesh changed and
// `place_chunk` only moves when the render origin moved. The vertices, meshes and ranges themselves are
// plain records (`walls_mesh.hpp`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/ground/walls_mesh.hpp"
#include "ov_render/face/renderer/frame_input.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::walls {

struct WallsChunk {
  std::int32_t version = 0;
  ov_gpu::Buffer main;  // "walls chunk": walls, then glass, then pieces; none when empty
  std::uint32_t main_count = 0;
  Range wall_range;
  Range glass_range;
  Range piece_range;
  ov_gpu::Buffer flat;  // "walls chunk": the flat-shaded triangles; none when empty
  std::uint32_t flat_count = 0;
  std::vector<Piece> pieces;  // moved up by the wall and glass counts: they index the main buffer
  ov_gpu::Buffer place;       // "walls chunk place"
  ov_gpu::BindGroup group;    // "walls chunk"
  Vec3 offset{};
  Vec3 bounds_min{};  // chunk-local, over the wall, flat and glass positions
  Vec3 bounds_max{};
  std::uint8_t flag = 0;
  std::optional<std::vector<Range>> drawn;  // set by the places step
};

struct WallsState {
  ov_gpu::BindGroupLayout chunk_layout;  // "walls chunk": binding 0, the place uniform, vertex stage
  std::map<std::uint64_t, WallsChunk> chunks;
  std::uint64_t changes = 0;  // raised by every `set_chunk`
};

WallsState walls_state(const ov_gpu::Device& device);

// Makes or replaces the chunk of `key`; removes it when the mesh has no wall, flat or glass triangles.
void set_chunk(WallsState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WallsMesh& mesh, Vec3 offset, std::array<float, 2> corner);

// Moves an existing chunk whose offset changed: rewrites its place uniform. Otherwise nothing.
void place_chunk(WallsState& state, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 offset,
                 std::array<float, 2> corner);

}  // namespace ov_render::walls
