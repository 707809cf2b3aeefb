/*
 * Checks the two public rules as tables of inputs and results, and the installer by its effects: a
 * test builds a small realm in memory, installs it into a fresh simulation and reads the resources
 * back from that simulation's world. The simulation has to come first, because its options decide
 * which camps take part. Realms are shared as constant copies, so a test can install one realm
 * into several simulations or change its own copy between installs.
 */
#include "ov_sim/install.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ov_sim {
namespace {

using ov_realm::Realm;
using systems::foes::camps::Camps;

// Goes through `new_simulation` because the install reads the options, tuning, seed and people
// plans from the world. The seed stays 0 unless a test gives another, so two simulations made with
// the same options differ only by what is installed into them.
Simulation sim_for_realm(WorldOptions options = WorldOptions::offline_start(), std::uint32_t seed = 0) {
  return new_simulation(OptionsRecord{.seed = seed, .options = options});
}

// Starts from default-constructed options, not from `offline_start`, which `sim_for_realm` takes
// when it is given none.
WorldOptions with_density(ov_rules::options::Density density) {
  WorldOptions options;
  options.density = density;
  return options;
}

// A realm of `n` camps of kind 0, camp i standing at x = i.
Realm realm_of_camps(std::size_t n) {
  Realm realm;
  // The x coordinate doubles as the camp's index, so a list of x values shows which camps were
  // taken and in what order.
  for (std::size_t i = 0; i < n; ++i) realm.camp_sites.push_back({.position = {static_cast<double>(i), 0.0}});
  return realm;
}

// Takes the realm by value: a caller that passes a named realm keeps it for a later install, and
// one that moves it in gives it up.
std::shared_ptr<const Realm> share(Realm realm) { return std::make_shared<const Realm>(std::move(realm)); }

TEST(CampFoeCount, FollowsKindSizeGridAndDensity) {
  struct Case {
    const char* name;
    CampCountRule rule;
    double r;
    std::uint32_t count;
  };
  constexpr double kSparse = 2.0 / 3.0;
  // Fields a case leaves out keep the rule's defaults: factor 1, base 3, large 5. So graded size 0
  // runs from 3 to 4 and graded size 1 from 4 to 5. "A half goes up" is 3 x 0.5 = 1.5, which gives
  // 2. The kind 1 case with the sparse factor still gives 2 + 3 = 5, which shows that the factor
  // does not touch that kind.
  const Case cases[] = {
      {"graded size 0, low draw", {.graded = true}, 0.0, 3},
      {"graded size 0, high draw", {.graded = true}, 0.99, 4},
      {"graded size 0 sparse: 3 x 2/3 = 2", {.graded = true, .factor = kSparse}, 0.0, 2},
      {"graded size 0 sparse: 4 x 2/3 = 2.67 goes up", {.graded = true, .factor = kSparse}, 0.99, 3},
      {"graded size 1 from base + 1 to large", {.size_class = 1, .graded = true}, 0.99, 5},
      {"graded size 2 is large", {.size_class = 2, .graded = true}, 0.5, 5},
      {"ungraded size 0", {}, 0.5, 3},
      {"ungraded size 1", {.size_class = 1}, 0.0, 4},
      {"ungraded size 2 reaches 8", {.size_class = 2}, 0.99, 8},
      {"dense: 4 x 4/3 = 5.33", {.size_class = 1, .factor = 4.0 / 3.0}, 0.0, 5},
      {"a half goes up", {.factor = 0.5}, 0.5, 2},
      {"zero becomes one", {.size_class = 2, .graded = true, .base = 0, .large = 0}, 0.5, 1},
      {"kind 2 is a lone foe", {.kind = 2, .size_class = 2}, 0.99, 1},
      {"kind 1 below half a draw", {.kind = 1, .size_class = 2, .factor = kSparse}, 0.49, 5},
      {"kind 1 from half a draw", {.kind = 1, .size_class = 2}, 0.5, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(camp_foe_count(c.rule, c.r), c.count) << c.name;
}

// With five camps the sparse game keeps the even indices, first and last included; the other
// densities keep the realm's order.
TEST(InstallRealm, SparseGamesTakeEveryOtherCampAndOthersTakeAll) {
  struct Case {
    ov_rules::options::Density density;
    std::vector<double> xs;
  };
  const Case cases[] = {
      {ov_rules::options::Density::Sparse, {0, 2, 4}},
      {ov_rules::options::Density::Normal, {0, 1, 2, 3, 4}},
      {ov_rules::options::Density::Dense, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Simulation sim = sim_for_realm(with_density(c.density));
    install_realm(sim.world, share(realm_of_camps(5)));
    std::vector<double> xs;
    for (const auto& camp : sim.world.resource<Camps>().camps) xs.push_back(camp.x);
    EXPECT_EQ(xs, c.xs) << static_cast<int>(c.density);
  }
}

TEST(InstallRealm, TheWavesModeHasNoCampsButKeepsTheGridFlag) {
  Realm realm = realm_of_camps(3);
  // The cave is tied to camp 0, which a mode with camps would list among the finds, so the empty
  // `finds` below comes from the mode and not from a realm without caves.
  realm.caves.push_back({.camp_links = {{0, true}}});
  // An empty grid is enough: the flag tells that the realm has one, not what it holds.
  realm.level_grid = ov_realm::LevelGrid{};
  WorldOptions options;
  options.type = GameType::Waves;
  Simulation sim = sim_for_realm(options);
  install_realm(sim.world, share(std::move(realm)));
  const Camps& camps = sim.world.resource<Camps>();
  EXPECT_TRUE(camps.camps.empty());
  EXPECT_TRUE(camps.finds.empty());
  EXPECT_TRUE(camps.level_grid);
}

// A link is a camp index and a flag. The first cave passes over camp 0, whose flag is false, and
// takes camp 3, not camp 1 after it. Each cave gets its entry in `finds` even when no camp can be
// tied to it, so entry i belongs to cave i here.
TEST(InstallRealm, ACaveIsTiedToItsFirstFlaggedCampOnlyWhenThatCampTakesPart) {
  Realm realm = realm_of_camps(4);
  // The camp's optional height, which becomes the y of the find tied to it.
  realm.camp_sites[3].extra = 12.5;
  realm.strings = {"", "healthPotion", "Deep"};
  realm.caves = {
      {.name = 2, .camp_links = {{0, false}, {3, true}, {1, true}}, .item = 1},  // camp 3
      {.camp_links = {{1, true}}, .item = 0},                                    // camp 1: odd
      {.camp_links = {{9, true}}, .item = 77},                                   // no such camp, no such text
  };
  Simulation sparse = sim_for_realm(with_density(ov_rules::options::Density::Sparse));
  install_realm(sparse.world, share(realm));
  const auto& finds = sparse.world.resource<Camps>().finds;
  ASSERT_EQ(finds.size(), 3u);
  EXPECT_FALSE(finds[0].camp.has_value()) << "camp 3 is left out of a sparse game";
  EXPECT_FALSE(finds[1].camp.has_value());
  EXPECT_EQ(finds[0].name, "Deep");
  EXPECT_EQ(finds[0].item, ov_rules::items::kHealthPotion);
  EXPECT_EQ(finds[1].item, ov_rules::items::kNoItem) << "the empty text is no item key";
  EXPECT_EQ(finds[2].item, ov_rules::items::kNoItem);

  Simulation normal = sim_for_realm();
  install_realm(normal.world, share(realm));
  const auto& tied = normal.world.resource<Camps>().finds;
  // All four camps take part in a normal game, so index 3 is the last of them, standing at x = 3.
  EXPECT_EQ(tied[0].camp, std::optional<std::uint32_t>{3u});
  EXPECT_EQ(tied[0].x, 3.0);
  EXPECT_EQ(tied[0].y, 12.5);
  EXPECT_TRUE(tied[1].camp.has_value());
  EXPECT_EQ(tied[1].y, 0.0) << "a camp without a height gives 0";
  EXPECT_FALSE(tied[2].camp.has_value());
}

// The boat lies 1.9684 m from the berth along the normalised direction and heads the opposite way.
// For (3, 4) the length is 5, so the unit direction is (0.6, 0.8), the boat lies at (11.18104,
// 21.57472) and its heading is atan2(-0.6, -0.8). Its height is the water's level when the index
// names a water, else that of the spot ashore.
TEST(InstallRealm, BoatsLieOutFromTheirLandingsAndFaceAgainstTheirDirection) {
  struct Case {
    const char* name;
    double dir_x, dir_z;
    std::int32_t water;
    double x, y, z, heading;
  };
  const double kPi = std::acos(-1.0);
  const Case cases[] = {
      {"no direction faces along +x", 0.0, 0.0, -1, 11.9684, 1.0, 20.0, -kPi / 2},
      {"a direction too short to count", 1e-5, 0.0, -1, 11.9684, 1.0, 20.0, -kPi / 2},
      {"towards -z", 0.0, -1.0, 0, 10.0, 3.25, 20.0 - 1.9684, 0.0},
      {"an unnormalised direction", 3.0, 4.0, 0, 10.0 + 0.6 * 1.9684, 3.25, 20.0 + 0.8 * 1.9684,
       ov_base::atan2(-0.6, -0.8)},
      {"a water index past the list keeps the landing's height", 0.0, -1.0, 1, 10.0, 1.0, 20.0 - 1.9684, 0.0},
  };
  for (const Case& c : cases) {
    Realm realm;
    // One water only, so index 0 gives the level 3.25, while -1 and 1 both fall outside the list
    // and give the spot's 1.0.
    realm.waters = {{.level = 3.25, .outline = {{0, 0}, {50, 0}, {50, 50}}}};
    // The spot ashore lies away from the berth, so that a boat placed from the spot shows.
    realm.landings = {
        {}, {.water = c.water, .spot = {-4.0, 1.0, 7.5}, .berth = {10.0, 20.0}, .dir_x = c.dir_x, .dir_z = c.dir_z}};
    Simulation sim = sim_for_realm();
    install_realm(sim.world, share(std::move(realm)));
    const auto& boats = sim.world.resource<boating::Boats>().list;
    // The blank landing in front gets a boat too, so the boat under test has index and number 1
    // and cannot pass with a number left at 0.
    ASSERT_EQ(boats.size(), 2u) << c.name;
    const boating::Boat& boat = boats[1];
    EXPECT_DOUBLE_EQ(boat.x, c.x) << c.name;
    EXPECT_EQ(boat.y, c.y) << c.name;
    EXPECT_DOUBLE_EQ(boat.z, c.z) << c.name;
    EXPECT_DOUBLE_EQ(boat.heading, c.heading) << c.name;
    EXPECT_EQ(boat.mooring_x, 10.0) << c.name;
    EXPECT_EQ(boat.mooring_z, 20.0) << c.name;
    EXPECT_EQ(boat.number, 1u) << c.name;
    EXPECT_EQ(boat.phase, 2.4) << c.name;
  }
}

// The side is the full extent over the cell, rounded up: 2 x 1024 / 32 = 64, and 64² / 8 = 512
// bytes. At the limit, 46340² / 8 = 268424450 is below 268435456, while 46341 cells a side need
// 268436036. Zero, negative and NaN extents give side 0 without `too_large`, which marks only a
// grid refused for its size.
TEST(ExploredGrid, SizesFromTheHalfExtentAndRefusesGridsOverTheLimit) {
  struct Case {
    double half_extent;
    std::uint64_t side, bytes;
    double cell;
    bool too_large;
  };
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {1024.0, 64, 512, 32.0, false},
      {1023.9, 256, 8192, 8.0, false},  // ceil(255.975)
      {3.0, 1, 1, 8.0, false},
      {0.0, 0, 0, 8.0, false},
      {-5.0, 0, 0, 8.0, false},
      {kNan, 0, 0, 8.0, false},
      {741440.0, 46340, 268424450, 32.0, false},  // the largest side under 256 MiB
      {741456.0, 0, 0, 32.0, true},               // one cell more a side is over it
      {1e300, 0, 0, 32.0, true},                  // side² would overflow
      {std::numeric_limits<double>::infinity(), 0, 0, 32.0, true},
  };
  for (const Case& c : cases) {
    const ExploredGrid grid = explored_grid(c.half_extent);
    EXPECT_EQ(grid.side, c.side) << c.half_extent;
    EXPECT_EQ(grid.bytes, c.bytes) << c.half_extent;
    EXPECT_EQ(grid.cell, c.cell) << c.half_extent;
    EXPECT_EQ(grid.too_large, c.too_large) << c.half_extent;
  }
}

TEST(InstallRealm, ARealmTooLargeForItsGridIsInstalledWithoutOne) {
  Realm realm;
  // This asks for 6.25e10 cells a side, whose square no longer fits 64 bits. The install must
  // still finish and leave a `Found` resource with an empty grid.
  realm.header.half_extent = 1e12;
  Simulation sim = sim_for_realm();
  install_realm(sim.world, share(std::move(realm)));
  const world_data::Found& found = sim.world.resource<world_data::Found>();
  EXPECT_EQ(found.side, 0u);
  EXPECT_TRUE(found.explored.empty());
}

// Home is (centre, centre) until the realm names a centre point, which then takes its place.
TEST(InstallRealm, LandmarksWithin30MetresOfHomeAreFoundFromTheStart) {
  Realm realm;
  realm.header.centre = 100;
  realm.header.half_extent = 64;
  realm.discovery_sites = {
      {.position = {100.0, 0.0, 129.98}},  // 29.98 m from (c, c)
      {.position = {130.0, 5.0, 100.0}},   // exactly 30 m: not below
      {.position = {0.0, 0.0, 0.0}},
  };
  Simulation sim = sim_for_realm();
  install_realm(sim.world, share(realm));
  const world_data::Found& found = sim.world.resource<world_data::Found>();
  EXPECT_EQ(found.found, (std::vector<std::uint32_t>{0}));
  // The grid's corner is 100 - 64 = 36; 128 m in cells of 8 m makes 16 a side, and 256 bits fill
  // 32 bytes.
  EXPECT_EQ(found.origin, 36.0);
  EXPECT_EQ(found.side, 16u);
  EXPECT_EQ(found.explored, std::vector<std::uint8_t>(32, 0));

  // Seen from (10, 10) the third landmark is about 14.1 m away and the other two about 150 m, so
  // the found index changes from 0 to 2.
  realm.header.centre_point = ov_realm::Point{10.0, 10.0};
  Simulation homed = sim_for_realm();
  install_realm(homed.world, share(realm));
  EXPECT_EQ(homed.world.resource<world_data::Found>().found, (std::vector<std::uint32_t>{2}));
}

// The first realm fills camps, caves, grid, landmarks, waters and boats, and the second has little
// more than one camp, so anything left from the first install shows as a difference in the bytes.
TEST(InstallRealm, ASecondInstallReplacesEveryResourceOfTheFirst) {
  Realm first = realm_of_camps(3);
  first.strings = {"", "gold", "Hole"};
  first.level_grid = ov_realm::LevelGrid{};
  first.caves = {{.name = 2, .tunnel = {{1, 2, 3, 4}, {5, 6, 7, 1}}, .camp_links = {{0, true}}, .item = 1}};
  first.discovery_sites = {{.position = {0, 0, 0}}};
  first.header.half_extent = 2048;
  first.waters = {{.level = 2.0, .outline = {{0, 0}, {5, 5}}}};
  first.landings = {{.water = 0, .spot = {1, 2, 3}, .dir_x = 1.0}};
  Realm second = realm_of_camps(1);
  second.header.half_extent = 16;

  Simulation replaced = sim_for_realm();
  install_realm(replaced.world, share(first));
  install_realm(replaced.world, share(second));
  Simulation direct = sim_for_realm();
  install_realm(direct.world, share(second));
  EXPECT_EQ(testing::resource_bytes(replaced.world), testing::resource_bytes(direct.world));

  // Shows that the comparison above can fail: the first realm alone must give other bytes than the
  // second.
  Simulation only_first = sim_for_realm();
  install_realm(only_first.world, share(first));
  EXPECT_NE(testing::resource_bytes(only_first.world), testing::resource_bytes(direct.world));
}

// The way's box holds each way point widened by its fourth number and 3 more: min_x is 1 - 4 - 3 =
// -6 and max_x is 5 + 1 + 3 = 9. A water's box is that of its outline, not widened.
TEST(InstallRealm, CaveWaysAndWaterBodiesAreBoundedByTheirPoints) {
  Realm realm;
  realm.caves = {{.tunnel = {{1, 2, 3, 4}, {5, 6, -7, 1}}}, {}};
  realm.waters = {{.level = 2.0, .outline = {{0, 4}, {-5, 5}}}, {.level = 1.0}};
  Simulation sim = sim_for_realm();
  install_realm(sim.world, share(std::move(realm)));
  const auto& ways = sim.world.resource<systems::foes::cave_nav::CaveWays>().ways;
  ASSERT_EQ(ways.size(), 1u) << "a cave without way points has no way";
  EXPECT_EQ(ways[0].min_x, -6.0);
  EXPECT_EQ(ways[0].min_z, -11.0);
  EXPECT_EQ(ways[0].max_x, 9.0);
  EXPECT_EQ(ways[0].max_z, 10.0);
  const boating::WaterWaves& waves = sim.world.resource<boating::WaterWaves>();
  ASSERT_EQ(waves.bodies.size(), 2u);
  EXPECT_EQ(waves.bodies[0].min, (boating::Xz{-5, 4}));
  EXPECT_EQ(waves.bodies[0].max, (boating::Xz{0, 5}));
  // A water without an outline keeps its entry, so indices into the waters still fit; its minimum
  // stays at infinity, and no point lies inside such a box.
  EXPECT_EQ(waves.bodies[1].min[0], std::numeric_limits<double>::infinity());
  EXPECT_EQ(waves.heights, (std::vector<double>{0.0, 0.0}));
}

}  // namespace
}  // namespace ov_sim
