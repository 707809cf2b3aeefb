// This file defines `RiderWay`, the way state a mounted fighter carries from the moment it is spawned on
// horseback, and `CellPath`, its fine path around nearby obstacles. The mounted way-finding fills the route
// fields (`path`, `cells`, `next`, `planned_at`, `planned_goal`); the mounted fighter mode and the steering keep
// the rest (`aim`, `hold`, `side`, `no_cut_until`). The fighter writes its copy back through `set_rider_way`
// (commands.hpp), which inserts the component by a queued command when the rider has none yet.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ov_sim::systems::fighters::mounted {

// A point on the ground plane, world metres: (x, z).
using GroundPoint = std::pair<double, double>;

// What a cell of a `CellPath` grid holds.
inline constexpr std::uint8_t kCellFree = 0;
inline constexpr std::uint8_t kCellNear = 1;  // near an obstacle
inline constexpr std::uint8_t kCellBlocked = 2;

// The fine path of a rider around nearby obstacles, over a grid of cells laid from (x0, z0).
struct CellPath {
  std::vector<std::uint8_t> grid{};     // cols × rows cells, row by row: kCell*
  std::vector<GroundPoint> points{};    // the fine path
  double x0 = 0.0;                      // corner of the grid, world metres
  double z0 = 0.0;
  std::uint64_t cols = 0;
  std::uint64_t rows = 0;
  std::uint8_t reached = 0;             // 1 when the fine path ends at its goal
  std::int64_t made_at = 0;             // tick it was made
  GroundPoint goal{0.0, 0.0};
  friend bool operator==(const CellPath&, const CellPath&) = default;
};

// A heading a rider keeps while the tick is before `until`.
struct WayHold {
  double heading = 0.0;     // radians
  std::int64_t until = 0;   // tick
  friend bool operator==(const WayHold&, const WayHold&) = default;
};

// The way state of a mounted fighter. A value-initialised `RiderWay` is the state at spawn.
struct RiderWay {
  std::optional<GroundPoint> aim{};   // the last point the rider steered for
  std::optional<WayHold> hold{};      // a heading kept for a while (direct riding)
  std::vector<GroundPoint> path{};    // route over the town's way graph toward the rider's goal
  std::optional<CellPath> cells{};    // the fine path around nearby obstacles
  std::uint64_t next = 0;             // index in `path` of the point the rider heads for
  std::int64_t planned_at = 0;        // tick of the last route search
  GroundPoint planned_goal{0.0, 0.0}; // goal of the last route search
  double side = 1.0;                  // +1 or -1: the side on which it passes or circles its target
  std::int64_t no_cut_until = 0;      // tick before which the way-finding does not cut to the next route point
  friend bool operator==(const RiderWay&, const RiderWay&) = default;
};

}  // namespace ov_sim::systems::fighters::mounted
