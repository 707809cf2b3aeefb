/*
 * Checks the terrain map's answers on small chunks whose values can be worked out by hand. The
 * builders at the top make chunk contents and deck props as plain values, `share` freezes a chunk,
 * and `insert_chunk` hands it to a map, whose queries are then compared with the expected numbers.
 * Most comparisons are exact equality on doubles, so inputs are largely halves, quarters and whole
 * numbers that binary floating point holds without rounding. Chunks are 64 m wide, so world x 64
 * to 128 belongs to chunk i = 1, and tests with several chunks use different heights to show which
 * one answered.
 */
#include "ov_world/terrain.hpp"

#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ov_world::terrain {
namespace {

using chunk_data::CaveLayer;
using chunk_data::ChunkData;
using chunk_data::ChunkSolids;
using chunk_data::DeckForm;
using chunk_data::DeckProp;
using chunk_data::kGridCells;
using chunk_data::kGridSide;

// Marks a grid sample without a value, in the water grid and in the cave floor grid alike. NaN
// compares unequal even to itself, so results that may be NaN are checked with `std::isnan`.
constexpr float kDry = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Heights rising 1 m per column and 0.5 m per row from `base`.
std::vector<float> sloped(float base) {
  // The grid has 65 samples a side for 64 cells, stored row after row, so column 64 holds the
  // chunk's far edge. With base 100, column 64 of row 2 is 100 + 64 + 1 = 165.
  std::vector<float> h(kGridCells);
  for (std::size_t r = 0; r < kGridSide; ++r) {
    for (std::size_t c = 0; c < kGridSide; ++c)
      h[c + kGridSide * r] = base + static_cast<float>(c) + 0.5f * static_cast<float>(r);
  }
  return h;
}

// Only the coordinate and the height grid are filled. A test that reads water, class bytes, caves
// or decks has to add that layer itself before sharing the chunk.
ChunkData flat(ChunkCoord c, float height) {
  ChunkData d;
  d.coord = c;
  d.heights.assign(kGridCells, height);
  return d;
}

// Moves the content behind a pointer to const, so a test cannot alter a chunk once it is shared.
// To change what a map holds, it inserts another chunk with the same coordinate.
SharedChunk share(ChunkData d) { return std::make_shared<const ChunkData>(std::move(d)); }

// A deck prop along world x (facing (1, 0)) unless `axis` says otherwise.
DeckProp deck(DeckForm form, double x, double z, double half_length, double width, double h0, double h1, double rise) {
  // `x` and `z` are the centre of the deck, so with this facing `h0` is the top at x -
  // `half_length` and `h1` the top at x + `half_length`. The stairs fields `g` and `h` are left
  // for `stairs` to set.
  DeckProp p;
  p.form = form;
  p.facing = {1, 0};
  p.x = x;
  p.z = z;
  p.a = half_length;
  p.b = width;
  p.c = h0;
  p.e = h1;
  p.f = rise;
  return p;
}

// Stairs whose run goes along world z from `start_z`, one tread per metre, 4 m wide along x.
DeckProp stairs(double x, double start_z, std::vector<double> treads) {
  // The tread count is read here, before the vector is moved into the prop below; after the move
  // it could no longer be relied on. The facing stays (1, 0): for stairs the width lies along the
  // axis, so the run goes across it, along z.
  DeckProp p = deck(DeckForm::Stairs, x, start_z, static_cast<double>(treads.size()), 4, 0, 0, 0);
  // With offset 0 the run starts at the prop's own z, and with 1 m treads tread n covers `start_z`
  // + n up to `start_z` + n + 1.
  p.g = 0;
  p.h = 1;
  p.treads = std::move(treads);
  return p;
}

ChunkData with_decks(ChunkData d, std::vector<DeckProp> decks) {
  // Gives the chunk new solids that hold nothing but these decks, in the order passed. That order
  // matters where stairs tie, since the earlier deck then wins.
  auto solids = std::make_shared<ChunkSolids>();
  solids->props.decks = std::move(decks);
  d.solids = std::move(solids);
  return d;
}

TEST(TerrainMap, AnUnloadedChunkReadsAsBareGround) {
  TerrainMap map;
  map.insert_chunk(share(flat({0, 0}, 7)));
  // Each point misses chunk (0, 0) in another way: west of it, east of it, on its far z border,
  // which already belongs to chunk (0, 1), and far beyond the range of 32-bit chunk coordinates.
  for (const auto& [x, z] : std::vector<std::array<double, 2>>{{-1, 5}, {70, 5}, {5, 64}, {1e308, 0}}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(map.height_at(x, z), 0.0);
    EXPECT_FALSE(map.water_level_at(x, z));
    EXPECT_FALSE(map.cave_heights_at(x, z));
    EXPECT_EQ(map.ground_byte_at(x, z), 0);
    EXPECT_EQ(map.second_class_at(x, z), 0);
    EXPECT_FALSE(map.ground_offset_at(x, z));
  }
  EXPECT_EQ(map.height_at(5, 5), 7.0);
  // One missing sample voids the whole height grid. The point (70, 5) uses samples near column 6,
  // row 5, which are all present, and still reads 0.0 because only the last sample is gone.
  ChunkData short_grid = flat({1, 0}, 7);
  short_grid.heights.pop_back();
  map.insert_chunk(share(std::move(short_grid)));
  EXPECT_EQ(map.height_at(70, 5), 0.0);
}

// The two slopes differ by 100 m, so a height tells which chunk gave it: x = 0 must read 0 from
// the home chunk's column 0, not 164 from the west chunk's column 64.
TEST(TerrainMap, HeightsAreBilinearAndEveryCoordinateStaysInsideTheGrid) {
  TerrainMap map;
  ChunkData west = flat({-1, 0}, 0);
  west.heights = sloped(100);
  map.insert_chunk(share(std::move(west)));
  ChunkData home = flat({0, 0}, 0);
  home.heights = sloped(0);
  map.insert_chunk(share(std::move(home)));
  struct Case {
    double x, z, height;
  };
  const Case cases[] = {
      {10.25, 4.5, 10.25 + 2.25},
      {0, 0, 0},
      {-64, 0, 100},
      // A hair below the border rounds to local 64.0: cell 63 with fraction 1 reads column 64.
      {-1e-20, 2, 100 + 64 + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(map.height_at(c.x, c.z), c.height) << c.x << ", " << c.z;
  // NaN lands in chunk (0, 0) at cell 0 and gives NaN; infinities and huge values reach chunks that are not
  // loaded. None of them may index outside a grid (the sanitizers watch).
  EXPECT_TRUE(std::isnan(map.height_at(kNaN, 1)));
  for (const double v : {kInf, -kInf, 1e308, -1e308}) {
    EXPECT_EQ(map.height_at(v, 1), 0.0);
    EXPECT_EQ(map.height_at(1, v), 0.0);
  }
  // Calls `grid_cell` directly, because through the map these coordinates end at a chunk that is
  // not loaded and the clamping stays hidden. Too far east gives the last cell with fraction 1,
  // too far north the first row.
  const GridCell far = grid_cell({0, 0}, 1e308, -kInf);
  EXPECT_EQ(far.column, 63u);
  EXPECT_EQ(far.fx, 1.0);
  EXPECT_EQ(far.row, 0u);
  // One bad coordinate must not spoil the other: NaN in x falls back to column 0, while z = 3.5
  // still gives row 3 and fraction 0.5.
  const GridCell nan = grid_cell({0, 0}, kNaN, 3.5);
  EXPECT_EQ(nan.column, 0u);
  EXPECT_EQ(nan.row, 3u);
  EXPECT_EQ(nan.fz, 0.5);
}

TEST(TerrainMap, WaterStandsOnlyStrictlyAboveTheGround) {
  TerrainMap map;
  ChunkData d = flat({0, 0}, 4);
  d.water.assign(kGridCells, kDry);
  // Two opposite corners of cell (10, 10) are wet and the other two dry. The level at the middle
  // must stay 5.0: counting the dry corners as ground at 4.0 would pull it down to 4.5, and
  // letting their NaN through would lose the water.
  d.water[10 + 65 * 10] = 5;
  d.water[11 + 65 * 11] = 5;
  d.water[30 + 65 * 30] = 4;
  map.insert_chunk(share(std::move(d)));
  EXPECT_EQ(map.water_level_at(10.5, 10.5), 5.0);  // two dry corners, two at 5.0 over ground 4.0
  EXPECT_FALSE(map.water_level_at(30.5, 30.5));    // water exactly at the ground
  EXPECT_FALSE(map.water_level_at(20.5, 20.5));    // four dry corners
  EXPECT_FALSE(map.water_level_at(kNaN, kInf));
}

TEST(TerrainMap, ClassBytesReadTheNearestSample) {
  TerrainMap map;
  for (const ChunkCoord c : {ChunkCoord{0, 0}, ChunkCoord{1, 0}}) {
    ChunkData d = flat(c, 0);
    d.ground_a.resize(kGridCells);
    d.ground_b.resize(kGridCells);
    // The bytes encode the sample index, and the ground class also the chunk. The largest values
    // are 199 + 10 and 99 + 100, so nothing wraps in a byte, and a second class is at least 100,
    // so it cannot be mistaken for the 0 of an unloaded chunk.
    for (std::size_t k = 0; k < kGridCells; ++k) {
      d.ground_a[k] = static_cast<std::uint8_t>(k % 200 + 10 * c.i);
      d.ground_b[k] = static_cast<std::uint8_t>(k % 100 + 100);
    }
    map.insert_chunk(share(std::move(d)));
  }
  struct Case {
    double x, z;
    std::uint8_t ground;
  };
  // Rounding comes before the choice of chunk: x = 63.5 rounds to 64, which is sample 0 of chunk
  // (1, 0) with byte 10, not column 64 of chunk (0, 0). In the same way -0.6 rounds to -1 and
  // leaves the loaded chunks.
  const Case cases[] = {
      {0.4, 0.4, 0},        // sample (0, 0)
      {0.6, 0.4, 1},        // sample (1, 0)
      {63.5, 0, 10},        // sample (0, 0) of the chunk to the east
      {2.2, 1.5, 2 + 130},  // sample (2, 2): halves round up
      {-0.6, 0, 0},         // the unloaded chunk to the west
  };
  for (const Case& c : cases) EXPECT_EQ(map.ground_byte_at(c.x, c.z), c.ground) << c.x << ", " << c.z;
  EXPECT_EQ(map.second_class_at(0.6, 0.4), 101);
  EXPECT_EQ(map.second_class_at(1, kNaN), 101);  // NaN counts as 0
  for (const double v : {kInf, -kInf, 1e308, -1e308}) {
    EXPECT_EQ(map.ground_byte_at(v, 1), 0);
    EXPECT_EQ(map.second_class_at(1, v), 0);
  }
}

// A chunk whose cave runs under the cells of columns 10 to 19, floor 1.0 below ground 8.0, ceiling 5.0.
ChunkData caved(ChunkCoord c) {
  ChunkData d = flat(c, 8);
  // The ceiling is a number everywhere, so the floor alone decides where the cave runs.
  d.cave = CaveLayer{std::vector<float>(kGridCells, kDry), std::vector<float>(kGridCells, 5)};
  for (std::size_t r = 0; r < kGridSide; ++r) {
    // Eleven sample columns, 10 to 20, bound the ten open cells 10 to 19. Cell 20 has floor on its
    // west side only, so it counts as closed.
    for (std::size_t col = 10; col <= 20; ++col) d.cave->floor[col + kGridSide * r] = 1;
  }
  return d;
}

TEST(TerrainMap, CavesNeedFourFloorCornersAndFollowTheLoadedChunks) {
  TerrainMap map;
  map.insert_chunk(share(flat({0, 0}, 8)));
  EXPECT_FALSE(map.caves());
  map.insert_chunk(share(caved({1, 0})));
  EXPECT_TRUE(map.caves());
  EXPECT_EQ(map.cave_heights_at(64 + 15.5, 3), (std::array<double, 2>{1, 5}));
  EXPECT_FALSE(map.cave_heights_at(64 + 20.5, 3));  // one corner outside the cave
  EXPECT_FALSE(map.cave_heights_at(15.5, 3));       // a chunk without a cave layer
  // The record belongs to the map, so the pointer is used only before the next insert, which
  // replaces this chunk.
  const CaveCells* cells = map.cave_cells({1, 0});
  ASSERT_NE(cells, nullptr);
  // Cells are indexed with a stride of 64, unlike the samples above with their stride of 65.
  EXPECT_EQ(cells->open[10 + 64 * 5], 1);
  EXPECT_EQ(cells->open[20 + 64 * 5], 0);
  // Cell 0 is not open, yet its mean ground height is filled in: the centre heights do not depend
  // on the cave.
  EXPECT_EQ(cells->centre_height[0], 8.0);
  EXPECT_TRUE(map.strip_has_layer(0, 1, 0));
  EXPECT_FALSE(map.strip_has_layer(0, 0, 0));
  EXPECT_FALSE(map.strip_has_layer(1, 1, 1));
  EXPECT_TRUE(map.strip_has_layer(INT32_MIN, INT32_MAX, 0));  // answered from the one cave chunk
  // Replacing the chunk with one without caves, or removing it, clears the flag and the record.
  map.insert_chunk(share(flat({1, 0}, 8)));
  EXPECT_FALSE(map.caves());
  EXPECT_EQ(map.cave_cells({1, 0}), nullptr);
  map.insert_chunk(share(caved({1, 0})));
  map.remove_chunk(1, 0);
  EXPECT_FALSE(map.caves());
  EXPECT_FALSE(map.strip_has_layer(INT32_MIN, INT32_MAX, 0));
  EXPECT_FALSE(map.cave_heights_at(64 + 15.5, 3));
}

TEST(TerrainMap, StripsAreLoadedOnlyWhenWhole) {
  TerrainMap map;
  // Leaves a gap at i = 2, so the strip from -1 to 3 fails although both its ends are loaded.
  for (const std::int32_t i : {-1, 0, 1, 3}) map.insert_chunk(share(flat({i, 2}, 0)));
  EXPECT_TRUE(map.strip_loaded(-1, 1, 2));
  EXPECT_FALSE(map.strip_loaded(-1, 3, 2));
  EXPECT_FALSE(map.strip_loaded(0, 0, 1));
  EXPECT_TRUE(map.strip_loaded(5, 4, 1));  // an empty strip
  // This strip is 2^32 chunks wide, a count that does not fit in 32 bits and would wrap to 0. The
  // answer must also come without stepping through every coordinate.
  EXPECT_FALSE(map.strip_loaded(INT32_MIN, INT32_MAX, 2));
  EXPECT_TRUE(map.strip_loaded(INT32_MAX, INT32_MAX - 1, 2));
}

TEST(TerrainMap, TheArenaDaisHasStrictBoundsAndStandsOnTheCentreGround) {
  struct Case {
    const char* name;
    Arena arena;
    double x;
    std::optional<double> top;
  };
  // Each point shares the centre's z of 10, so its distance from the centre is the difference in x
  // alone. In the last case that is 2.5, just past the inner bound of 2.46, and the top is 3.17:
  // the ground is taken at x = 62, where it is 3, not at the point, where it is 40.
  const Case cases[] = {
      {"centre", {0, 10, 30}, 0, 3 + 0.31},
      {"just inside the inner ring", {0, 10, 30}, 2.45, 3 + 0.31},
      {"on the inner bound", {0, 10, 30}, 2.46, 3 + 0.17},  // 2.46 × 2.46 is exactly 6.0516
      {"outer ring", {0, 10, 30}, 5.7, 3 + 0.17},
      {"outside", {0, 10, 30}, 6, std::nullopt},
      {"radius 0", {0, 10, 0}, 0, std::nullopt},
      {"centre chunk not loaded", {-10, 10, 30}, -10, std::nullopt},
      {"ground at the centre, not under the point", {62, 10, 30}, 64.5, 3 + 0.17},
  };
  for (const Case& c : cases) {
    TerrainMap map(std::nullopt, c.arena);
    map.insert_chunk(share(flat({0, 0}, 3)));
    map.insert_chunk(share(flat({1, 0}, 40)));
    EXPECT_EQ(map.ground_offset_at(c.x, 10), c.top) << c.name;
  }
}

TEST(DeckTopAt, FollowsEachFormsProfile) {
  struct Case {
    const char* name;
    DeckForm form;
    double along;
    std::optional<double> top;
  };
  // Half length 10, width 4, from 1 m to 3 m, rise 2.
  const Case cases[] = {
      {"arch middle", DeckForm::Arch, 0, 4},
      {"arch quarter", DeckForm::Arch, -5, 1.5 + 2 * 0.75},
      {"crown quarter", DeckForm::Crown, -5, 1.5 + 2 * 0.875},
      {"hump quarter", DeckForm::Hump, -5, 1.5 + 2 * 0.5},
      {"arch end", DeckForm::Arch, 10, 3},
      {"arch past its end", DeckForm::Arch, 10.01, std::nullopt},
      {"span start", DeckForm::Span, -10, 1},
      {"span middle", DeckForm::Span, 0, 4},
      {"span spare before", DeckForm::Span, -10.5, 1},
      {"span spare after", DeckForm::Span, 10.5, 3},
      {"span past its spare", DeckForm::Span, -10.6, std::nullopt},
  };
  // The top is the straight line between the end heights plus a share of the rise. At -5 the point
  // is a quarter of the way along, so the line gives 1 + 0.25 × 2 = 1.5, and arch, crown and hump
  // add 0.75, 0.875 and 0.5 of the rise. A span also covers 0.5 m beyond each end, where it keeps
  // the end height.
  for (const Case& c : cases) {
    const Deck d = deck_from_prop(deck(c.form, 32, 32, 10, 4, 1, 3, 2));
    // z = 33.5 is 1.5 m off the centre line, inside the half width of 2, and the expected top does
    // not depend on that distance.
    EXPECT_EQ(deck_top_at(d, 32 + c.along, 33.5), c.top) << c.name;
  }
  const Deck bridge = deck_from_prop(deck(DeckForm::Arch, 32, 32, 10, 4, 1, 3, 2));
  EXPECT_FALSE(deck_top_at(bridge, 32, 34.01));  // beyond half the width
  // Turned a quarter: the length runs along z.
  DeckProp turned = deck(DeckForm::Arch, 32, 32, 10, 4, 1, 3, 2);
  // The start of the length is now at z = 32 - 10 = 22, where the top is the start height of 1.
  turned.facing = {0, 1};
  EXPECT_EQ(deck_top_at(deck_from_prop(turned), 32, 22), 1.0);
  // The steps cover x 8 to 12 with both edges included, but z 20 up to, not including, 23. At z =
  // 22.9 the third tread answers; at 23 the run is over.
  const Deck steps = deck_from_prop(stairs(10, 20, {1, 2, 3}));
  EXPECT_EQ(deck_top_at(steps, 10, 20), 1.0);
  EXPECT_EQ(deck_top_at(steps, 12, 22.9), 3.0);
  EXPECT_FALSE(deck_top_at(steps, 10, 23));
  EXPECT_FALSE(deck_top_at(steps, 10, 19.9));
  EXPECT_FALSE(deck_top_at(steps, 12.1, 21));
  // Every ordered comparison with NaN is false, so a cover check that only rejects points found to
  // be outside would accept NaN. The point has to be shown to lie inside.
  for (const double v : {kNaN, kInf, -1e308}) {
    EXPECT_FALSE(deck_top_at(steps, v, 21));
    EXPECT_FALSE(deck_top_at(bridge, 32, v));
  }
}

TEST(TerrainMap, OverlappingStairsGoByTheNearestRunMiddleAndBridgesByHeight) {
  // Stairs A run z 20 to 24 (middle 22) with low treads; stairs B run z 18 to 24 (middle 21) with high ones.
  const DeckProp a = stairs(10, 20, {1, 2, 3, 4});
  const DeckProp b = stairs(10, 18, {5, 6, 7, 8, 9, 10});
  struct Case {
    const char* name;
    std::vector<DeckProp> decks;
    double z;
    std::optional<double> top;
  };
  // At z = 22.5 the middle of A is 0.5 away and that of B 1.5, so A wins with its third tread, 3,
  // although B offers 9 there. At 21.5 both are 0.5 away and the list order decides. Bridges
  // compete only with the stairs that won: one at 5 beats A's 3, even though the beaten B is
  // higher.
  const Case cases[] = {
      {"nearer middle wins with a lower tread", {a, b}, 22.5, 3},
      {"in either order", {b, a}, 22.5, 3},
      {"the other stairs nearer", {a, b}, 20.5, 7},
      {"a tie keeps the earlier", {a, b}, 21.5, 2},
      {"a tie keeps the earlier, reversed", {b, a}, 21.5, 8},
      {"a higher bridge wins", {a, b, deck(DeckForm::Crown, 10, 22, 5, 4, 5, 5, 0)}, 22.5, 5},
      {"a lower bridge loses", {deck(DeckForm::Crown, 10, 22, 5, 4, 2, 2, 0), a, b}, 22.5, 3},
      {"no deck covers", {a, b}, 30, std::nullopt},
  };
  for (const Case& c : cases) {
    TerrainMap map;
    map.insert_chunk(share(with_decks(flat({0, 0}, 0), c.decks)));
    EXPECT_EQ(map.ground_offset_at(10, c.z), c.top) << c.name;
  }
}

TEST(TerrainMap, ANeighboursBridgeComesAndGoesWithIt) {
  const DeckProp bridge = deck(DeckForm::Arch, 62, 32, 5, 4, 10, 10, 0);  // reaches x 57 to 67
  const DeckProp own = deck(DeckForm::Arch, 100, 32, 5, 4, 20, 20, 0);
  TerrainMap map;
  map.insert_chunk(share(flat({1, 0}, 0)));
  EXPECT_TRUE(map.decks({1, 0}).empty());
  map.insert_chunk(share(with_decks(flat({0, 0}, 0), {bridge})));
  ASSERT_EQ(map.decks({1, 0}).size(), 1u);
  // x = 66 lies in chunk (1, 0), whose own content has no deck: the answer comes from the copy
  // spread over the border when chunk (0, 0) was inserted.
  EXPECT_EQ(map.ground_offset_at(66, 32), 10.0);
  // The neighbour's deck comes first whichever chunk loads first, then the chunk's own.
  map.insert_chunk(share(with_decks(flat({1, 0}, 0), {own})));
  ASSERT_EQ(map.decks({1, 0}).size(), 2u);
  EXPECT_EQ(map.decks({1, 0})[0].centre_x, 62.0);
  // The new deck reaches x 95 to 105, so it stays within chunk (1, 0) and adds nothing to its
  // neighbour.
  EXPECT_EQ(map.decks({0, 0}).size(), 1u);
  // Removing the source chunk must also take its deck out of the lists of the chunks that stay, or
  // a bridge would remain with nothing behind it.
  map.remove_chunk(0, 0);
  ASSERT_EQ(map.decks({1, 0}).size(), 1u);
  EXPECT_EQ(map.decks({1, 0})[0].centre_x, 100.0);
  EXPECT_FALSE(map.ground_offset_at(66, 32));
  EXPECT_TRUE(map.decks({0, 0}).empty());
  map.remove_chunk(0, 0);  // not loaded: nothing changes
  EXPECT_EQ(map.loaded_count(), 1u);
}

TEST(TerrainMap, ABridgeReadFromAChunkFileReachesOverTheBorder) {
  // An arch along x at local (62, 32), half length 5, width 4, flat at 10 m, in the file's 1/256 m.
  sample::FileProp bridge{.kind = static_cast<std::uint8_t>(chunk_data::PropKind::Deck),
                          .id = 1,
                          .x = 62 * 256,
                          .y = 0,
                          .z = 32 * 256,
                          .a = 32767,
                          .b = 0,
                          .payload = sample::ChunkBytes()
                                         .u8(chunk_data::value_byte(DeckForm::Arch))
                                         .varint(5 * 256)
                                         .varint(4 * 256)
                                         .zigzag(10 * 256)
                                         .zigzag(12 * 256)
                                         .zigzag(0)
                                         .take()};
  sample::ChunkFile file;
  file.coord = {0, 0};
  // Heights in the file are whole numbers of 1/256 m, so 256 reads back as the 1.0 m checked
  // below.
  file.heights = std::vector<std::int32_t>(kGridCells, 256);
  file.sections.push_back({9, sample::props_section(std::vector{bridge})});
  chunk_data::ChunkRead read = chunk_file::read_chunk_file(sample::write_chunk_file(file), {0, 0});
  // The streamed message is evaluated only when the assertion fails, so the optional is read only
  // when it holds a problem. Being an ASSERT, it also ends the test before `read.data` is used.
  ASSERT_FALSE(read.problem) << *read.problem;
  TerrainMap map;
  map.insert_chunk(share(flat({1, 0}, 0)));
  map.insert_chunk(share(std::move(read.data)));
  EXPECT_EQ(map.height_at(10, 10), 1.0);
  ASSERT_EQ(map.decks({1, 0}).size(), 1u);
  EXPECT_EQ(map.ground_offset_at(57, 33.5), 10.0);  // start height at the start, at the edge of the width
  // The deck runs from x = 57 to 67, so 66 is 0.9 of the way. The tops at the ends are 10 and 12
  // and the rise is 0, which gives 11.8.
  EXPECT_EQ(map.ground_offset_at(66, 32), 10.0 + 2.0 * 0.9);
  EXPECT_FALSE(map.ground_offset_at(67.1, 32));
  map.remove_chunk(0, 0);
  EXPECT_FALSE(map.ground_offset_at(66, 32));
}

TEST(TerrainMap, DeckListsDoNotDependOnTheOrderChunksLoad) {
  // Nine chunks, each with a bridge across its east border and stairs near its south-west corner.
  std::vector<SharedChunk> chunks;
  // The outer loop runs over j, while the deck lists are ordered by i first, so neither the
  // forward nor the backward insertion already follows the expected order.
  for (std::int32_t j = -1; j <= 1; ++j) {
    for (std::int32_t i = -1; i <= 1; ++i) {
      const double x = 64.0 * i;
      const double z = 64.0 * j;
      // The end heights and treads are made from i and j, so a deck from the wrong source chunk
      // compares unequal. The bridge crosses x + 64 into the next chunk; the stairs cover x - 1 to
      // x + 3 and z - 1 to z + 1 and so touch four chunks.
      chunks.push_back(share(with_decks(flat({i, j}, 0), {deck(DeckForm::Span, x + 62, z + 30, 8, 4, i, j, 1),
                                                          stairs(x + 1, z - 1, {1.0 * i, 2.0 * j})})));
    }
  }
  TerrainMap forward;
  for (const SharedChunk& c : chunks) forward.insert_chunk(c);
  TerrainMap backward;
  for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) backward.insert_chunk(*c);
  for (const SharedChunk& c : chunks) {
    const std::span<const Deck> a = forward.decks(c->coord);
    const std::span<const Deck> b = backward.decks(c->coord);
    // The form of `std::equal` with four iterators also compares the lengths, so a missing deck
    // fails too.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << fmt::format("{}", c->coord);
    // The stairs are centred 1 m before their own chunk's z border, so adding 1 to the centre's z
    // brings both kinds of deck back to the chunk they came from.
    for (std::size_t n = 1; n < a.size(); ++n) {
      // Sources in (i, j) order: the centres' chunks never go back.
      EXPECT_LE(ChunkCoord::containing(a[n - 1].centre_x, a[n - 1].centre_z + 1),
                ChunkCoord::containing(a[n].centre_x, a[n].centre_z + 1));
    }
  }
  // Its own two, the bridge from the west and the stairs of the chunks east, south and south-east.
  EXPECT_EQ(forward.decks({0, 0}).size(), 6u);
}

TEST(TerrainMap, ADamagedDeckReachesOnlyLoadedChunks) {
  DeckProp huge = deck(DeckForm::Arch, 10, 10, 1e300, 4, 1, 1, 0);
  DeckProp endless = deck(DeckForm::Span, 10, 10, kInf, kInf, 1, 1, 0);
  DeckProp broken = deck(DeckForm::Crown, kNaN, 10, kNaN, 4, 1, 1, 0);
  TerrainMap map;
  map.insert_chunk(share(with_decks(flat({0, 0}, 0), {huge, endless, broken})));
  map.insert_chunk(share(flat({-5, 40}, 0)));
  // The coordinates sit at opposite ends of the 32-bit range, so differences between chunk
  // coordinates here need 64 bits.
  map.insert_chunk(share(flat({INT32_MAX, INT32_MIN}, 0)));
  // Being listed for a chunk does not mean covering it. The huge arch is only 4 m wide around z =
  // 10, yet it is also listed for chunk (-5, 40), which starts at z = 2560; `deck_top_at` settles
  // the cover for each point.
  EXPECT_EQ(map.decks({0, 0}).size(), 3u);
  EXPECT_EQ(map.decks({-5, 40}).size(), 2u);  // the NaN deck reaches no chunk but (0, 0)
  EXPECT_EQ(map.decks({INT32_MAX, INT32_MIN}).size(), 2u);
  EXPECT_EQ(map.ground_offset_at(30, 10), 1.0);
  // Only the endless span covers the far chunk, and its top there is not a number.
  const std::optional<double> far = map.ground_offset_at(64.0 * INT32_MAX + 3, 64.0 * INT32_MIN + 3);
  // Reading an empty optional is undefined, so the test must stop here if no deck covers the
  // point.
  ASSERT_TRUE(far.has_value());
  EXPECT_TRUE(std::isnan(*far));
}

TEST(SortChunkCoords, OrdersByIThenJ) {
  // 20 and 21 keys lie on either side of the switch between the two sorts. The generated keys
  // repeat after 55, so the run with 60 also contains duplicates.
  for (const std::size_t n : {std::size_t{5}, std::size_t{20}, std::size_t{21}, std::size_t{60}}) {
    std::vector<ChunkCoord> coords;
    for (std::size_t k = 0; k < n; ++k)
      coords.push_back({static_cast<std::int32_t>((k * 7) % 5) - 2, static_cast<std::int32_t>((k * 13) % 11) - 5});
    sort_chunk_coords(coords);
    EXPECT_TRUE(std::is_sorted(coords.begin(), coords.end())) << n;
  }
}

TEST(TerrainMap, ChunksSpreadWideApartAreFoundWithoutTheWindow) {
  TerrainMap map;
  map.insert_chunk(share(flat({0, 0}, 1)));
  // The rectangle around these two chunks is 1001 × 1001, over a million slots for two entries, so
  // the queries have to use the hash tables.
  map.insert_chunk(share(flat({1000, -1000}, 2)));
  EXPECT_EQ(map.height_at(5, 5), 1.0);
  EXPECT_EQ(map.height_at(64000 + 5, -64000 + 5), 2.0);
  EXPECT_EQ(map.height_at(64, 5), 0.0);
  // With the far chunk gone the rectangle shrinks to a single chunk, and the answers must stay the
  // same across that change.
  map.remove_chunk(1000, -1000);
  EXPECT_EQ(map.height_at(5, 5), 1.0);
  EXPECT_EQ(map.height_at(64000 + 5, -64000 + 5), 0.0);
}

TEST(TerrainMap, ACopyOrAMoveAnswersOnItsOwn) {
  // Held by pointer so that the test can destroy the source before it queries the other maps.
  auto original = std::make_unique<TerrainMap>();
  original->insert_chunk(share(with_decks(flat({0, 0}, 3), {deck(DeckForm::Arch, 10, 10, 5, 4, 6, 6, 0)})));
  TerrainMap copy(*original);
  TerrainMap assigned;
  assigned = *original;
  // The move comes last, since both copies need the source's content intact.
  TerrainMap moved(std::move(*original));
  // A window still pointing into the source's tables would now read freed memory. The height query
  // goes through a slot's chunk pointer and the deck query through its deck list, so both kinds of
  // pointer are tried.
  original.reset();
  for (const TerrainMap* map : {&copy, &assigned, &moved}) {
    EXPECT_EQ(map->height_at(5, 5), 3.0);
    EXPECT_EQ(map->ground_offset_at(10, 10), 6.0);
  }
}

}  // namespace
}  // namespace ov_world::terrain
