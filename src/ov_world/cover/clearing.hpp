// This file defines the cover clearings: the clear spots that graves make in the ground cover, kept in the
// play world's `CoverClears` resource, and `keeps_plant`, the deterministic test by which the cover
// presenter hides plants on and around a grave. The cover itself is never regrown; clearings only hide.
// A grave's mound stays bare; the band of 0.4 m around it is bare for its first three ages, then low
// plants come back first, tall ones later.
#pragma once

#include "ov_world/chunk_coord.hpp"
#include "ov_world/cover/scatter.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace ov_world::cover::clearing {

// One grave's clear spot.
struct ClearSpot {
  double x = 0.0;  // world metres
  double z = 0.0;
  double heading = 0.0;  // radians; the footprint runs from -0.2 to 2.2 m along it, 0.55 m either side
  std::int32_t id = 0;
  std::uint8_t age = 0;  // 0 to 10
  friend bool operator==(const ClearSpot&, const ClearSpot&) = default;
};

// The clear spots of the play world and the version of the last change touching each chunk.
struct CoverClears {
  std::vector<ClearSpot> spots;
  std::map<ChunkCoord, std::int32_t> chunk_versions;  // only grows
  std::int32_t version = 0;

  // Sets the version of every chunk within 3.2 m of world (x, z) on either axis.
  void mark_chunks(std::int32_t version, double x, double z);

  // Puts a new spot list in place: when it differs from the stored one, bumps the version and marks the
  // chunks of every spot added or removed (a spot equal to one anywhere in the other list is neither).
  void update(std::vector<ClearSpot> next);
};

// A grave's age from the time counts: min(10, floor(elapsed / 3)), 0 when the creation lies ahead.
std::uint8_t spot_age(std::int64_t now, std::int64_t created);

// Whether a plant of chunk (i, j) stays visible among the spots.
bool keeps_plant(std::span<const ClearSpot> spots, std::int32_t chunk_i, std::int32_t chunk_j, const CoverPlant& plant);

}  // namespace ov_world::cover::clearing
