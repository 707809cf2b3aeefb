// The strikes and shots of a tick look only at the bodies their index by x puts beside them. On random worlds
// (crowds near and far from the origin, bodies sharing one x, broken places and radii, wide bodies) the index
// must give what walking every body gives: the same bodies struck in the same order, the same first body a shot
// meets.
#include "ov_base/random.hpp"
#include "ov_sim/systems/combat/projectiles.hpp"
#include "ov_sim/systems/combat/swing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// How the bodies of one random world lie.
struct WorldShape {
  const char* name;
  double origin;       // the crowd's centre on both axes
  double spread_x;     // the crowd's width along x (0: every body on one x)
  double spread_z;
  double widest;       // the largest body radius
  double broken;       // the share of bodies with a place or radius that is not a finite, positive number
  double broken_step;  // the share of strikes and shots whose own numbers are not finite
};

constexpr WorldShape kShapes[] = {
    {"crowd at the origin", 0.0, 24.0, 24.0, 0.6, 0.0, 0.0},
    {"crowd far out", 250000.0, 30.0, 30.0, 0.6, 0.0, 0.0},
    {"bodies on one x", -40.0, 0.0, 20.0, 0.5, 0.0, 0.0},
    {"broken places and steps", 10.0, 16.0, 16.0, 0.6, 0.08, 0.05},
    {"wide bodies among small", 5.0, 18.0, 6.0, 3.5, 0.0, 0.0},
};

// A place or radius that is not a finite positive number, of one of four kinds.
double broken_value(ov_base::Mulberry32& rng) {
  switch (rng.index(4)) {
    case 0: return kNaN;
    case 1: return kInf;
    case 2: return -kInf;
    default: return -0.5;
  }
}

struct Spot {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

std::vector<Spot> random_spots(const WorldShape& shape, ov_base::Mulberry32& rng, std::uint32_t count) {
  std::vector<Spot> spots;
  for (std::uint32_t k = 0; k < count; ++k) {
    Spot s{shape.origin + (rng.next() - 0.5) * shape.spread_x, shape.origin + (rng.next() - 0.5) * shape.spread_z,
           0.05 + rng.next() * shape.widest};
    if (rng.next() < shape.broken) {
      const std::uint32_t which = rng.index(3);
      (which == 0 ? s.x : (which == 1 ? s.z : s.radius)) = broken_value(rng);
    }
    spots.push_back(s);
  }
  return spots;
}

double step_value(const WorldShape& shape, ov_base::Mulberry32& rng, double value) {
  return rng.next() < shape.broken_step ? broken_value(rng) : value;
}

TEST(TargetIndex, AStrikeReachesTheSameBodiesInTheSameOrderAsAWalkOverAll) {
  for (const WorldShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    ov_base::Mulberry32 rng(0x5717C0DE);
    const std::vector<Spot> spots = random_spots(shape, rng, 300);
    SwingScratch scratch;
    for (std::uint32_t k = 0; k < spots.size(); ++k) {
      const Spot& s = spots[k];
      scratch.ids.emplace_back(k + 1, ov_ecs::Entity{});
      if (std::isfinite(s.x) && std::isfinite(s.z) && std::isfinite(s.radius) && s.radius >= 0.0) {
        scratch.by_x.push_back({k, s.x, s.z, s.radius});
        scratch.widest = std::max(scratch.widest, s.radius);
      } else {
        scratch.loose.push_back(k);
      }
    }
    order_swing_places(scratch);
    std::uint32_t struck = 0;
    for (int strike = 0; strike < 400; ++strike) {
      const double x = step_value(shape, rng, shape.origin + (rng.next() - 0.5) * (shape.spread_x + 4.0));
      const double z = step_value(shape, rng, shape.origin + (rng.next() - 0.5) * (shape.spread_z + 4.0));
      const double heading = (rng.next() * 2.0 - 1.0) * std::numbers::pi;
      const double reach = step_value(shape, rng, rng.next() * 4.0);
      const double arc = 10.0 + rng.next() * 350.0;
      std::vector<std::uint32_t> walked;
      for (std::uint32_t k = 0; k < spots.size(); ++k) {
        if (in_swing(x, z, heading, reach, arc, spots[k].x, spots[k].z, spots[k].radius)) walked.push_back(k);
      }
      near_swing_places(scratch, x, z, reach);
      ASSERT_TRUE(std::is_sorted(scratch.near.begin(), scratch.near.end()));
      ASSERT_EQ(std::adjacent_find(scratch.near.begin(), scratch.near.end()), scratch.near.end());
      std::vector<std::uint32_t> indexed;
      for (const std::uint32_t k : scratch.near) {
        if (in_swing(x, z, heading, reach, arc, spots[k].x, spots[k].z, spots[k].radius)) indexed.push_back(k);
      }
      ASSERT_EQ(indexed, walked) << "strike " << strike << " from " << x << ", " << z << " reach " << reach;
      struck += static_cast<std::uint32_t>(walked.size());
    }
    // The worlds are crowded enough that strikes do reach bodies.
    EXPECT_GT(struck, 100u);
  }
}

// The first body a shot's step meets, walking `order`: the least fraction, the earlier body on a tie.
std::optional<std::pair<double, std::uint32_t>> first_met(const std::vector<ShotTarget>& bodies,
                                                          const std::vector<std::uint32_t>& order, double x, double y,
                                                          double z, double dx, double dy, double dz) {
  std::optional<std::pair<double, std::uint32_t>> best;
  for (const std::uint32_t i : order) {
    const ShotTarget& t = bodies[i];
    const std::optional<double> hit = cylinder_hit(x, y, z, dx, dy, dz, t.x, t.z, t.radius, t.bottom, t.top);
    if (hit && (!best || *hit < best->first)) best = std::pair{*hit, i};
  }
  return best;
}

TEST(TargetIndex, AShotMeetsTheSameFirstBodyAsAWalkOverAll) {
  for (const WorldShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    ov_base::Mulberry32 rng(0xA770B0E5);
    const std::vector<Spot> spots = random_spots(shape, rng, 300);
    ShotScratch scratch;
    std::vector<std::uint32_t> all;
    for (std::uint32_t k = 0; k < spots.size(); ++k) {
      const double bottom = (rng.next() - 0.5) * 2.0;
      scratch.bodies.push_back({std::nullopt, spots[k].x, spots[k].z, spots[k].radius, bottom,
                                bottom + 0.4 + rng.next() * 1.6, k + 1, ShotGroup::Foe});
      all.push_back(k);
    }
    index_shot_bodies(scratch);
    std::uint32_t met = 0;
    for (int shot = 0; shot < 400; ++shot) {
      const double x = step_value(shape, rng, shape.origin + (rng.next() - 0.5) * (shape.spread_x + 4.0));
      const double y = 0.2 + rng.next() * 1.2;
      const double z = shape.origin + (rng.next() - 0.5) * (shape.spread_z + 4.0);
      const double dx = step_value(shape, rng, (rng.next() - 0.5) * 6.0);
      const double dy = (rng.next() - 0.5) * 1.0;
      const double dz = (rng.next() - 0.5) * 6.0;
      const auto walked = first_met(scratch.bodies, all, x, y, z, dx, dy, dz);
      if (!near_shot_bodies(scratch, x, y, z, dx, dy, dz)) {
        // A step not made of finite numbers is tested against every body.
        EXPECT_FALSE(std::isfinite(x) && std::isfinite(dx)) << "shot " << shot;
        continue;
      }
      ASSERT_TRUE(std::is_sorted(scratch.near.begin(), scratch.near.end()));
      ASSERT_EQ(std::adjacent_find(scratch.near.begin(), scratch.near.end()), scratch.near.end());
      const auto indexed = first_met(scratch.bodies, scratch.near, x, y, z, dx, dy, dz);
      ASSERT_EQ(indexed, walked) << "shot " << shot << " from " << x << ", " << z;
      if (walked) ++met;
    }
    EXPECT_GT(met, 20u);
  }
}

}  // namespace
}  // namespace ov_sim::systems::combat
