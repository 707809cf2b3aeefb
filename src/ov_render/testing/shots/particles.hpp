// This file defines the "particles" scene of `render_shots`: the "light" scene with a glow, a shower of sparks,
// a smoke puff and a flame above its ground, simulated for a third of a second and drawn through the particle
// system's step, draw and blend passes over "hdr scene", the covered pixels marked in "velocity" (or through
// a software rasteriser's flat draw).
#pragma once

#include "ov_render/core/ground_detail.hpp"
#include "ov_render/frame/details/renderer.hpp"

namespace ov_render::shots {

// Draws the scene and waits for the GPU; at the `Flat` detail through the flat draw (no blend).
void draw_particle_scene(Renderer& renderer, terrain::GroundDetail detail = terrain::GroundDetail::Full);

}  // namespace ov_render::shots
