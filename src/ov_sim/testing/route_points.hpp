// This file defines `in_metres`, the route points a replica keeps for points as a snapshot sends them (whole
// centimetres, `kNoHeight` where none was sent): what a test expects a route's run to read back as.
//
//   EXPECT_EQ(state.people_points.get(), in_metres({{100, 200, 12}, {150, 260}}));
#pragma once

#include "ov_sim/net/replica/helpers.hpp"

#include <initializer_list>
#include <span>

namespace ov_sim::testing {

inline net::replica::RoutePoints in_metres(std::span<const net::replica::RoutePoint> points) {
  net::replica::RoutePoints out;
  for (const net::replica::RoutePoint& point : points) out.push_back(point);
  return out;
}
inline net::replica::RoutePoints in_metres(std::initializer_list<net::replica::RoutePoint> points) {
  return in_metres(std::span<const net::replica::RoutePoint>(points.begin(), points.size()));
}

}  // namespace ov_sim::testing
