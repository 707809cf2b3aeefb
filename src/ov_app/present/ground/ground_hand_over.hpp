// This file defines the frame sync's ground textures step, part of "sync walls, places": the ground's
// pictures of `ov_app::textures::TextureSet` in place of the terrain's one-texel stand-ins, once they have
// all loaded or failed.
//
//   seeds     once, while the region map has its data: the ground buffer's two seeds (seed + 1793 and
//             seed + 1794), which vary the paving's stones from world to world
//   cobble    slots 0 and 1 when both are ready (the paving's colour and relief)
//   snow      slot 2 when ready
//   layers    slots 3 to 16 when all fourteen are ready, else the warning "a ground layer is missing; the
//             layers keep their mean colours" and the stand-ins stay
//
// Then the set counts as handed over and its loader is emptied (its pictures live on in the GPU's textures).
// Both go into the step's record (`ov_render::terrain::PicturesHandOver`), which the terrain's prepare step
// (`ov_render::prepare_ground_pictures`) writes right after the step.
// Main thread only.
#pragma once

#include "ov_app/textures/loader.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/regions.hpp"

#include <array>
#include <cstdint>

namespace ov_app::terrain {

inline constexpr std::string_view kPavingLogTarget = "ov_app::paving";

// The ground buffer's 16 bytes for a region seed: seed + 1793, seed + 1794, 0, 0 (wrapping).
std::array<std::uint32_t, 4> ground_seeds(std::uint32_t seed);

// The step on the ground pictures: the seeds into `hand` while not yet written and `regions` is given, then the
// pictures once every slot of the set's loader is ready or failed. Nothing once handed over.
void hand_over_ground_textures(textures::TextureSet& set, const ov_world::regions::RegionMap* regions,
                               ov_render::terrain::PicturesHandOver& hand);

// The same on the play world's `TextureSet` and region map; without a `TextureSet` nothing happens.
void hand_over_ground_textures(ov_ecs::World& play_world, ov_render::terrain::PicturesHandOver& hand);

}  // namespace ov_app::terrain
