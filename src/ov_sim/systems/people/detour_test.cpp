/*
 * Checks how solid circles on an otherwise empty plain are merged into groups, and how a walking
 * line is bent round them. SolidsWorld answers the solid queries from a fixed list, and the tests
 * compare the points that come back with the line that went in. The expected figures follow from
 * the circles' radii and distances.
 */
#include "ov_sim/systems/people/detour.hpp"

#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_sim::systems::people::path {
namespace {

// The empty plain with a few solids.
class SolidsWorld : public EmptyWorld {
 public:
  explicit SolidsWorld(std::vector<ground::Solid> solids) : solids_(std::move(solids)) {}
  // A solid is reported when its circle overlaps the query circle, so its edge counts and not just
  // its centre; one that merely touches is left out.
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    out.clear();
    for (const ground::Solid& s : solids_) {
      if (std::hypot(s.x - x, s.z - z) < r + s.radius) out.push_back(s);
    }
  }

 private:
  std::vector<ground::Solid> solids_;
};

ground::Solid solid(std::uint32_t id, double x, double z, double r, bool walk_round = true) {
  ground::Solid s;
  s.id = id;
  s.x = x;
  s.z = z;
  s.radius = r;
  s.bit4 = walk_round;
  return s;
}

TEST(GroupObstacles, JoinsSolidsWithAGapUnder1Point8Metres) {
  struct Case {
    const char* name;
    double apart;
    std::size_t groups;
  };
  const Case cases[] = {{"2.7 m apart: one group", 2.7, 1}, {"2.9 m apart: two", 2.9, 2}};
  for (const Case& c : cases) {
    // The gap is the distance less both radii: 2.7 - 1.0 = 1.7 m joins, 2.9 - 1.0 = 1.9 m does
    // not.
    const auto groups = group_obstacles({{0.0, 0.0, 0.5}, {c.apart, 0.0, 0.5}});
    EXPECT_EQ(groups.size(), c.groups) << c.name;
  }
  // Together the circles reach from x = -0.5 to 2.5, hence the centre 1.0 and the radius 1.5.
  const auto joined = group_obstacles({{0.0, 0.0, 0.5}, {2.0, 0.0, 0.5}});
  EXPECT_DOUBLE_EQ(joined[0].cx, 1.0);
  EXPECT_DOUBLE_EQ(joined[0].radius, 1.5);
}

TEST(DetourObstacles, LeavesPathsClearOfFlaggedSolidsAlone) {
  const std::vector<Point> line = {{0.0, 0.0}, {20.0, 0.0}};
  std::vector<ground::Solid> scratch;
  EXPECT_EQ(detour_obstacles(SolidsWorld({}), scratch, nullptr, line), line);
  // This solid stands right on the line, but without its flag it bends nothing; the next one is
  // flagged but 5 m off.
  EXPECT_EQ(detour_obstacles(SolidsWorld({solid(1, 10.0, 0.0, 0.5, false)}), scratch, nullptr, line), line);
  EXPECT_EQ(detour_obstacles(SolidsWorld({solid(1, 10.0, 5.0, 0.5)}), scratch, nullptr, line), line);
}

TEST(DetourObstacles, BendsRoundALoneSolidOnTheSideAwayFromIt) {
  // The solid stands 0.2 m left of the line; the detour passes on the right, 1.011 m from its centre.
  std::vector<ground::Solid> scratch;
  const auto bent =
      detour_obstacles(SolidsWorld({solid(1, 10.0, 0.2, 0.5)}), scratch, nullptr, {{0.0, 0.0}, {20.0, 0.0}});
  // The two ends of the line plus five points round the solid.
  ASSERT_EQ(bent.size(), 7u);
  for (std::size_t i = 1; i < 6; ++i) {
    EXPECT_NEAR(std::hypot(bent[i].x - 10.0, bent[i].z - 0.2), 0.95 / 0.9396926207859084, 1e-9);
  }
  EXPECT_LT(bent[3].z, 0.2);
  EXPECT_EQ(bent.back(), (Point{20.0, 0.0}));
}

TEST(DetourObstacles, CountsASolidSeenFromTwoSegmentsOnce) {
  std::vector<ground::Solid> scratch;
  const auto bent = detour_obstacles(SolidsWorld({solid(1, 10.0, 0.2, 0.5)}), scratch, nullptr,
                                     {{0.0, 0.0}, {9.0, 0.0}, {20.0, 0.0}});
  EXPECT_EQ(bent.size(), 8u);  // one detour of five points
}

}  // namespace
}  // namespace ov_sim::systems::people::path
