/*
 * Checks how cliff pieces are shaded into mesh vertices and how the finished meshes survive their
 * byte form. The ground comes in as two callbacks, height and kind, so each test can shape it
 * freely; `triangle_at` builds the pieces and `shade` runs them through `shade_cliff_vertices`
 * with defaults that switch off the edge tint and the falls. The colour tests call `rock_colour`
 * directly and compare against a plain or dry result. The lane test encodes a shaded mesh, decodes
 * it again, and then cuts or lengthens the bytes to pin the exact error text.
 */
#include "ov_app/present/ground/cliffs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_app::cliffs {
namespace {

using ov_world::cliffs::CliffField;
using ov_world::cliffs::CliffPieces;

// Flat ground at `height` of one kind, or red west of x = 0.
CliffField flat_ground(double height, std::uint8_t kind) {
  return {[height](double, double) { return height; }, [kind](double, double) { return kind; }};
}

// One triangle around (x, y, z), each corner 1 m off, with recess `shade`.
CliffPieces triangle_at(double x, double y, double z, float shade = 0.5f) {
  CliffPieces p;
  // The centroid is not (x, y, z): the z values sum to 3z + 1, so it lies at z + 1/3, while x and
  // y stay as given.
  p.positions = {{x - 1, y, z}, {x + 1, y, z}, {x, y, z + 1}};
  p.shades = {shade, shade, shade};
  return p;
}

CliffMesh shade(const CliffField& ground, const CliffPieces& pieces, double half_world = 0,
                std::span<const ov_world::Fall> falls = {}, double ox = 0, double oz = 0,
                std::array<float, 3> normal = {0, 1, 0}) {
  // The shading takes one normal for each position, so the single test normal is repeated to the
  // same count.
  const std::vector<std::array<float, 3>> normals(pieces.positions.size(), normal);
  CliffMesh mesh;
  shade_cliff_vertices(ground, ox, oz, pieces, normals, half_world, falls, mesh);
  return mesh;
}

TEST(ValueNoise, StaysInTheUnitRangeAndMeetsTheCornerHashes) {
  // At a lattice point the value is the corner hash itself.
  std::uint32_t k = (3u * 0x165667B1u) ^ (5u * 0x27D4EB2Fu) ^ 7u;
  k ^= k >> 13;
  k *= 0x4BF19F61u;
  k ^= k >> 16;
  // Scaling by 2^-32 maps the whole 32-bit range below 1: the largest hash, 4294967295, still
  // gives a value under 1.0, and a double holds it exactly, so plain equality works.
  EXPECT_EQ(value_noise(3, 5, 7), static_cast<double>(k) * 0x1p-32);
  for (double x = -50.3; x < 50; x += 3.7) {
    const double v = value_noise(x, x * 0.7, 0x2AC469F1u);
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
  }
  // Both comparisons are false for a NaN result, so this fails if the NaN coordinate passes
  // through.
  const double undefined = value_noise(std::nan(""), 0.25, 1);
  EXPECT_TRUE(undefined >= 0.0 && undefined < 1.0) << "a NaN coordinate gives a value of the range";
  EXPECT_TRUE(std::isfinite(value_noise(1e300, -1e300, 1))) << "saturated lattice";
}

TEST(CliffShading, EmptyPiecesLeaveTheMeshAsItWas) {
  CliffMesh mesh;
  shade_cliff_vertices(flat_ground(0, 0), 0, 0, CliffPieces{}, {}, 0, {}, mesh);
  EXPECT_TRUE(mesh.vertices.empty());
  // The bounds of an empty mesh are inverted, minimum at +infinity and maximum at -infinity, so
  // that the first vertex taken in sets both.
  EXPECT_EQ(mesh.min[0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(mesh.max[1], -std::numeric_limits<float>::infinity());
}

TEST(CliffShading, LooksFollowTheGroundAtTheCentroid) {
  // Red ground with one non-red point 12 m east of the centroid: rock, with the rock colour.
  const CliffField red_edge{[](double, double) { return 0.0; },
                            [](double x, double) { return std::uint8_t(x > 105 ? 0 : 9); }};
  const CliffField red{[](double, double) { return 0.0; }, [](double, double) { return std::uint8_t{9}; }};
  const CliffPieces t = triangle_at(100, 4, 40);
  // `edge` and `inner` both have kind 9 under the centroid at x = 100 and differ only beyond x =
  // 105. A look chosen from the centroid sample alone would make both red rock.
  const CliffMesh edge = shade(red_edge, t), inner = shade(red, t), rock = shade(flat_ground(0, 0), t);
  const CliffMesh snow = shade(flat_ground(0, 8), t);
  EXPECT_EQ(edge.vertices[0].look, kPlainRock);
  EXPECT_EQ(inner.vertices[0].look, kRedRock);
  EXPECT_EQ(snow.vertices[0].look, kSnowCrag);
  EXPECT_EQ(rock.vertices[0].look, kPlainRock);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(edge.vertices[1].colour[c], rock.vertices[1].colour[c]) << "the rock colour, channel " << c;
    EXPECT_EQ(snow.vertices[1].colour[c], rock.vertices[1].colour[c]) << "snow keeps the rock colour";
  }
  EXPECT_GT(inner.vertices[1].colour[0], inner.vertices[1].colour[2] + 40) << "red rock is red";
}

TEST(CliffShading, TheEdgeTintNeedsAWorldOf4000MetresAndSparesItsCentre) {
  // `half_world` runs from the centre to the edge, so x = 7900 in 8000 is 100 m inside it. The
  // point at 3900 in 3999 is even closer, 99 m, and stays plain: the size of the world decides
  // there, not the distance to its edge.
  const struct {
    double x, z, half_world;
    bool tinted;
  } cases[] = {
      {3900, 100, 3999, false}, {3900, 100, 0, false}, {0, 0, 8000, false}, {7900, 100, 8000, true}, {-7900, 50, 8000, true},
  };
  for (const auto& c : cases) {
    const std::array<float, 3> plain = rock_colour(c.x, 10, c.z, 0, 0.5f, 0, 0);
    const std::array<float, 3> got = rock_colour(c.x, 10, c.z, 0, 0.5f, c.half_world, 0);
    EXPECT_EQ(got != plain, c.tinted) << c.x << ", " << c.z << " in " << c.half_world;
  }
}

TEST(CliffShading, FullWetnessDarkensToItsThreeFactors) {
  const std::array<float, 3> dry = rock_colour(12, 30, -7, 0, 0.2f, 0, 0);
  // Wetness 3 must give the same colour as 1, so the value is clamped before the factors apply.
  for (const double w : {1.0, 3.0}) {
    const std::array<float, 3> wet = rock_colour(12, 30, -7, 0, 0.2f, 0, w);
    EXPECT_FLOAT_EQ(wet[0], dry[0] * 0.42f);
    EXPECT_FLOAT_EQ(wet[1], dry[1] * 0.47f);
    EXPECT_FLOAT_EQ(wet[2], dry[2] * 0.46f);
  }
}

TEST(CliffShading, HeightAboveGroundAndNormalsArePackedToTheirBytes) {
  // Eight metres fill the byte: 4 m gives 4 / 8 * 255 = 127.5, rounded to 128. Points below the
  // ground clamp to 0 and points above 8 m to 255.
  const struct {
    double y;
    std::uint8_t off;
  } heights[] = {{-3, 0}, {0, 0}, {4, 128}, {8, 255}, {30, 255}};
  for (const auto& h : heights) {
    const CliffMesh m = shade(flat_ground(0, 0), triangle_at(5, h.y, 5));
    EXPECT_EQ(m.vertices[0].off, h.off) << h.y << " m";
  }
  // Components scale by 127, which keeps 1 and -1 symmetric in a signed byte; the 2.0 is out of
  // range on purpose.
  const CliffMesh up = shade(flat_ground(0, 0), triangle_at(5, 1, 5), 0, {}, 0, 0, {1.0f, -1.0f, 2.0f});
  EXPECT_EQ(up.vertices[0].normal[0], 127);
  EXPECT_EQ(up.vertices[0].normal[1], -127) << "never -128";
  EXPECT_EQ(up.vertices[0].normal[2], 127) << "clamped";
}

TEST(CliffShading, TheOriginMovesOnlyThePositions) {
  // Height and kind both depend on the world position, so an origin that leaked into the ground
  // lookups would change the other vertex bytes. The half world of 5000 brings the edge tint into
  // the comparison too.
  const CliffField hill{[](double x, double z) { return 0.1 * x + 0.05 * z; },
                        [](double x, double) { return std::uint8_t(x > 0 ? 9 : 0); }};
  CliffPieces pieces = triangle_at(300, 70, 200, 0.8f);
  const CliffPieces more = triangle_at(-2, 3, 9, 0.1f);
  pieces.positions.insert(pieces.positions.end(), more.positions.begin(), more.positions.end());
  pieces.shades.insert(pieces.shades.end(), more.shades.begin(), more.shades.end());
  const CliffMesh a = shade(hill, pieces, 5000, {}, 0, 0);
  const CliffMesh b = shade(hill, pieces, 5000, {}, 256, -192);
  ASSERT_EQ(a.vertices.size(), 6u);
  for (std::size_t i = 0; i < a.vertices.size(); ++i) {
    CliffVertex va = a.vertices[i], vb = b.vertices[i];
    // All coordinates here are small whole numbers, which a float holds exactly, so the shifted
    // positions need no tolerance.
    EXPECT_EQ(vb.pos[0], va.pos[0] - 256.0f);
    EXPECT_EQ(vb.pos[2], va.pos[2] + 192.0f);
    // Positions are blanked in the copies so that the byte compare covers everything else in the
    // vertex at once.
    std::memset(va.pos, 0, sizeof va.pos);
    std::memset(vb.pos, 0, sizeof vb.pos);
    EXPECT_EQ(std::memcmp(&va, &vb, sizeof va), 0) << "vertex " << i;
  }
  // The bounds follow the local positions: the westmost corner is -2 - 1 = -3 and the eastmost 300
  // + 1 = 301. With the origin at z = -192, the lowest z of 9 becomes 201.
  EXPECT_EQ(a.min[0], -3.0f);
  EXPECT_EQ(a.max[0], 301.0f);
  EXPECT_EQ(b.min[2], 9.0f + 192.0f);
}

// The error text of a decoder's result, empty on success.
template <class Result>
std::string cliff_lane_error(const Result& result) {
  return result ? std::string() : result.error();
}

TEST(CliffLanes, BothMeshMessagesRoundTripAndRefuseCutOrLongerBytes) {
  CliffMesh mesh;
  shade_cliff_vertices(flat_ground(10, 8), 100, 200, triangle_at(103, 15, 207), std::vector<std::array<float, 3>>(3, {0, 0, 1}),
                       0, {}, mesh);
  // `shadow` is set while `pass` stays 0, so a codec that swapped the two flags would be caught
  // below.
  mesh.shadow = 1;
  ASSERT_EQ(mesh.vertices.size(), 3u);
  const NearCliffResult near{NearCliffs{mesh, {{1, 2, 3, 7.5, 1.1, 0.25}, {-4, 0, 9, -1, 0.9, 0.999}}}};

  const auto near_back = decode_cliff_result(encode_cliff_result(near));
  ASSERT_TRUE(near_back.has_value()) << near_back.error();
  ASSERT_TRUE(near_back->has_value());
  EXPECT_EQ((*near_back)->ledges, near->ledges);
  EXPECT_EQ(std::memcmp((*near_back)->mesh.vertices.data(), mesh.vertices.data(), 3 * sizeof(CliffVertex)), 0);
  EXPECT_EQ((*near_back)->mesh.min, mesh.min);
  EXPECT_EQ((*near_back)->mesh.max, mesh.max);
  EXPECT_EQ((*near_back)->mesh.shadow, 1);
  EXPECT_EQ((*near_back)->mesh.pass, 0);
  const auto none = decode_cliff_result(encode_cliff_result(std::nullopt));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  // A result without cliffs is the presence byte alone.
  EXPECT_EQ(encode_cliff_result(std::nullopt), (std::vector<std::uint8_t>{0}));

  const auto middle_back = decode_middle_cliff_mesh(encode_middle_cliff_mesh(mesh));
  ASSERT_TRUE(middle_back.has_value()) << middle_back.error();
  // Comparing the encoded bytes again covers every field the message carries.
  EXPECT_EQ(encode_middle_cliff_mesh(*middle_back), encode_middle_cliff_mesh(mesh));

  // Flag bytes read as booleans: 7 reads as 1.
  std::vector<std::uint8_t> sevens = encode_middle_cliff_mesh(mesh);
  // The middle message ends in its two flag bytes, so these two writes reach both flags.
  sevens[sevens.size() - 2] = 7;
  sevens.back() = 7;
  ASSERT_TRUE(decode_middle_cliff_mesh(sevens).has_value());
  EXPECT_EQ(decode_middle_cliff_mesh(sevens)->shadow, 1);
  EXPECT_EQ(decode_middle_cliff_mesh(sevens)->pass, 1);

  using Decode = std::string (*)(std::span<const std::uint8_t>);
  // The decoders return different types; reducing each to its error text lets one loop drive them
  // all.
  const struct {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    Decode run;
  } lanes[] = {
      {"cliffs", encode_cliff_result(near), [](std::span<const std::uint8_t> b) { return cliff_lane_error(decode_cliff_result(b)); }},
      {"cliffs, none", {0}, [](std::span<const std::uint8_t> b) { return cliff_lane_error(decode_cliff_result(b)); }},
      {"middle-cliffs", encode_middle_cliff_mesh(mesh),
       [](std::span<const std::uint8_t> b) { return cliff_lane_error(decode_middle_cliff_mesh(b)); }},
  };
  for (const auto& lane : lanes) {
    std::vector<std::uint8_t> longer = lane.bytes;
    longer.push_back(0);
    EXPECT_EQ(lane.run(longer), "1 bytes left over") << lane.name;
    // For the one-byte "none" message the cut leaves nothing, so even the presence byte is past
    // the end.
    const std::string cut = lane.run(std::span(lane.bytes).first(lane.bytes.size() - 1));
    EXPECT_NE(cut.find("past the end"), std::string::npos) << lane.name << ": " << cut;
  }
  // Ledges are the world's cliff records, read one by one: a record cut short fails on the field it stops on,
  // and 40 ledges named with 40 bytes left fail on the first record's last word, nothing made for the rest.
  std::vector<std::uint8_t> many = encode_cliff_result(NearCliffs{mesh, {}});
  // With no ledges the message ends in its eight-byte ledge count, lowest byte first, so this
  // write names 40 ledges.
  many[many.size() - 8] = 40;
  many.resize(many.size() + 40);
  // The 40 added bytes hold five of the record's six 8-byte words; the sixth would start exactly
  // at the end of the buffer.
  EXPECT_EQ(cliff_lane_error(decode_cliff_result(many)), fmt::format("8 bytes past the end at {}", many.size()));
  std::vector<std::uint8_t> one = encode_cliff_result(NearCliffs{mesh, {near->ledges[0]}});
  // The only record fills the last 48 bytes, so its sixth word starts at `ledge_at + 40`, where
  // just 7 bytes remain after the cut.
  const std::size_t ledge_at = one.size() - 48;
  one.pop_back();
  EXPECT_EQ(cliff_lane_error(decode_cliff_result(one)), fmt::format("8 bytes past the end at {}", ledge_at + 40))
      << "a cliff record needs its whole 48 bytes: with 47 its last word runs short";
}

}  // namespace
}  // namespace ov_app::cliffs
