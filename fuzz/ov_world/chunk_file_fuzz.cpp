// The chunk file reader refuses or accepts any bytes without reading past them, allocating beyond its limits
// or stopping, and what it accepts holds together: full grids, model indices inside the name list, a collider
// grid that indexes its colliders. The first input byte picks the form of the rest: odd, a whole file as it
// is; even, an inflated body that the target deflates behind a valid header (version from bit 1), so that
// the fuzzer reaches the body and section readers instead of stopping at the decompressor.
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace ov_world;

void check(const chunk_data::ChunkRead& read, ChunkCoord requested) {
  const chunk_data::ChunkData& d = read.data;
  if (d.coord != requested) std::abort();
  for (const std::size_t n : {d.heights.size(), d.water.size(), d.ground_a.size(), d.ground_b.size()}) {
    if (n != 0 && n != chunk_data::kGridCells) std::abort();
  }
  if (d.model_names.size() > 65536) std::abort();
  if (d.cave && (d.cave->floor.size() != chunk_data::kGridCells || d.cave->roof.size() != chunk_data::kGridCells)) {
    std::abort();
  }
  for (const auto* mesh : {&d.mesh_a, &d.mesh_b, &d.mesh_c}) {
    if (!*mesh) continue;
    const auto& m = **mesh;
    if (m.positions.size() % 3 != 0) std::abort();
    if (!m.vertex_values.empty() && m.vertex_values.size() != m.positions.size()) std::abort();
    if (!m.vertex_colours.empty() && m.vertex_colours.size() != m.positions.size()) std::abort();
  }
  if (d.solids) {
    const auto& s = *d.solids;
    const auto& g = s.grid;
    const auto cells = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
    if (g.offsets.size() != cells + 1 || g.offsets.back() != g.items.size()) std::abort();
    for (const std::uint32_t item : g.items) {
      if (item >= s.colliders.size()) std::abort();
    }
    for (const auto& c : s.colliders) {
      if (!(c.radius <= 16)) std::abort();
    }
  }
  if (read.problem.has_value() && read.problem->starts_with("its file says") == false) {
    // A refused file gives the empty content.
    if (!d.heights.empty() || !d.placements.empty() || d.solids || d.kit_draws || !d.insides.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const ChunkCoord requested{3, -2};
  std::vector<std::uint8_t> file;
  if (data[0] & 1) {
    file.assign(rest.begin(), rest.end());
  } else {
    const std::uint16_t version = (data[0] & 2) ? 1 : 2;
    file = sample::wrap_body(version, requested, rest);
  }
  check(chunk_file::read_chunk_file(file, requested), requested);
  return 0;
}
