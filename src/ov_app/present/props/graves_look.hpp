// This file defines the look of one grave, the graves presenter's `GraveViews::build`: `sync_graves` picks the
// marker and mound variants from the grave's kind and seed, sets both on the terrain (the mound following the
// slope ahead and across, the marker upright with two small tilts of its own), and raises the mound from 0.12
// of its height as the grave's progress goes from 0 to 1. `init_graves` plugs it in. Pure; main thread.
#pragma once

#include "ov_app/present/props/graves.hpp"

#include <cstdint>

namespace ov_app::graves {

// The marker variant of a grave: kind 0 seed mod 3; kind 1 4 or 3 by bit 2 of the seed; kind 2 (and above) 6
// or 5 by the same bit.
std::uint16_t marker_variant(std::uint8_t kind, std::uint32_t seed);
// The mound variant: bits 5 and 6 of the seed.
std::uint16_t mound_variant(std::uint32_t seed);
// A draw in [-1, 1) from the seed and a mixing constant.
float grave_draw(std::uint32_t seed, std::uint32_t constant);
// The mound's height factor at progress `p` (held to [0, 1]): 0.12 + 0.88 × smoothstep(p).
float mound_rise(double p);
// The slope under a grave facing `heading`: the pitch over the 2 m ahead and the roll over 0.9 m across,
// 1 m ahead, from the ground heights at the grave, ahead and to either side.
struct GraveSlope {
  double pitch = 0.0;
  double roll = 0.0;
};
GraveSlope grave_slope(const ov_sim::ground::Ground& ground, double x, double z, double heading);

// The grave's two instances at its ground height; none while either model is not loaded.
std::optional<GraveBuild> sync_graves(const ov_sim::view::GraveView& grave, const models::ModelRegistry& registry,
                                      const ov_sim::ground::Ground& ground);

}  // namespace ov_app::graves
