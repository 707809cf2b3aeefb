/*
 * Uploads CPU water meshes as one set of GPU buffers per chunk and keeps them in the state's map
 * by key. A chunk that is not middle first has its quads reordered by cell, so its index buffer,
 * runs and per-quad records all share one quad numbering. The chunk's group is made against the
 * layout from `water_state`, so that call has to come first. A chunk is built completely before it
 * enters the map.
 */
#include "ov_render/passes/water/water.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace ov_render::water {

namespace {

constexpr float kCell = 8.0f;  // metres: the side of a fine cell

// Creates the buffer already mapped, so the records are copied straight in without a queue write.
// Five u16 values, 10 bytes, get a 12-byte buffer.
template <class T>
ov_gpu::Buffer made_with(const ov_gpu::Device& device, const char* label, ov_gpu::BufferUsage usage,
                         std::span<const T> records) {
  // Mapped sizes go in whole words; the tail past the records stays zero.
  const std::uint64_t size = (records.size_bytes() + 3) / 4 * 4;
  ov_gpu::Buffer buffer = device.create_buffer({label, size, usage | ov_gpu::BufferUsage::CopySrc, true});
  std::memcpy(buffer.mapped_range(0, size).data(), records.data(), records.size_bytes());
  buffer.unmap();
  return buffer;
}

}  // namespace

WaterState water_state(const ov_gpu::Device& device) {
  WaterState state;
  ov_gpu::BindGroupLayoutDescriptor layout{"water chunk", {}};
  layout.entries.push_back(
      {.binding = 0, .visibility = ov_gpu::ShaderStage::Vertex, .type = ov_gpu::BindingType::UniformBuffer});
  state.chunk_layout = device.create_bind_group_layout(layout);
  return state;
}

FineCells fine_cells(const WaterMesh& mesh) {
  const std::size_t quads = mesh.indices.size() / 6;
  // The key is (z cell, x cell), so that pairs compare by row first: x = 17, z = 9 gives {1, 2}.
  const auto cell_of = [&](std::size_t quad) {
    const WaterVertex& v = mesh.vertices.at(mesh.indices[quad * 6]);
    return std::pair{ov_base::saturating_cast<std::uint32_t>(v.position[2] / kCell),
                     ov_base::saturating_cast<std::uint32_t>(v.position[0] / kCell)};
  };
  // Quad numbers are sorted rather than indices, which keeps each quad's six indices together.
  std::vector<std::size_t> order(quads);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cell_of(a) < cell_of(b); });

  FineCells cells;
  cells.indices.reserve(quads * 6);
  cells.quads.reserve(quads);
  for (std::size_t n = 0; n < quads; ++n) {
    const std::size_t quad = order[n];
    const auto cell = cell_of(quad);
    // The first quad must open a run, as `runs.back()` below needs one. A run starts empty and
    // grows by one per quad: cells A, A, B give [0, 2) and [2, 3).
    if (n == 0 || cell != cell_of(order[n - 1])) {
      const float cx = static_cast<float>(cell.second) * kCell;
      const float cz = static_cast<float>(cell.first) * kCell;
      const auto first = static_cast<std::uint32_t>(n);
      cells.runs.push_back({cx, cz, cx + kCell, cz + kCell, first, first});
    }
    cells.runs.back().end += 1;
    // The corners are recovered from the index pattern `build_grid` writes, so the two must change
    // together.
    const std::uint16_t* six = &mesh.indices[quad * 6];
    cells.indices.insert(cells.indices.end(), six, six + 6);
    // (i0..i5) = (k0, k3, k2, k0, k2, k1).
    const std::array<std::uint16_t, 4> corners = {six[0], six[5], six[2], six[1]};
    FineQuad record;
    const WaterVertex& k0 = mesh.vertices.at(corners[0]);
    record.origin = {k0.position[0], k0.position[2]};
    for (std::size_t j = 0; j < 4; ++j) {
      const WaterVertex& v = mesh.vertices.at(corners[j]);
      record.a[j] = {v.position[1], v.depth, v.flow[0], v.flow[1]};
      record.b[j] = {v.along, v.peat, v.slope[0], v.slope[1]};
    }
    cells.quads.push_back(record);
  }
  return cells;
}

void set_chunk(WaterState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WaterMesh* mesh, Vec3 offset, float size, bool middle) {
  if (mesh == nullptr || mesh->indices.empty()) {
    state.chunks.erase(key);
    return;
  }
  using ov_gpu::BufferUsage;
  WaterChunk chunk;
  chunk.version = version;
  chunk.vertices = made_with(device, "water chunk", BufferUsage::Vertex, std::span(mesh->vertices));
  // A middle chunk keeps the mesh's own index order and no runs, which `chunk_draws` takes as one
  // coarse range.
  if (middle) {
    chunk.sorted_indices = mesh->indices;
  } else {
    FineCells cells = fine_cells(*mesh);
    chunk.sorted_indices = std::move(cells.indices);
    chunk.runs = std::move(cells.runs);
    chunk.fine = made_with(device, "water fine cells", BufferUsage::Vertex, std::span<const FineQuad>(cells.quads));
  }
  chunk.index_count = static_cast<std::uint32_t>(chunk.sorted_indices.size());
  chunk.indices = made_with(device, "water chunk indices", BufferUsage::Index,
                            std::span<const std::uint16_t>(chunk.sorted_indices));
  const std::array<float, 4> place = {offset[0], offset[1], offset[2], middle ? 1.0f : 0.0f};
  // CopyDst lets `move_chunk` rewrite the offset in place, so the group made over this buffer
  // stays usable.
  chunk.place = made_with(device, "water chunk place", BufferUsage::Uniform | BufferUsage::CopyDst,
                          std::span<const float>(place));
  chunk.group = device.create_bind_group({"water chunk", state.chunk_layout, {{.binding = 0, .buffer = chunk.place}}});
  // Without spray the count stays 0, which `spray_near` tests before the buffer is ever bound.
  if (!mesh->spray.empty()) {
    chunk.spray = made_with(device, "water spray", BufferUsage::Vertex, std::span(mesh->spray));
    chunk.spray_count = static_cast<std::uint32_t>(mesh->spray.size());
  }
  chunk.block_centres = mesh->block_centres;
  chunk.lowest = mesh->lowest;
  chunk.highest = mesh->highest;
  chunk.block_size = mesh->block_size;
  chunk.offset = offset;
  chunk.size = size;
  chunk.middle = middle;
  state.chunks.insert_or_assign(key, std::move(chunk));
}

}  // namespace ov_render::water
