/*
 * Checks the ground mesh at three depths: single helpers such as the noise and the trail share,
 * the paint and colour passes through `run_passes`, and the whole job through `build`. Both routes
 * start from `flat_chunk`, a level dry chunk that a test then alters, so a changed value can be
 * traced to that alteration. `run_passes` repeats the first steps of the job and keeps the
 * unpacked results, while `build` shows the packed bytes. Many expected tints and colours are
 * worked out from `ripple` and `ground_noise`, so those tests check the formulas around the two.
 */
#include "ov_world/ground_mesh.hpp"

#include "ov_world/colour_pass.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/ground_grid.hpp"
#include "ov_world/paint_pass.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace ov_world::ground {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A flat, dry chunk at (i, j) of one ground kind everywhere.
chunk_data::ChunkData flat_chunk(std::uint8_t kind, std::int32_t i = 0, std::int32_t j = 0) {
  // The height of 10 matters to the tests below: water levels, cave corners and fall heights are
  // set against it.
  chunk_data::ChunkData chunk;
  chunk.coord = {i, j};
  chunk.heights.assign(kVertices, 10.0f);
  chunk.water.assign(kVertices, kNaN);
  chunk.ground_a.assign(kVertices, kind);
  chunk.ground_b.assign(kVertices, 0);
  return chunk;
}

// A packer that leaves the paint bytes as they are, so tests see only what the builder writes.
void no_pack(const std::array<float, 21>&, std::array<std::uint8_t, 40>&) {}

// The 24,576 indices of the uncut grid, two triangles per quad with the lowest corner first, as
// `cut_cave_openings` expects. The highest index is 4158 + 66 = 4224, well inside 16 bits.
std::vector<std::uint16_t> full_grid() {
  std::vector<std::uint16_t> list;
  for (std::uint16_t qr = 0; qr < 64; ++qr) {
    for (std::uint16_t qc = 0; qc < 64; ++qc) {
      const auto v = static_cast<std::uint16_t>(65 * qr + qc);
      for (int step : {0, 65, 1, 1, 65, 66}) list.push_back(static_cast<std::uint16_t>(v + step));
    }
  }
  return list;
}

// Runs the whole job without region map or paving. The temporary index list lives until the call
// returns, which is enough because the mesh keeps only a copy with the cuts.
GroundMesh build(chunk_data::ChunkData chunk, std::span<const Fall> falls = {}) {
  auto mesh = build_ground_mesh(std::make_shared<const chunk_data::ChunkData>(std::move(chunk)), nullptr, falls,
                                nullptr, &no_pack, full_grid());
  EXPECT_TRUE(mesh.has_value());
  return mesh.value_or(GroundMesh{});
}

// The results of the two passes before packing, together with the chunk and layers they were made
// from.
struct Passes {
  std::shared_ptr<const chunk_data::ChunkData> chunk;
  cover::GroundLayers layers;
  std::vector<ground_paint::GroundPaint> paint;
  std::vector<ColourWord> colours;
};

// Follows `build_ground_mesh` up to the colour pass, so a test can compare floats that packing
// would round to bytes.
Passes run_passes(chunk_data::ChunkData data, std::span<const Fall> falls = {}, const PavingTable* paving = nullptr) {
  Passes p;
  p.chunk = std::make_shared<const chunk_data::ChunkData>(std::move(data));
  p.layers = *cover::ground_layers(p.chunk, nullptr);
  const double x0 = 64.0 * p.chunk->coord.i, z0 = 64.0 * p.chunk->coord.j;
  const GroundInputs in{*p.chunk, p.layers, nullptr, paving, falls, falls_near(falls, x0, z0), x0, z0};
  ground_paint::paint_ground(in, p.paint);
  colour_ground(in, p.colours);
  return p;
}

float f32_at(const std::array<std::uint8_t, 40>& bytes, std::size_t at) {
  std::uint32_t bits = 0;
  for (std::size_t b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[at + b]) << (8 * b);
  return std::bit_cast<float>(bits);
}

TEST(GroundNoise, MatchesTheLatticeHashWorkedByHand) {
  // All lattice terms and the seed are 0 here, and the finaliser maps 0 to 0.
  EXPECT_EQ(ground_noise(0.0, 0.0, 0), 0.0);
  // On whole coordinates both fractions are 0, so this is the hash of one corner alone, with a
  // negative lattice number in v.
  EXPECT_DOUBLE_EQ(ground_noise(3.0, -2.0, 0x39be83bbu), 0.7958981413394213);
  // Between lattice points all four corners blend: the weights are smooth(0.5) = 0.5 and
  // smooth(0.25) = 0.15625.
  EXPECT_DOUBLE_EQ(ground_noise(0.5, 0.25, 7), 0.4437496591344825);
  EXPECT_DOUBLE_EQ(ground_noise(-1.5, 2.75, 0xc8687c6bu), 0.6811271757760551);
  // NaN takes lattice 0 and a fraction that smoothstep treats as 0.
  EXPECT_EQ(ground_noise(std::nan(""), 0.0, 0), 0.0);
}

TEST(PaintedKind, ShoreVerticesTakeTheirFirstNeighbourThatIsNotShore) {
  std::vector<std::uint8_t> kinds(kVertices, 10);
  EXPECT_EQ(ground_paint::painted_kind(kinds, 20, 20), 10);  // all neighbours shore
  kinds[20 * 65 + 21] = 4;                                    // right
  kinds[20 * 65 + 19] = 2;                                    // left
  // Both side neighbours differ from shore, and the right one wins because it is asked first.
  EXPECT_EQ(ground_paint::painted_kind(kinds, 20, 20), 4);
  std::vector<std::uint8_t> corner(kVertices, 10);
  corner[1 * 65 + 1] = 3;  // the only other kind is the diagonal (r + 1, c + 1)
  EXPECT_EQ(ground_paint::painted_kind(corner, 0, 0), 3);
  // A list shorter than the grid reads kind 0 past its end.
  const std::vector<std::uint8_t> short_list(65 * 20 + 21, 10);
  // The list ends with vertex (20, 20) itself, index 1320, so its right neighbour reads as kind 0.
  EXPECT_EQ(ground_paint::painted_kind(short_list, 20, 20), 0);
}

TEST(TrailShare, WeighsOnlyNeighboursInsideTheGrid) {
  std::vector<std::uint8_t> kinds(kVertices, 0);
  kinds[0] = 7;
  // At the corner the 3 × 3 neighbours inside weigh (1 + 0.61 + 0.14)² in all.
  EXPECT_DOUBLE_EQ(trail_share(kinds, 0, 0), 1.0 / (1.75 * 1.75));
  // Vertex (3, 3) is three steps from the only trail vertex, one more than the 5 × 5 window
  // reaches.
  EXPECT_EQ(trail_share(kinds, 3, 3), 0.0);
  std::vector<std::uint8_t> all(kVertices, 7);
  // At the edge the columns outside drop out of both sums, so trail all around still gives a full
  // share.
  EXPECT_DOUBLE_EQ(trail_share(all, 30, 64), 1.0);
}

TEST(FallsNear, OnlyLipsStrictlyInsideTheWidenedChunk) {
  // The chunk corner (64, −128) widens to x from −26 to 218 and z from −218 to 26.
  const auto near = [](double x, double z) { return falls_near(std::array{Fall{.x = x, .z = z}}, 64.0, -128.0); };
  EXPECT_TRUE(near(64.0 - 89.0, -128.0));
  EXPECT_FALSE(near(64.0 - 90.0, -128.0));
  EXPECT_TRUE(near(64.0 + 153.5, -128.0 + 153.5));
  EXPECT_FALSE(near(64.0 + 154.0, -100.0));
}

// The tint of every kind on flat, dry, snowless ground without a region map, where region tints are 1.
TEST(PaintPass, TintPerKind) {
  const std::size_t r = 30, c = 33, k = r * 65 + c;
  const double x = c, z = r;
  const double b = ripple(x, z);
  const auto q = [&](double base, double amp, double div, std::uint32_t seed) {
    return base + amp * ground_noise(x / div, z / div, seed);
  };
  const double n12 = 0.86 + 0.14 * b + 0.12 * ground_noise(x / 9.0, z / 23.0, 0x9b0947f1u);
  struct Row {
    std::uint8_t kind;
    std::array<double, 3> tint;
  };
  const double q13 = q(0.9, 0.2, 1.3, 0x39be83bbu), q14 = q(0.88, 0.22, 6.0, 0xd7f5fd6cu);
  const double q15 = q(0.9, 0.2, 3.0, 0x1464f0ceu), q16 = q(0.84, 0.3, 0.9, 0xb29c6a7fu);
  const double q17 = q(0.92, 0.16, 5.0, 0x762d771du);
  const std::vector<Row> rows{
      {0, {b, b, b}},
      {1, {b, b, b}},
      {2, {0.62 * b, 0.5 * b, 0.36 * b}},
      {3, {1.25 * b, 1.05 * b, 0.62 * b}},
      {4, {0.78 * b * 0.56, 0.8 * b * 0.5, 0.86 * b * 0.55}},
      {5, {b, b, b}},
      {6, {b, b, b}},
      {7, {b, b, b}},
      {9, {0.95 * b, 0.5 * b, 0.34 * b}},
      {10, {0.78 * b * 0.56, 0.8 * b * 0.5, 0.86 * b * 0.55}},
      {11, {0.86 * b * 0.56, 0.82 * b * 0.5, 0.76 * b * 0.55}},
      {12, {3.0 * n12, 4.2 * n12, 5.4 * n12}},
      {13, {0.56 * b * q13, 0.4 * b * q13, 0.28 * b * q13}},
      {14, {1.28 * b * q14, 1.08 * b * q14, 0.52 * b * q14}},
      {15, {0.78 * b * q15, 0.66 * b * q15, 0.5 * b * q15}},
      {16, {0.8 * b * q16, 0.77 * b * q16, 0.72 * b * q16}},
      {17, {1.36 * b * q17, 1.34 * b * q17, 0.5 * b * q17}},
      {18, {b, b, b}},
  };
  for (const Row& row : rows) {
    // Each kind gets a chunk of its own, so no neighbouring kind can blend in.
    const Passes p = run_passes(flat_chunk(row.kind));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(p.paint[k].tint[i], static_cast<float>(row.tint[i])) << "kind " << int(row.kind) << " " << i;
    }
  }
  // Snow ground (kind 8) always takes full snow: (5, 5.2, 5.7), bare 1.
  const Passes snow = run_passes(flat_chunk(8));
  EXPECT_FLOAT_EQ(snow.paint[k].tint[0], 5.0f);
  EXPECT_FLOAT_EQ(snow.paint[k].tint[2], 5.7f);
  EXPECT_EQ(snow.paint[k].bare, 1.0f);
  // Kind 12 takes pattern code 5 and never snow.
  EXPECT_EQ(run_passes(flat_chunk(12)).paint[k].cobble[3], 5.0f);

  // Underwater and bank ground of kind 0.
  chunk_data::ChunkData wet = flat_chunk(0);
  // Water at 11 stands 1 m over the ground at this one vertex, enough for the underwater tint.
  wet.water[k] = 11.0f;
  const Passes under = run_passes(wet);
  EXPECT_FLOAT_EQ(under.paint[k].tint[0], static_cast<float>(0.45 * b));
  EXPECT_FLOAT_EQ(under.paint[k].tint[2], static_cast<float>(0.36 * b));
}

TEST(PaintPass, PavingCellsAndTheirDefault) {
  PavingTable table;
  // The cell is keyed (x, z), column first, while the vertex index below is row first: 30 × 65 +
  // 33.
  table.set(33, 30, {.wear = 255, .moss = 51, .stone = 1});
  const Passes p = run_passes(flat_chunk(16), {}, &table);
  const auto& paved = p.paint[30 * 65 + 33].cobble;
  EXPECT_FLOAT_EQ(paved[0], 2.0f);
  EXPECT_FLOAT_EQ(paved[1], 0.2f);
  EXPECT_FLOAT_EQ(paved[2], 2.0f);
  const auto& plain = p.paint[30 * 65 + 34].cobble;
  EXPECT_EQ(plain, (std::array<float, 4>{1.35f, 0.15f, 0.0f, 0.0f}));
  EXPECT_EQ(run_passes(flat_chunk(16)).paint[0].cobble, plain);
}

TEST(PaintPass, FallsDarkenOnlyNearTheirBand) {
  const std::size_t k = 32 * 65 + 32;
  const double b = ripple(32.0, 32.0);
  // A fall 20 m tall just behind the vertex, flowing along +x.
  const std::array falls{Fall{30.0, 32.0, 1.0, 0.0, 25.0, 5.0, 4.0}};
  const Passes p = run_passes(flat_chunk(2), falls);
  const double f = segment_influence_at(falls, 32.0, 10.0, 32.0);
  // Without an influence above 0 the next check would pass for ground that no fall darkens.
  ASSERT_GT(f, 0.0);
  // The influence counts up to 1, so the tint loses at most 45 %.
  EXPECT_FLOAT_EQ(p.paint[k].tint[0], static_cast<float>(0.62 * b * (1.0 - 0.45 * std::min(f, 1.0))));
  // The same fall 91 m away in x is not looked at.
  const std::array far{Fall{32.0 - 91.0, 32.0, 1.0, 0.0, 25.0, 5.0, 4.0}};
  // The lip at x = −59 still lies inside the widened chunk, which starts at −90, so `falls_near`
  // is true and the plain tint does not rest on the chunk-wide test.
  EXPECT_FLOAT_EQ(run_passes(flat_chunk(2), far).paint[k].tint[0], static_cast<float>(0.62 * b));
}

TEST(ColourPass, WordPerKindCarriesItsRockShareInAlpha) {
  const std::size_t k = 30 * 65 + 33;
  struct Row {
    std::uint8_t kind;
    std::uint8_t alpha;
  };
  // Alpha is the rock share times 255: 153 stands for 0.6, and 77 for 0.3, whose 76.5 rounds up.
  for (const Row row : {Row{0, 255}, Row{1, 255}, Row{2, 255}, Row{3, 153}, Row{4, 0}, Row{5, 255}, Row{6, 255},
                        Row{7, 128}, Row{8, 102}, Row{9, 0}, Row{11, 0}, Row{12, 0}, Row{13, 77}, Row{14, 77},
                        Row{15, 51}, Row{16, 0}, Row{17, 77}, Row{20, 255}}) {
    EXPECT_EQ(word_bytes(run_passes(flat_chunk(row.kind)).colours[k])[3], row.alpha) << int(row.kind);
  }
  // Kind 12 is (0.5, 0.6, 0.68) whatever the snow.
  const auto ice = word_bytes(run_passes(flat_chunk(12)).colours[k]);
  EXPECT_EQ(ice[0], unit_byte(srgb_encode(0.5)));
  EXPECT_EQ(ice[1], unit_byte(srgb_encode(0.6)));
  EXPECT_EQ(ice[2], unit_byte(srgb_encode(0.68)));
  // Kind 2 is the bank earth (0.62, 0.5, 0.36) × E.
  const double b = ripple(33.0, 30.0);
  const auto earth = word_bytes(run_passes(flat_chunk(2)).colours[k]);
  // Here E is 0.12 b in red and 0.07 b in blue; green is not compared.
  EXPECT_EQ(earth[0], unit_byte(srgb_encode(0.62 * 0.12 * b)));
  EXPECT_EQ(earth[2], unit_byte(srgb_encode(0.36 * 0.07 * b)));
}

TEST(GroundMesh, HeightsOfAnotherCountGiveNoMesh) {
  chunk_data::ChunkData chunk = flat_chunk(0);
  chunk.heights.pop_back();
  EXPECT_FALSE(build_ground_mesh(std::make_shared<const chunk_data::ChunkData>(chunk), nullptr, {}, nullptr,
                                 &no_pack, full_grid())
                   .has_value());
}

TEST(GroundMesh, BorderNormalsUseOneSidedDifferences) {
  chunk_data::ChunkData chunk = flat_chunk(0);
  // Heights follow 0.01 c² along each row and do not change between rows, so the z slope is 0 and
  // the normal tilts in x only.
  for (std::size_t k = 0; k < kVertices; ++k) chunk.heights[k] = static_cast<float>((k % 65) * (k % 65)) * 0.01f;
  const GroundMesh mesh = build(chunk);
  const auto normal_x = [&](std::size_t c, double gx) {
    const double n = -gx / std::sqrt(gx * gx + 1.0);
    // The byte is read as signed: column 64 has slope 40.96 − 39.69 = 1.27, which gives −0.786 and
    // packs as −100.
    EXPECT_EQ(static_cast<std::int8_t>(mesh.vertices[10 * 65 + c].bytes[4]), std::lround(n * 127.0)) << c;
    EXPECT_EQ(mesh.vertices[10 * 65 + c].bytes[5], std::lround(127.0 / std::sqrt(gx * gx + 1.0))) << c;
  };
  normal_x(0, 0.01);                                 // (h(1) − h(0)) / 1
  normal_x(1, 0.04 / 2.0);                           // (h(2) − h(0)) / 2
  normal_x(64, static_cast<double>(0.01f * 4096 - 0.01f * 3969));  // (h(64) − h(63)) / 1
  EXPECT_EQ(f32_at(mesh.vertices[10 * 65 + 64].bytes, 0), 0.01f * 4096);
  EXPECT_FLOAT_EQ(mesh.min_height, 0.0f);
  EXPECT_FLOAT_EQ(mesh.max_height, 40.96f);
  EXPECT_FALSE(mesh.indices.has_value());
  EXPECT_FALSE(mesh.solids.has_value());
  EXPECT_EQ(mesh.solids_low, std::numeric_limits<float>::infinity());
  EXPECT_EQ(mesh.solids_high, -std::numeric_limits<float>::infinity());
}

TEST(GroundMesh, BedShareMarksShallowRunningWaterOnly) {
  chunk_data::ChunkData chunk = flat_chunk(0);
  // A stream along x, falling 0.05 m per metre, 0.3 m deep on row 20; deep water on row 40.
  for (std::size_t c = 0; c < 65; ++c) {
    // At column 32 the two slope terms cancel and the surface stands at 10.3, so the depth there
    // is 0.3 m.
    chunk.water[20 * 65 + c] = 10.3f + 0.05f * static_cast<float>(64 - c) - 0.05f * 32;
    // Row 40 falls just as steeply but is 3.6 m deep at column 32, so only its depth can take the
    // mark away.
    chunk.water[40 * 65 + c] = 12.0f + 0.05f * static_cast<float>(64 - c);
  }
  chunk.water[50 * 65 + 5] = 9.0f;  // surface below the ground
  const GroundMesh mesh = build(chunk);
  EXPECT_EQ(mesh.vertices[20 * 65 + 32].bytes[37], 255);  // slope 0.05 > 0.05: full; depth 0.3 < 0.9
  EXPECT_EQ(mesh.vertices[40 * 65 + 32].bytes[37], 0);    // deeper than 1.8 m
  EXPECT_EQ(mesh.vertices[50 * 65 + 5].bytes[37], 0);
  EXPECT_EQ(mesh.vertices[30 * 65 + 30].bytes[37], 0);    // dry
}

TEST(GroundMesh, CaveQuadsAreCutOnlyWithAllFourCornersInTheFloor) {
  std::vector<float> floor(kVertices, kNaN);
  const std::vector<std::uint16_t> full = full_grid();
  EXPECT_FALSE(cut_cave_openings(floor, full).has_value());
  // Three corners of quad (10, 10).
  for (std::size_t v : {10 * 65 + 10, 10 * 65 + 11, 11 * 65 + 10}) floor[v] = 1.0f;
  // Three corners are not enough, or the ground would open beyond the cave's edge.
  EXPECT_FALSE(cut_cave_openings(floor, full).has_value());
  floor[11 * 65 + 11] = 1.0f;
  const auto cut = cut_cave_openings(floor, full);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->size(), full.size() - 6);
  // Vertex 660 appears once in its own quad, twice each in the quads one column and one row before
  // it, and once in the diagonal one; cutting its own quad takes one away.
  EXPECT_EQ(std::count(cut->begin(), cut->end(), 10 * 65 + 10), 5);  // was in six triangles' corners
}

TEST(GroundMesh, SolidsTakeFaceNormalsColoursAndCaveMarks) {
  chunk_data::ChunkData chunk = flat_chunk(0);
  chunk_data::ChunkMesh cave;
  cave.positions = {{1, 12, 1}, {2, 12, 1}, {3, 12, 1},    // collinear: normal (0, 1, 0)
                    {1, 9, 1}, {1, 9, 2}, {2, 9, 1},       // material 1: a cave surface
                    {4, 14, 4}, {5, 14, 4}, {4, 14, 5}};   // material 5: not one
  cave.triangle_bytes = {0, 1, 5};
  chunk.mesh_a = cave;
  chunk_data::ChunkMesh rock;
  // The rock lies at 8, below the ground at 10 and the lowest cave corner at 9, so it sets the
  // lower bound checked at the end.
  rock.positions = {{10, 8, 10}, {10, 8, 11}, {11, 8, 10}};
  chunk.mesh_b = rock;
  const GroundMesh mesh = build(chunk);
  ASSERT_TRUE(mesh.solids.has_value());
  const auto& s = *mesh.solids;
  // The three cave triangles fill vertices 0 to 8 and the rock triangle 9 to 11.
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[0].bytes[12], 0);
  EXPECT_EQ(s[0].bytes[13], 127);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(s[i].bytes[20], 255) << i;  // no cave light
    EXPECT_EQ(s[i].bytes[21], 0) << i;
  }
  EXPECT_EQ(s[0].bytes[22], 255);
  EXPECT_EQ(s[3].bytes[22], 255);
  EXPECT_EQ(s[6].bytes[22], 0);
  EXPECT_EQ(s[9].bytes[22], 0);  // rock never
  EXPECT_EQ(s[3].bytes[19], 0);  // cave colour alpha
  // Rock borrows the nearest grid vertex's colour word, alpha included.
  for (std::size_t b = 0; b < 4; ++b) EXPECT_EQ(s[9].bytes[16 + b], mesh.vertices[10 * 65 + 10].bytes[8 + b]);
  EXPECT_FLOAT_EQ(mesh.solids_low, 8.0f);
  EXPECT_FLOAT_EQ(mesh.solids_high, 14.0f);
  EXPECT_FLOAT_EQ(mesh.min_height, 8.0f);
  EXPECT_FLOAT_EQ(mesh.max_height, 14.0f);
}

}  // namespace
}  // namespace ov_world::ground
