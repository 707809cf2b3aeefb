// This file defines cave light: `CaveLight`, four grids over one chunk that say how much daylight reaches
// each point under a cave roof, how strongly the glowing spots of the cave glow list light it and at what
// height, and up to which height the point counts as inside the cave. `CaveLight::build` makes the grids
// once per chunk from its cave layer; `CaveLight::light_at` answers a point.
//
// Daylight enters through openings only (points where the cave floor meets the ground, or where the roof
// reaches up to it) and falls off with the walking distance from the nearest one. Points up to three grid
// steps outside a cave take their values from their cave neighbours.
#pragma once

#include "ov_world/cave_glow.hpp"
#include "ov_world/chunk_data.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_world::cave_light {

// The glowing spots cave light reads: the region map's cave glow list (world positions and strengths).
using Glow = regions::CaveGlow;

// Point classes while building: no cave, a closed cave point under a roof, an open one that daylight reaches.
enum class PointClass : std::uint8_t { None = 0, Closed = 1, Open = 2 };

// The light grids of one chunk: 65 × 65 points 1 m apart, index row × 65 + column, as the chunk's heights.
struct CaveLight {
  std::vector<float> light;        // share of daylight, 0 to 1; 1 where nothing is set
  std::vector<float> glow;         // glow strength; 0 where nothing is set
  std::vector<float> glow_height;  // world height where the glow is strongest; 0 where nothing is set
  std::vector<float> roof;         // a point below this height is inside the cave; -inf where nothing is set

  // The grids of `chunk` with `glows` (world positions) for the chunk whose corner is (corner_x, corner_z).
  // Nothing for a chunk without a cave layer, without a closed cave point, or whose heights, cave floor or
  // cave roof do not hold a whole grid.
  static std::optional<CaveLight> build(const chunk_data::ChunkData& chunk, std::span<const Glow> glows,
                                        double corner_x, double corner_z);

  // (light, glow) at chunk-local x and z and world height y: the nearest grid point's values, the glow
  // fading with the height from the glow's own; (1, 0) at or above the point's roof.
  std::pair<float, float> light_at(float x, float y, float z) const;
};

// The class of a grid point from its ground height, cave floor and cave roof (NaN where there is no cave):
// none unless the floor lies below the ground; open where the floor comes within 1 cm of the ground or the
// roof reaches it; closed otherwise.
PointClass classify(float ground, float floor, float roof);

// The share of daylight at a walking distance `d` from the nearest opening: close to 1 within 5 m, then
// falling off and 0 from 34 m on (and at +infinity).
float light_from_distance(float d);

// The walking distance in metres from each closed cave point to the nearest open one, through cave points
// (steps of 1 m along the grid, 1.4142135 m across), for a grid of `side` × `side` classes: at most eight
// sweeps, alternately forward and back; points no sweep reached stay at +infinity, open points are 0 and
// points outside caves +infinity.
std::vector<float> distance_to_open(std::span<const PointClass> classes, std::size_t side);

// `distance_to_open` for a grid whose cave points all lie in known spans: row r's cave points lie in
// columns [first[r], end[r]) (first[r] >= end[r]: none; a span may hold points of no cave too). Writes the
// same distance as `distance_to_open` into `distance` (side × side) at every point of the spans, found by
// the same sweeps in the same order over the spans alone, and leaves every other point as it is. For a
// wide grid with a few caves, far cheaper than sweeping all of it. Stops the program when the sizes of
// `classes`, `distance`, `first` and `end` do not fit `side`.
void distance_to_open_in_spans(std::span<const PointClass> classes, std::size_t side,
                               std::span<const std::int32_t> first, std::span<const std::int32_t> end,
                               std::span<float> distance);

}  // namespace ov_world::cave_light
