#include "ov_render/passes/ground/far_prepare.hpp"

#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::far {
namespace {

constexpr std::uint32_t kNearSide = 32;
constexpr std::uint32_t kTileSide = 64;
// Where a vertex's height lies in its bytes: the second float of its position.
constexpr std::size_t kHeightAt = 4;

std::uint64_t plain_cells(std::uint32_t level) {
  switch (level) {
    case 0: return 128;
    case 1: return 64;
    case 2: return 128;
    default: return 0;
  }
}

bool same_place(const FarTile& tile, const std::array<float, 3>& place) {
  // Exact comparison; a NaN differs from everything, so it is written again.
  return tile.origin_x == place[0] && tile.base_y == place[1] && tile.origin_z == place[2];
}

void write_place(const ov_gpu::Queue& queue, const FarTile& tile, float coarse) {
  const std::array<float, 4> bytes{tile.origin_x, tile.base_y, tile.origin_z, coarse};
  timing::write_buffer(queue, tile.place, 0, std::as_bytes(std::span(bytes)));
}

float coarse_flag(std::uint32_t level) { return level == 2 ? 1.0f : 0.0f; }

// The most marks that are sorted as they come; more go through a bit a texel.
constexpr std::size_t kSortedMarks = 32;

// A mask of `Side` × `Side` texels, 255 at `marks` (row-major indices below Side², in any order, repeats
// allowed) and 0 elsewhere, written only when its marks differ from those last written into it (`written`,
// ascending). `marks` is left ascending without repeats; the mask itself is made only for a write.
template <std::uint32_t Side>
void write_mask(const ov_gpu::Queue& queue, const ov_gpu::Texture& texture,
                std::optional<std::vector<std::uint16_t>>& written, std::vector<std::uint16_t>& marks) {
  static_assert(Side * Side <= 65536 && Side * Side % 64 == 0);
  if (marks.size() <= kSortedMarks) {
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  } else {
    // Every frame of play marks each loaded chunk: set as bits and read back in order, they come out ascending
    // in one pass over the words, where sorting some hundreds of them cost a few microseconds a frame.
    std::array<std::uint64_t, Side * Side / 64> bits{};
    for (const std::uint16_t k : marks) bits[k / 64] |= std::uint64_t{1} << (k % 64);
    marks.clear();
    for (std::size_t w = 0; w < bits.size(); ++w) {
      for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
        marks.push_back(static_cast<std::uint16_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
      }
    }
  }
  if (written && *written == marks) return;
  std::array<std::uint8_t, Side * Side> mask{};
  for (const std::uint16_t k : marks) mask[k] = 255;
  timing::write_texture(queue, {texture}, std::as_bytes(std::span(mask)), {0, Side, Side}, {Side, Side, 1});
  if (!written) written.emplace();
  written->assign(marks.begin(), marks.end());
}

FarTile make_tile(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const FarPass& pass,
                  const TileSource& source) {
  FarTile t;
  t.level = source.level;
  t.origin_x = source.place[0];
  t.base_y = source.place[1];
  t.origin_z = source.place[2];
  t.size_x = source.size_x;
  t.size_z = source.size_z;
  t.lowest = source.lowest;
  t.highest = source.highest;
  t.vertices = device.create_buffer(
      {"far tile", source.vertices.size(), ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
  timing::write_buffer(queue, t.vertices, 0, source.vertices);
  t.place = device.create_buffer(
      {"far tile place", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  write_place(queue, t, coarse_flag(source.level));
  t.group = device.create_bind_group({"far tile", pass.tile_layout, {{.binding = 0, .buffer = t.place}}});
  if (!source.indices.empty()) {
    const std::span<const std::byte> indices = std::as_bytes(source.indices);
    t.indices = device.create_buffer(
        {"far grid indices", indices.size(), ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
    timing::write_buffer(queue, t.indices, 0, indices);
    t.index_count = static_cast<std::uint32_t>(source.indices.size());
  }
  // The horizon reads the grid's heights.
  const std::uint64_t count = source.vertices.size() / kVertexBytes;
  if (const std::optional<TileGrid> grid =
          tile_grid(count, !source.indices.empty(), source.level, source.size_x, source.size_z)) {
    t.heights.count_x = static_cast<std::uint32_t>(grid->columns);
    t.heights.count_z = static_cast<std::uint32_t>(grid->rows);
    t.heights.spacing = grid->spacing;
    t.heights.origin_x = source.place[0];
    t.heights.origin_z = source.place[2];
    t.heights.base_y = source.place[1];
    t.heights.samples.reserve(grid->columns * grid->rows);
    for (std::uint64_t k = 0; k < grid->columns * grid->rows; ++k) {
      float y = 0.0f;
      std::memcpy(&y, source.vertices.data() + k * kVertexBytes + kHeightAt, sizeof(y));
      t.heights.samples.push_back(y);
    }
  }
  return t;
}

}  // namespace

std::optional<TileGrid> tile_grid(std::uint64_t vertex_count, bool own_indices, std::uint32_t level, float size_x,
                                  float size_z) {
  const std::uint64_t v = vertex_count;
  TileGrid shape;
  if (!own_indices) {
    const std::uint64_t cells = plain_cells(level);
    shape.columns = shape.rows = cells + 1;
    shape.spacing = size_x / static_cast<float>(cells == 0 ? 1 : cells);
  } else {
    if (v < 3) return std::nullopt;
    bool found = false;
    for (std::uint64_t c = 2; c < v && 2 * c <= v; ++c) {
      if ((v - 2 * c) % (c + 2) != 0) continue;
      const std::uint64_t r = (v - 2 * c) / (c + 2);
      if (r <= 1) continue;
      if (std::abs(size_z * static_cast<float>(c - 1) - static_cast<float>(r - 1) * size_x) >= 1.0f) continue;
      shape.columns = c;
      shape.rows = r;
      shape.spacing = size_x / static_cast<float>(c - 1);
      found = true;
      break;
    }
    if (!found) return std::nullopt;
  }
  if (shape.columns * shape.rows > v || !(shape.spacing > 0) || shape.columns <= 1 || shape.rows <= 1) return std::nullopt;
  return shape;
}

void prepare(FarPass& pass, const ov_gpu::Device& device, const ov_gpu::Queue& queue, HandOver& handed) {
  FarPass::MaskWrites& written = pass.written;
  write_mask<kNearSide>(queue, pass.near_chunks, written.near_chunks, handed.near_marks);
  timing::write_buffer_if_changed(queue, pass.mask_place, 0, written.near_place, handed.near_place);
  if (!handed.meshes) return;
  if (handed.tile_grid) {
    write_mask<kTileSide>(queue, pass.fine_tiles, written.fine_tiles, handed.tile_marks);
    timing::write_buffer_if_changed(queue, pass.mask_place, 16, written.tiles_place, handed.tiles_place);
  }

  bool changed = false;
  std::vector<std::uint64_t>& drawn = written.drawn;
  drawn.clear();
  for (const TileSource& source : handed.drawn) {
    drawn.push_back(source.key);
    const auto record = pass.tiles.find(source.key);
    if (record != pass.tiles.end()) {
      FarTile& tile = record->second;
      if (same_place(tile, source.place)) continue;
      tile.origin_x = source.place[0];
      tile.base_y = source.place[1];
      tile.origin_z = source.place[2];
      tile.heights.origin_x = source.place[0];
      tile.heights.origin_z = source.place[2];
      tile.heights.base_y = source.place[1];
      write_place(queue, tile, coarse_flag(source.level));
      changed = true;
      continue;
    }
    pass.tiles.emplace(source.key, make_tile(device, queue, pass, source));
    changed = true;
  }
  const std::vector<std::uint64_t>& built = handed.built;
  const auto gone = [&](const auto& e) { return !std::binary_search(built.begin(), built.end(), e.first); };
  if (std::erase_if(pass.tiles, gone) > 0) changed = true;
  // The drawn set: records of built meshes not drawn this frame are kept, hidden.
  std::sort(drawn.begin(), drawn.end());
  for (auto& [key, tile] : pass.tiles) {
    const bool now = std::binary_search(drawn.begin(), drawn.end(), key);
    if (tile.drawn != now) changed = true;
    tile.drawn = now;
  }
  if (changed) pass.version += 1;
  // The sources borrow the presenter's meshes for this frame only.
  handed.drawn.clear();
}

}  // namespace ov_render::far
