// This file defines building settling: the analysis of one chunk's kit draws into one small, deterministic
// deformation per building (a lean, walls drawn in towards the top, a sagging ridge, uneven eaves and walls,
// shared walls kept straight), and the warp that applies it to points and to placed model transforms.
//
// `plan_settling` makes a `SettleSet` from the draws alone: the random values come from a generator seeded by
// the building's own frame, so the chunk reader (which bends placed models with `find_settle`,
// `warp_point` and `warp_instance`) and the walls presenter (which bends building meshes) get the same
// records every time a chunk is loaded. Everything here is a pure function in 64-bit floats.
#pragma once

#include "ov_buildings/draws.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_buildings::settle {

// How a building's settling parameters were chosen.
enum class SettleStyle : std::uint8_t {
  Roofed = 0,       // roof planes, stiff share at most 0.55
  RoofedStiff = 1,  // roof planes, stiff share above 0.55
  Bare = 2,         // no roof, stiff
  BareLong = 3,     // no roof, stiff, long and narrow
  MeshRoofed = 4,   // no roof planes, but mesh triangles with roof codes
};

// The sides on which a building can share a wall, in the order of `BuildingSettle::attached`.
enum Side : std::size_t { PlusAlong = 0, MinusAlong = 1, PlusLateral = 2, MinusLateral = 3 };

// The linear part (row-major 3×3) and translation of a building's frame in 64 bits.
struct Placement {
  std::array<double, 9> linear{};
  std::array<double, 3> translation{};
};

// One building's deformation. Points are analysed in its ridge frame: along = cos·(x − cx) + sin·(z − cz),
// lateral = cos·(z − cz) − sin·(x − cx), height = y, from building space with `centre` (cx, cz) and
// `axis` (cos, sin).
struct BuildingSettle {
  std::array<std::array<double, 3>, 4> noise_offsets{};  // three body-noise fields, then the eaves field
  std::array<double, 2> centre{};
  std::array<double, 2> axis{};
  std::array<double, 2> lean{};     // shear along and lateral, metres per metre of height
  draws::Matrix frame{};            // the building's frame exactly as in the draws
  Placement placement;              // building space to chunk space
  std::array<double, 9> inverse{};  // inverse of the linear part (row-major)
  std::array<double, 3> min{};      // smallest (along, lateral, height) of the building's points
  std::array<double, 3> max{};      // largest (along, lateral, height)
  double base = 0;
  double eave = 0;
  double ridge = 0;
  double half_length = 0;
  double half_width = 0;
  double wall_line = 0;
  double taper = 0;
  double sag = 0;
  double eaves_amp = 0;
  double body_amp = 0;
  SettleStyle style = SettleStyle::Roofed;
  std::array<bool, 4> attached{};  // indexed by `Side`
};

// The chunk-space x range in which a building can be found, with its frame index, and a chunk-space z range
// outside which `find_settle` never takes it: its box as `find_settle` widens it, mapped out with room to spare
// for rounding. The z range is unbounded (±∞) for a record whose spaces are too large or too skewed for that
// room to be certain; it only spares the lookup work and never changes which building is found.
struct SettleInterval {
  double start = 0;
  double end = 0;
  std::uint64_t frame = 0;
  double z_start = -std::numeric_limits<double>::infinity();
  double z_end = std::numeric_limits<double>::infinity();
};

// The settling of one chunk's buildings.
struct SettleSet {
  std::vector<std::optional<BuildingSettle>> records;  // one per frame of the draws, same order
  std::vector<SettleInterval> intervals;               // one per present record, by `start` ascending
};

// Analyses a chunk's kit draws into one optional record per frame. Reports no errors: a frame that is too
// small, degenerate or unroofed simply has no record.
SettleSet plan_settling(const draws::KitDraws& list);

// The normal of a polygon by Newell's method: the unit normal and the length of the summed vector (twice
// the area of a plane polygon). When the length is not above 0 it is given as 0 with the unnormalised sum.
std::pair<std::array<double, 3>, double> newell_normal(std::span<const std::array<double, 3>> points);

}  // namespace ov_buildings::settle
