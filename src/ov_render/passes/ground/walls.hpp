// This file defines the renderer's GPU form of the buildings of each world chunk: the 36-byte `WallsVertex`
// the walls shader reads, the helpers that build such vertices (`vertices_from` from the walls presenter's
// vertices, `face_normals` for flat-shaded triangles), and `WallsState`, the map of `WallsChunk`s that
// `set_chunk` makes or replaces when a chunk's mesh changed and `place_chunk` only moves when the render
// origin moved.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/frame_input.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::walls {

// The walls shader's vertex (locations 0 `pos`, 1 `normal`, 2 `uv`, 3 `color`, 4 `layer`).
struct WallsVertex {
  Vec3 position{};                     // chunk-local
  std::array<std::int8_t, 4> normal{};  // snorm8: x, y, z, 0
  std::array<float, 2> uv{};
  std::array<std::uint16_t, 4> color{};  // unorm16: r / 4, g / 4, b / 4, (glow + 2) / 4
  // Kit surface layer (255 plain), then the lit-window hours: waking, bedtime and gloom codes (255 none).
  std::array<std::uint8_t, 4> layer{};
};
static_assert(sizeof(WallsVertex) == 36);

// The walls presenter's vertex (56 bytes).
struct SourceVertex {
  std::array<float, 2> uv{};
  Vec3 position{};
  Vec3 normal{};
  std::array<float, 4> color{};  // r, g, b, glow
  std::uint32_t building = 0;
  std::uint8_t layer = 0;
};
static_assert(sizeof(SourceVertex) == 56);

// Appends walls vertices converted from the first `count` source vertices; `hours` holds three codes per
// building, `hours_count` buildings (a building at or past it gets 255, 255, 255).
void vertices_from(std::span<const SourceVertex> source, std::size_t count, std::span<const std::uint8_t> hours,
                   std::size_t hours_count, std::vector<WallsVertex>& target);

// Appends flat-shaded vertices for the triangle list of the first `count` positions: the face normal
// ((0, 1, 0) when degenerate), colour / 4 from `colours` (three per vertex, `colour_count` floats; 0.15 grey
// when too short), no glow, layer bytes (255, 0, 0, 0).
void face_normals(std::span<const Vec3> positions, std::size_t count, std::span<const float> colours,
                  std::size_t colour_count, std::vector<WallsVertex>& target);

// A piece of a building (a door, a shutter): a tag and its vertex range.
struct Piece {
  std::uint32_t tag = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// A chunk's mesh as the walls presenter builds it.
struct WallsMesh {
  std::vector<WallsVertex> walls;
  std::vector<WallsVertex> flat;  // made by `face_normals`
  std::vector<WallsVertex> glass;
  std::vector<WallsVertex> pieces;
  std::vector<Piece> piece_ranges;  // counted within `pieces`
  std::uint8_t flag = 0;
};

// A vertex range of the main buffer.
struct Range {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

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

// The 32 bytes of "walls chunk place": offset (x, y, z, 0) and world corner (x, 0, z, 0).
std::array<std::byte, 32> place_bytes(Vec3 offset, std::array<float, 2> corner);

// Makes or replaces the chunk of `key`; removes it when the mesh has no wall, flat or glass triangles.
void set_chunk(WallsState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WallsMesh& mesh, Vec3 offset, std::array<float, 2> corner);

// Moves an existing chunk whose offset changed: rewrites its place uniform. Otherwise nothing.
void place_chunk(WallsState& state, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 offset,
                 std::array<float, 2> corner);

}  // namespace ov_render::walls
