#include "ov_sim/realm_world.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A namespace of its own keeps these helpers apart from the other tests built in the same unit.
namespace ov_sim::realm_world_cases {
namespace {

using ov_realm::InteriorFloor;
using ov_realm::InteriorRoom;
using ov_realm::Realm;
using ov_realm::RealmBuilding;
using ov_realm::RealmInterior;
using ov_realm::sample::RealmBuilder;
using ov_world::ChunkCoord;
using ov_world::sample::ChunkBytes;
using ov_world::sample::FileProp;

constexpr std::size_t kSide = 65;
constexpr std::uint8_t kProps = 9;
constexpr std::uint8_t kDoor = 1;

// The inn: a two-storey building turned a quarter (its local x runs along world -z, local z along world x)
// with its origin at (100, 100) and its ground floor 0.5 m above the terrain. Storeys in its own frame:
//   ground floor  x -5..5, z -4..4, at 0;     upper storey  x -5..0, z -4..4, at 3;
//   stairs        x 1..3, z 2..4, from 0 at x = 1 up to 3 at x = 3.
// Its floor areas: 0 the ground floor (top 3, number 0), 1 the upper storey (top 6, number 1, flagged),
// 2 a back room beyond the ground floor's box (x 5.2..6, no number). The rooms' two bytes hold other values
// than their numbers and flags, so that a reading of the wrong field shows.
constexpr double kInnX = 100;
constexpr double kInnZ = 100;
constexpr double kInnBase = 0.5;

// The world point of the inn's local point (x, z).
std::pair<double, double> inn_point(double x, double z) { return {kInnX + z, kInnZ - x}; }

// The hall: a single-storey building in place, origin (300, 100), base 0, bounds x and z -4..4, with
// floors at 1.6 (x -4.5..-2, reaching past the bounds), at 1.7 (x -2..0) and a ramp from 0 to 1 along x
// (x 0..2).
constexpr double kHallX = 300;
constexpr double kHallZ = 100;

// Room keys: place 1's buildings start at index 1, so the inn (building 2) is room 1 and the hall room 2.
constexpr std::uint32_t kInnRoom = (1u << 11) + 1;
constexpr std::uint32_t kHallRoom = (1u << 11) + 2;
constexpr std::uint32_t kClosedInnRoom = (1u << 11) + 3;
constexpr std::uint32_t kSmithyRoom = (1u << 11) + 4;
constexpr std::uint32_t kShedRoom = (1u << 11) + 0;

std::shared_ptr<const Realm> town() {
  RealmBuilder b;
  Realm& r = b.realm();
  r.header.centre = 1000;
  r.header.half_extent = 1000;
  r.header.extra_value = 0;
  r.wall_lines.push_back(ov_realm::WallLine{.kind = 2, .width = 1, .line = {{1000, 1000}, {1100, 1000}}});

  const std::uint32_t hamlet = b.add_place({.kind = b.text("hamlet"), .centre = {0, 0}, .radius = 50});
  b.add_building(hamlet, {.kind = b.text("hut")});
  const std::uint32_t village = b.add_place({.kind = b.text("village"), .centre = {200, 100}, .radius = 200});
  b.add_building(village, {.kind = b.text("shed"), .origin = {150, 150}});

  const std::uint32_t inn = b.add_building(village, {.kind = b.text("inn"),
                                                     .origin = {kInnX, kInnZ},
                                                     .rot_cos = 0,
                                                     .rot_sin = 1,
                                                     .base_height = kInnBase,
                                                     .footprint_size = {10, 8}});
  b.add_interior(
      inn,
      RealmInterior{
          .open_flag = true,
          .bounds = {-5, -4, 6, 4},
          .rooms = {InteriorRoom{.byte_a = 1, .byte_b = 4, .area = {-5, -4, 5, 4}, .floor = 0, .top = 3, .link = 0},
                    InteriorRoom{.byte_a = 2,
                                 .byte_b = 0,
                                 .area = {-5, -4, 0, 4},
                                 .floor = 3,
                                 .top = 6,
                                 .room_flag = true,
                                 .link = 1},
                    InteriorRoom{.byte_a = 3, .area = {5.2, -4, 6, 4}, .floor = 0, .top = 3, .link = -1}},
          .floors = {InteriorFloor{.area = {-5, -4, 5, 4}},
                     InteriorFloor{.area = {-5, -4, 0, 4}, .height_start = 3, .height_end = 3},
                     InteriorFloor{.area = {1, 2, 3, 4}, .height_start = 0, .height_end = 3}},
          .walls = {ov_realm::InteriorWall{.from = {-5, -4}, .to = {5, -4}, .top = 6, .thickness = 0.3}},
      });

  const std::uint32_t hall =
      b.add_building(village, {.kind = b.text("watchHouse"), .origin = {kHallX, kHallZ}, .footprint_size = {8, 8}});
  b.add_interior(hall, RealmInterior{
                           .open_flag = true,
                           .bounds = {-4, -4, 4, 4},
                           .floors = {InteriorFloor{.area = {-4.5, -4, -2, 4}, .height_start = 1.6, .height_end = 1.6},
                                      InteriorFloor{.area = {-2, -4, 0, 4}, .height_start = 1.7, .height_end = 1.7},
                                      InteriorFloor{.area = {0, -4, 2, 4}, .height_start = 0, .height_end = 1}},
                       });

  const std::uint32_t closed_inn = b.add_building(village, {.kind = b.text("inn"), .origin = {500, 500}});
  b.add_interior(closed_inn, RealmInterior{.open_flag = false});
  const std::uint32_t smithy = b.add_building(village, {.kind = b.text("smithy"), .origin = {500, 600}});
  b.add_interior(smithy, RealmInterior{.open_flag = true});
  return b.decode();
}

const std::shared_ptr<const Realm>& shared_town() {
  static const std::shared_ptr<const Realm> realm = town();
  return realm;
}

std::int32_t stored(double metres) { return static_cast<std::int32_t>(std::lround(metres * 256)); }

// A door prop at world (x, y, z) with its room key, floor index, whether it is an entrance, and the owner
// the chunk gives it.
FileProp door(std::uint32_t id, double x, double y, double z, std::uint32_t room_key, std::int32_t floor_index,
              bool entrance, std::optional<std::uint32_t> owner = std::nullopt) {
  ChunkBytes b;
  b.varint(owner.value_or(0)).u8(owner ? 1 : 0).zigzag(0).zigzag(0).u8(0).varint(0).varint(0).varint(0);
  b.u8(entrance ? 1 : 0).zigzag(floor_index).zigzag(0).u8(0).varint(room_key).u8(0);
  const double lx = x - 64;
  const double lz = z - 64;
  return FileProp{.kind = kDoor, .id = id, .x = stored(lx), .y = stored(y), .z = stored(lz), .payload = b.take()};
}

// Chunk (1, 1), under the inn: flat ground at 0, water standing at 1.5 everywhere, the given doors.
ground::SharedChunk inn_chunk(std::vector<FileProp> doors) {
  ov_world::sample::ChunkFile f;
  f.coord = {1, 1};
  f.heights = std::vector<std::int32_t>(kSide * kSide, 0);
  f.water = std::vector<std::optional<std::int32_t>>(kSide * kSide, stored(1.5));
  f.ground_b = std::vector<std::uint8_t>(kSide * kSide, 5);
  if (!doors.empty()) f.sections.push_back({kProps, ov_world::sample::props_section(doors)});
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), f.coord);
  EXPECT_EQ(read.problem, std::nullopt);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

TEST(RealmWorld, InteriorFloorsJoinTheRaisedGround) {
  const RealmWorld world(shared_town());
  struct Case {
    const char* name;
    std::pair<double, double> at;
    std::optional<double> cap;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"the ground floor", inn_point(2, 0), std::nullopt, 0.5},
      {"the upper storey over the ground floor", inn_point(-2, 0), std::nullopt, 3.5},
      {"the upper storey is passed over from the floor below", inn_point(-2, 0), 0.5, 0.5},
      {"the upper storey from itself", inn_point(-2, 0), 3.5, 3.5},
      {"half way up the stairs", inn_point(2, 3), std::nullopt, 2.0},
      {"outdoors", {kInnX + 20, kInnZ}, std::nullopt, std::nullopt},
      {"a floor 0.6 above the cap counts", {kHallX - 3, kHallZ}, 1.0, 1.6},
      {"a floor 0.7 above the cap is passed over", {kHallX - 1, kHallZ}, 1.0, std::nullopt},
      {"without a cap both count", {kHallX - 1, kHallZ}, std::nullopt, 1.7},
      {"a sloped floor at its middle", {kHallX + 1, kHallZ}, std::nullopt, 0.5},
      {"0.005 m outside the bounds still reads the floors", {kHallX - 4.005, kHallZ}, std::nullopt, 1.6},
      {"0.02 m outside the bounds does not", {kHallX - 4.02, kHallZ}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(world.raised_top_at(c.at.first, c.at.second, c.cap), c.want) << c.name;
}

TEST(RealmWorld, PlainPatchesKeepClearOfInteriorFloors) {
  RealmWorld world(shared_town());
  world.insert_chunk(inn_chunk({}));
  // Rectangles over and around the inn (its floors reach from 94 to 104 in x and 94 to 106 in z): where one
  // is given, no point of it has an interior floor.
  int given = 0;
  int refused = 0;
  for (double x0 = 85; x0 < 115; x0 += 0.5) {
    for (double z0 = 85; z0 < 115; z0 += 0.5) {
      const std::optional<ground::PlainPatch> patch = world.plain_patch(x0, z0, x0 + 1.5, z0 + 1.5, 2.0);
      if (!patch) {
        ++refused;
        continue;
      }
      ++given;
      for (int i = 0; i < 16; ++i) {
        const double x = x0 + 0.5 * (i % 4);
        const double z = z0 + 0.5 * (i / 4);
        ASSERT_EQ(world.raised_top_at(x, z, std::nullopt), std::nullopt) << x << ", " << z;
      }
    }
  }
  EXPECT_GT(given, 500);
  EXPECT_GT(refused, 300);
  // Over the inn itself nothing is vouched for.
  const auto [ix, iz] = inn_point(2, 0);
  EXPECT_EQ(world.plain_patch(ix, iz, ix + 0.1, iz + 0.1, 1.0), std::nullopt);
}

TEST(RealmWorld, BodiesStandOnTheStoreyTheyAreOn) {
  RealmWorld world(shared_town());
  world.insert_chunk(inn_chunk({}));
  const auto [gx, gz] = inn_point(-2, 0);  // under the upper storey
  EXPECT_EQ(world.support_height(gx, gz, 0.5), 0.5);
  EXPECT_EQ(world.support_height(gx, gz, 3.5), 3.5);
  EXPECT_EQ(world.stand_height(gx, gz), 0.5);
  EXPECT_EQ(world.raise_by_deck(gx, gz, 0, 0.5), 0.5);
  EXPECT_EQ(world.raise_by_deck(gx, gz, 0, std::nullopt), 3.5);
  // Depth is measured from the floor that carries the body: the ground floor below the water at 1.5.
  EXPECT_EQ(world.water_depth(gx, gz, 0.5), 1.0);
  EXPECT_EQ(world.water_depth(gx, gz, 3.5), 0.0);
  // The plain world knows no storeys: the same body stands on the terrain.
  PlainWorld plain;
  plain.insert_chunk(inn_chunk({}));
  EXPECT_EQ(plain.support_height(gx, gz, 0.5), 0.0);
}

TEST(RealmWorld, RoomsHoldPointsWithinTheirHeightBand) {
  const RealmWorld world(shared_town());
  const auto room = [](std::optional<std::uint32_t> number, std::uint32_t floor, std::uint8_t flag) {
    return ground::RoomHit{
        .floor_number = number, .room = kInnRoom, .floor = floor, .floor_flag = flag, .interior_flag = 1};
  };
  struct Case {
    const char* name;
    double lx, y, lz;
    std::optional<ground::RoomHit> want;
  };
  const Case cases[] = {
      {"on the ground floor", 2, kInnBase, 0, room(0, 0, 0)},
      {"0.35 m below the floor", 2, kInnBase - 0.35, 0, room(0, 0, 0)},
      {"0.45 m below the floor", 2, kInnBase - 0.45, 0, std::nullopt},
      {"2.55 m above the floor", 2, kInnBase + 2.55, 0, room(0, 0, 0)},
      {"2.7 m above a floor whose top is 3 m up", 2, kInnBase + 2.7, 0, std::nullopt},
      {"on the upper storey", -2, kInnBase + 3, 0, room(1, 1, 1)},
      {"just under the upper storey, still below", -2, kInnBase + 2.55, 0, room(0, 0, 0)},
      {"the back room has no number", 5.5, kInnBase, 0, room(std::nullopt, 2, 0)},
      {"within 0.05 m of the box", 2, kInnBase, 4.04, room(0, 0, 0)},
      {"beyond 0.05 m of the box", 2, kInnBase, 4.06, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto [x, z] = inn_point(c.lx, c.lz);
    EXPECT_EQ(world.room_at(x, c.y, z), c.want) << c.name;
  }
  EXPECT_EQ(world.room_at(700, 0, 700), std::nullopt);
}

TEST(RealmWorld, DoorsLearnTheirBuildingsKindAndInnerDoorsTheirRoomsOwner) {
  RealmWorld world(shared_town());
  // Every door carries an owner of the chunk's own (50 + its id), which only inner doors of an interior lose.
  const auto owned = [](std::uint32_t id, std::uint32_t room_key, std::int32_t floor_index, bool entrance) {
    return door(id, 110, 0, 110, room_key, floor_index, entrance, 50 + id);
  };
  world.insert_chunk(inn_chunk({
      owned(1, kInnRoom, 0, true),
      owned(2, kInnRoom, 1, false),
      owned(3, kInnRoom, 2, false),
      owned(4, kInnRoom, 7, false),
      owned(5, kHallRoom, -1, true),
      owned(6, kClosedInnRoom, 0, true),
      owned(7, kSmithyRoom, 0, true),
      owned(8, kShedRoom, 0, true),
      owned(9, 9u << 11, 0, true),
      owned(10, (1u << 11) + 40, 0, false),
      door(11, 110, 0, 110, kInnRoom, 0, false),
      owned(12, kInnRoom, -1, false),
  }));
  struct Want {
    std::uint8_t kind;
    std::optional<std::uint32_t> owner;
  };
  const Want want[] = {
      {1, 51},            // an entrance of an open inn keeps the chunk's owner
      {0, 1},             // a door on the upper storey: that storey's household
      {0, std::nullopt},  // a floor area without a number
      {0, std::nullopt},  // a floor index past the areas
      {2, 55},            // an entrance of a watch house
      {0, 56},            // an inn whose interior is not open
      {3, 57},            // another kind of building
      {0, 58},            // a building without an interior is left as it is
      {0, 59},            // a place past the realm's places
      {0, 60},            // a room past the place's buildings
      {0, 0},             // an unowned inner door of the ground floor, whose household is 0
      {0, std::nullopt},  // an inner door without a floor area
  };
  std::vector<ground::DoorHit> doors;
  world.doors_near(110, 0, 110, 1, doors);
  ASSERT_EQ(doors.size(), std::size(want));
  for (std::size_t k = 0; k < doors.size(); ++k) {
    EXPECT_EQ(doors[k].door.id, k + 1);
    EXPECT_EQ(doors[k].building_kind, want[k].kind) << "door " << k + 1;
    EXPECT_EQ(doors[k].owner, want[k].owner) << "door " << k + 1;
  }
  // The plain world gives the records as the chunk holds them.
  PlainWorld plain;
  plain.insert_chunk(inn_chunk({door(1, 110, 0, 110, kInnRoom, 1, true), door(2, 110, 0, 110, kInnRoom, 1, false, 7)}));
  plain.doors_near(110, 0, 110, 1, doors);
  ASSERT_EQ(doors.size(), 2u);
  EXPECT_EQ(doors[0].room_key, kInnRoom);
  EXPECT_EQ(doors[0].floor_index, 1);
  EXPECT_TRUE(doors[0].entrance);
  EXPECT_EQ(doors[0].building_kind, 0);
  EXPECT_EQ(doors[0].owner, std::nullopt);
  EXPECT_EQ(doors[1].owner, std::optional<std::uint32_t>(7));
}

TEST(RealmWorld, PlacesWildThingsWellInsideAndAwayFromWays) {
  RealmWorld world(shared_town());
  world.insert_chunk(inn_chunk({}));
  EXPECT_EQ(world.edge_margin(), 300.0);
  EXPECT_EQ(world.bounds(), (ground::Rect{0, 0, 2000, 2000}));
  EXPECT_EQ(world.second_class_at(100, 100), 0);
  struct Case {
    const char* name;
    double x, z;
    bool near_way;
    bool may_place;
  };
  const Case cases[] = {
      {"250 m inside the square", 250, 1500, false, false},
      {"300 m inside the square", 300, 1500, false, true},
      {"beside a wall line", 1050, 1003, true, false},
      {"clear of the wall line", 1050, 1010, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(world.near_way(c.x, c.z), c.near_way) << c.name;
    EXPECT_EQ(world.may_place(c.x, c.z), c.may_place) << c.name;
  }
}

TEST(RealmWorld, FindsBuildingsNearAPointOnceEachInOrder) {
  RealmBuilder b;
  const std::uint32_t place = b.add_place({.kind = b.text("city"), .centre = {0, 0}, .radius = 500});
  // Twenty small buildings in one cell, more than the short list holds in place; one building spanning
  // cells; one damaged building far too large for the cells.
  for (int k = 0; k < 20; ++k) {
    const std::uint32_t building = b.add_building(place, {.origin = {12.0 + k * 0.3, 10}, .footprint_size = {1, 1}});
    b.add_interior(building);
  }
  const std::uint32_t wide = b.add_building(place, {.origin = {64, 64}, .footprint_size = {40, 40}});
  b.add_interior(wide);
  const std::uint32_t huge = b.add_building(place, {.origin = {-5000, -5000}, .footprint_size = {1e7, 1e7}});
  b.add_interior(huge);
  b.add_building(place, {.origin = {12, 10}, .footprint_size = {1, 1}});  // no interior
  const RealmWorld world(b.decode());
  std::vector<std::uint32_t> all_small(20);
  for (std::uint32_t k = 0; k < 20; ++k) all_small[k] = k;
  struct Case {
    const char* name;
    double x, z, radius;
    std::vector<std::uint32_t> want;
  };
  std::vector<std::uint32_t> small_and_huge = all_small;
  small_and_huge.push_back(huge);
  const Case cases[] = {
      {"a crowded cell spills past the short list", 15, 10, 0, small_and_huge},
      {"a building filed in several cells comes once", 64, 64, 0, {wide, huge}},
      // The wide building reaches half its diagonal plus 4 m: 32.28 m.
      {"just within the reach", 96.2, 64, 0, {wide, huge}},
      {"just beyond the reach, in a cell it is filed in", 96.4, 64, 0, {huge}},
      {"a radius adds to the reach", 97.4, 64, 1.2, {wide, huge}},
  };
  std::vector<std::uint32_t> out{99};
  for (const Case& c : cases) {
    world.buildings_near(c.x, c.z, c.radius, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST(RealmWorld, InstallsAsTheGround) {
  ov_ecs::World ecs;
  install_interiors_world(ecs, shared_town());
  EXPECT_EQ(ecs.resource<ground::Ground>()->edge_margin(), 300.0);
  EXPECT_EQ(ecs.resource<ground::Ground>()->room_at(kInnX, kInnBase, kInnZ)->room, kInnRoom);
}

}  // namespace
}  // namespace ov_sim::realm_world_cases
