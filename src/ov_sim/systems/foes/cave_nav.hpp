// This file defines `CaveWays`, the ways through the realm's caves that cave foes follow, and the three
// read-only questions foes ask of them: whether a body they sense is really reachable (`cave_reachable`),
// which point to steer to next on the way to a goal (`next_cave_step`, `cave_entry_step`), and whether the
// straight line between two points runs through open space (`eye_line_clear`).
//
// A cave's way is the ordered chain of its way points from the mouth (point 0) inwards. The questions keep
// no state and allocate nothing: each scans the caves and their points linearly and samples a line of sight
// about once per metre through the world's `in_ground`.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/ground.hpp"

#include <cstddef>
#include <optional>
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

// A position in world metres.
struct CavePos {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const CavePos&, const CavePos&) = default;
};

// A horizontal point to steer to.
struct CaveStep {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const CaveStep&, const CaveStep&) = default;
};

// Where a point stands in the caves: the way's index in `CaveWays::ways` and the point's index in its chain.
struct CavePlace {
  std::size_t way = 0;
  std::size_t point = 0;
  friend bool operator==(const CavePlace&, const CavePlace&) = default;
};

// Lifts of the line of sight above both ends: choosing and keeping a target, and stepping along a way.
inline constexpr double kReachLift = 1.4;
inline constexpr double kStepLift = 0.9;

// The way point nearest to `at` horizontally among the ways whose bounds hold it, counting only points within
// their radius + 2 m horizontally and 3.5 m vertically; the first found wins a tie. None outside every cave.
std::optional<CavePlace> locate_in_caves(const CaveWays& ways, const CavePos& at);

// Whether the line from `from` to `to`, both raised by `lift`, runs through open space. The points of the
// line are tried about once per metre, never its ends, so points less than 2 m apart always see each other.
bool eye_line_clear(const ground::WorldAccess& world, const CavePos& from, const CavePos& to, double lift);

// Whether a foe at `from` counts a body at `to` as reachable. Away from caves, in sight, or with no ways:
// yes. Both in caves: only in the same cave. One in a cave: the other must lie within 30 m horizontally and
// 8 m vertically of that cave's mouth.
bool cave_reachable(const ground::WorldAccess& world, const CaveWays& ways, const CavePos& from,
                    const CavePos& to);

// The point a foe at `from` steers to on its way to `to`: the goal itself when it is in sight or near along
// the way, else the way point two steps along the chain toward it (toward the mouth when leaving the cave).
CaveStep next_cave_step(const ground::WorldAccess& world, const CaveWays& ways, const CavePos& from,
                        const CavePos& to);

// `next_cave_step` for a mover standing in no cave: toward a goal inside a cave it walks to the point 1.5 m in
// front of the cave's mouth, then, once within 2.5 m of the mouth, to the cave's third way point.
CaveStep cave_entry_step(const ground::WorldAccess& world, const CaveWays& ways, const CavePos& from,
                         const CavePos& to);

}  // namespace ov_sim::systems::foes::cave_nav
