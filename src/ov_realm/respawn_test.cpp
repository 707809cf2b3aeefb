/*
 * Runs nearest_respawn_place on small hand-built realms and compares the whole RespawnPlace with
 * the expected one, so the shrine and from_found members are checked along with name and point.
 * respawn_realm supplies the shared map. The shrine tests swap its buildings and places for a
 * single shrine place with an outline of their own. The cases cover the fallback start, ties,
 * skipped indices, the search in front of a shrine and the fatal stop on a bad building run.
 */
#include "ov_realm/respawn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ov_realm {
namespace {

// String indices of the respawn realm.
enum Text : std::uint32_t { kEmpty, kVillage, kHamlet, kShrine, kHouse, kAshford, kCairn, kGreywell, kCircle, kTown };

// The first corner is not repeated at the end, because the ring closes itself: the last point
// joins the first.
Path square(double min_x, double min_z, double max_x, double max_z) {
  return {{min_x, min_z}, {max_x, min_z}, {max_x, max_z}, {min_x, max_z}};
}

// Leaves `outlines_a` empty, so a test that wants the outline search has to set it afterwards.
RealmPlace place(std::uint32_t name, std::uint32_t kind, Point centre, std::uint32_t first = 0,
                 std::uint32_t count = 0) {
  return RealmPlace{.name = name, .kind = kind, .centre = centre, .first_building = first, .building_count = count};
}

// A shrine facing +x (its local z axis) with a depth of 4 m: the search starts 5 m in front of its origin.
RealmBuilding shrine_at(Point origin) {
  // Exact 0 and 1 for the rotation keep the expected points exact, which matters because they are
  // compared with ==.
  return RealmBuilding{.kind = kShrine, .origin = origin, .rot_cos = 0.0, .rot_sin = 1.0, .footprint_size = {2.0, 4.0}};
}

// Landmarks 0 and 2 share a spot; places: 0 a village 10 m north of the origin, 1 a hamlet with a house and
// then a shrine, 2 a hamlet without one next to the origin, 3 a village 10 m south, 4 a town named past the
// table.
Realm respawn_realm() {
  Realm realm;
  // The order must match the Text enumerators, which are used as indices into this table.
  realm.strings = {"",        "village",   "hamlet",   "shrine",       "house",
                   "Ashford", "Old Cairn", "Greywell", "Stone Circle", "town"};
  realm.header.centre = 100;
  realm.header.centre_point = Point{40.0, -60.0};
  // Landmark 0 has a height of 5 and landmark 2 has none, yet they tie, since only x and z enter
  // the distance.
  realm.discovery_sites = {
      {.position = {10.0, 5.0, 0.0}, .name = kCairn},
      {.position = {-30.0, 0.0, 0.0}, .name = kCircle},
      {.position = {10.0, 0.0, 0.0}, .name = kGreywell},
  };
  realm.buildings = {RealmBuilding{.kind = kHouse, .origin = {500.0, 0.0}}, shrine_at({500.0, 0.0}),
                     RealmBuilding{.kind = kHouse, .origin = {0.0, 1.0}}};
  realm.places = {
      place(kAshford, kVillage, {0.0, -10.0}),   place(kGreywell, kHamlet, {498.0, 0.0}, 0, 2),
      place(kCircle, kHamlet, {0.0, 1.0}, 2, 1), place(kAshford, kVillage, {0.0, 10.0}),
      place(999, kTown, {0.0, -20.0}),
  };
  // The probes at x = 505, 506 and 507 fall inside this outline and 508 falls outside, so with the
  // 1.5 m margin the knight returns at 509.5.
  realm.places[1].outlines_a = {square(490.0, -10.0, 507.5, 10.0)};
  return realm;
}

RespawnPlace landmark(std::string name, Point at) {
  return RespawnPlace{.name = std::move(name), .point = at, .from_found = 1};
}
// Also serves for the fallback answer, which likewise has no shrine and `from_found` 0.
RespawnPlace settlement(std::string name, Point at) { return RespawnPlace{.name = std::move(name), .point = at}; }

TEST(NearestRespawnPlace, StartsAtTheRealmsStartAsTheShrine) {
  Realm with_start = respawn_realm();
  Realm without_start = respawn_realm();
  without_start.header.centre_point.reset();
  struct Case {
    std::string name;
    const Realm* realm;
    Point point;
  };
  const Case cases[] = {
      {"start point", &with_start, {40.0, -60.0}},
      {"no start point: the fallback for x and z", &without_start, {100.0, 100.0}},
      {"no realm", nullptr, {0.0, 0.0}},
  };
  const std::vector<std::uint32_t> found = {0, 1};
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_respawn_place(c.realm, {}, {}, 3.0, 4.0), settlement("the shrine", c.point)) << c.name;
  }
  // Without a realm the indices have nothing to refer to, so even non-empty lists give the
  // fallback.
  EXPECT_EQ(nearest_respawn_place(nullptr, found, {0, 3}, 3.0, 4.0), settlement("the shrine", {0.0, 0.0}));
}

TEST(NearestRespawnPlace, KeepsTheEarlierOfEquallyNearCandidates) {
  const Realm realm = respawn_realm();
  struct Case {
    std::string name;
    std::vector<std::uint32_t> found;
    std::set<std::uint32_t> discovered;
    Point at;
    RespawnPlace expected;
  };
  // Ties hold exactly in squared metres: from (10, -8) both landmarks are at 64, and from the
  // origin landmark 0 and villages 0 and 3 are at 100. The set {3, 0} is walked as 0, 3, so
  // village 0 wins. Place 4 has a name index past the string table, hence the empty name.
  const Case cases[] = {
      {"two landmarks on one spot: the first found", {0, 2}, {}, {10.0, -8.0}, landmark("Old Cairn", {10.0, 0.0})},
      {"two landmarks on one spot, found the other way", {2, 0}, {}, {10.0, -8.0}, landmark("Greywell", {10.0, 0.0})},
      {"a landmark before an equally near village", {0}, {0}, {0.0, 0.0}, landmark("Old Cairn", {10.0, 0.0})},
      {"a village before an equally near later one", {}, {3, 0}, {0.0, 0.0}, settlement("Ashford", {0.0, -10.0})},
      {"a nearer village over a found landmark", {1}, {3}, {0.0, 0.0}, settlement("Ashford", {0.0, 10.0})},
      {"a hamlet without a shrine is no candidate", {}, {2, 3}, {0.0, 1.0}, settlement("Ashford", {0.0, 10.0})},
      {"indices past the lists are skipped", {7}, {9, 4}, {0.0, 0.0}, settlement("", {0.0, -20.0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_respawn_place(&realm, c.found, c.discovered, c.at.x, c.at.z), c.expected) << c.name;
  }
}

TEST(NearestRespawnPlace, ComparesAShrinePlaceByItsCentreAndReturnsThePointBeforeTheShrine) {
  const Realm realm = respawn_realm();
  // The landmark at (10, 0) is 490 m from the query, the hamlet's centre 2 m: the hamlet wins although the
  // point before its shrine (outside the outline, which ends at x = 507.5) lies farther off.
  const RespawnPlace got = nearest_respawn_place(&realm, std::vector<std::uint32_t>{2}, {1}, 500.0, 0.0);
  EXPECT_EQ(got, (RespawnPlace{.shrine = Point{500.0, 0.0}, .name = "Greywell", .point = {509.5, 0.0}}));
  // From the other side the landmark is nearer than the hamlet's centre.
  EXPECT_EQ(nearest_respawn_place(&realm, std::vector<std::uint32_t>{2}, {1}, 20.0, 0.0).name, "Greywell");
  // The landmark and the hamlet are both called Greywell, so the name alone can't tell which one
  // won; `from_found` does.
  EXPECT_EQ(nearest_respawn_place(&realm, std::vector<std::uint32_t>{2}, {1}, 20.0, 0.0).from_found, 1);
}

TEST(NearestRespawnPlace, StepsOutOfTheOutlineInFrontOfTheShrine) {
  struct Case {
    std::string name;
    std::vector<Path> outline;
    double rot_cos;
    double rot_sin;
    Point expected;
  };
  // Listed first in its case, this ring misses the shrine, so the search has to go on to the
  // second ring.
  const Path far_away = square(-200.0, -200.0, -100.0, -100.0);
  // The probes start at 4 / 2 + 3 = 5 m. With the edge at 7.5, those at 5, 6 and 7 are inside and
  // 8 is outside, giving 8 + 1.5 = 9.5. Deep inside, sixteen steps lead to 21, which is returned
  // without the margin.
  const Case cases[] = {
      {"no outline: half the depth and 4.5 m", {}, 0.0, 1.0, {6.5, 0.0}},
      {"first probe already outside", {square(-20.0, -20.0, 4.0, 20.0)}, 0.0, 1.0, {6.5, 0.0}},
      {"three probes inside, then outside", {square(-20.0, -20.0, 7.5, 20.0)}, 0.0, 1.0, {9.5, 0.0}},
      {"inside one of two rings", {far_away, square(-20.0, -20.0, 7.5, 20.0)}, 0.0, 1.0, {9.5, 0.0}},
      {"deep inside: stops at half the depth and 19 m", {square(-100.0, -100.0, 100.0, 100.0)}, 0.0, 1.0, {21.0, 0.0}},
      {"facing +z", {square(-20.0, -20.0, 20.0, 7.5)}, 1.0, 0.0, {0.0, 9.5}},
  };
  for (const Case& c : cases) {
    Realm realm = respawn_realm();
    realm.buildings = {shrine_at({0.0, 0.0})};
    realm.buildings[0].rot_cos = c.rot_cos;
    realm.buildings[0].rot_sin = c.rot_sin;
    realm.places = {place(kGreywell, kHamlet, {0.0, 0.0}, 0, 1)};
    realm.places[0].outlines_a = c.outline;
    const RespawnPlace got = nearest_respawn_place(&realm, {}, {0}, 0.0, 0.0);
    EXPECT_EQ(got.point, c.expected) << c.name;
    EXPECT_EQ(got.shrine, (Point{0.0, 0.0})) << c.name;
  }
}

TEST(NearestRespawnPlace, EndsTheShrineSearchForAnyDepth) {
  // At 1e300 adding a metre changes nothing, so the distance already equals the limit and the
  // search ends after one step. An infinite or NaN depth gives a NaN coordinate, which no ring
  // contains.
  for (const double depth : {1e16, 1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
    Realm realm = respawn_realm();
    realm.buildings = {shrine_at({0.0, 0.0})};
    realm.buildings[0].footprint_size.z = depth;
    realm.places = {place(kGreywell, kHamlet, {0.0, 0.0}, 0, 1)};
    realm.places[0].outlines_a = {square(-1e308, -1.0, 1e308, 1.0)};
    // Only the name is compared, because a point with a NaN coordinate is not equal even to
    // itself.
    EXPECT_EQ(nearest_respawn_place(&realm, {}, {0}, 0.0, 0.0).name, "Greywell") << depth;
  }
}

TEST(NearestRespawnPlaceDeathTest, StopsOnAPlaceWhoseBuildingsRunPastTheList) {
  Realm realm = respawn_realm();
  // The run starts at building 2 and the list has three, so 2 + 2 = 4 runs past it. The place must
  // be a hamlet: a settlement is chosen without looking at its buildings.
  realm.places[2].building_count = 2;
  EXPECT_DEATH(nearest_respawn_place(&realm, {}, {2}, 0.0, 0.0), "place 2: buildings past the list");
}

}  // namespace
}  // namespace ov_realm
