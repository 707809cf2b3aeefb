// This file defines the settle warp: the smooth deformation of space around a settled building
// (`BuildingSettle`, settle.hpp), applied to single points and to the transforms of placed model instances,
// and the lookup of the building whose deformation applies at a point of chunk space. It belongs to the
// settle module. Everything here is a pure function in 64-bit floats.
#pragma once

#include "ov_buildings/settle.hpp"

#include <array>
#include <cstdint>

namespace ov_buildings::settle {

// How `warp_instance` treats an instance. In the span modes the instance is a piece that extends from its
// position along its scaled local x axis; `SpanThick` also thickens its cross-section.
enum class WarpMode : std::uint8_t { Span = 0, SpanThick = 1, Plain = 2 };

// A warped instance transform: unit quaternion (x, y, z, w), position and scale.
struct InstanceTransform {
  std::array<float, 4> rotation{};
  std::array<float, 3> position{};
  std::array<float, 3> scale{};
  friend bool operator==(const InstanceTransform&, const InstanceTransform&) = default;
};

// The displacement of a ridge-frame point, with the attachment factor already applied to it.
struct SettleOffset {
  std::array<double, 3> offset{};  // (along, lateral, height)
  double factor = 1;
};

// The building whose deformation applies at the chunk-space point `p`, or nullptr; the record lives in
// `set`. Where several could apply, the one whose box the point lies deepest inside wins; on a tie the one
// whose interval comes later.
const BuildingSettle* find_settle(const SettleSet& set, const std::array<float, 3>& p);

// Improved gradient noise on the unit lattice, roughly in [-1, 1].
double gradient_noise(const std::array<double, 3>& p);

// The displacement of the point (along, lateral, height) of the record's ridge frame; `noisy` adds the body
// and eaves noise.
SettleOffset settle_offset(const BuildingSettle& record, const std::array<double, 3>& p, bool noisy);

// Moves a chunk-space point by the building's deformation, noise included.
std::array<double, 3> warp_point(const BuildingSettle& record, const std::array<double, 3>& p);
// The same without noise.
std::array<double, 3> warp_point_smooth(const BuildingSettle& record, const std::array<double, 3>& p);

// Bends an instance transform with the building: its axes follow the bent space and its position is warped.
InstanceTransform warp_instance(const BuildingSettle& record, const std::array<float, 3>& position,
                                const std::array<float, 4>& rotation, const std::array<float, 3>& scale, WarpMode mode);

}  // namespace ov_buildings::settle
