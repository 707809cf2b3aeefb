// The terrain map's operations over arbitrary doubles (NaN, infinities, ±1e308 and everything between) and
// arbitrary chunk numbers, on a fixed map of nine chunks with water, ground bytes, a cave, stairs, bridges, a
// damaged deck and an arena, plus one chunk at the far corner of the i32 range. Each input is a list of
// operations: queries at a point, strip queries, deck tops, and chunks inserted and removed. No input may
// index outside a grid, overflow an integer or spend long on a huge range (clean under UBSan and ASan);
// a point over a chunk that is not loaded reads as bare ground.
#include "ov_base/testing/fuzz_input.hpp"
#include "ov_world/terrain.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <vector>

using namespace ov_world;
using chunk_data::ChunkData;
using chunk_data::DeckForm;
using chunk_data::DeckProp;
using chunk_data::kGridCells;

namespace {

DeckProp deck(DeckForm form, double x, double z, double half_length, double width, double rise) {
  DeckProp p;
  p.form = form;
  p.facing = {0.6, 0.8};
  p.x = x;
  p.z = z;
  p.a = half_length;
  p.b = width;
  p.c = 2;
  p.e = 4;
  p.f = rise;
  return p;
}

std::shared_ptr<const ChunkData> make_chunk(ov_world::ChunkCoord c) {
  ChunkData d;
  d.coord = c;
  d.heights.resize(kGridCells);
  d.water.resize(kGridCells);
  d.ground_a.resize(kGridCells);
  d.ground_b.resize(kGridCells - 100);  // a short grid: only the indices inside it are read
  for (std::size_t k = 0; k < kGridCells; ++k) {
    d.heights[k] = static_cast<float>(k % 97) * 0.25f;
    d.water[k] = k % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 12.0f;
    d.ground_a[k] = static_cast<std::uint8_t>(k);
    if (k < d.ground_b.size()) d.ground_b[k] = static_cast<std::uint8_t>(k * 7);
  }
  if ((static_cast<std::int64_t>(c.i) + c.j) % 2 == 0) {
    chunk_data::CaveLayer cave{std::vector<float>(kGridCells, std::numeric_limits<float>::quiet_NaN()),
                               std::vector<float>(kGridCells, 9.0f)};
    for (std::size_t k = 0; k < kGridCells; k += 2) cave.floor[k] = 1.0f;
    d.cave = std::move(cave);
  }
  auto solids = std::make_shared<chunk_data::ChunkSolids>();
  const double x = c.origin_x() + 32;
  const double z = c.origin_z() + 32;
  DeckProp steps = deck(DeckForm::Stairs, x, z, 3, 4, 0);
  steps.g = -2;
  steps.h = 0.5;
  steps.treads = {1, 2, 3, 4, 5, 6};
  solids->props.decks = {steps, deck(DeckForm::Arch, x + 20, z, 30, 5, 2),
                         deck(DeckForm::Span, x - 10, z + 25, 6, 3, 1), deck(DeckForm::Hump, x, z - 30, 4, 4, 0.5),
                         deck(DeckForm::Crown, x, z, 1e300, std::numeric_limits<double>::infinity(), 1)};
  d.solids = std::move(solids);
  return std::make_shared<const ChunkData>(std::move(d));
}

const terrain::TerrainMap& base_map() {
  static const terrain::TerrainMap map = [] {
    terrain::TerrainMap m(terrain::Bounds{-128, -128, 128, 128}, terrain::Arena{5, -7, 40});
    for (std::int32_t j = -1; j <= 1; ++j) {
      for (std::int32_t i = -1; i <= 1; ++i) m.insert_chunk(make_chunk({i, j}));
    }
    m.insert_chunk(make_chunk({std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}));
    return m;
  }();
  return map;
}

using Input = ov_base::testing::FuzzInput;

void query(const terrain::TerrainMap& map, double x, double z) {
  const double h = map.height_at(x, z);
  const auto water = map.water_level_at(x, z);
  const auto cave = map.cave_heights_at(x, z);
  const std::uint8_t a = map.ground_byte_at(x, z);
  const std::uint8_t b = map.second_class_at(x, z);
  const auto top = map.ground_offset_at(x, z);
  if (map.chunk(ov_world::ChunkCoord::containing(x, z)) == nullptr) {
    if (h != 0.0 || water || cave) std::abort();
  }
  if (water && !(*water > h)) std::abort();
  volatile double sink = h + (water ? *water : 0) + (cave ? (*cave)[0] + (*cave)[1] : 0) + a + b + (top ? *top : 0);
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  terrain::TerrainMap map = base_map();
  Input in({data, size});
  for (int steps = 0; steps < 64 && !in.done(); ++steps) {
    switch (in.next<std::uint8_t>() % 5) {
      case 0: {
        const double x = in.next<double>();
        const double z = in.next<double>();
        query(map, x, z);
        break;
      }
      case 1: {
        const auto i0 = in.next<std::int32_t>();
        const auto i1 = in.next<std::int32_t>();
        const auto j = in.next<std::int32_t>();
        volatile bool sink = map.strip_has_layer(i0, i1, j) || map.strip_loaded(i0, i1, j);
        (void)sink;
        break;
      }
      case 2: {
        const ov_world::ChunkCoord c{in.next<std::int32_t>() % 4, in.next<std::int32_t>() % 4};
        const double x = in.next<double>();
        const double z = in.next<double>();
        for (const terrain::Deck& d : map.decks(c)) {
          volatile bool sink = terrain::deck_top_at(d, x, z).has_value();
          (void)sink;
        }
        break;
      }
      case 3: {
        const auto i = in.next<std::int32_t>();
        const auto j = in.next<std::int32_t>();
        map.insert_chunk(make_chunk({i, j}));
        break;
      }
      default: {
        const auto i = in.next<std::int32_t>();
        const auto j = in.next<std::int32_t>();
        map.remove_chunk(i, j);
        break;
      }
    }
  }
  return 0;
}
