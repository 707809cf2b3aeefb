/*
 * Checks the sight functions against one small hand-built realm, so the expected answers follow
 * from a few round coordinates. The realm helper makes buildings, rooms and openings, and the pose
 * helpers place bodies among them. One table drives can_see from both ends, while the later tests
 * call the geometry functions directly. Each test builds its own realm, so altering it leaves the
 * others untouched.
 */
#include "ov_sim/systems/law/sight.hpp"

#include "ov_sim/realm_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::law::sight {
namespace {

// A house of two rooms side by side at the origin (room 0 west, room 1 east, an inner door between them
// and a front door on room 0's north wall, facing +z), a 10 m block at (200, 0), a 0.5 m wall at (300, 0)
// and a two-storey tower (rooms stacked, the upper listed first) at (400, 0). Place 0 holds them all.
ov_realm::Realm sight_realm() {
  ov_realm::Realm realm;
  realm.strings = {"", "none", "door"};
  realm.places.push_back({});
  realm.places[0].building_count = 4;

  // The interior passed here is an index into realm.interiors, given before those entries exist.
  // The house must therefore be pushed first and the tower second further down, or indices 0 and 1
  // would swap their rooms.
  auto building = [&](double x, double w, double d, std::optional<std::uint32_t> interior) {
    ov_realm::RealmBuilding b;
    b.origin = {x, 0.0};
    b.footprint_size = {w, d};
    b.flag_2 = true;
    b.interior = interior;
    realm.buildings.push_back(b);
  };
  building(0.0, 10.0, 8.0, 0);
  building(200.0, 10.0, 10.0, std::nullopt);
  building(300.0, 0.5, 40.0, std::nullopt);
  building(400.0, 6.0, 6.0, 1);

  auto room = [](double u0, double u1, double floor, std::uint8_t level) {
    ov_realm::InteriorRoom r;
    r.area = {u0, -4.0, u1, 4.0};
    r.floor = floor;
    r.top = floor + 3.0;
    r.byte_a = level;
    return r;
  };
  ov_realm::RealmInterior house;
  house.rooms = {room(-5.0, 0.0, 0.0, 0), room(0.0, 5.0, 0.0, 0)};
  ov_realm::InteriorOpening inner;
  inner.code = 1;
  inner.at = {0.0, 1.0, 0.0};
  inner.facing = 1;
  inner.width = 1.0;
  inner.label = 2;
  inner.side_a = 0;
  inner.side_b = 1;
  ov_realm::InteriorOpening front;
  front.code = 2;
  front.at = {-2.5, 1.0, 4.0};
  front.facing = 0;
  front.width = 1.2;
  front.label = 2;
  front.lit = true;
  front.side_a = 0;
  front.side_b = -1;
  house.openings = {inner, front};
  realm.interiors.push_back(house);

  ov_realm::RealmInterior tower;
  // Listing the upper room first makes list order and level disagree, so a lookup that took the
  // first match would answer 0 where the lower room is 1.
  tower.rooms = {room(-3.0, 3.0, 3.0, 1), room(-3.0, 3.0, 0.0, 0)};
  realm.interiors.push_back(tower);
  realm.indoor_graphs.resize(realm.interiors.size());
  return realm;
}

// With place 0 and building 0 the door key is 0 × 131072 + 0 × 64 + code, so the opening's code is
// the whole key. Moving the house within the realm would change both constants.
constexpr std::uint32_t kInnerDoor = 1;
constexpr std::uint32_t kFrontDoor = 2;

// Building and room stay 0, which matters because pose equality compares them outdoors too.
SightPose outdoors(double x, double z) { return SightPose{.x = x, .z = z}; }
SightPose in_room(double x, double z, std::uint32_t room, std::uint32_t building = 0) {
  return SightPose{.x = x, .z = z, .indoors = true, .building = building, .room = room};
}

struct SightCase {
  const char* name;
  SightPose a;
  SightPose b;
  bool dark;
  std::vector<std::uint32_t> open;
  bool sees;
};

TEST(Sight, CanSeeAnswersEveryCaseTheSameWayRoundBothWays) {
  const ov_realm::Realm realm = sight_realm();
  const BuildingIndex index = build_building_index(realm);
  // The block covers x 195.25 to 204.75 once shrunk by 0.25 m a side, and the 29 m line across it
  // is within day reach, so only the block can make that case fail. The 0.5 m wall shrinks to no
  // width. Same-room poses may lie past the room's walls, since the room number decides. At the
  // front door (z = 4, half width 0.6 m) the slanted line crosses at x = -0.625, 1.875 m from the
  // centre, and misses.
  const std::vector<SightCase> cases = {
      {"outdoors 29.9 m by day", outdoors(100.0, 50.0), outdoors(129.9, 50.0), false, {}, true},
      {"outdoors exactly 30 m by day", outdoors(100.0, 50.0), outdoors(130.0, 50.0), false, {}, true},
      {"outdoors 30.01 m by day", outdoors(100.0, 50.0), outdoors(130.01, 50.0), false, {}, false},
      {"outdoors 29.9 m in the dark", outdoors(100.0, 50.0), outdoors(129.9, 50.0), true, {}, false},
      {"outdoors 12 m in the dark", outdoors(100.0, 50.0), outdoors(112.0, 50.0), true, {}, true},
      {"a block across the line", outdoors(185.0, 0.0), outdoors(214.0, 0.0), false, {}, false},
      {"one end inside the block", outdoors(200.0, 0.0), outdoors(220.0, 0.0), false, {}, true},
      {"a line passing the block", outdoors(185.0, 6.0), outdoors(214.0, 6.0), false, {}, true},
      {"a 0.5 m wall never blocks", outdoors(290.0, 0.0), outdoors(310.0, 0.0), false, {}, true},
      {"same room 14 m, dark", in_room(0.0, 0.0, 0), in_room(14.0, 0.0, 0), true, {}, true},
      {"same room 14.01 m", in_room(0.0, 0.0, 0), in_room(14.01, 0.0, 0), false, {}, false},
      {"next room, shut door", in_room(-2.0, 0.0, 0), in_room(2.0, 0.0, 1), false, {}, false},
      {"next room, open door", in_room(-2.0, 0.0, 0), in_room(2.0, 0.0, 1), false, {kInnerDoor}, true},
      {"next room, open door, 10.01 m", in_room(-5.0, 0.0, 0), in_room(5.01, 0.0, 1), false, {kInnerDoor}, false},
      {"other buildings", in_room(0.0, 0.0, 0), in_room(0.0, 0.0, 0, 3), false, {}, false},
      {"front door shut", in_room(-2.5, 2.0, 0), outdoors(-2.5, 10.0), false, {}, false},
      {"front door open", in_room(-2.5, 2.0, 0), outdoors(-2.5, 10.0), false, {kFrontDoor}, true},
      {"front door open, 18 m out", in_room(-2.5, 2.0, 0), outdoors(-2.5, 22.0), false, {kFrontDoor}, true},
      {"front door open, 18.01 m out", in_room(-2.5, 2.0, 0), outdoors(-2.5, 22.01), false, {kFrontDoor}, false},
      {"front door open, 8 m out in the dark", in_room(-2.5, 2.0, 0), outdoors(-2.5, 12.0), true, {kFrontDoor}, false},
      {"front door open, 6.01 m behind", in_room(-2.5, -2.01, 0), outdoors(-2.5, 10.0), false, {kFrontDoor}, false},
      {"front door open, line beside it", in_room(-2.5, 2.0, 0), outdoors(5.0, 10.0), false, {kFrontDoor}, false},
      {"front door of another room", in_room(2.5, 2.0, 1), outdoors(2.5, 10.0), false, {kFrontDoor}, false},
      {"outside one behind the wall", in_room(-2.5, 2.0, 0), outdoors(-2.5, 3.0), false, {kFrontDoor}, false},
  };
  for (const SightCase& c : cases) {
    ground::OpenDoors doors;
    doors.ids.insert(c.open.begin(), c.open.end());
    EXPECT_EQ(can_see(realm, index, doors, c.a, c.b, c.dark), c.sees) << c.name;
    EXPECT_EQ(can_see(realm, index, doors, c.b, c.a, c.dark), c.sees) << c.name << " (swapped)";
  }
}

TEST(Sight, ALeaflessOpeningCountsAsOpen) {
  ov_realm::Realm realm = sight_realm();
  realm.interiors[0].openings[0].label = 1;  // "none"
  const BuildingIndex index = build_building_index(realm);
  EXPECT_TRUE(can_see(realm, index, {}, in_room(-2.0, 0.0, 0), in_room(2.0, 0.0, 1), false));
  // The rooms are given as 1 and 0 although the opening lists 0 and 1, so this also checks that
  // their order does not matter.
  EXPECT_TRUE(open_opening_between(realm, {}, 0, 1, 0));
}

TEST(Sight, OpeningPosesFaceTheirQuarterTurnsAndCarryTheDoorKey) {
  ov_realm::Realm realm = sight_realm();
  // The old place 0, with its building count, moves to index 1, so the buildings must be pointed
  // at it as well. The front door's key then becomes 1 × 131072 + 0 × 64 + 2.
  realm.places.insert(realm.places.begin(), ov_realm::RealmPlace{});  // the house now lies in place 1
  for (ov_realm::RealmBuilding& b : realm.buildings) b.place = 1;
  const std::optional<OpeningPose> front = opening_pose(realm, 0, 1);
  ASSERT_TRUE(front);
  EXPECT_EQ(front->nx, 0.0);
  EXPECT_EQ(front->nz, 1.0);
  EXPECT_EQ(front->x, -2.5);
  EXPECT_EQ(front->z, 4.0);
  EXPECT_EQ(front->door_key, 131072u + 2u);
  const std::optional<OpeningPose> inner = opening_pose(realm, 0, 0);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->nx, 1.0);
  EXPECT_EQ(inner->nz, 0.0);
  EXPECT_FALSE(opening_pose(realm, 0, 2)) << "past the openings";
  EXPECT_FALSE(opening_pose(realm, 1, 0)) << "no interior";
}

TEST(Sight, RoomAtTakesTenCentimetresOfSlackAndTheLowestLevel) {
  const ov_realm::Realm realm = sight_realm();
  EXPECT_EQ(room_at(realm, 0, -5.1, 0.0, std::nullopt), 0u);
  EXPECT_EQ(room_at(realm, 0, -5.11, 0.0, std::nullopt), std::nullopt);
  EXPECT_EQ(room_at(realm, 3, 400.0, 0.0, std::nullopt), 1u) << "the lower level wins";
  // Height 4 lies in the upper band, 3 to 6, and height 1 in the lower, 0 to 3, so a given height
  // overrides the preference for the lowest level.
  EXPECT_EQ(room_at(realm, 3, 400.0, 0.0, 4.0), 0u) << "the floor band holding the height";
  EXPECT_EQ(room_at(realm, 3, 400.0, 0.0, 1.0), 1u);
  EXPECT_EQ(room_at(realm, 1, 200.0, 0.0, std::nullopt), std::nullopt) << "no interior";
}

TEST(SightDeathTest, ABuildingPastTheRealmStopsTheProgram) {
  const ov_realm::Realm realm = sight_realm();
  // The realm holds buildings 0 to 3. The call runs in a child process, and the test passes only
  // if that process dies with error output matching this text.
  EXPECT_DEATH(room_at(realm, 9, 0.0, 0.0, std::nullopt), "building 9 past the realm's buildings");
}

TEST(Sight, BodyPosesAndWaysOutComeFromTheWorldsRooms) {
  auto realm = std::make_shared<const ov_realm::Realm>(sight_realm());
  const RealmWorld world(realm);
  const SightPose inside = body_sight_pose(world, *realm, -2.5, 0.5, 2.0);
  EXPECT_EQ(inside, in_room(-2.5, 2.0, 0));
  EXPECT_EQ(body_sight_pose(world, *realm, 100.0, 0.0, 100.0), outdoors(100.0, 100.0));

  // The front door's centre is at z = 4 with its normal along +z, so 1.3 m in front gives z = 5.3
  // while x stays -2.5.
  const WayOut out = way_out(world, *realm, -2.5, 0.5, 2.0);
  EXPECT_TRUE(out.found);
  EXPECT_DOUBLE_EQ(out.x, -2.5);
  EXPECT_DOUBLE_EQ(out.z, 5.3);
  const WayOut none = way_out(world, *realm, 100.0, 0.0, 100.0);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.x, 100.0);
}

}  // namespace
}  // namespace ov_sim::systems::law::sight
