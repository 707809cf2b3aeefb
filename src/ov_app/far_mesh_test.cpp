/*
 * Checks the far-terrain mesh builder on small synthetic maps, then pins its output on the sample
 * world's files. The first tests make a map whose planes follow from the sample index, wrap it in
 * a request, build the mesh, and compare chosen vertices with values worked out from the same map.
 * They depend on the builder's vertex order, grid first and skirt copies after, so reordering the
 * output breaks their index arithmetic even when the picture is unchanged. Two further tests fix
 * the byte layouts of the result and of the request. The digest test at the end covers whatever
 * the spot checks do not look at.
 */
#include "ov_app/far_mesh.hpp"

#include "ov_base/testing/digest.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/testing/far_writers.hpp"
#include "ov_world/record_codecs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace ov_app::far {
namespace {

using ov_world::far::FarTerrain;

// A map of `side` × `side` samples whose height is a plane with a bump, canopy 5 m, snow lines on the first
// `snow` samples.
FarTerrain mesh_test_map(std::uint64_t side, std::uint32_t spacing, std::size_t snow = SIZE_MAX) {
  FarTerrain m;
  m.columns = m.rows = side;
  m.spacing = spacing;
  // The origin is nonzero and differs per axis, so positions in a request are world metres while
  // the mesh's own positions start at its corner.
  m.origin = {-256, 512};
  m.fine_origin = m.origin;
  const std::size_t n = side * side;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = static_cast<double>(i % side), r = static_cast<double>(i / side);
    // Along a column the height climbs a steady 0.25 per row; along a row the sine bends it, so x
    // slopes differ from sample to sample and a normal taken at the wrong column shows.
    m.heights.push_back(static_cast<float>(0.5 * c + 0.25 * r + 3.0 * std::sin(c * 0.1)));
    // Sample planes are row-major and their bytes wrap: sample 37144 has low colour byte 24 and
    // water 111432 mod 256 = 72.
    m.colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7});
    m.quarter_values.push_back(5.0f);
    m.water.push_back(static_cast<std::uint8_t>(i * 3));
    // Only this plane may stop early; the default `snow` of SIZE_MAX fills it for the whole map.
    if (i < snow) m.snow_line.push_back(static_cast<float>(1000 + i));
  }
  return m;
}

// `dx` and `dz` are metres from the map's origin, not samples: at spacing 8, 64 means column 8.
// The map is copied into the request, so changing the caller's map afterwards does not reach it.
FarMeshRequest tile_request(const FarTerrain& map, FarLevel level, std::int32_t dx = 0, std::int32_t dz = 0) {
  FarMeshRequest r;
  r.map = std::make_shared<const FarTerrain>(map);
  r.x = map.origin[0] + dx;
  r.z = map.origin[1] + dz;
  r.level = level;
  return r;
}

// Each count is the grid plus two rows of copies (top and bottom) per skirt line. Fine: 129 × 129
// + 64 × 2 × 129 = 33153. FineFar: 65 × 65 + 4 × 2 × 65 = 4745. Coarse: 129 × 129 + 16 × 2 × 129 =
// 20769. The size is the same for all three, 128 cells of 8 m or 64 of 16 m.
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
  // This is the grid's last vertex, column 64 and row 64 of 65. Two samples per step put it 128
  // samples past the window's first, at column 136 and row 144, still inside the 257-wide map.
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
  // With 129 samples a side, the Fine window covers the whole map, so its corners are map corners
  // and vertex `r * 129 + c` is sample `r * 129 + c`.
  const FarTerrain map = mesh_test_map(129, 8);
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(map, FarLevel::Fine));
  ASSERT_TRUE(mesh.has_value());
  const auto expect_normal = [&](std::uint64_t c, std::uint64_t r) {
    const auto h = [&](std::uint64_t cc, std::uint64_t rr) { return map.heights[rr * 129 + cc]; };
    // Neighbours are clamped to the map and the divisor follows the clamped distance: 16 m inside,
    // 8 m at an edge. At (0, 0) the slopes are 0.7995 / 8 ≈ 0.0999 and 0.25 / 8 = 0.03125, which
    // gives the normal (−13, 126, −4).
    const std::uint64_t l = c > 0 ? c - 1 : 0, rt = std::min<std::uint64_t>(c + 1, 128);
    const std::uint64_t u = r > 0 ? r - 1 : 0, d = std::min<std::uint64_t>(r + 1, 128);
    const float gx = (h(rt, r) - h(l, r)) / (static_cast<float>(rt - l) * 8.0f);
    const float gz = (h(c, d) - h(c, u)) / (static_cast<float>(d - u) * 8.0f);
    const float len = std::sqrt(gx * gx + 1.0f + gz * gz);
    const FarVertex& v = mesh->vertices[r * 129 + c];
    EXPECT_EQ(v.normal[0], static_cast<std::int8_t>(std::lround(-gx / len * 127.0f))) << c << "," << r;
    EXPECT_EQ(v.normal[1], static_cast<std::int8_t>(std::lround(1.0f / len * 127.0f))) << c << "," << r;
    EXPECT_EQ(v.normal[2], static_cast<std::int8_t>(std::lround(-gz / len * 127.0f))) << c << "," << r;
    EXPECT_EQ(v.normal[3], 0);
  };
  expect_normal(0, 0);
  expect_normal(128, 128);
  expect_normal(40, 77);
}

TEST(FarMesh, SkirtsFollowTheRendererLinesAndCanopyLiftsOnlyTops) {
  const FarTerrain map = mesh_test_map(129, 8);
  FarMeshRequest plain = tile_request(map, FarLevel::Fine);
  FarMeshRequest lifted = plain;
  lifted.canopy = 1;
  const std::optional<FarMesh> a = build_far_mesh(plain), b = build_far_mesh(lifted);
  ASSERT_TRUE(a && b);
  // First line: axis 0 (column 0), facing +: the column's copies 5 cm east, then 12 m below the plain height.
  const std::size_t top = 129 * 129, bottom = top + 129;
  // The rows are both ends and the middle of the line. The canopy raises the grid and the skirt's
  // top copies together, so no gap opens between them; the bottom copies hang from the bare ground
  // in both meshes.
  for (const std::size_t r : {std::size_t{0}, std::size_t{70}, std::size_t{128}}) {
    const float ground = map.heights[r * 129];
    EXPECT_FLOAT_EQ(a->vertices[top + r].position[0], 0.05f);
    EXPECT_EQ(a->vertices[top + r].position[2], static_cast<float>(r) * 8.0f);
    EXPECT_EQ(a->vertices[top + r].position[1], ground);
    EXPECT_EQ(b->vertices[top + r].position[1], ground + 5.0f);
    EXPECT_EQ(a->vertices[bottom + r].position[1], ground - 12.0f);
    EXPECT_EQ(b->vertices[bottom + r].position[1], ground - 12.0f);
    EXPECT_EQ(b->vertices[r * 129].position[1], ground + 5.0f);
  }
  // The second line is column 8 facing −, 5 cm west of it.
  EXPECT_FLOAT_EQ(a->vertices[top + 2 * 129].position[0], 64.0f - 0.05f);
  // The first row line (axis 1) comes after the 32 column lines: row 0 facing +, 5 cm south.
  const std::size_t row_top = top + 32 * 2 * 129;
  // Each line takes 2 × 129 vertices, so the row lines start at 16641 + 32 × 258 = 24897. Along a
  // row line the index counts columns: the sixth copy lies at x = 5 × 8 = 40 m.
  EXPECT_FLOAT_EQ(a->vertices[row_top + 5].position[2], 0.05f);
  EXPECT_EQ(a->vertices[row_top + 5].position[0], 40.0f);
  EXPECT_EQ(a->min_height, b->min_height) << "skirt bottoms do not carry the canopy";
  EXPECT_EQ(b->max_height, a->max_height + 5.0f);
}

TEST(FarMesh, ShortSnowLinePlaneGivesNoSnowPastItsEnd) {
  const FarTerrain map = mesh_test_map(129, 8, 100);
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(map, FarLevel::Fine));
  ASSERT_TRUE(mesh.has_value());
  EXPECT_EQ(mesh->vertices[99].snow_line, 1099.0f);
  EXPECT_EQ(mesh->vertices[100].snow_line, kNoSnowLine);
}

// Refusal is an empty optional, not a crash or a clipped mesh. A short colour plane is refused,
// whereas a short snow line plane is accepted.
TEST(FarMesh, RequestsThatDoNotFitGiveNoMesh) {
  const FarTerrain map = mesh_test_map(257, 8);
  FarTerrain no_spacing = map;
  no_spacing.spacing = 0;
  FarTerrain short_colours = map;
  short_colours.colours.pop_back();
  FarMeshRequest nothing;
  nothing.level = FarLevel::Fine;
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
  // The limit is exact: a corner 128 cells in ends at sample 256, the last of 257, while 129 cells
  // in would need sample 257. Flooring 7 m / 8 gives cell 0, but −1 m lies before the map and is
  // refused.
  for (const Case& c : cases) EXPECT_FALSE(build_far_mesh(c.request).has_value()) << c.name;
  // The last window that fits still builds.
  EXPECT_TRUE(build_far_mesh(tile_request(map, FarLevel::Fine, 128 * 8, 128 * 8)).has_value());
  // A corner inside a cell floors to the cell's first sample.
  EXPECT_TRUE(build_far_mesh(tile_request(map, FarLevel::Fine, 7, 0)).has_value());
}

TEST(FarMesh, BeyondMeshHasGridTrianglesAndFourSkirts) {
  auto list = std::make_shared<std::vector<FarTerrain>>();
  list->push_back(mesh_test_map(3, 16));
  FarTerrain four_by_three = mesh_test_map(4, 100);
  four_by_three.rows = 3;
  // The helper made 4 × 4 samples; in row-major order the first 12 are exactly the first three
  // rows.
  four_by_three.heights.resize(12);
  four_by_three.colours.resize(12);
  four_by_three.water.resize(5);  // water past the plane's end reads 0
  list->push_back(four_by_three);
  FarMeshRequest request;
  request.beyond = list;
  request.level = FarLevel::Beyond;
  request.index = 1;
  const std::optional<FarMesh> mesh = build_far_mesh(request);
  ASSERT_TRUE(mesh.has_value());
  // 12 grid vertices, then 4 + 4 + 3 + 3 skirt copies.
  ASSERT_EQ(mesh->vertices.size(), 12u + 14u);
  EXPECT_EQ(mesh->size_x, 300.0f);
  EXPECT_EQ(mesh->size_z, 200.0f);
  // 6 quads, then 3 + 3 + 2 + 2 skirt quads, two triangles each.
  ASSERT_EQ(mesh->indices.size(), (6u + 10u) * 6u);
  // The grid is 4 columns wide, so vertex 4 lies directly below vertex 0. Both triangles share the
  // edge from 1 to 4, and index 36 below is where the 6 grid quads end.
  const std::vector<std::uint32_t> first_quad(mesh->indices.begin(), mesh->indices.begin() + 6);
  EXPECT_EQ(first_quad, (std::vector<std::uint32_t>{0, 4, 1, 1, 4, 5}));
  // The first row's skirt: copies 12..15, quads (e0, t0, e1), (e1, t0, t1).
  const std::vector<std::uint32_t> skirt(mesh->indices.begin() + 36, mesh->indices.begin() + 42);
  EXPECT_EQ(skirt, (std::vector<std::uint32_t>{0, 12, 1, 1, 12, 13}));
  // The last column's skirt copies rows 0..2 of column 3, 250 m down, in place.
  const FarVertex& last = mesh->vertices[25];
  // Skirt copies run first row 12 to 15, last row 16 to 19, first column 20 to 22, last column 23
  // to 25, so vertex 25 copies sample 11, the south-east corner.
  EXPECT_EQ(last.position[0], 300.0f);
  EXPECT_EQ(last.position[2], 200.0f);
  EXPECT_EQ(last.position[1], four_by_three.heights[11] - 250.0f);
  EXPECT_EQ(mesh->vertices[7].colour[3], 0);
  EXPECT_EQ(mesh->vertices[4].colour[3], four_by_three.water[4]);
  // The lowest sample is sample 0 with height 0. It lies on the map's edge and so has a skirt
  // copy, which makes the minimum −250.
  EXPECT_FLOAT_EQ(mesh->min_height, *std::min_element(four_by_three.heights.begin(), four_by_three.heights.end()) - 250.0f);

  FarTerrain one_row = mesh_test_map(4, 100);
  one_row.rows = 1;
  (*list)[0] = one_row;
  // The request shares the list, so the map replaced in place above is the one index 0 now finds.
  request.index = 0;
  EXPECT_FALSE(build_far_mesh(request).has_value()) << "a map one sample deep has no mesh";
}

TEST(FarMesh, ResultCodecRoundTripsAndRefusesBadBytes) {
  const std::optional<FarMesh> mesh = build_far_mesh(tile_request(mesh_test_map(129, 8), FarLevel::FineFar));
  ASSERT_TRUE(mesh.has_value());
  std::vector<std::uint8_t> bytes = encode_far_mesh(mesh);
  // Two layers come back: the outer one fails on malformed bytes, the inner one is empty when the
  // builder gave no mesh. Callers must check both, since "no mesh" is a valid message.
  const auto back = decode_far_mesh(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  ASSERT_TRUE(back->has_value());
  ASSERT_EQ((*back)->vertices.size(), mesh->vertices.size());
  EXPECT_EQ(std::memcmp((*back)->vertices.data(), mesh->vertices.data(), mesh->vertices.size() * sizeof(FarVertex)), 0);
  EXPECT_EQ((*back)->size_x, mesh->size_x);

  const auto none = decode_far_mesh(encode_far_mesh(std::nullopt));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  bytes.push_back(0);
  bytes.push_back(0);
  ASSERT_FALSE(decode_far_mesh(bytes).has_value());
  EXPECT_EQ(decode_far_mesh(bytes).error(), "2 bytes left over");
  // Thirty bytes cannot hold the 4745 vertices, so this is the truncated case, after the one with
  // surplus bytes.
  bytes.resize(30);
  EXPECT_FALSE(decode_far_mesh(bytes).has_value());
}

TEST(FarMesh, RequestCarriesItsMapsAsAttachments) {
  const FarTerrain map = mesh_test_map(3, 8);
  FarMeshRequest request = tile_request(map, FarLevel::Coarse);
  request.index = 7;
  request.canopy = 1;
  const ov_platform::LaneMessage message = encode_far_mesh_request(request);
  ASSERT_EQ(message.attachments.size(), 1u);
  EXPECT_EQ(*message.attachments[0]->data<FarTerrain>(), map);
  ov_platform::wire::Reader in(message.bytes);
  // The order of these reads is the wire format: 1 and the map's attachment id, 0 with no id as
  // there is no list, index, x, z, level, canopy, 20 bytes in all. The map itself travels only as
  // the attachment.
  EXPECT_EQ(in.read_u8().value(), 1);
  EXPECT_EQ(in.read_u32().value(), message.attachments[0]->id());
  EXPECT_EQ(in.read_u8().value(), 0);
  EXPECT_EQ(in.read_u32().value(), 7u);
  EXPECT_EQ(in.read_i32().value(), map.origin[0]);
  EXPECT_EQ(in.read_i32().value(), map.origin[1]);
  EXPECT_EQ(in.read_u8().value(), 2);
  EXPECT_EQ(in.read_u8().value(), 1);
  EXPECT_TRUE(in.at_end());

  const std::vector<FarTerrain> maps{map, map};
  EXPECT_EQ(encode_beyond_list(maps), ov_world::record_codecs::encode_far_tiles_attachment(maps));
}

}  // namespace
}  // namespace ov_app::far

namespace ov_app::far {
namespace {

// Hashes every field in a fixed order, each list preceded by its length. Floats widen to double
// without loss, so a change in the last bit of a position alters the input. Changing the order
// here invalidates all the pinned values.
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
  for (auto& [path, bytes] : ov_world::testing::sample_far_files()) files[path] = std::move(bytes);
  // Parses one stored file; `at` throws for a path the sample world lacks, so a renamed file stops
  // the test instead of pinning an empty map.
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
  const Case cases[] = {
      {"Fine (3, 3) with canopy", {fine, nullptr, 0, 0, 3, FarLevel::Fine, 1}, 0xf479a044c8dd5551},
      {"FineFar (3, 3)", {fine, nullptr, 0, 0, 3, FarLevel::FineFar, 0}, 0xdaf8aaffee45cfe1},
      {"Coarse (1, 1)", {coarse, nullptr, 0, 0, 1, FarLevel::Coarse, 1}, 0xf615f07f30ca18cb},
      {"Beyond 1", {nullptr, beyond, 4096, -8192, 1, FarLevel::Beyond, 1}, 0xb11a5e0d75b4c177},
  };
  // The requests above are filled by position: map, list, x, z, index, level, canopy. On a
  // mismatch the message prints the new digest in hex, ready to be pinned once the change is known
  // to be intended.
  for (const Case& c : cases) {
    const std::optional<FarMesh> mesh = build_far_mesh(c.request);
    ASSERT_TRUE(mesh.has_value()) << c.name;
    EXPECT_EQ(mesh_digest(*mesh), c.digest) << c.name << ": 0x" << std::hex << mesh_digest(*mesh);
  }
}

}  // namespace
}  // namespace ov_app::far
