// This file defines the coordinate changes of a settled building: chunk space to building space through the
// record's placement and inverse, and building space to the ridge frame (along, lateral, height) through its
// centre and axis. Settling, the warp and the mesh bending all go through these, so a point takes the same
// path, operation by operation, wherever it is mapped.
#pragma once

#include "ov_buildings/internal/vec3.hpp"
#include "ov_buildings/settle.hpp"

#include <array>

namespace ov_buildings::internal {

// A horizontal frame in building space: (along, lateral, height) in place of (x, z, y).
struct RidgeFrame {
  std::array<double, 2> centre;  // (cx, cz)
  std::array<double, 2> axis;    // (cos, sin)

  // Building space to (along, lateral, height).
  Vec3 to_ridge(Vec3 p) const {
    const double dx = p.x - centre[0];
    const double dz = p.z - centre[1];
    return {axis[0] * dx + axis[1] * dz, axis[0] * dz - axis[1] * dx, p.y};
  }

  // (along, lateral, height) back to building space.
  Vec3 from_ridge(Vec3 q) const {
    return {centre[0] + axis[0] * q.x - axis[1] * q.y, q.z, centre[1] + axis[1] * q.x + axis[0] * q.y};
  }
};

// How far outside a building's box `find_settle` still takes a point: across the footprint, below the lowest
// point and above the highest. The z range of `SettleInterval` maps out the box widened by these.
inline constexpr double kFindOutside = 0.4;
inline constexpr double kFindBelow = 0.5;
inline constexpr double kFindAbove = 1.5;
// The largest coordinate (of a looked-up point, a frame's translation or a box) for which those z ranges are
// made and trusted: with the record's matrices bounded too, rounding stays far inside their room.
inline constexpr double kReachedCoordinate = 1e6;

// The spaces of one settled building.
class SettleSpace {
 public:
  explicit SettleSpace(const settle::BuildingSettle& r) : r_(r), ridge_{r.centre, r.axis} {}

  Vec3 chunk_to_building(Vec3 p) const {
    const auto& t = r_.placement.translation;
    const auto& m = r_.inverse;
    const Vec3 d{p.x - t[0], p.y - t[1], p.z - t[2]};
    return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[3] * d.x + m[4] * d.y + m[5] * d.z,
            m[6] * d.x + m[7] * d.y + m[8] * d.z};
  }

  Vec3 building_to_chunk(Vec3 p) const {
    const auto& t = r_.placement.translation;
    const auto& m = r_.placement.linear;
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + t[0], m[3] * p.x + m[4] * p.y + m[5] * p.z + t[1],
            m[6] * p.x + m[7] * p.y + m[8] * p.z + t[2]};
  }

  Vec3 to_ridge(Vec3 building) const { return ridge_.to_ridge(building); }
  Vec3 from_ridge(Vec3 ridge) const { return ridge_.from_ridge(ridge); }
  Vec3 chunk_to_ridge(Vec3 p) const { return to_ridge(chunk_to_building(p)); }
  Vec3 ridge_to_chunk(Vec3 q) const { return building_to_chunk(from_ridge(q)); }

 private:
  const settle::BuildingSettle& r_;
  RidgeFrame ridge_;
};

}  // namespace ov_buildings::internal
