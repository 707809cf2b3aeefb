// The vegetation over arbitrary chunk data: the first byte chooses a region map (bit 0) and full growth
// (bit 1), the rest is read as a chunk's wire form, whose grids may hold any number of values and any
// floats. The ground layers, the grown cover and a few paint cells are computed; no input crashes, reads
// past a grid or grows an item outside the sorted order.
#include "ov_platform/wire/reader.hpp"
#include "ov_world/chunk_wire.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/cover/grow.hpp"
#include "ov_world/ground_paint.hpp"
#include "ov_world/regions.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

using namespace ov_world;

namespace {

const regions::RegionMap& fuzz_regions() {
  static const regions::RegionMap map = [] {
    auto parsed = regions::RegionMap::parse(
        "OVREGIONS 1 256 32 913 500 1400\n"
        "meadow fields forest fen moor\n"
        "01234012\n12340123\n23401234\n34012340\n40123401\n01234012\n12340123\n23401234\n");
    if (!parsed) std::abort();
    return *parsed;
  }();
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool with_map = (data[0] & 1) != 0;
  const bool detail = (data[0] & 2) != 0;
  ov_platform::wire::Reader in(std::span(data + 1, size - 1));
  auto chunk = chunk_wire::read_chunk_data(in);
  if (!chunk) return 0;
  const auto shared = std::make_shared<const chunk_data::ChunkData>(std::move(*chunk));
  const regions::RegionMap* map = with_map ? &fuzz_regions() : nullptr;

  const auto layers = cover::ground_layers(shared, map);
  if (layers) {
    ground_paint::PaintGrid grid = ground_paint::layer_paint_grid(*layers, 100.0);
    (void)ground_paint::sample_paint(grid, 0, 0);
    (void)ground_paint::sample_paint(grid, 63, 17);
  } else if (shared->heights.size() == chunk_data::kGridCells) {
    std::abort();
  }
  const auto plants = cover::grow_chunk_cover(shared, map, detail);
  if (!layers && !plants.empty()) std::abort();
  if (!std::is_sorted(plants.begin(), plants.end(), [](const cover::CoverPlant& a, const cover::CoverPlant& b) {
        return a.draw_kind < b.draw_kind;
      })) {
    std::abort();
  }
  for (const cover::CoverPlant& p : plants) {
    if (p.draw_kind >= 150) std::abort();
  }
  return 0;
}
