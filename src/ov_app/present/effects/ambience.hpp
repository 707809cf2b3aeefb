// This file defines the ambience of the land around the focus, the last source of the effects presenter:
// fireflies over open and wet land at night, drifting lights in woods by day, wisps in the crowns of
// willows, bearded alders and dead broadleaf trees of fens and drowned land, and leaves falling in woods,
// tinted by autumn. How much of each the land holds comes from six channels summed over the regions around
// the focus; the hour and the weather scale them.
//
//   effects::ambient_effects(effects, world, fx, fz);  // inside `sync_effects`, after the chimneys
#pragma once

#include "ov_app/present/effects/effects.hpp"
#include "ov_ecs/world.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::effects {

// How much of each kind of land lies around a point, each a sum of region shares.
struct AmbienceChannels {
  float open = 0.0f;
  float wet = 0.0f;
  float drowned = 0.0f;
  float woods = 0.0f;
  float leafy = 0.0f;
  float autumn = 0.0f;
  friend bool operator==(const AmbienceChannels&, const AmbienceChannels&) = default;
};

// The channels around world point (fx, fz): the regions' soft shares within max(96 m, 1.5 cells), or the
// cell under the point alone where no cell counts. Absent for a map without cells.
std::optional<AmbienceChannels> region_channels(const ov_world::regions::RegionMap& map, double fx, double fz);

// The hour's and the weather's factors: night 1 with the sun down, dusk 1 from just above the horizon down,
// clear 1 under a dry, open sky (and without weather).
struct SkyFactors {
  float night = 0.0f;
  float dusk = 0.0f;
  float clear = 1.0f;
};
SkyFactors sky_factors(float time_of_day, const ov_world::sky::Weather* weather);

// A tree model whose crown holds wisps, by its name's start: 0 willow, 1 bearded alder, 2 dead broadleaf.
std::optional<std::uint8_t> wisp_tree_kind(std::string_view model_name);

// The ambience's four sources around (fx, fz), in order: fireflies, woodland lights, tree wisps and falling
// leaves. Nothing without a region map holding cells.
void ambient_effects(Effects& effects, const ov_ecs::World& world, double fx, double fz);

}  // namespace ov_app::effects
