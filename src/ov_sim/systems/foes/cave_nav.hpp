// This file defines `CaveWays`, the ways through the realm's caves that cave foes follow.
#pragma once

#include "ov_realm/realm.hpp"

#include <vector>

namespace ov_sim::systems::foes::cave_nav {

// One cave's way: its points (with the tunnel's radius at each) and the bounds of the tunnel plus 3 m.
struct CaveWay {
  std::vector<ov_realm::TunnelPoint> points{};
  double min_x = 0.0;
  double min_z = 0.0;
  double max_x = 0.0;
  double max_z = 0.0;
  friend bool operator==(const CaveWay&, const CaveWay&) = default;
};

// One way per cave of the realm that has way points, in the realm's order.
struct CaveWays {
  std::vector<CaveWay> ways{};
  friend bool operator==(const CaveWays&, const CaveWays&) = default;
};

}  // namespace ov_sim::systems::foes::cave_nav
