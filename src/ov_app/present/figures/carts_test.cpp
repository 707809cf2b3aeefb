/*
 * Feeds hand-built teams to the cart step frame by frame and compares the resulting entries with
 * worked numbers. Feed owns both the carts state and the team list: a test edits the teams, calls
 * step, then reads the entries, so a result can depend on the steps before it. Tilt, wheel roll,
 * seed and variant are also called directly with plain values, which pins their formulas apart
 * from the stepping.
 */
#include "ov_app/present/figures/carts.hpp"

#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ov_app::carts {
namespace {

using ov_sim::systems::people::team::Team;

// The first realm index whose team is (or is not) an ox team.
std::uint32_t key_with(bool ox, std::uint32_t from = 0) {
  // `from` is itself a candidate, so a second, different team of the same kind needs a start one
  // past the first key.
  std::uint32_t key = from;
  while (ov_sim::systems::people::team::ox_team(key) != ox) ++key;
  return key;
}

// A team at rest, its walker at (x, z) facing −Z, with both poses alike.
Team team_at(std::uint32_t key, double x, double z) {
  Team team = Team::new_team(key, x, z, 0.0, 1);
  team.last_pose = team.pose;
  team.speed = 0.0;
  return team;
}

struct Feed {
  Carts carts = new_carts();
  std::vector<Team> teams;
  void step(double dt = 1.0 / 30.0) {
    carts.frame += 1;
    carts.clock += dt;
    CartInput in;
    in.teams = teams;
    in.dt = dt;
    step_carts(carts, in);
  }
  const CartEntry* entry(std::uint32_t id) const {
    for (const CartEntry& e : carts.entries) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
};

TEST(Carts, TheNearestTwentyFourWithinReachOfTheViewAreDrawn) {
  Feed feed;
  // Hitch points 149 and 151 m away along +x: only the first is drawn.
  const Team probe = team_at(key_with(false), 0.0, 0.0);
  // The hitch's x offset from the walker; subtracting it below puts the hitch, not the walker, at
  // 149 m.
  const double hitch_x = probe.pose.hitch.x;
  feed.teams = {team_at(key_with(false), 149.0 - hitch_x, 0.0), team_at(key_with(false, key_with(false) + 1), 151.0 - hitch_x, 0.0)};
  ASSERT_NEAR(feed.teams[0].pose.hitch.x, 149.0, 1e-9);
  feed.step();
  ASSERT_EQ(feed.carts.entries.size(), 1u);
  EXPECT_EQ(feed.carts.entries[0].id, feed.teams[0].key);

  // 30 teams in a row, 3 m apart: the 24 nearest.
  feed.teams.clear();
  // The farthest walker stands at 87 m, so reach excludes none and the cap of 24 decides. Keys
  // rise with distance, so the drawn ones must be 0 to 23.
  for (std::uint32_t k = 0; k < 30; ++k) feed.teams.push_back(team_at(k, 3.0 * k, 0.0));
  feed.step();
  ASSERT_EQ(feed.carts.entries.size(), 24u);
  for (const CartEntry& e : feed.carts.entries) EXPECT_LT(e.id, 24u);
  // Leaving drops the entry the same frame.
  feed.teams.resize(10);
  feed.step();
  EXPECT_EQ(feed.carts.entries.size(), 10u);
}

TEST(Carts, TheBodyPitchesUpToTheHitchAndRollsToTheHigherHub) {
  // atan2(1.02 - 0.98, 2.95) is 0.0136; the ox hitch at 1.12 gives 0.0474.
  EXPECT_NEAR(cart_tilt(0.0, 0.0, 0.0, kHorseHitch).pitch, 0.0136, 1e-4);
  EXPECT_NEAR(cart_tilt(0.0, 0.0, 0.0, kOxHitch).pitch, 0.0474, 1e-4);
  EXPECT_NEAR(cart_tilt(0.0, 0.1, 0.0, kHorseHitch).roll, std::atan2(0.1, 1.36), 1e-7);
  EXPECT_NEAR(cart_tilt(0.0, 0.1, 0.0, kHorseHitch).axle, 0.05f + 0.64f, 1e-6f);
  EXPECT_NEAR(cart_tilt(0.0, 0.0, 0.5, kHorseHitch).pitch, std::atan2(1.02 + 0.5 - 0.98, 2.95), 1e-6);
  // Through the step, on flat ground: a horse team's and an ox team's carts.
  Feed feed;
  const std::uint32_t horse = key_with(false), ox = key_with(true);
  // Ordering by key keeps the feed in rising key order whichever kind has the lower key.
  feed.teams = {team_at(std::min(horse, ox), 0.0, 0.0), team_at(std::max(horse, ox), 20.0, 0.0)};
  feed.step();
  for (const Team& t : feed.teams) {
    const CartEntry* e = feed.entry(t.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ox != nullptr, t.key == ox);
    EXPECT_EQ(e->horse != nullptr, t.key == horse);
    EXPECT_NEAR(e->pitch, std::atan2((t.key == ox ? 1.12 : 1.02) - 0.98, 2.95), 1e-6);
    EXPECT_EQ(e->roll, 0.0f);
    EXPECT_TRUE(e->palette_ready);
    // The body stands on the ground under its axle, 0.64 m below the axle along its own up.
    EXPECT_NEAR(e->body[13], 0.64f - 0.64f * std::cos(e->pitch), 1e-5f);
    EXPECT_NEAR(e->wheels[0][13], 0.64f, 1e-6f);
  }
}

TEST(Carts, WheelsTurnByTheDistanceRolledButNotOverAJump) {
  Feed feed;
  Team team = team_at(key_with(false), 0.0, 0.0);
  feed.teams = {team};
  feed.step();
  // Shifts both poses by the same vector, so they stay alike and the distance shows only between
  // one step and the next.
  const auto move = [&](double along) {
    for (auto* pose : {&feed.teams[0].pose, &feed.teams[0].last_pose}) {
      for (auto* p : {&pose->walker, &pose->beast, &pose->hitch, &pose->cart}) {
        p->x += along * pose->cart_dir.x;
        p->z += along * pose->cart_dir.z;
      }
    }
  };
  move(0.64);
  feed.step();
  const CartEntry& e = feed.carts.entries.at(0);
  // 0.64 m is one wheel radius, so one radian; rolling forward lowers the angle, which wraps from
  // 0 to 2π - 1.
  for (const float a : e.wheel_angles) EXPECT_NEAR(a, 2.0 * std::numbers::pi - 1.0, 1e-5);
  move(5.0);
  feed.step();
  for (const float a : e.wheel_angles) EXPECT_NEAR(a, 2.0 * std::numbers::pi - 1.0, 1e-5);
  // The jump was dropped, not saved up: backing 0.32 m from the new place adds exactly half a
  // radian.
  move(-0.32);
  feed.step();
  for (const float a : e.wheel_angles) EXPECT_NEAR(a, 2.0 * std::numbers::pi - 0.5, 1e-5);
  EXPECT_NEAR(roll_wheel(0.5f, 3.99), std::fmod(0.5 - 3.99 / 0.64 + 4.0 * std::numbers::pi, 2.0 * std::numbers::pi), 1e-5);
  // A move of exactly 4 m already counts as a jump, in reverse too, while 3.99 m above still
  // rolls.
  EXPECT_EQ(roll_wheel(0.5f, -4.0), 0.5f);
}

TEST(Carts, SeedsAndVariantsFollowFromTheIdentifierAlone) {
  const auto mix = ov_base::fmix32;
  EXPECT_EQ(cart_seed(0), mix(0x68e31da4u));
  EXPECT_EQ(cart_variant(0), mix(0x5bd1e995u) & 3u);
  EXPECT_EQ(cart_seed(7), mix((7u * 0x9e3779b1u) ^ 0x68e31da4u));
  for (std::uint32_t id = 0; id < 50; ++id) EXPECT_LT(cart_variant(id), 4u);
}

TEST(Carts, AnOriginMoveShiftsTheBeastsAndTheCarts) {
  Feed feed;
  feed.teams = {team_at(key_with(true), 3.0, 4.0)};
  feed.step();
  // Copied before the shift, because shift_origin changes the entry in place and no step runs in
  // between.
  const ov_anim::Mat4 body = feed.carts.entries[0].body;
  const float bone_x = feed.carts.entries[0].ox->beast.beast.bones[0][12];
  const ov_anim::Vec3 ox_at{feed.carts.entries[0].beast[12], 0.0f, feed.carts.entries[0].beast[14]};
  shift_origin(feed.carts, {-1.0f, 0.0f, 2.0f});
  EXPECT_FLOAT_EQ(feed.carts.entries[0].body[12], body[12] - 1.0f);
  EXPECT_FLOAT_EQ(feed.carts.entries[0].beast[14], ox_at.z + 2.0f);
  EXPECT_FLOAT_EQ(feed.carts.entries[0].ox->beast.beast.bones[0][12], bone_x - 1.0f);
}

}  // namespace
}  // namespace ov_app::carts
