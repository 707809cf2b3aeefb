// This file defines shader composition: the prelude every scene shader starts with (the view text, the
// indoor text and the lighting text, always in that order), `compose_shader`, which puts the prelude in
// front of a pass's snippets, and the two group-0 layouts the prelude's declarations are bound through.
//
// Shaders are GLSL. The GPU layer puts "#version 460" and the stage's macro in front of every module's
// text, so no text here starts with a version line. The C++ twins of the prelude's blocks are in
// `shader_blocks.hpp`; the snippets several passes share are in `shader_snippets.hpp`.
//
// The view text compiles on its own (velocity and hull-mask passes use it alone); the indoor text needs
// nothing of it; the lighting text may use both.
#pragma once

#include "ov_gpu/device.hpp"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace ov_render {

// The `View` block at group 0 binding 0, the group-0 textures and samplers of bindings 1 to 9 and 11, and
// the view-side helpers `ov_mip_bias` and `ov_grad_scale`.
std::string_view view_text();
// The interiors' sizes (`INDOOR_BUILDINGS`, `INDOOR_ROOMS`, `INDOOR_OPENINGS`, `INDOOR_FLAMES`) and the
// `Indoors` block at group 0 binding 10.
std::string_view indoor_text();
// `INV_PI`; the lighting model joins it with the shading and shadow functions.
std::string_view lighting_text();

// The prelude followed by each snippet in order, with nothing between texts, made in one allocation of the
// exact length. An empty list of snippets is a caller's fault and stops the program.
std::string compose_shader(std::span<const std::string_view> snippets);
inline std::string compose_shader(std::initializer_list<std::string_view> snippets) {
  return compose_shader(std::span<const std::string_view>(snippets.begin(), snippets.size()));
}

// "frame view": group 0 of every scene pipeline, the twelve bindings the view and indoor texts declare.
// `also` adds stages to every binding's visibility (tests run the prelude in compute shaders).
ov_gpu::BindGroupLayout frame_view_layout(const ov_gpu::Device& device,
                                          ov_gpu::ShaderStage also = ov_gpu::ShaderStage::None);
// "shadow caster view": group 0 of shadow pipelines, the `View` block alone; casters read nothing else.
ov_gpu::BindGroupLayout shadow_caster_view_layout(const ov_gpu::Device& device);

}  // namespace ov_render
