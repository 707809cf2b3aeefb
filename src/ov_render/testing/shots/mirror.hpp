// This file defines the water mirror's synthetic scene: a still pond 64 m across with its bed 2 m down, and
// a tall box of solids standing in it 30 m ahead of an eye 4 m over the water (`add_mirror_scene`, the
// camera `mirror_input`), drawn as one whole frame so that the mirror plan, the "mirror" pass and the water
// that samples it all run as in play. The scene "mirror" of `tools/render_shots` is `draw_mirror_scene`.
//
//   shots::add_mirror_scene(renderer);
//   frame(renderer, shots::mirror_input(256, 256));
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstdint>

namespace ov_render::shots {

// The box: x, y and z from `lo` to `hi` (render space); its bottom lies under the water at level 0.
inline constexpr Vec3 kMirrorBoxLo{-2.0f, -2.0f, -32.0f};
inline constexpr Vec3 kMirrorBoxHi{2.0f, 8.0f, -28.0f};
inline constexpr Vec3 kMirrorEye{0.0f, 4.0f, 0.0f};

// Installs the world passes when they are not yet, then the pond's ground chunks, the box's solids on the
// chunk under it and the pond's water chunk.
void add_mirror_scene(Renderer& renderer);

// The frame input of width × height: from `kMirrorEye` towards the box's foot, the ground light of
// `ground_input`.
FrameInput mirror_input(std::uint32_t width, std::uint32_t height);

// The scene "mirror": `add_mirror_scene` and one frame; the picture is the renderer's "hdr scene".
void draw_mirror_scene(Renderer& renderer);

}  // namespace ov_render::shots
