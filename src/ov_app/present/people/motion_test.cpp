/*
 * Checks the three smoothing functions with plain numbers: distances on both sides of each limit,
 * headings across ±π, and two short snapshot lists. Expected values are worked out from the speeds
 * and limits in the header, so changing one of those constants means recomputing the cases here.
 */
#include "ov_app/present/people/motion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_app::people {
namespace {

TEST(PeopleMotion, AStandingPersonIsFollowedAtWalkingPaceAndAFarOneJumps) {
  struct Case {
    const char* name;
    Planar target;
    bool walking;
    Planar want;
  };
  const double dt = 0.1;
  // A frame of 0.1 s allows a step of 0.16 m. The diagonal case splits that by direction: 0.6 ×
  // 0.16 = 0.096 and 0.8 × 0.16 = 0.128.
  const std::vector<Case> cases = {
      {"1 m away, standing: 0.16 m closer", {1.0, 0.0}, false, {0.16, 0.0}},
      {"1 m away diagonally", {0.6, 0.8}, false, {0.096, 0.128}},
      {"2 m away: there at once", {2.0, 0.0}, false, {2.0, 0.0}},
      {"exactly 1.5 m: jumps", {0.0, 1.5}, false, {0.0, 1.5}},
      {"within a step: arrives", {0.1, 0.0}, false, {0.1, 0.0}},
      {"walking: the view's position", {1.0, 0.0}, true, {1.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Planar got = follow_position({0.0, 0.0}, c.target, c.walking, dt);
    EXPECT_NEAR(got.x, c.want.x, 1e-12);
    EXPECT_NEAR(got.z, c.want.z, 1e-12);
  }
  // Ten frames of 0.1 s cover 1 m: 1.6 m/s reaches it in 0.625 s.
  Planar drawn{};
  int frames = 0;
  // Exact equality can be reached because the last step returns the target itself. The limit of
  // 100 ends the loop if it never arrives.
  while (!(drawn == Planar{1.0, 0.0}) && frames < 100) {
    drawn = follow_position(drawn, {1.0, 0.0}, false, dt);
    ++frames;
  }
  // Six steps cover 0.96 m; the remaining 0.04 m is less than a step, so the seventh arrives.
  EXPECT_EQ(frames, 7);
}

TEST(PeopleMotion, TheHeadingTurnsTheShortWayAtMostItsRate) {
  struct Case {
    double heading;
    double target;
    double dt;
    double want;
  };
  const double pi = std::acos(-1.0);
  // The last case is a full turn, which wraps to a difference of 0 and leaves the heading where it
  // was.
  const std::vector<Case> cases = {
      {0.0, 3.5, 1.0, 3.5 - 2.0 * pi},  // 3.5 rad ahead is −2.78 the short way, within 5.5 rad in a second
      {0.0, 3.5, 0.1, -0.55},            // at most 5.5 × dt
      {0.0, -1.0, 0.1, -0.55},
      {0.0, 0.3, 0.1, 0.3},
      {3.0, -3.0, 1.0, 3.0 + (2.0 * pi - 6.0)},  // across ±π
      {0.0, 2.0 * pi, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.heading << " toward " << c.target << " over " << c.dt << " s");
    EXPECT_NEAR(turn_toward(c.heading, c.target, c.dt), c.want, 1e-12);
  }
  EXPECT_NEAR(3.5 - 2.0 * pi, -2.78, 0.01);
}

TEST(PeopleMotion, ViewsBlendWithTheSamePersonsLastSnapshotUnlessItJumped) {
  using ov_sim::view::PersonView;
  const auto view = [](double x, double y, double z, std::uint32_t index) {
    PersonView v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.realm_index = index;
    return v;
  };
  // Index 2 is missing here, so the search has to pass over a gap and still find persons 3 and 4.
  const std::vector<PersonView> previous = {view(0, 0, 0, 1), view(10, 0, 0, 3), view(20, 0, 0, 4)};
  const std::vector<PersonView> current = {view(2, 1, 0, 1),      // blended
                                           view(5, 0, 5, 2),      // new: as it is
                                           view(14, 0, 0, 3),     // 4 m: jumped
                                           view(20, 0, 2.99, 4)};  // just under 3 m
  // The leftover entry shows that old contents are replaced, not added to.
  std::vector<PersonView> out{view(99, 0, 0, 9)};
  interpolate_person_views(previous, current, 0.25, out);
  ASSERT_EQ(out.size(), 4u);
  // 2 × 0.25 + 0 × 0.75 = 0.5.
  EXPECT_DOUBLE_EQ(out[0].x, 0.5);
  EXPECT_DOUBLE_EQ(out[0].y, 0.25);
  EXPECT_EQ(out[1], current[1]);
  EXPECT_EQ(out[2], current[2]);
  EXPECT_DOUBLE_EQ(out[3].z, 2.99 * 0.25);
  EXPECT_EQ(out[3].realm_index, 4u);
  // At alpha 1 the previous snapshot has no weight, so blended and unblended views alike equal
  // `current`.
  interpolate_person_views(previous, current, 1.0, out);
  EXPECT_EQ(out, current);
}

}  // namespace
}  // namespace ov_app::people
