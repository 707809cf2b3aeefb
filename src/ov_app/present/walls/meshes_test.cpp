/*
 * Checks the wall packing against hand-worked numbers and against the renderer's own packer. Small
 * built triangles are fed in, and the packed vertices are compared by field or byte for byte. The
 * remaining tests cover the choice of building lights, chunks that yield little or nothing, and
 * the byte layout of the job message. Where an expected number looks odd, it comes from the
 * packing: colours and glow are stored in 16 bits, normals are scaled by 127.
 */
#include "ov_app/present/walls/meshes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace ov_app::walls {
namespace {

using ov_buildings::build::BuildingVertex;

// The x goes into both position and texture coordinate, so a test can tell corners apart after
// reordering. The normal points along +z, which makes the inner face's shift show up in z alone.
BuildingVertex vertex(float x, std::uint8_t surface, std::uint32_t building = 0) {
  BuildingVertex v;
  v.position = {x, 1.0f, 2.0f};
  v.normal = {0.0f, 0.0f, 1.0f};
  v.uv = {x, 0.5f};
  v.colour = {0.4f, 0.8f, 1.2f};
  v.level = 1.0f;
  v.frame = building;
  v.surface = surface;
  return v;
}

// Corners at x = 0, 1 and 2, in that order.
std::vector<BuildingVertex> triangle(std::uint8_t surface, std::uint32_t building = 0) {
  return {vertex(0, surface, building), vertex(1, surface, building), vertex(2, surface, building)};
}

TEST(WallLights, HoursAndGloomAreCodedInTenthsAndTwoHundredFiftieths) {
  struct Case {
    float wake, bed;
    std::optional<float> gloom;
    WallLightBytes bytes;
  };
  // The first row meets both ends of the clamp: 3.5 is before 04:00 and gives 0, and 30 gives 260,
  // cut to 240. In the second, 6.04 gives 20.4, rounded to 20, and gloom 1.2 gives 300, cut to
  // 250. The last row's negative gloom becomes 0, which is still distinct from the 255 of no
  // threshold.
  const Case cases[] = {
      {3.5f, 30.0f, std::nullopt, {0, 240, 255}},
      {6.04f, 22.5f, 1.2f, {20, 185, 250}},
      {6.05f, 4.0f, 0.5f, {21, 0, 125}},  // 20.5 rounds away from zero
      {6.0f, 22.5f, -0.1f, {20, 185, 0}},
  };
  for (const Case& c : cases) {
    lights::BuildingLight schedule;
    schedule.wake = c.wake;
    schedule.bed = c.bed;
    schedule.gloom_threshold = c.gloom;
    EXPECT_EQ(light_bytes(schedule), c.bytes) << c.wake;
  }
}

TEST(PackSettlement, SevenVerticesMakeTwoTrianglesCarryingTheirBuildingsLights) {
  std::vector<BuildingVertex> built = triangle(0, 0);
  const auto second = triangle(1, 1);
  built.insert(built.end(), second.begin(), second.end());
  // A seventh vertex, which belongs to no complete triangle and must leave no trace.
  built.push_back(vertex(9, 0, 0));
  const std::vector<WallLightBytes> lights{{20, 185, 125}};
  WallMeshes out;
  pack_settlement(built, light_byte_list(lights), out);
  ASSERT_EQ(out.walls.size(), 6u);
  EXPECT_EQ(out.walls[0].layer, (std::array<std::uint8_t, 4>{0, 20, 185, 125}));
  EXPECT_EQ(out.walls[3].layer, (std::array<std::uint8_t, 4>{1, 255, 255, 255})) << "building 1 has no entry";
  // 0.4 / 4 × 65535 = 6553.5, rounded up.
  EXPECT_EQ(out.walls[0].color[0], 6554) << "colour stored as a quarter";
  // The glow is moved up by 2 before the division: 0.75 × 65535 = 49151.25.
  EXPECT_EQ(out.walls[0].color[3], 49151) << "glow 1 stored as (1 + 2) / 4";
}

// The walls come out in input order with each inner face right behind its outer one: 0 to 2 are
// surface 5, 3 to 5 its inner face, 6 to 8 surface 4, 9 to 11 its inner face, 12 to 14 surface 6.
// Surface 21 sits between 4 and 6 in the input but leaves no gap, as it goes to its own list.
TEST(PackSettlement, InnerFacesOfFourAndFiveAndTheOwnListOfTwentyOne) {
  WallMeshes out;
  std::vector<BuildingVertex> built = triangle(5);
  const auto four = triangle(4);
  const auto own = triangle(21);
  const auto plain = triangle(6);
  built.insert(built.end(), four.begin(), four.end());
  built.insert(built.end(), own.begin(), own.end());
  built.insert(built.end(), plain.begin(), plain.end());
  pack_settlement(built, {}, out);
  ASSERT_EQ(out.walls.size(), 15u) << "5 and its inner face, 4 and its inner face, 6";
  ASSERT_EQ(out.surface21_walls.size(), 3u);
  const WallVertex& inner5 = out.walls[3];
  EXPECT_EQ(inner5.layer[0], 5);
  EXPECT_EQ(inner5.position[0], 0.0f) << "first, third, second";
  // The second vertex of the inner face is the third corner, at x = 2.
  EXPECT_EQ(out.walls[4].position[0], 2.0f);
  EXPECT_FLOAT_EQ(inner5.position[2], 1.95f) << "0.05 m behind the face";
  EXPECT_EQ(inner5.normal[2], -127);
  EXPECT_EQ(inner5.color[0], out.walls[0].color[0]) << "surface 5 keeps its colour";
  // Glow 0 is stored as (0 + 2) / 4 of 65535, that is 32767.5, rounded up; a stored 0 would mean a
  // glow of -2.
  EXPECT_EQ(inner5.color[3], 32768) << "no glow";
  const WallVertex& inner4 = out.walls[9];
  EXPECT_EQ(inner4.layer[0], 13);
  // 0.62 / 4 × 65535 is about 10157.9.
  EXPECT_EQ(inner4.color[0], 10158) << "0.62 stored as a quarter";
  // The first corner stays first in both faces, so its texture coordinate is the same.
  EXPECT_EQ(inner4.uv, out.walls[6].uv);
  EXPECT_EQ(out.walls[12].layer[0], 6);
  for (const int s : {0, 3, 6, 13, 15, 19, 20, 21}) EXPECT_FALSE(inner_surface(static_cast<std::uint8_t>(s))) << s;
  for (const int s : {16, 17, 18}) EXPECT_EQ(inner_surface(static_cast<std::uint8_t>(s)), 13) << s;
}

// The settlement packer stores each vertex itself; the renderer's packer of source vertices is the reference,
// over values the sample chunk's pin never meets: NaN, infinite and out-of-range normals and colours, halves
// at the rounding edges, negative zeros, buildings past the light list.
TEST(PackSettlement, EveryVertexAndInnerFaceIsPackedAsTheRenderersPackerPacksIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Multiples of a half over 127 land on or next to a rounding edge once scaled by 127, where two
  // ways of rounding would part.
  const std::array<float, 3> normals[] = {
      {nan, -0.0f, 2.0f}, {0.5f / 127.0f, -1.5f / 127.0f, inf}, {-inf, 0.99999994f, -0.0f}, {0.6f, -0.8f, 0.0f}};
  // The fourth value is the level. The set reaches past both ends of what the 16-bit form can
  // hold, -2 to 2 for the glow and 0 to 4 for the colours.
  const std::array<float, 4> colours[] = {{nan, -1.0f, 5.0f, nan},
                                          {2.0f / 65535.0f, 4.0f, 3.99999f, -3.0f},
                                          {0.0f, -0.0f, 1e-9f, 2.0f},
                                          {0.62f, 0.5f, 0.4f, inf}};
  std::vector<BuildingVertex> built;
  // Covers a plain surface, two that take inner surface 13, the one that is its own inner surface,
  // the one with its own list, and 13 itself, which gets no inner face.
  for (const std::uint8_t surface : {0, 4, 5, 21, 16, 13}) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t n = built.size();
      BuildingVertex v;
      v.position = {-0.0f + static_cast<float>(n), n % 2 == 0 ? -0.0f : 1e30f, 7.5f - static_cast<float>(n)};
      v.normal = normals[n % 4];
      v.uv = {static_cast<float>(n) * 0.25f, -0.0f};
      v.colour = {colours[n % 4][0], colours[n % 4][1], colours[n % 4][2]};
      v.level = colours[n % 4][3];
      // Frames run 0, 1, 2 while only two light entries exist, so every third vertex is past the
      // list.
      v.frame = static_cast<std::uint32_t>(n % 3);
      v.surface = surface;
      built.push_back(v);
    }
  }
  const std::vector<std::uint8_t> hours = light_byte_list(std::vector<WallLightBytes>{{1, 2, 3}, {40, 50, 60}});
  WallMeshes out;
  pack_settlement(built, hours, out);

  std::vector<ov_render::walls::SourceVertex> walls, own;
  // Builds the expected source vertices the long way, in the order the settlement packer writes
  // them.
  for (std::size_t t = 0; t < built.size(); t += 3) {
    const std::uint8_t surface = built[t].surface;
    for (std::size_t k = t; k < t + 3; ++k) (surface == 21 ? own : walls).push_back(source_of(built[k]));
    const std::optional<std::uint8_t> inner = inner_surface(surface);
    if (!inner) continue;
    for (const std::size_t k : {t, t + 2, t + 1}) {
      ov_render::walls::SourceVertex s = source_of(built[k]);
      for (int a = 0; a < 3; ++a) {
        // The shift uses the first corner's normal for all three corners, while each corner's own
        // normal is turned round.
        s.position[a] -= 0.05f * built[t].normal[a];
        s.normal[a] = -s.normal[a];
      }
      s.layer = *inner;
      if (*inner != surface) s.color = {0.62f, 0.5f, 0.4f, 0.0f};
      // After the colour choice, so that surface 5, which keeps its colour, loses its glow as
      // well.
      s.color[3] = 0.0f;
      walls.push_back(s);
    }
  }
  std::vector<WallVertex> expected_walls, expected_own;
  ov_render::walls::vertices_from(walls, walls.size(), hours, 2, expected_walls);
  ov_render::walls::vertices_from(own, own.size(), hours, 2, expected_own);
  // Compared as bytes because a NaN normal makes shifted positions NaN, which would never compare
  // equal as floats, and because a byte comparison also tells -0 from 0.
  const auto same_bytes = [](const std::vector<WallVertex>& a, const std::vector<WallVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(WallVertex)) == 0;
  };
  // Five triangles of 3 vertices and three inner faces of 3: 15 + 9 = 24.
  ASSERT_EQ(out.walls.size(), 24u) << "five triangles, three of them with an inner face";
  EXPECT_TRUE(same_bytes(out.walls, expected_walls));
  EXPECT_TRUE(same_bytes(out.surface21_walls, expected_own));
  EXPECT_EQ(out.walls[3].normal[2], 0) << "a zero turned round packs as 0";
}

TEST(BuildingLights, ComeFromTheScheduleAtEachBuildingOrTheDefault) {
  ov_world::chunk_data::ChunkData data;
  auto draws = std::make_shared<ov_buildings::draws::KitDraws>();
  // Translation 10 and 20 in chunk (1, -1), whose origin is (64, -64), puts this building at (74,
  // -44), the spot of the schedule below. The second one stands at (104, -24), out of its reach.
  draws->frames.push_back({1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 20});
  draws->frames.push_back({1, 0, 0, 40, 0, 1, 0, 0, 0, 0, 1, 40});
  data.kit_draws = draws;
  lights::LightSet set;
  // With no schedule in the whole set, every building gets the default; once the set holds one, a
  // building without its own gets 255s instead.
  const auto defaults = building_lights(data, {1, -1}, set);
  EXPECT_EQ(defaults, (std::vector<WallLightBytes>{kDefaultLight, kDefaultLight}));
  lights::BuildingLight schedule{std::nullopt, 7.0f, 21.0f, 74.0, -44.0, 1.0, 0.0, 4.0, 4.0};
  set.buildings[{1, -1}].push_back(schedule);
  const auto found = building_lights(data, {1, -1}, set);
  // Hours 7 and 21 are 3 and 17 hours after 04:00, so 30 and 170; without a gloom threshold the
  // last byte stays 255.
  EXPECT_EQ(found, (std::vector<WallLightBytes>{{30, 170, 255}, {255, 255, 255}}));
  EXPECT_TRUE(building_lights(ov_world::chunk_data::ChunkData{}, {0, 0}, set).empty());
}

// The two questions differ on purpose here: an inside without draws counts as buildings, yet the
// job builds nothing from it.
TEST(BuildChunkWalls, AnInsideWithoutDrawsAndAnEmptyChunkGiveEmptyLists) {
  ov_world::chunk_data::ChunkData data;
  data.insides.push_back({});
  EXPECT_TRUE(has_buildings(data));
  const WallMeshes out = build_chunk_walls({{}, ov_world::chunk_data::ChunkContent::make(data).attachment});
  EXPECT_TRUE(out.walls.empty() && out.parts.empty() && out.part_ranges.empty() && out.chunk_walls.empty());
  EXPECT_EQ(out.flag, 0);
  EXPECT_FALSE(has_buildings(ov_world::chunk_data::ChunkData{}));
  ov_world::chunk_data::ChunkData walled;
  walled.mesh_c.emplace();
  EXPECT_FALSE(has_buildings(walled)) << "a wall mesh without a vertex";
  walled.mesh_c->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_TRUE(has_buildings(walled));
  const WallMeshes flat = build_chunk_walls({{}, ov_world::chunk_data::ChunkContent::make(walled).attachment});
  ASSERT_EQ(flat.chunk_walls.size(), 3u);
  // Vertices of the chunk's own mesh carry layer 255 and zeros where a building's vertex has its
  // light bytes.
  EXPECT_EQ(flat.chunk_walls[0].layer, (std::array<std::uint8_t, 4>{255, 0, 0, 0}));
}

TEST(WallsJob, TheByteFormIsTheContentIdTheCountAndThreeBytesALight) {
  const auto content = ov_world::chunk_data::ChunkContent::make({});
  const auto message = encode_walls_job({{{1, 2, 3}, {4, 5, 6}}, content.attachment});
  const std::uint32_t id = content.id();
  // Four bytes of id and eight of count, low byte first, then wake, bed and gloom of each light.
  EXPECT_EQ(message.bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                                      static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24),
                                                      2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(message.attachments.size(), 1u);
}

}  // namespace
}  // namespace ov_app::walls
