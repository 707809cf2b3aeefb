/*
 * Checks the far mesh builder, its byte forms and its results on the sample world. The first tests
 * build meshes from a small synthetic map whose values follow from the sample index, so an
 * expected vertex can be worked out by hand. The codec tests then send results and requests
 * through their bytes. A digest test pins four meshes of the sample world, which catches a change
 * that the hand-picked vertices miss. The last part keeps a second, slow tile builder,
 * `plain_tile_mesh`, and compares it with `build_far_mesh` byte by byte over random maps, so a
 * change to the formulas has to be made in both.
 */
#include "ov_app/present/far/mesh.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/record_codecs.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::far {
namespace {

using ov_world::far::FarTerrain;

// A map of `side` × `side` samples whose height is a plane with a bump, canopy 5 m, snow lines on the first
// `snow` samples.
FarTerrain mesh_test_map(std::uint64_t side, std::uint32_t spacing, std::size_t snow = SIZE_MAX) {
  // The result is square, and origin x and z differ in value and sign, so a builder that swaps the
  // two axes or drops the origin picks a different window.
  FarTerrain m;
  m.columns = m.rows = side;
  m.spacing = spacing;
  m.origin = {-256, 512};
  m.fine_origin = m.origin;
  const std::size_t n = side * side;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = static_cast<double>(i % side), r = static_cast<double>(i / side);
    // The slope differs between x and z, and the sine bends it along x only. Sample 0 has height
    // 0, the lowest of the map, which the beyond test relies on.
    m.heights.push_back(static_cast<float>(0.5 * c + 0.25 * r + 3.0 * std::sin(c * 0.1)));
    // Red is the low byte of the sample index and green the next one, so sample 300 is (44, 1, 7).
    // A vertex taken from a neighbouring sample shows a different colour.
    m.colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7});
    m.quarter_values.push_back(5.0f);
    m.water.push_back(static_cast<std::uint8_t>(i * 3));
    // A `snow` below the sample count leaves the plane short instead of filling it, which is the
    // case the snow-line test needs.
    if (i < snow) m.snow_line.push_back(static_cast<float>(1000 + i));
  }
  return m;
}

// Makes a request whose corner lies `dx`, `dz` metres from the map's first sample. The map is
// copied into a new shared pointer, so later edits to the caller's map do not reach the request.
// Canopy and index stay 0.
FarMeshRequest tile_request(const FarTerrain& map, FarLevel level, std::int32_t dx = 0, std::int32_t dz = 0) {
  FarMeshRequest r;
  r.map = std::make_shared<const FarTerrain>(map);
  r.x = map.origin[0] + dx;
  r.z = map.origin[1] + dz;
  r.level = level;
  return r;
}

// The counts are the grid plus two rows of copies for each skirt line. Fine has 129 × 129 = 16,641
// grid vertices and 64 lines of 258, which gives 33,153. FineFar has 65 × 65 = 4,225 and 4 lines
// of 130, and Coarse has 16,641 and 16 lines of 258. A change to the renderer's skirt lines
// changes these numbers.
TEST(FarMesh, TileLevelsHaveTheirVertexCountsAndSize) {
  const FarTerrain map = mesh_test_map(257, 8);
  struct Case {
    FarLevel level;
    std::size_t vertices;
  };
  for (const Case c : {Case{FarLevel::Fine, 33'153}, Case{FarLevel::FineFar, 4'745}, Case{FarLevel::Coarse, 20'769}}) {
    const std::optional<FarMesh> mesh = build_far_mesh(tile_request(map, c.level, 64, 128));
    ASSERT_TRUE(mesh.has_value()) << level_name(c.level);
    EXPECT_EQ(mesh->vertices.size(), c.vertices) << level_name(c.level);
    EXPECT_TRUE(mesh->indices.empty());
    // The size is 128 cells of 8 m whatever the level's step, so FineFar covers the same 1024 m
    // with fewer vertices.
    EXPECT_EQ(mesh->size_x, 1024.0f);
    EXPECT_EQ(mesh->size_z, 1024.0f);
    EXPECT_LT(mesh->min_height, mesh->max_height);
  }
}

TEST(FarMesh, FineFarTakesEverySecondSample) {
  const FarTerrain map = mesh_test_map(257, 8);
  // The corner 64 m and 128 m in: the window's first sample is (8, 16).
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(map, FarLevel::FineFar, 64, 128));
  ASSERT_TRUE(mesh.has_value());
  // The last grid vertex, column 64 of row 64, is 64 steps of 2 samples from the corner. That is
  // 128 samples on from (8, 16), so an error in the step or in the window's offset is largest
  // here.
  const FarVertex& v = mesh->vertices[64 * 65 + 64];
  const std::size_t sample = (16 + 128) * 257 + (8 + 128);
  EXPECT_EQ(v.position[0], 1024.0f);
  EXPECT_EQ(v.position[2], 1024.0f);
  EXPECT_EQ(v.position[1], map.heights[sample]);
  EXPECT_EQ(v.colour[0], map.colours[sample][0]);
  EXPECT_EQ(v.colour[3], map.water[sample]);
  EXPECT_EQ(v.snow_line, map.snow_line[sample]);
}

TEST(FarMesh, GridNormalsFollowTheSlopeAndHalveTheSpanAtTheMapEdge) {
  // At 129 samples a side the window covers the whole map, so its border vertices have no
  // neighbour outside. On a larger map the builder would read samples beyond the window there.
  const FarTerrain map = mesh_test_map(129, 8);
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(map, FarLevel::Fine));
  ASSERT_TRUE(mesh.has_value());
  const auto expect_normal = [&](std::uint64_t c, std::uint64_t r) {
    const auto h = [&](std::uint64_t cc, std::uint64_t rr) { return map.heights[rr * 129 + cc]; };
    // Neighbours are clamped to the map, and the divisor is the clamped distance. At column 0 the
    // pair is (0, 1) over 8 m, while at column 40 it is (39, 41) over 16 m. Dividing by 16 m at
    // the edge would halve the slope.
    const std::uint64_t l = c > 0 ? c - 1 : 0, rt = std::min<std::uint64_t>(c + 1, 128);
    const std::uint64_t u = r > 0 ? r - 1 : 0, d = std::min<std::uint64_t>(r + 1, 128);
    const float gx = (h(rt, r) - h(l, r)) / (static_cast<float>(rt - l) * 8.0f);
    const float gz = (h(c, d) - h(c, u)) / (static_cast<float>(d - u) * 8.0f);
    const float len = std::sqrt(gx * gx + 1.0f + gz * gz);
    const FarVertex& v = mesh->vertices[r * 129 + c];
    // `std::lround` rounds halves away from zero, the rule the vertex format states for its
    // normals.
    EXPECT_EQ(v.normal[0], static_cast<std::int8_t>(std::lround(-gx / len * 127.0f))) << c << "," << r;
    EXPECT_EQ(v.normal[1], static_cast<std::int8_t>(std::lround(1.0f / len * 127.0f))) << c << "," << r;
    EXPECT_EQ(v.normal[2], static_cast<std::int8_t>(std::lround(-gz / len * 127.0f))) << c << "," << r;
    EXPECT_EQ(v.normal[3], 0);
  };
  // Two opposite corners cover all four clamped sides, and the third vertex has both its
  // neighbours on each axis.
  expect_normal(0, 0);
  expect_normal(128, 128);
  expect_normal(40, 77);
}

TEST(FarMesh, SkirtsFollowTheRendererLinesAndCanopyLiftsOnlyTops) {
  const FarTerrain map = mesh_test_map(129, 8);
  FarMeshRequest plain = tile_request(map, FarLevel::Fine);
  // Only the canopy flag differs between the two requests, and both share one map, so any
  // difference between the meshes comes from the canopy.
  FarMeshRequest lifted = plain;
  lifted.canopy = 1;
  const std::optional<FarMesh> a = build_far_mesh(plain), b = build_far_mesh(lifted);
  ASSERT_TRUE(a && b);
  // First line: axis 0 (column 0), facing +: the column's copies 5 cm east, then 12 m below the plain height.
  const std::size_t top = 129 * 129, bottom = top + 129;
  for (const std::size_t r : {std::size_t{0}, std::size_t{70}, std::size_t{128}}) {
    // Row r of column 0 is sample r × 129, and the grid vertex has the same index because the
    // window starts at the map's first sample.
    const float ground = map.heights[r * 129];
    EXPECT_FLOAT_EQ(a->vertices[top + r].position[0], 0.05f);
    EXPECT_EQ(a->vertices[top + r].position[2], static_cast<float>(r) * 8.0f);
    EXPECT_EQ(a->vertices[top + r].position[1], ground);
    EXPECT_EQ(b->vertices[top + r].position[1], ground + 5.0f);
    EXPECT_EQ(a->vertices[bottom + r].position[1], ground - 12.0f);
    // The bottom hangs from the plain height even when the top is lifted by 5 m, so with canopy
    // the skirt is 17 m tall and its lower edge stays where it was.
    EXPECT_EQ(b->vertices[bottom + r].position[1], ground - 12.0f);
    EXPECT_EQ(b->vertices[r * 129].position[1], ground + 5.0f);
  }
  // The second line is column 8 facing −, 5 cm west of it.
  EXPECT_FLOAT_EQ(a->vertices[top + 2 * 129].position[0], 64.0f - 0.05f);
  // The first row line (axis 1) comes after the 32 column lines: row 0 facing +, 5 cm south.
  const std::size_t row_top = top + 32 * 2 * 129;
  EXPECT_FLOAT_EQ(a->vertices[row_top + 5].position[2], 0.05f);
  // Along a row line the x position is the sample's own, 5 × 8 m, and only z is shifted.
  EXPECT_EQ(a->vertices[row_top + 5].position[0], 40.0f);
  EXPECT_EQ(a->min_height, b->min_height) << "skirt bottoms do not carry the canopy";
  // The canopy is 5 m on every sample, so it raises the highest grid vertex by exactly that much.
  EXPECT_EQ(b->max_height, a->max_height + 5.0f);
}

TEST(FarMesh, ShortSnowLinePlaneGivesNoSnowPastItsEnd) {
  const FarTerrain map = mesh_test_map(129, 8, 100);
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(map, FarLevel::Fine));
  ASSERT_TRUE(mesh.has_value());
  // The plane holds samples 0 to 99 with values 1000 to 1099. Sample 100 is the first one past its
  // end and must not be read.
  EXPECT_EQ(mesh->vertices[99].snow_line, 1099.0f);
  EXPECT_EQ(mesh->vertices[100].snow_line, kNoSnowLine);
}

TEST(FarMesh, RequestsThatDoNotFitGiveNoMesh) {
  // With 257 samples a side, the last one is number 256, so a window of 128 cells fits when its
  // first sample is at most 128.
  const FarTerrain map = mesh_test_map(257, 8);
  FarTerrain no_spacing = map;
  no_spacing.spacing = 0;
  FarTerrain short_colours = map;
  // One colour short of 257 × 257 is enough to refuse the request, even though this window never
  // reaches the last sample. The plane is measured against the whole map.
  short_colours.colours.pop_back();
  FarMeshRequest nothing;
  nothing.level = FarLevel::Fine;
  // This request does have a map, so it shows that the beyond level looks at its list and does not
  // fall back to the map.
  FarMeshRequest beyond_level = tile_request(map, FarLevel::Beyond);
  struct Case {
    const char* name;
    FarMeshRequest request;
  };
  const Case cases[] = {
      {"a corner 1 m before the map", tile_request(map, FarLevel::Fine, -1, 0)},
      {"a corner 1 m before the map along z", tile_request(map, FarLevel::Coarse, 0, -1)},
      {"a window past the last sample", tile_request(map, FarLevel::Fine, 129 * 8, 0)},
      {"spacing 0", tile_request(no_spacing, FarLevel::Fine)},
      {"too few colours", tile_request(short_colours, FarLevel::Fine)},
      {"no source", nothing},
      {"a beyond level without a list", beyond_level},
  };
  // The corner at −1 m must floor to sample −1 and be refused; a division that truncates would
  // give sample 0 and accept it. The corner at 129 × 8 m starts at sample 129, which would need
  // sample 257.
  for (const Case& c : cases) EXPECT_FALSE(build_far_mesh(c.request).has_value()) << c.name;
  // The last window that fits still builds.
  EXPECT_TRUE(build_far_mesh(tile_request(map, FarLevel::Fine, 128 * 8, 128 * 8)).has_value());
  // A corner inside a cell floors to the cell's first sample.
  EXPECT_TRUE(build_far_mesh(tile_request(map, FarLevel::Fine, 7, 0)).has_value());
}

TEST(FarMesh, BeyondMeshHasGridTrianglesAndFourSkirts) {
  auto list = std::make_shared<std::vector<FarTerrain>>();
  list->push_back(mesh_test_map(3, 16));
  // Dropping the last row of a 4 × 4 map keeps samples 0 to 11 in place, because samples are
  // stored row by row. Unequal sides expose a mix-up of rows and columns.
  FarTerrain four_by_three = mesh_test_map(4, 100);
  four_by_three.rows = 3;
  four_by_three.heights.resize(12);
  four_by_three.colours.resize(12);
  four_by_three.water.resize(5);  // water past the plane's end reads 0
  list->push_back(four_by_three);
  FarMeshRequest request;
  request.beyond = list;
  request.level = FarLevel::Beyond;
  // Index 1 picks the 4 × 3 map. The 3 × 3 map before it would give other sizes and counts, so a
  // builder that ignores the index fails.
  request.index = 1;
  const std::optional<FarMesh> mesh = build_far_mesh(request);
  ASSERT_TRUE(mesh.has_value());
  // 12 grid vertices, then 4 + 4 + 3 + 3 skirt copies.
  ASSERT_EQ(mesh->vertices.size(), 12u + 14u);
  // The size counts cells, not samples: 3 cells by 2 cells of 100 m.
  EXPECT_EQ(mesh->size_x, 300.0f);
  EXPECT_EQ(mesh->size_z, 200.0f);
  // 6 quads, then 3 + 3 + 2 + 2 skirt quads, two triangles each.
  ASSERT_EQ(mesh->indices.size(), (6u + 10u) * 6u);
  const std::vector<std::uint32_t> first_quad(mesh->indices.begin(), mesh->indices.begin() + 6);
  EXPECT_EQ(first_quad, (std::vector<std::uint32_t>{0, 4, 1, 1, 4, 5}));
  // The first row's skirt: copies 12..15, quads (e0, t0, e1), (e1, t0, t1).
  const std::vector<std::uint32_t> skirt(mesh->indices.begin() + 36, mesh->indices.begin() + 42);
  EXPECT_EQ(skirt, (std::vector<std::uint32_t>{0, 12, 1, 1, 12, 13}));
  // The last column's skirt copies rows 0..2 of column 3, 250 m down, in place.
  const FarVertex& last = mesh->vertices[25];
  EXPECT_EQ(last.position[0], 300.0f);
  EXPECT_EQ(last.position[2], 200.0f);
  EXPECT_EQ(last.position[1], four_by_three.heights[11] - 250.0f);
  // The water plane was cut to 5 samples, so sample 7 reads 0 and sample 4, the last one left,
  // keeps its byte.
  EXPECT_EQ(mesh->vertices[7].colour[3], 0);
  EXPECT_EQ(mesh->vertices[4].colour[3], four_by_three.water[4]);
  // The lowest sample is sample 0, a corner and so part of the skirts, which puts the lowest
  // vertex exactly 250 m below it.
  EXPECT_FLOAT_EQ(mesh->min_height, *std::min_element(four_by_three.heights.begin(), four_by_three.heights.end()) - 250.0f);

  // The planes keep their 16 samples, so the refusal comes from the row count and not from a short
  // plane. The request shares the list, so replacing its first map is visible through
  // `request.beyond`.
  FarTerrain one_row = mesh_test_map(4, 100);
  one_row.rows = 1;
  (*list)[0] = one_row;
  request.index = 0;
  EXPECT_FALSE(build_far_mesh(request).has_value()) << "a map one sample deep has no mesh";
}

TEST(FarMesh, ResultCodecRoundTripsAndRefusesBadBytes) {
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(mesh_test_map(129, 8), FarLevel::FineFar));
  ASSERT_TRUE(mesh.has_value());
  std::vector<std::uint8_t> bytes = encode_far_mesh(mesh);
  const auto back = decode_far_mesh(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  ASSERT_TRUE(back->has_value());
  ASSERT_EQ((*back)->vertices.size(), mesh->vertices.size());
  // The bytes can be compared directly because `FarVertex` has no padding: 12 + 4 + 4 + 4 = 24
  // bytes.
  EXPECT_EQ(std::memcmp((*back)->vertices.data(), mesh->vertices.data(), mesh->vertices.size() * sizeof(FarVertex)), 0);
  EXPECT_EQ((*back)->size_x, mesh->size_x);

  // "No mesh" is a valid result that decodes to an empty optional, distinct from the error a
  // failed decode returns.
  const auto none = decode_far_mesh(encode_far_mesh(std::nullopt));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  bytes.push_back(0);
  bytes.push_back(0);
  ASSERT_FALSE(decode_far_mesh(bytes).has_value());
  EXPECT_EQ(decode_far_mesh(bytes).error(), "2 bytes left over");
  // The cut keeps the flag, the vertex count and 21 bytes, less than one vertex, while the count
  // still announces 4,745 of them.
  bytes.resize(30);
  EXPECT_FALSE(decode_far_mesh(bytes).has_value());
}

TEST(FarMesh, RequestCarriesItsMapsAsAttachments) {
  // Three samples a side are far too few for a Coarse mesh, yet the request encodes: whether the
  // window fits is decided when building.
  const FarTerrain map = mesh_test_map(3, 8);
  FarMeshRequest request = tile_request(map, FarLevel::Coarse);
  request.index = 7;
  request.canopy = 1;
  const ov_platform::LaneMessage message = encode_far_mesh_request(request);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(*message.attachments[0]->data<FarTerrain>(), map);
  EXPECT_EQ(message.attachments[0]->body(), ov_world::record_codecs::encode_far_tile_attachment(map));
  // The fields are read back in wire order. An absent beyond list writes only its 0 flag and no
  // id, so the index follows straight after it; a reader that always expects an id would lose its
  // place.
  ov_platform::wire::Reader in(message.bytes);
  EXPECT_EQ(in.read_u8().value(), 1);
  EXPECT_EQ(in.read_u32().value(), message.attachments[0]->id());
  EXPECT_EQ(in.read_u8().value(), 0);
  EXPECT_EQ(in.read_u32().value(), 7u);
  EXPECT_EQ(in.read_i32().value(), map.origin[0]);
  EXPECT_EQ(in.read_i32().value(), map.origin[1]);
  EXPECT_EQ(in.read_u8().value(), 2);
  EXPECT_EQ(in.read_u8().value(), 1);
  // Nothing may follow the canopy byte, so a field added to the request fails here until the test
  // knows it.
  EXPECT_TRUE(in.at_end());

  const std::vector<FarTerrain> maps{map, map};
  EXPECT_EQ(encode_beyond_list(maps), ov_world::record_codecs::encode_far_tiles_attachment(maps));
  // The beyond list travels as one attachment, the world's list of far tiles.
  FarMeshRequest beyond;
  beyond.level = FarLevel::Beyond;
  beyond.beyond = std::make_shared<const std::vector<FarTerrain>>(maps);
  const ov_platform::LaneMessage list_message = encode_far_mesh_request(beyond);
  ASSERT_EQ(list_message.attachments.size(), 1u);
  EXPECT_EQ(list_message.attachments[0]->body(), ov_world::record_codecs::encode_far_tiles_attachment(maps));
}

}  // namespace
}  // namespace ov_app::far

namespace ov_app::far {
namespace {

// Folds every field of the mesh into one number, value by value. The vertex and index counts go in
// ahead of their elements, and signed normals are taken as their bit patterns, so −1 enters as
// 255.
std::uint64_t mesh_digest(const FarMesh& mesh) {
  ov_base::testing::Digest d;
  d.word(mesh.vertices.size());
  for (const FarVertex& v : mesh.vertices) {
    for (const float p : v.position) d.number(static_cast<double>(p));
    for (const std::int8_t n : v.normal) d.byte(static_cast<std::uint8_t>(n));
    for (const std::uint8_t c : v.colour) d.byte(c);
    d.number(static_cast<double>(v.snow_line));
  }
  d.word(mesh.indices.size());
  for (const std::uint32_t i : mesh.indices) d.word(i);
  for (const float f : {mesh.min_height, mesh.max_height, mesh.size_x, mesh.size_z}) d.number(static_cast<double>(f));
  return d.value();
}

// The sample world's far files build the same meshes bit for bit: a change to the builder or to the sample
// land shows here.
TEST(FarMeshDigest, SampleWorldMeshesArePinned) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  // The files are keyed by path, and the `at` calls below throw for a path the sample world does
  // not have, so a renamed file fails the test.
  for (auto& [path, bytes] : ov_world::sample::sample_far_files()) files[path] = std::move(bytes);
  const auto map_of = [&](const std::string& path) {
    return std::make_shared<const FarTerrain>(ov_world::far::read_far_terrain(files.at(path)).value());
  };
  const auto coarse = map_of("far/coarse.bin");
  const auto fine = map_of("far/fine/3_3.bin");
  const auto beyond = std::make_shared<const std::vector<FarTerrain>>(ov_world::far::read_beyond(files.at("far/beyond.bin")).value());
  struct Case {
    const char* name;
    FarMeshRequest request;
    std::uint64_t digest;
  };
  // The initialisers follow the order of `FarMeshRequest`: map, beyond list, x, z, index, level,
  // canopy. The first case is thus corner (0, 0) with index 3.
  const Case cases[] = {
      {"Fine (3, 3) with canopy", {fine, nullptr, 0, 0, 3, FarLevel::Fine, 1}, 0xf479a044c8dd5551},
      {"FineFar (3, 3)", {fine, nullptr, 0, 0, 3, FarLevel::FineFar, 0}, 0xdaf8aaffee45cfe1},
      {"Coarse (1, 1)", {coarse, nullptr, 0, 0, 1, FarLevel::Coarse, 1}, 0xf615f07f30ca18cb},
      {"Beyond 1", {nullptr, beyond, 4096, -8192, 1, FarLevel::Beyond, 1}, 0xb11a5e0d75b4c177},
  };
  for (const Case& c : cases) {
    const std::optional<FarMesh> mesh = build_far_mesh(c.request);
    ASSERT_TRUE(mesh.has_value()) << c.name;
    // A mismatch prints the new digest in hexadecimal, the form the table above uses.
    EXPECT_EQ(mesh_digest(*mesh), c.digest) << c.name << ": 0x" << std::hex << mesh_digest(*mesh);
  }
}

}  // namespace
}  // namespace ov_app::far

namespace ov_app::far {
namespace {

// A tile mesh as its formulas read, one vertex at a time in the plainest order, every quotient a division of
// its own: the builder's rows, lanes and shortcuts must give these bytes exactly.
std::optional<FarMesh> plain_tile_mesh(const FarMeshRequest& request) {
  // The map is dereferenced without a test, so the caller must pass a tile request that has one.
  // The beyond level is not handled here.
  const FarTerrain& map = *request.map;
  if (map.spacing == 0 || map.columns == 0 || map.rows == 0) return std::nullopt;
  const auto s = static_cast<std::int64_t>(map.spacing);
  // Integer division would round −1 / 8 to 0 and let a corner before the map through; the floor
  // gives −1. Differences of 32-bit coordinates are far below 2^53, so the conversion to double is
  // exact.
  const auto floor_div = [](std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
  };
  const std::int64_t cx = floor_div(std::int64_t{request.x} - map.origin[0], s);
  const std::int64_t cz = floor_div(std::int64_t{request.z} - map.origin[1], s);
  if (cx < 0 || cz < 0) return std::nullopt;
  const auto ux = static_cast<std::uint64_t>(cx), uz = static_cast<std::uint64_t>(cz);
  // With 257 columns, first sample 128 needs sample 256 and fits, while 129 needs 257 and does
  // not. The zero test above keeps `columns - 1` from wrapping.
  if (map.columns - 1 < ux + 128 || map.rows - 1 < uz + 128) return std::nullopt;
  const std::uint64_t samples = map.columns * map.rows;
  // Only these three planes have to be complete. Canopy and snow line may be short, and are
  // checked at each sample instead.
  if (map.heights.size() < samples || map.colours.size() < samples || map.water.size() < samples) return std::nullopt;

  const LevelShape shape = level_shape(request.level);
  const std::uint64_t n = shape.samples, e = shape.step;
  const auto index = [&](std::uint64_t c, std::uint64_t r) { return r * map.columns + c; };
  const auto surface = [&](std::uint64_t c, std::uint64_t r) {
    const std::uint64_t i = index(c, r);
    // Without canopy, 0.0f is still added. That turns a height of −0.0 into +0.0, so a builder
    // that skips the addition differs in the sign bit and fails the byte comparison.
    return map.heights[i] + (request.canopy != 0 && i < map.quarter_values.size() ? map.quarter_values[i] : 0.0f);
  };
  const auto gradient = [&](float rise, std::uint64_t span) {
    // The span counts samples, so a rise of 4 m over 2 samples of 8 m gives 4 / 16 = 0.25.
    // Multiplying by a rounded reciprocal could change the last bit, notably for spacings such as
    // 3 or 7.
    return span == 0 ? 0.0f : rise / (static_cast<float>(span) * static_cast<float>(map.spacing));
  };
  const auto pack = [](float v) -> std::int8_t {
    // NaN passes through `std::clamp`, and converting it to an integer would be undefined, so it
    // is caught first. Otherwise 0.5 becomes 63.5 and then 64, and −0.5 becomes −64; −128 is never
    // reached.
    if (std::isnan(v)) return 0;
    const double c = static_cast<double>(std::clamp(v, -1.0f, 1.0f)) * 127.0;
    return static_cast<std::int8_t>(ov_base::round_half_away(c));
  };
  FarMesh mesh;
  // Starting from the infinities lets the first ordinary height set both extremes. Comparisons
  // with NaN are false, so NaN heights change neither.
  mesh.min_height = std::numeric_limits<float>::infinity();
  mesh.max_height = -std::numeric_limits<float>::infinity();
  const float cell = static_cast<float>(e) * static_cast<float>(map.spacing);
  for (std::uint64_t r = 0; r < n; ++r) {
    for (std::uint64_t c = 0; c < n; ++c) {
      const std::uint64_t sc = ux + c * e, sr = uz + r * e;
      // The neighbours lie one level step away and are clamped to the map, not to the window. For
      // FineFar at sample 1, left is 0 and right is 3, a span of 3 samples rather than 4.
      const std::uint64_t left = sc >= e ? sc - e : 0, right = std::min(sc + e, map.columns - 1);
      const std::uint64_t up = sr >= e ? sr - e : 0, down = std::min(sr + e, map.rows - 1);
      const float gx = gradient(surface(right, sr) - surface(left, sr), right - left);
      const float gz = gradient(surface(sc, down) - surface(sc, up), down - up);
      // The order of this sum is part of the result, since float addition is not associative. An
      // infinite neighbour makes the length infinite or NaN, and `pack` then yields 0 for the
      // components that come out NaN.
      const float len = std::sqrt(gx * gx + 1.0f + gz * gz);
      const std::uint64_t i = index(sc, sr);
      FarVertex v{};
      // Each position is a product from the corner, not a running sum, so no rounding error builds
      // up along a row.
      v.position[0] = static_cast<float>(c) * cell;
      v.position[1] = surface(sc, sr);
      v.position[2] = static_cast<float>(r) * cell;
      v.normal[0] = pack(-gx / len);
      v.normal[1] = pack(1.0f / len);
      v.normal[2] = pack(-gz / len);
      v.colour[0] = map.colours[i][0];
      v.colour[1] = map.colours[i][1];
      v.colour[2] = map.colours[i][2];
      v.colour[3] = map.water[i];
      v.snow_line = i < map.snow_line.size() ? map.snow_line[i] : kNoSnowLine;
      mesh.vertices.push_back(v);
      if (v.position[1] < mesh.min_height) mesh.min_height = v.position[1];
      if (v.position[1] > mesh.max_height) mesh.max_height = v.position[1];
    }
  }
  // This runs after the grid is complete because each line copies grid vertices. They stay at the
  // front of the list, so `r * n + c` still finds them while lines are appended.
  for (const ov_render::far::SkirtLine& line : ov_render::far::skirt_lines(static_cast<std::uint32_t>(request.level))) {
    const float offset = static_cast<float>(line.facing) * 0.05f;
    std::vector<FarVertex> tops;
    std::vector<FarVertex> bottoms;
    for (std::uint64_t k = 0; k < n; ++k) {
      // On axis 1 the line is a row: `position` is its row and k walks the columns. On the other
      // axis the roles swap. Both count grid vertices, not map samples.
      const std::uint64_t c = line.axis == 1 ? k : line.position, r = line.axis == 1 ? line.position : k;
      FarVertex top = mesh.vertices[r * n + c];
      top.position[line.axis == 1 ? 2 : 0] += offset;
      FarVertex bottom = top;
      // The bottom keeps the shifted position, normal and colour of its top, but its height starts
      // from the raw map so that canopy does not lift it.
      bottom.position[1] = map.heights[index(ux + c * e, uz + r * e)] - shape.skirt_depth;
      // Only the minimum can change here. Tops repeat grid heights that are already counted, and
      // bottoms must not enter the maximum.
      if (bottom.position[1] < mesh.min_height) mesh.min_height = bottom.position[1];
      tops.push_back(top);
      bottoms.push_back(bottom);
    }
    mesh.vertices.insert(mesh.vertices.end(), tops.begin(), tops.end());
    mesh.vertices.insert(mesh.vertices.end(), bottoms.begin(), bottoms.end());
  }
  mesh.size_x = mesh.size_z = static_cast<float>(128 * s);
  return mesh;
}

// A map of random land: heights within ± `relief` metres with a few NaN, infinite and negative-zero ones, and
// canopy and snow-line planes cut short at random.
FarTerrain random_map(std::mt19937_64& random, std::uint64_t columns, std::uint64_t rows, std::uint32_t spacing,
                      float relief) {
  FarTerrain m;
  m.columns = columns;
  m.rows = rows;
  m.spacing = spacing;
  m.origin = {-1000, 3000};
  m.fine_origin = m.origin;
  const std::uint64_t samples = columns * rows;
  std::uniform_real_distribution<float> height(-relief, relief);
  std::uniform_int_distribution<int> byte(0, 255);
  // The canopy and snow planes get between half and all of the samples, so their ends fall inside
  // the map and windows can run across them.
  std::uniform_int_distribution<std::uint64_t> length(samples / 2, samples);
  std::uniform_int_distribution<int> odd(0, 999);
  for (std::uint64_t i = 0; i < samples; ++i) {
    // Each odd value turns up about once in 1,000 samples, which is about 17 times on the smallest
    // map of 16,641 samples.
    const int pick = odd(random);
    float h = height(random);
    if (pick == 0) h = std::numeric_limits<float>::quiet_NaN();
    if (pick == 1) h = std::numeric_limits<float>::infinity();
    if (pick == 2) h = -0.0f;
    m.heights.push_back(h);
    // Initialisers in braces are evaluated left to right, so the three draws go to red, green and
    // blue in a fixed order.
    m.colours.push_back({static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)),
                         static_cast<std::uint8_t>(byte(random))});
    m.water.push_back(static_cast<std::uint8_t>(byte(random)));
  }
  const std::uint64_t canopy = length(random), snow = length(random);
  for (std::uint64_t i = 0; i < canopy; ++i) m.quarter_values.push_back(0.25f * static_cast<float>(byte(random)));
  for (std::uint64_t i = 0; i < snow; ++i) m.snow_line.push_back(height(random) * 10.0f);
  return m;
}

// Every tile level over random land, flat to sheer, on spacings that are powers of two and others, with
// windows on the map's edges and inside it, canopy on and off: each vertex, the extremes and the size come
// out as the plain formulas give them, byte for byte.
TEST(FarMeshFormulas, EveryTileMeshHasThePlainFormulasBytes) {
  // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
  std::mt19937_64 random(73);
  struct Land {
    std::uint64_t columns, rows;
    std::uint32_t spacing;
    float relief;  // metres
  };
  // The pairs of spacing and relief run from 2 cm over 32 m cells, almost flat, to 100 km over 100
  // m cells, where normals lie nearly horizontal. The first map has room for a single window
  // position.
  const Land lands[] = {{129, 129, 8, 40.0f}, {131, 140, 32, 0.02f}, {150, 133, 3, 300.0f},
                        {133, 131, 1, 0.7f},  {135, 129, 100, 1.0e5f}, {129, 136, 7, 25.0f}};
  std::uint64_t vertices = 0;
  for (const Land& land : lands) {
    const auto map = std::make_shared<const FarTerrain>(random_map(random, land.columns, land.rows, land.spacing, land.relief));
    const auto s = static_cast<std::int32_t>(land.spacing);
    // The last first sample that fits is the side minus 129: 150 columns give 21, and 21 + 128 =
    // 149 is the last column.
    const std::int32_t last_x = static_cast<std::int32_t>(land.columns) - 129, last_z = static_cast<std::int32_t>(land.rows) - 129;
    // Window corners in samples, and metres past the sample (rounded down to it).
    const std::array<std::int32_t, 3> corners[] = {{0, 0, 0}, {last_x, last_z, s - 1}, {last_x / 2, std::min(last_z, 1), s / 2}};
    for (const auto& [i, j, past] : corners) {
      for (const FarLevel level : {FarLevel::Fine, FarLevel::FineFar, FarLevel::Coarse}) {
        // The metres past the sample must floor away. On the 150 × 133 map the third window is
        // (10, 1) with 1 m past, so x is 31 m from the origin and 31 / 3 floors back to 10.
        FarMeshRequest request{map, nullptr, map->origin[0] + i * s + past, map->origin[1] + j * s + past, 0, level,
                               static_cast<std::uint8_t>((i + j) % 2)};
        const std::string name = fmt::format("{} on {} x {} at {} m, window ({}, {}), canopy {}", level_name(level),
                                             land.columns, land.rows, land.spacing, i, j, request.canopy);
        const std::optional<FarMesh> want = plain_tile_mesh(request);
        const std::optional<FarMesh> got = build_far_mesh(request);
        ASSERT_TRUE(want.has_value()) << name;
        ASSERT_TRUE(got.has_value()) << name;
        ASSERT_EQ(got->vertices.size(), want->vertices.size()) << name;
        // Comparing bytes instead of floats tells −0.0 from +0.0 and lets equal NaN patterns
        // match, which `==` would not. Going vertex by vertex names the first one that differs.
        for (std::size_t k = 0; k < want->vertices.size(); ++k) {
          ASSERT_EQ(std::memcmp(&got->vertices[k], &want->vertices[k], sizeof(FarVertex)), 0)
              << name << ": vertex " << k << " normal " << int{got->vertices[k].normal[0]} << ", "
              << int{got->vertices[k].normal[1]} << ", " << int{got->vertices[k].normal[2]} << " against "
              << int{want->vertices[k].normal[0]} << ", " << int{want->vertices[k].normal[1]} << ", "
              << int{want->vertices[k].normal[2]};
        }
        for (const auto& [a, b] : {std::pair{got->min_height, want->min_height}, std::pair{got->max_height, want->max_height},
                                   std::pair{got->size_x, want->size_x}, std::pair{got->size_z, want->size_z}}) {
          EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << name << ": " << a << " against " << b;
        }
        EXPECT_TRUE(got->indices.empty()) << name;
        vertices += want->vertices.size();
      }
    }
  }
  // Six maps, three windows and 33,153 + 4,745 + 20,769 vertices per window make 1,056,006. One
  // window fewer gives 997,339, so a loop that silently skips work fails here.
  EXPECT_GT(vertices, 1'000'000u);
}

}  // namespace
}  // namespace ov_app::far
