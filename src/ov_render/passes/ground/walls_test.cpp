/*
 * Checks the walls' vertex packing on the CPU and the chunk map on a real device. The packing
 * tests compare stored integers with hand-worked numbers and with a plain reference formula. The
 * device tests build chunks through set_chunk and place_chunk, then read the buffers back and
 * compare bytes, so layout and ranges are tested as the GPU sees them. The change counter and the
 * frame's write counts show when work was done or skipped.
 */
#include "ov_render/passes/ground/walls.hpp"

#include "ov_base/numeric.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/timing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace ov_render::walls {
namespace {

// The normal's 0.5 × 127 = 63.5 rounds away from zero to 64. Red 1 ÷ 4 × 65535 = 16383.75 gives
// 16384, and green 2 gives 32767.5, so 32768. The fourth value 0 is shifted by 2 before the
// division and also lands on 32768.
TEST(WallsVertices, SourceVerticesArePackedWithTheirBuildingsHours) {
  SourceVertex a;
  a.uv = {0.25f, 3.0f};
  a.position = {1, 2, 3};
  a.normal = {0.5f, -2.0f, 0.003f};  // clamped to −1; 0.381 rounds to 0
  a.color = {1.0f, 2.0f, 8.0f, 0.0f};  // blue clamps at 4
  a.building = 1;
  a.layer = 7;
  SourceVertex b = a;
  b.building = 2;  // at the hours count: none
  b.color = {0.0f, 0.0f, 0.0f, -3.0f};
  // Two buildings of three bytes: building 1 reads 40, 50, 60, and building 2 is past the end and
  // gets 255 in all three places.
  const std::vector<std::uint8_t> hours = {1, 2, 3, 40, 50, 60};
  std::vector<WallsVertex> out;
  vertices_from(std::vector{a, b}, 2, hours, 2, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].position, (Vec3{1, 2, 3}));
  EXPECT_EQ(out[0].uv, (std::array<float, 2>{0.25f, 3.0f}));
  EXPECT_EQ(out[0].normal, (std::array<std::int8_t, 4>{64, -127, 0, 0}));
  EXPECT_EQ(out[0].color, (std::array<std::uint16_t, 4>{16384, 32768, 65535, 32768}));
  EXPECT_EQ(out[0].layer, (std::array<std::uint8_t, 4>{7, 40, 50, 60}));
  EXPECT_EQ(out[1].layer, (std::array<std::uint8_t, 4>{7, 255, 255, 255}));
  EXPECT_EQ(out[1].color[3], 0);  // glow −3 clamps to 0
}

// The packed normal and colour bytes against the plain formulas (clamp, scale in float, round half away from
// zero, saturate; NaN gives 0), over the values on both sides of every rounding half and a spread of others.
TEST(WallsVertices, PackedBytesFollowThePlainRoundingEverywhere) {
  const auto snorm = [](float v) {
    return ov_base::saturating_cast<std::int8_t>(ov_base::round_half_away(ov_base::clamp(v, -1.0f, 1.0f) * 127.0f));
  };
  const auto unorm = [](float v) {
    return ov_base::saturating_cast<std::uint16_t>(ov_base::round_half_away(ov_base::clamp(v, 0.0f, 1.0f) * 65535.0f));
  };
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 4.0f, 1e30f, -1e30f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()};
  // Adds v and the three nearest floats on each side, since a rounding slip shows only within a
  // few steps of a half.
  const auto around = [&](float v) {
    float lo = v, hi = v;
    for (int k = 0; k < 3; ++k) {
      lo = std::nextafter(lo, -1e9f);
      hi = std::nextafter(hi, 1e9f);
      values.insert(values.end(), {lo, hi});
    }
    values.push_back(v);
  };
  // Values that scale to k + 0.5, where the signed byte changes; k runs past ±127 so that the
  // clamp is crossed too.
  for (int k = -128; k <= 128; ++k) around((static_cast<float>(k) + 0.5f) / 127.0f);
  // The same for the 16-bit colours. A step of 7 keeps the list short while still spreading over
  // the whole range.
  for (int k = 0; k < 65536; k += 7) around((static_cast<float>(k) + 0.5f) / 65535.0f);
  // A fixed seed makes the spread the same on each run, so a failure can be repeated.
  std::uint32_t bits = 12345;
  for (int k = 0; k < 20000; ++k) {
    bits = bits * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and give a fraction in [0, 1). The exponent runs from −3
    // to 1, so sizes stay below 2 and some values fall outside the clamp; the lowest bit picks the
    // sign.
    values.push_back(std::ldexp(static_cast<float>(bits >> 8) / 16777216.0f, static_cast<int>(bits % 5) - 3) *
                     ((bits & 1) != 0 ? -1.0f : 1.0f));
  }
  std::vector<SourceVertex> source(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    source[i].normal = {v, -v, v * 0.5f};
    // Green takes 4v because the packer divides by 4: it meets the halves built above exactly,
    // where red meets v ÷ 4. Blue covers the negative side, and the fourth value the shifted
    // range.
    source[i].color = {v, 4.0f * v, -v, v};
  }
  std::vector<WallsVertex> out;
  // No hours are given: this test looks at normals and colours only.
  vertices_from(source, source.size(), {}, 0, out);
  ASSERT_EQ(out.size(), values.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const SourceVertex& s = source[i];
    const std::array<std::int8_t, 4> normal{snorm(s.normal[0]), snorm(s.normal[1]), snorm(s.normal[2]), 0};
    const std::array<std::uint16_t, 4> colour{unorm(s.color[0] / 4.0f), unorm(s.color[1] / 4.0f),
                                              unorm(s.color[2] / 4.0f), unorm((s.color[3] + 2.0f) / 4.0f)};
    if (out[i].normal != normal || out[i].color != colour) {
      // Only the first five mismatches are printed, as one wrong rule could fail thousands of
      // values; the count below still takes them all.
      if (++wrong <= 5) ADD_FAILURE() << "value " << values[i] << " packs differently";
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Eleven corners make three whole triangles, so nine vertices come out and the last two corners
// are dropped. In the first triangle a = (0, 0, 1) and b = (1, 0, 0), whose cross product is (0,
// 1, 0), stored as 127. The other two triangles have no usable normal and must fall back to the
// same direction.
TEST(WallsVertices, FaceNormalsFlatShadeEachTriangle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vec3> positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0},     // up
                                       {0, 0, 0}, {0, 0, 0}, {1, 0, 0},     // two equal corners
                                       {0, 0, 0}, {nan, 0, 0}, {1, 0, 0},   // not finite
                                       {5, 5, 5}, {6, 6, 6}};               // no third corner
  // Colours for the first four vertices only: the rest take the stored grey.
  const std::vector<float> colours = {4, 0, 2, 1, 1, 1, 0.4f, 0.4f, 0.4f, 2, 2, 2};
  std::vector<WallsVertex> out;
  face_normals(positions, positions.size(), colours, colours.size(), out);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[0].normal, (std::array<std::int8_t, 4>{0, 127, 0, 0}));
  EXPECT_EQ(out[3].normal, (std::array<std::int8_t, 4>{0, 127, 0, 0}));
  EXPECT_EQ(out[6].normal, (std::array<std::int8_t, 4>{0, 127, 0, 0}));
  EXPECT_EQ(out[0].color, (std::array<std::uint16_t, 4>{65535, 0, 32768, 0x8000}));
  // Vertex 3 uses floats 9 to 11, the last of the 12; vertex 4 would need 15 and so turns grey,
  // though both belong to one triangle.
  EXPECT_EQ(out[3].color, (std::array<std::uint16_t, 4>{32768, 32768, 32768, 0x8000}));
  EXPECT_EQ(out[4].color, (std::array<std::uint16_t, 4>{2458, 2458, 2458, 0x8000}));  // 0.15 ÷ 4
  EXPECT_EQ(out[0].layer, (std::array<std::uint8_t, 4>{255, 0, 0, 0}));
  EXPECT_EQ(out[0].uv, (std::array<float, 2>{0, 0}));
}

// The layer bytes differ from one another, so a swapped byte would show in the buffer comparisons.
WallsVertex at(float x, float y, float z) {
  WallsVertex v;
  v.position = {x, y, z};
  v.layer = {1, 2, 3, 4};
  return v;
}

// gpu stands before state because members are built in declaration order and the state is made
// from gpu's device; it is also destroyed after the state.
struct WallsGpu : ::testing::Test {
  WallsGpu() : gpu(ov_gpu::testing::Lavapipe::open()), state(walls_state(gpu.device)) {}
  ov_gpu::testing::Lavapipe gpu;
  WallsState state;
};

// The main buffer holds walls, then glass, then pieces, three vertices each: glass is 3..6 and
// pieces 6..9. Flat vertices go to a buffer of their own.
TEST_F(WallsGpu, AChunkHoldsWallsGlassAndPiecesInOneBuffer) {
  WallsMesh mesh;
  mesh.walls = {at(0, 0, 0), at(1, 5, 0), at(0, 0, 2)};
  mesh.glass = {at(-1, 1, 1), at(2, 1, 1), at(2, 2, 1)};
  mesh.pieces = {at(50, 50, 50), at(51, 50, 50), at(50, 51, 50)};
  mesh.flat = {at(0, -3, 0), at(1, 0, 0), at(0, 0, 1)};
  // Given relative to the pieces' own list; the chunk stores it shifted by the six vertices before
  // them, as 6..9.
  mesh.piece_ranges = {{9, 0, 3}};
  mesh.flag = 2;
  set_chunk(state, gpu.device, 11, 4, mesh, {10, 0, 20}, {640, 1280});
  ASSERT_EQ(state.chunks.count(11), 1u);
  const WallsChunk& chunk = state.chunks.at(11);
  EXPECT_EQ(state.changes, 1u);
  EXPECT_EQ(chunk.version, 4);
  EXPECT_EQ(chunk.flag, 2);
  EXPECT_EQ(chunk.glass_range, (Range{3, 6}));
  EXPECT_EQ(chunk.piece_range, (Range{6, 9}));
  EXPECT_EQ(chunk.pieces, (std::vector<Piece>{{9, 6, 9}}));
  // The low x comes from the glass and the low y from the flat vertices, so both must count
  // towards the bounds.
  EXPECT_EQ(chunk.bounds_min, (Vec3{-1, -3, 0}));  // pieces stay out of the bounds
  EXPECT_EQ(chunk.bounds_max, (Vec3{2, 5, 2}));

  std::vector<WallsVertex> joined = mesh.walls;
  joined.insert(joined.end(), mesh.glass.begin(), mesh.glass.end());
  joined.insert(joined.end(), mesh.pieces.begin(), mesh.pieces.end());
  std::vector<std::byte> expected(joined.size() * sizeof(WallsVertex));
  std::memcpy(expected.data(), joined.data(), expected.size());
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.main, expected.size()), expected);
  std::vector<std::byte> flat(mesh.flat.size() * sizeof(WallsVertex));
  std::memcpy(flat.data(), mesh.flat.data(), flat.size());
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.flat, flat.size()), flat);
  const auto place = place_bytes({10, 0, 20}, {640, 1280});
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, chunk.place, 32), std::vector<std::byte>(place.begin(), place.end()));
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

// The first call makes the chunk, without a flat buffer as there are no flat vertices. The second
// leaves only pieces, which removes the entry instead of replacing it; each call is one change.
TEST_F(WallsGpu, PiecesAloneCountAsEmpty) {
  WallsMesh mesh;
  mesh.walls = {at(0, 0, 0), at(1, 0, 0), at(0, 0, 1)};
  set_chunk(state, gpu.device, 3, 1, mesh, {}, {0, 0});
  EXPECT_FALSE(state.chunks.at(3).flat.valid());
  mesh.walls.clear();
  mesh.pieces = {at(0, 0, 0), at(1, 0, 0), at(0, 0, 1)};
  set_chunk(state, gpu.device, 3, 2, mesh, {}, {0, 0});
  EXPECT_EQ(state.chunks.count(3), 0u);
  EXPECT_EQ(state.changes, 2u);
}

// The offset alone decides whether a placement is written. A new corner by itself causes no write,
// and a key the map does not hold is passed over without an error.
TEST_F(WallsGpu, PlacingWritesOnlyWhenTheOffsetChanged) {
  WallsMesh mesh;
  mesh.walls = {at(0, 0, 0), at(1, 0, 0), at(0, 0, 1)};
  set_chunk(state, gpu.device, 5, 1, mesh, {1, 2, 3}, {0, 0});
  (void)timing::take_frame_counts();
  place_chunk(state, gpu.queue, 5, {1, 2, 3}, {64, 64});  // only the corner differs
  place_chunk(state, gpu.queue, 6, {9, 9, 9}, {0, 0});    // no such chunk
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 0u);
  // One offset component differs, so the whole 32-byte block is written once, and the corner
  // passed with it goes along.
  place_chunk(state, gpu.queue, 5, {1, 2, 4}, {64, 64});
  const timing::FrameCounts counts = timing::take_frame_counts();
  EXPECT_EQ(counts.queue_writes, 1u);
  EXPECT_EQ(counts.queue_write_bytes, 32u);
  const auto place = place_bytes({1, 2, 4}, {64, 64});
  EXPECT_EQ(ov_gpu::testing::read_buffer(gpu, state.chunks.at(5).place, 32),
            std::vector<std::byte>(place.begin(), place.end()));
  EXPECT_EQ(state.chunks.at(5).offset, (Vec3{1, 2, 4}));
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace ov_render::walls
