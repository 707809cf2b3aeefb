/*
 * Checks the water grid code from raw heights to device buffers. The grid tests fill a
 * `WaterGridInput`, in which NaN marks a dry point, and hand it to `build_grid`, or run
 * `fill_holes` and pass its result on to `slopes`. The cell and device tests start from the small
 * mesh of `hand_mesh`, so that its corners and quads can be told apart by their numbers. What
 * `set_chunk` leaves in the buffers is read back and compared byte for byte with the mesh or with
 * the output of `fine_cells`.
 */
#include "ov_render/passes/water/water.hpp"

#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ov_render::water {
namespace {

// NaN is unequal to itself, so a dry or unfilled value has to be tested with `std::isnan` and
// never with `==`.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A D × D grid, dry everywhere, on flat ground at 0.
WaterGridInput dry_grid(std::uint64_t d, float step = 1.0f) {
  // The optional arrays (filled, slopes, flows, along) stay empty here; a test that needs one
  // assigns it.
  WaterGridInput input;
  input.side = d;
  input.step = step;
  input.surface.assign(d * d, kNan);
  input.ground.assign(d * d, 0.0f);
  return input;
}

// The wet point is row 2, column 2, index 12. Four squares touch it, giving 4 × 6 = 24 indices
// over 3 × 3 = 9 shared vertices, of which the eight dry ones become banks that take their flow
// and `along` from the wet point.
TEST(WaterGrid, ASingleWetPointGivesFourQuadsWithBanks) {
  WaterGridInput input = dry_grid(5);
  input.surface[2 * 5 + 2] = 1.0f;
  input.flows.assign(25, {0.0f, 0.0f});
  input.flows[12] = {0.5f, 0.25f};
  // Thirteen values end exactly at index 12, the wet point, and the grid is still accepted
  // although it has 25 points.
  input.along.assign(13, 0.0f);
  input.along[12] = 7.0f;
  const auto mesh = build_grid(input);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->indices.size(), 24u);
  ASSERT_EQ(mesh->vertices.size(), 9u);
  int banks = 0;
  for (const WaterVertex& v : mesh->vertices) {
    if (v.position[1] == 1.0f) continue;
    ++banks;
    EXPECT_FLOAT_EQ(v.position[1], -0.02f);  // min(filled 1, ground − 0.02)
    EXPECT_FLOAT_EQ(v.depth, -0.02f);
    EXPECT_EQ(v.flow, (std::array<float, 2>{0.5f, 0.25f}));
    EXPECT_EQ(v.along, 7.0f);
  }
  EXPECT_EQ(banks, 8);
  EXPECT_FLOAT_EQ(mesh->lowest, -0.02f);
  EXPECT_EQ(mesh->highest, 1.0f);
  EXPECT_EQ(mesh->block_size, 8.0f);
  // All four squares lie in block 0, each centred on its square, each with the wet point as source.
  ASSERT_EQ(mesh->block_centres.size(), 1u);
  // The square centres lie at 1.5 and 2.5 on both axes, so their mean is 2; the third number
  // equals the wet point's surface.
  EXPECT_EQ(mesh->block_centres[0], (Vec3{2.0f, 2.0f, 1.0f}));
  // The first square (1, 1): k0 (1, 1), k3 (2, 1), k2 (2, 2), k0, k2, k1 (1, 2), numbered in that order.
  EXPECT_EQ((std::vector<std::uint16_t>(mesh->indices.begin(), mesh->indices.begin() + 6)),
            (std::vector<std::uint16_t>{0, 3, 2, 0, 2, 1}));
  // The corner pairs above are (row, column): k1 (1, 2) is vertex 1 and lands at x 2, z 1.
  EXPECT_EQ(mesh->vertices[1].position, (Vec3{2.0f, -0.02f, 1.0f}));
}

TEST(WaterGrid, FillHolesAndSlopes) {
  // One row of wet points rising along x: 1, 2, then dry.
  const std::vector<float> surface = {1, 2, kNan, kNan, kNan, kNan, kNan, kNan, kNan};
  const auto filled = fill_holes(3, 0.5f, surface);
  // (0, 2): K 2, K2 1, clamp(1, −0.5, 0.5) → 2.5. (1, 0): from (0, 0) K 1 (beyond it is outside) and from (0, 1)
  // K 2 (beyond is (−1, 2), outside): mean 1.5.
  EXPECT_FLOAT_EQ(filled[2], 2.5f);
  // Diagonal neighbours count as well: (0, 1) touches (1, 0) only across a corner.
  EXPECT_FLOAT_EQ(filled[3], 1.5f);
  // Point 0 is wet, and a wet point gets no filled value; its height stays in `surface` alone.
  EXPECT_TRUE(std::isnan(filled[0]));
  EXPECT_TRUE(std::isnan(filled[8]));  // no wet neighbour
  const auto grads = slopes(3, 0.5f, surface, filled);
  EXPECT_FLOAT_EQ(grads[0][0], 2.0f);             // only the right neighbour: (2 − 1) / 0.5
  EXPECT_FLOAT_EQ(grads[1][0], (2.5f - 1.0f) / 1.0f);  // both: filled on the right
  EXPECT_EQ(grads[8], (std::array<float, 2>{0.0f, 0.0f}));
}

// The step bounds the clamp of the extrapolated rise, so -1 would put the lower bound above the
// upper one. `fill_holes` ends the process on it, whereas `build_grid` answers a negative step
// with no mesh.
TEST(WaterGridDeathTest, FillingWithANegativeStepStops) {
  const std::vector<float> surface = {1, 2, kNan, kNan};
  EXPECT_DEATH(fill_holes(2, -1.0f, surface), "a water grid step of -1 leaves no range to fill with");
}

// Heights are scaled by the step, so the slope is 0.6 at any spacing, and a different result for
// two steps comes from the spacing itself.
WaterGridInput steep_grid(float step) {
  // Falling 0.6 a metre along x, a metre deep, flowing along x.
  WaterGridInput input = dry_grid(4, step);
  for (std::uint64_t r = 0; r < 4; ++r) {
    for (std::uint64_t c = 0; c < 4; ++c) {
      input.surface[r * 4 + c] = -0.6f * static_cast<float>(c) * step;
      input.ground[r * 4 + c] = input.surface[r * 4 + c] - 1.0f;
    }
  }
  input.flows.assign(16, {1.0f, 0.0f});
  return input;
}

// Columns x 0 and 1 share a cell and x 1 is the lower, at -0.6; rows z 0 and 1 tie there, so z 0
// is kept. The strength is 0.15 / 0.55, about 0.27, on a scale that is 0 at a slope of 0.45 and 1
// at a slope of 1.
TEST(WaterGrid, SprayWhereFastWaterRunsDownSteepSlopes) {
  const auto mesh = build_grid(steep_grid(1.0f));
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->spray.size(), 4u);
  // Cells of 2 m sorted by x, then z; each keeps its lowest vertex, the first of two equal ones.
  EXPECT_EQ(mesh->spray[0].position, (Vec3{1.0f, -0.6f, 0.0f}));
  EXPECT_EQ(mesh->spray[1].position, (Vec3{1.0f, -0.6f, 2.0f}));
  EXPECT_EQ(mesh->spray[2].position, (Vec3{3.0f, -0.6f * 3.0f, 0.0f}));
  EXPECT_NEAR(mesh->spray[0].strength, (0.6f - 0.45f) / 0.55f, 1e-5f);
  EXPECT_EQ(mesh->spray[0].flow, (std::array<float, 2>{1.0f, 0.0f}));
  const auto wide = build_grid(steep_grid(2.0f));
  ASSERT_TRUE(wide);
  EXPECT_TRUE(wide->spray.empty());
}

// The unchanged `wet` grid must build first; otherwise a case could fail for a reason other than
// its own change.
TEST(WaterGrid, MalformedOrDryGridsGiveNone) {
  struct Case {
    const char* name;
    WaterGridInput input;
  };
  WaterGridInput wet = dry_grid(3);
  wet.surface[4] = 1.0f;
  ASSERT_TRUE(build_grid(wet));
  const auto with = [&](auto change) {
    WaterGridInput copy = wet;
    change(copy);
    return copy;
  };
  // Empty `filled` and `slopes` are accepted, but a non-empty one of the wrong length is not. For
  // D = 1 the arrays shrink too, so the side alone is at fault. The last side squares to 2^64 +
  // 2^33 + 1, which wraps to 2^33 + 1 in 64 bits.
  const std::vector<Case> cases = {
      {"D = 1", with([](WaterGridInput& i) { i.side = 1; i.surface = {1}; i.ground = {0}; })},
      {"short surface", with([](WaterGridInput& i) { i.surface.pop_back(); })},
      {"long ground", with([](WaterGridInput& i) { i.ground.push_back(0); })},
      {"short filled", with([](WaterGridInput& i) { i.filled = {1, 2}; })},
      {"short slopes", with([](WaterGridInput& i) { i.slopes = {{0, 0}}; })},
      {"no water", dry_grid(3)},
      {"negative step", with([](WaterGridInput& i) { i.step = -1.0f; })},
      {"NaN step", with([](WaterGridInput& i) { i.step = kNan; })},
      {"infinite step", with([](WaterGridInput& i) { i.step = std::numeric_limits<float>::infinity(); })},
      {"a side whose square wraps", with([](WaterGridInput& i) { i.side = (1ull << 32) + 1; })},
  };
  for (const Case& c : cases) EXPECT_FALSE(build_grid(c.input)) << c.name;
}

// The wet rows 0 to 253 use 255 × 256 = 65280 vertices. With k = 249 the next row of squares adds
// 251, making 65531, which fits; k = 250 makes 65532, and no partial mesh comes back.
TEST(WaterGrid, The65532ndVertexMakesTheWholeResultNone) {
  // Rows 0..253 wet: 255 × 256 vertices after their squares; row 254 wet up to column k adds 2 + k.
  const auto grid = [](std::uint64_t k) {
    WaterGridInput input = dry_grid(256);
    for (std::uint64_t p = 0; p < 254 * 256; ++p) input.surface[p] = 1.0f;
    for (std::uint64_t c = 0; c <= k; ++c) input.surface[254 * 256 + c] = 1.0f;
    return input;
  };
  const auto fits = build_grid(grid(249));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->vertices.size(), 65531u);
  EXPECT_FALSE(build_grid(grid(250)));
}

// Corner k sits at x + (k & 1), z 1 + (k >> 1). Its `depth` is k and its `along` is the quad's x,
// so a test can tell from a copied value which corner and quad it came from.
WaterMesh hand_mesh() {
  // Four quads whose first corners lie in cells (z 0, x 1), (0, 0), (0, 0) from a negative x, and (0, 2).
  WaterMesh mesh;
  for (const float x : {9.0f, 1.0f, -5.0f, 17.0f}) {
    for (int k = 0; k < 4; ++k) {
      WaterVertex v;
      v.position = {x + static_cast<float>(k & 1), 0.5f * static_cast<float>(k), 1.0f + static_cast<float>(k >> 1)};
      v.depth = static_cast<float>(k);
      v.along = x;
      mesh.vertices.push_back(v);
    }
  }
  for (std::uint16_t q = 0; q < 4; ++q) {
    const auto base = static_cast<std::uint16_t>(4 * q);
    // Both triangles share the diagonal from corner 0 to corner 3. `fine_cells` finds a quad's
    // corners by their place among these six indices, so the order matters.
    mesh.indices.insert(mesh.indices.end(), {base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3),
                                             base, static_cast<std::uint16_t>(base + 3), static_cast<std::uint16_t>(base + 1)});
  }
  mesh.lowest = 0.0f;
  mesh.highest = 1.5f;
  return mesh;
}

// The quad at x -5 is clamped into the first cell rather than getting one of its own. It therefore
// joins the quad at x 1, and the two keep their mesh order.
TEST(WaterFineCells, QuadsSortIntoEightMetreCellsInRuns) {
  const WaterMesh mesh = hand_mesh();
  const FineCells cells = fine_cells(mesh);
  const std::vector<FineRun> runs = {{0, 0, 8, 8, 0, 2}, {8, 0, 16, 8, 2, 3}, {16, 0, 24, 8, 3, 4}};
  EXPECT_EQ(cells.runs, runs);
  ASSERT_EQ(cells.indices.size(), 24u);
  EXPECT_EQ(cells.indices[0], 4u);   // the quad at x 1 first
  EXPECT_EQ(cells.indices[6], 8u);   // then the one at x −5, stable
  EXPECT_EQ(cells.indices[12], 0u);  // then x 9
  ASSERT_EQ(cells.quads.size(), 4u);
  // k0 = i0, k1 = i5, k2 = i2, k3 = i1.
  const FineQuad& q = cells.quads[0];
  // `a[k][1]` carries the depth. Corners go round the quad here, so the hand mesh's depths 0, 1,
  // 2, 3 appear as 0, 1, 3, 2.
  EXPECT_EQ(q.origin, (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(q.a[0][1], 0.0f);
  EXPECT_EQ(q.a[1][1], 1.0f);
  EXPECT_EQ(q.a[2][1], 3.0f);
  EXPECT_EQ(q.a[3][1], 2.0f);
  EXPECT_EQ(q.b[0][0], 1.0f);

  WaterMesh one_cell = mesh;
  for (WaterVertex& v : one_cell.vertices) v.position[0] = 3.0f;
  EXPECT_EQ(fine_cells(one_cell).runs, (std::vector<FineRun>{{0, 0, 8, 8, 0, 4}}));
}

// Copies the records' raw memory for comparison with a buffer. T must be trivially copyable and
// free of padding, whose bytes could differ between equal records.
template <class T>
std::vector<std::byte> bytes_of(const std::vector<T>& records) {
  std::vector<std::byte> bytes(records.size() * sizeof(T));
  std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

// `gpu` is declared before `state` because members are built in that order and destroyed in
// reverse: the state needs the device to be made and is gone before it closes.
struct WaterGpu : ::testing::Test {
  WaterGpu() : gpu(ov_gpu::testing::Lavapipe::open()), state(water_state(gpu.device)) {}
  ov_gpu::testing::Lavapipe gpu;
  WaterState state;
};

TEST_F(WaterGpu, NearChunksUploadTheirSortedQuadsAndFineCells) {
  WaterMesh mesh = hand_mesh();
  mesh.spray = {{{1, 2, 3}, 0.5f, {1, 0}}};
  set_chunk(state, gpu.device, 9, 3, &mesh, {64, 1, -64}, 64.0f, false);
  ASSERT_EQ(state.chunks.count(9), 1u);
  const WaterChunk& chunk = state.chunks.at(9);
  const FineCells cells = fine_cells(mesh);
  EXPECT_EQ(chunk.runs, cells.runs);
  EXPECT_EQ(chunk.index_count, 24u);
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.vertices, mesh.vertices.size() * 40), bytes_of(mesh.vertices));
  // 24 indices of two bytes make 48 bytes, in the sorted order of `fine_cells`, not the mesh's
  // own.
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.indices, 48), bytes_of(cells.indices));
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.fine, 4 * 136), bytes_of(cells.quads));
  // The fourth float is 0 for a near chunk and 1 for a middle tile.
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.place, 16), bytes_of(std::vector<float>{64, 1, -64, 0}));
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.spray, 24), bytes_of(mesh.spray));
  EXPECT_EQ(chunk.spray_count, 1u);
  EXPECT_EQ(chunk.highest, 1.5f);
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

TEST_F(WaterGpu, MiddleTilesKeepTheirOrderAndEmptyMeshesRemove) {
  WaterMesh mesh = hand_mesh();
  set_chunk(state, gpu.device, 4, 1, &mesh, {0, 0, 0}, 1024.0f, true);
  // This reference dies when the chunk is removed below, so the reads through it come first.
  const WaterChunk& tile = state.chunks.at(4);
  EXPECT_TRUE(tile.runs.empty());
  EXPECT_FALSE(tile.fine.valid());
  EXPECT_FALSE(tile.spray.valid());
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, tile.indices, 48), bytes_of(mesh.indices));
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, tile.place, 16), bytes_of(std::vector<float>{0, 0, 0, 1}));
  // The vertices remain; having no indices is enough for the mesh to count as empty and for its
  // key to be removed.
  mesh.indices.clear();
  set_chunk(state, gpu.device, 4, 2, &mesh, {0, 0, 0}, 1024.0f, true);
  EXPECT_EQ(state.chunks.count(4), 0u);
  set_chunk(state, gpu.device, 5, 2, nullptr, {0, 0, 0}, 64.0f, false);
  EXPECT_TRUE(state.chunks.empty());
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace ov_render::water
