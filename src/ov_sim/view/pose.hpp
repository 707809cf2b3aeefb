// This file defines `posed_point`, which places a point given in the frame of a posed body (a boat, by its
// position, heading, pitch and roll) in the world: the wakes and the boats presenter use it to keep points on
// moving boats. The pose is the one a boat's view carries. The body's own frame has +z towards the bow and +y
// up, so offset (0, 0, 1) of an unturned boat lies at world -z, the way a heading of 0 faces.
#pragma once

#include "ov_realm/realm.hpp"

namespace ov_sim::view {

// A point in world metres (y up): the realm's point with its height.
using Point3 = ov_realm::Point3;

// Where a body is and how it is turned: position in world metres, angles in radians. Heading turns about
// the vertical (facing along (-sin h, -cos h)), pitch raises the bow, roll tips it sideways.
struct Pose {
  Point3 pos{};
  double heading = 0.0;
  double pitch = 0.0;
  double roll = 0.0;
  friend bool operator==(const Pose&, const Pose&) = default;
};

// The world point of `offset`, given in the frame of a body posed as `pose`: the offset turned by roll
// (about z), then pitch (about x), then the heading turned a half turn (about y), and moved to the
// position. Uses the simulation's own sine and cosine, so every machine places the point alike.
Point3 posed_point(const Pose& pose, const Point3& offset);

}  // namespace ov_sim::view
