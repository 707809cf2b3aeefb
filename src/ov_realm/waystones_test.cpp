/*
 * Checks `nearest_listed_spot` against one small fixed realm: a table of known lists and player
 * positions covers reach, ties and the block-wise search of the known list, and a second test
 * covers a missing and an empty realm.
 */
#include "ov_realm/waystones.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_realm {
namespace {

// Waystone 1 stands exactly 8 m from the origin, 2 and 3 5 m off on either side, 4 3 m east.
Realm waystone_realm() {
  Realm realm;
  // Waystone 1 is 2 m up, so its straight-line distance would be past 8 m; it counts as exactly 8
  // m away only because height is ignored.
  for (const Point3 at : {Point3{0.0, 0.0, 0.0}, Point3{8.0, 2.0, 0.0}, Point3{0.0, 0.0, -5.0}, Point3{0.0, 0.0, 5.0},
                          Point3{3.0, 0.0, 0.0}}) {
    realm.discovery_sites.push_back(DiscoverySite{.position = at});
  }
  return realm;
}

// `index` at position `at` of a list of `n` waystone indices that name nothing.
std::vector<std::uint32_t> one_known_among(std::size_t n, std::size_t at, std::uint32_t index) {
  std::vector<std::uint32_t> known;
  // The filler starts at 100, far past the realm's five waystones, so only the planted index can
  // match. `at` must be below `n`.
  for (std::size_t i = 0; i < n; ++i) known.push_back(static_cast<std::uint32_t>(100 + i));
  known[at] = index;
  return known;
}

TEST(NearestListedSpot, FindsTheKnownWaystoneWithinReachTheLaterOnATie) {
  const Realm realm = waystone_realm();
  struct Case {
    std::string name;
    std::vector<std::uint32_t> known;
    Point at;
    std::optional<std::uint32_t> expected;
  };
  // At x = -0.001 the squared distance to waystone 1 is about 64.016, just over 64. A list of 40
  // is searched as blocks 0 to 15 and 16 to 31, then 32 to 39 one by one, so positions 5, 31 and
  // 35 reach each path.
  const Case cases[] = {
      {"exactly 8 m away", {1}, {0.0, 0.0}, 1},
      {"just past 8 m", {1}, {-0.001, 0.0}, std::nullopt},
      {"equally near: the later in the realm's list", {2, 3}, {0.0, 0.0}, 3},
      {"equally near, known the other way round", {3, 2}, {0.0, 0.0}, 3},
      {"a nearer unknown one is skipped", {0}, {3.0, 0.0}, 0},
      {"nothing known", {}, {0.0, 0.0}, std::nullopt},
      {"an index past the list", {9}, {0.0, 0.0}, std::nullopt},
      {"known in the first block of 16", one_known_among(40, 5, 4), {3.0, 0.0}, 4},
      {"known at the end of the second block", one_known_among(40, 31, 4), {3.0, 0.0}, 4},
      {"known in the remainder after the blocks", one_known_among(40, 35, 4), {3.0, 0.0}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_listed_spot(&realm, c.known, c.at.x, c.at.z), c.expected) << c.name;
  }
}

TEST(NearestListedSpot, FindsNothingWithoutARealmOrWaystones) {
  const std::vector<std::uint32_t> known = {0};
  EXPECT_EQ(nearest_listed_spot(nullptr, known, 0.0, 0.0), std::nullopt);
  const Realm empty;
  EXPECT_EQ(nearest_listed_spot(&empty, known, 0.0, 0.0), std::nullopt);
}

}  // namespace
}  // namespace ov_realm
