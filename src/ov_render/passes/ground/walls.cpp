/*
 * Packs a chunk's vertex lists into GPU buffers and keeps the result in the state's map under the
 * chunk's key. A mesh change rebuilds the entry whole: box, place uniform with its bind group,
 * main buffer, flat buffer, then the pieces' ranges. A move rewrites only the stored offset and
 * the uniform. The offset is kept on the CPU as well because culling adds it to the chunk-local
 * box.
 */
#include "ov_render/passes/ground/walls.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/core/timing.hpp"

#include <cstddef>
#include <cstring>

namespace ov_render::walls {

namespace {

// The buffer is made already mapped, so the vertices are copied in directly; it must be unmapped
// before a draw uses it. Callers pass only non-empty lists.
ov_gpu::Buffer vertex_buffer(const ov_gpu::Device& device, std::span<const WallsVertex> vertices) {
  const std::uint64_t size = vertices.size_bytes();
  ov_gpu::Buffer buffer = device.create_buffer(
      {"walls chunk", size, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopySrc, true});
  std::memcpy(buffer.mapped_range(0, size).data(), vertices.data(), size);
  buffer.unmap();
  return buffer;
}

// `any` is carried from list to list, so the first vertex met seeds both corners. Without it the
// zero defaults would join the box: walls from x 5 to 9 would give 0 to 9.
void widen(const std::vector<WallsVertex>& list, bool& any, Vec3& lo, Vec3& hi) {
  for (const WallsVertex& v : list) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = any ? ov_base::min_num(lo[k], v.position[k]) : v.position[k];
      hi[k] = any ? ov_base::max_num(hi[k], v.position[k]) : v.position[k];
    }
    any = true;
  }
}

}  // namespace

WallsState walls_state(const ov_gpu::Device& device) {
  WallsState state;
  ov_gpu::BindGroupLayoutDescriptor layout{"walls chunk", {}};
  layout.entries.push_back(
      {.binding = 0, .visibility = ov_gpu::ShaderStage::Vertex, .type = ov_gpu::BindingType::UniformBuffer});
  state.chunk_layout = device.create_bind_group_layout(layout);
  return state;
}

void set_chunk(WallsState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WallsMesh& mesh, Vec3 offset, std::array<float, 2> corner) {
  ++state.changes;
  // Pieces don't count here: a mesh with pieces alone is dropped.
  if (mesh.walls.empty() && mesh.flat.empty() && mesh.glass.empty()) {
    state.chunks.erase(key);
    return;
  }
  WallsChunk chunk;
  chunk.version = version;
  chunk.flag = mesh.flag;
  chunk.offset = offset;
  bool any = false;
  widen(mesh.walls, any, chunk.bounds_min, chunk.bounds_max);
  widen(mesh.flat, any, chunk.bounds_min, chunk.bounds_max);
  widen(mesh.glass, any, chunk.bounds_min, chunk.bounds_max);

  chunk.place = device.create_buffer({"walls chunk place", 32,
                                      ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst |
                                          ov_gpu::BufferUsage::CopySrc,
                                      true});
  const auto place = place_bytes(offset, corner);
  std::memcpy(chunk.place.mapped_range(0, 32).data(), place.data(), place.size());
  chunk.place.unmap();
  chunk.group = device.create_bind_group({"walls chunk", state.chunk_layout, {{.binding = 0, .buffer = chunk.place}}});

  const auto walls = static_cast<std::uint32_t>(mesh.walls.size());
  const auto glass = static_cast<std::uint32_t>(mesh.glass.size());
  const auto pieces = static_cast<std::uint32_t>(mesh.pieces.size());
  // With 12 wall, 6 glass and 12 piece vertices the ranges are [0, 12), [12, 18) and [18, 30), the
  // order in which the lists are joined below.
  chunk.wall_range = {0, walls};
  chunk.glass_range = {walls, walls + glass};
  chunk.piece_range = {walls + glass, walls + glass + pieces};
  if (glass != 0 || pieces != 0) {
    std::vector<WallsVertex> joined;
    joined.reserve(static_cast<std::size_t>(walls) + glass + pieces);
    joined.insert(joined.end(), mesh.walls.begin(), mesh.walls.end());
    joined.insert(joined.end(), mesh.glass.begin(), mesh.glass.end());
    joined.insert(joined.end(), mesh.pieces.begin(), mesh.pieces.end());
    chunk.main = vertex_buffer(device, joined);
    chunk.main_count = static_cast<std::uint32_t>(joined.size());
  } else if (walls != 0) {
    chunk.main = vertex_buffer(device, mesh.walls);
    chunk.main_count = walls;
  }
  if (!mesh.flat.empty()) {
    chunk.flat = vertex_buffer(device, mesh.flat);
    chunk.flat_count = static_cast<std::uint32_t>(mesh.flat.size());
  }
  chunk.pieces.reserve(mesh.piece_ranges.size());
  for (const Piece& piece : mesh.piece_ranges) {
    // Piece ranges arrive counted from the first piece vertex; with 12 wall and 6 glass vertices,
    // [9, 12) becomes [27, 30).
    chunk.pieces.push_back({piece.tag, piece.first + walls + glass, piece.end + walls + glass});
  }
  // The whole entry is replaced, so `drawn` is unset again and the full wall range draws until new
  // ranges are set.
  state.chunks.insert_or_assign(key, std::move(chunk));
}

void place_chunk(WallsState& state, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 offset,
                 std::array<float, 2> corner) {
  const auto found = state.chunks.find(key);
  if (found == state.chunks.end() || found->second.offset == offset) return;
  found->second.offset = offset;
  timing::write_buffer(queue, found->second.place, 0, place_bytes(offset, corner));
}

}  // namespace ov_render::walls
