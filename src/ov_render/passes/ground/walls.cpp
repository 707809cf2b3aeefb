#include "ov_render/passes/ground/walls.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/passes/ground/walls_packing.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace ov_render::walls {

namespace {

using walls_packing::snorm8;
using walls_packing::unorm16;

// The packer reads the position and the normal with a float after each, and the colour's four floats.
static_assert(offsetof(SourceVertex, position) + 16 <= sizeof(SourceVertex) &&
              offsetof(SourceVertex, normal) + 16 <= sizeof(SourceVertex) &&
              offsetof(SourceVertex, color) + 16 <= sizeof(SourceVertex));

constexpr float kFlatGrey = 0.15f;  // colour of a flat vertex without one, stored ÷ 4 like every other colour

ov_gpu::Buffer vertex_buffer(const ov_gpu::Device& device, std::span<const WallsVertex> vertices) {
  const std::uint64_t size = vertices.size_bytes();
  ov_gpu::Buffer buffer = device.create_buffer(
      {"walls chunk", size, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopySrc, true});
  std::memcpy(buffer.mapped_range(0, size).data(), vertices.data(), size);
  buffer.unmap();
  return buffer;
}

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

void vertices_from(std::span<const SourceVertex> source, std::size_t count, std::span<const std::uint8_t> hours,
                   std::size_t hours_count, std::vector<WallsVertex>& target) {
  count = std::min(count, source.size());
  hours_count = std::min(hours_count, hours.size() / 3);
  const std::size_t first = target.size();
  target.reserve(first + count);
  target.resize(first + count);
  auto* out = reinterpret_cast<unsigned char*>(target.data() + first);
  for (std::size_t i = 0; i < count; ++i, out += sizeof(WallsVertex)) {
    const SourceVertex& s = source[i];
    walls_packing::store_vertex(out, s.position.data(), s.uv.data(),
                                walls_packing::packed_words(s.normal.data(), s.color.data()),
                                walls_packing::layer_word(s.layer, s.building, hours.data(), hours_count));
  }
}

void face_normals(std::span<const Vec3> positions, std::size_t count, std::span<const float> colours,
                  std::size_t colour_count, std::vector<WallsVertex>& target) {
  count = std::min(count, positions.size());
  colour_count = std::min(colour_count, colours.size());
  for (std::size_t t = 0; t + 3 <= count; t += 3) {
    const Vec3& p0 = positions[t];
    const Vec3& p1 = positions[t + 1];
    const Vec3& p2 = positions[t + 2];
    const Vec3 a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const Vec3 b{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    Vec3 n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0.0f || !std::isfinite(length)) {
      n = {0.0f, 1.0f, 0.0f};
    } else {
      for (float& c : n) c /= length;
    }
    for (std::size_t k = t; k < t + 3; ++k) {
      WallsVertex v;
      v.position = positions[k];
      v.normal = {snorm8(n[0]), snorm8(n[1]), snorm8(n[2]), 0};
      v.uv = {0.0f, 0.0f};
      Vec3 stored{kFlatGrey / 4.0f, kFlatGrey / 4.0f, kFlatGrey / 4.0f};
      if (3 * k + 3 <= colour_count) {
        stored = {colours[3 * k] / 4.0f, colours[3 * k + 1] / 4.0f, colours[3 * k + 2] / 4.0f};
      }
      v.color = {unorm16(stored[0]), unorm16(stored[1]), unorm16(stored[2]), 0x8000};
      v.layer = {255, 0, 0, 0};
      target.push_back(v);
    }
  }
}

WallsState walls_state(const ov_gpu::Device& device) {
  WallsState state;
  ov_gpu::BindGroupLayoutDescriptor layout{"walls chunk", {}};
  layout.entries.push_back(
      {.binding = 0, .visibility = ov_gpu::ShaderStage::Vertex, .type = ov_gpu::BindingType::UniformBuffer});
  state.chunk_layout = device.create_bind_group_layout(layout);
  return state;
}

std::array<std::byte, 32> place_bytes(Vec3 offset, std::array<float, 2> corner) {
  const std::array<float, 8> floats = {offset[0], offset[1], offset[2], 0.0f, corner[0], 0.0f, corner[1], 0.0f};
  std::array<std::byte, 32> bytes{};
  std::memcpy(bytes.data(), floats.data(), bytes.size());
  return bytes;
}

void set_chunk(WallsState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WallsMesh& mesh, Vec3 offset, std::array<float, 2> corner) {
  ++state.changes;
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
    chunk.pieces.push_back({piece.tag, piece.first + walls + glass, piece.end + walls + glass});
  }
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
