// This file defines `CaveGround`, a flat plain for testing cave foes: the test marks rectangles of ground
// that carry the cave layer and boxes of solid rock, and switches whether areas count as loaded.
//
//   CaveGround ground;
//   ground.cave_areas.push_back({-10.0, -10.0, 60.0, 10.0});
//   ground.rock.push_back({32.0, -50.0, -1.0, 33.0, 50.0, 1.0});
//
// Helpers build a `CaveWay` from its points with the bounds the installation computes.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace ov_sim::testing {

// A rectangle of the ground plane: x0 ≤ x ≤ x1, z0 ≤ z ≤ z1.
struct GroundRect {
  double x0 = 0.0;
  double z0 = 0.0;
  double x1 = 0.0;
  double z1 = 0.0;
};

// A box of rock: x0 ≤ x ≤ x1, y0 ≤ y ≤ y1, z0 ≤ z ≤ z1.
struct RockBox {
  double x0 = 0.0;
  double y0 = 0.0;
  double z0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  double z1 = 0.0;
};

class CaveGround : public EmptyWorld {
 public:
  std::vector<GroundRect> cave_areas{};
  std::vector<RockBox> rock{};
  bool loaded = true;
  mutable int rock_tests = 0;  // how often `in_ground` was asked

  bool caves_near(double x, double z, double r) const override {
    return std::any_of(cave_areas.begin(), cave_areas.end(), [&](const GroundRect& a) {
      return x + r >= a.x0 && x - r <= a.x1 && z + r >= a.z0 && z - r <= a.z1;
    });
  }
  bool in_ground(double x, double y, double z) const override {
    ++rock_tests;
    return std::any_of(rock.begin(), rock.end(), [&](const RockBox& b) {
      return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && z >= b.z0 && z <= b.z1;
    });
  }
  bool area_loaded(double, double, double, double) const override { return loaded; }
};

// A cave way through `points` (x, y, z, radius), its bounds the points widened by their radius plus 3 m.
inline systems::foes::cave_nav::CaveWay cave_way(std::vector<ov_realm::TunnelPoint> points) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  systems::foes::cave_nav::CaveWay way{.points = std::move(points), .min_x = kInf, .min_z = kInf,
                                       .max_x = -kInf, .max_z = -kInf};
  for (const ov_realm::TunnelPoint& p : way.points) {
    way.min_x = std::min(way.min_x, p.x - p.radius - 3.0);
    way.min_z = std::min(way.min_z, p.z - p.radius - 3.0);
    way.max_x = std::max(way.max_x, p.x + p.radius + 3.0);
    way.max_z = std::max(way.max_z, p.z + p.radius + 3.0);
  }
  return way;
}

// A straight cave of `count` points 5 m apart along +x from (x0, y, z), each of radius 2 m.
inline systems::foes::cave_nav::CaveWay straight_cave(double x0, double y, double z, int count) {
  std::vector<ov_realm::TunnelPoint> points;
  for (int i = 0; i < count; ++i) points.push_back({x0 + 5.0 * i, y, z, 2.0});
  return cave_way(std::move(points));
}

}  // namespace ov_sim::testing
