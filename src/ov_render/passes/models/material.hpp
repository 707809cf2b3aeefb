// This file defines the "model material" objects: `MaterialResources` (the bind group layout "model
// material" and the sampler "model textures" every model material uses, made once per device) and
// `material`, which the models presenter calls per material of a model it uploads.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/passes/models/slots.hpp"

#include <cstdint>

namespace ov_render::models {

// The 32-byte `Material` uniform of the model shader (group 1, binding 0).
struct MaterialUniform {
  Vec4 base_color{1.0f, 1.0f, 1.0f, 1.0f};  // RGBA factor
  // x alpha cut-off (0 unless alpha-tested), y 1 for blended materials, z 1 with a relief texture (relief
  // mapping runs from 0.5), w the look chosen by the caller (below 0.5 plain, then stone grain, stream
  // stone, ice).
  Vec4 params{};
};
static_assert(sizeof(MaterialUniform) == 32);

// The uniform's 32 bytes as the GPU reads them.
std::array<std::byte, 32> material_bytes(const MaterialUniform& uniform);

// What every model material binds besides its own uniform and textures.
struct MaterialResources {
  // "model material": 0 the uniform, 1 the base colour texture, 2 the sampler, 3 the relief texture; all
  // seen by the fragment stage, the textures filterable float 2D.
  ov_gpu::BindGroupLayout layout;
  // "model textures": repeat in u and v, clamp in w, linear filtering throughout, levels 0 to 32,
  // anisotropy 8 unless given.
  ov_gpu::Sampler sampler;
};

MaterialResources material_resources(const ov_gpu::Device& device, std::uint16_t anisotropy = 8);

// A model material over `base` and `relief` (the renderer's "flat normal" when the model has none): the
// uniform buffer "model material" made with `uniform`'s bytes and the bind group "model material".
// `pipeline_class` is one of `PipelineClass`; `variant` is passed through (the depth-prepass flag).
ModelMaterial material(const MaterialResources& resources, const ov_gpu::Device& device, const ov_gpu::Texture& base,
                       const ov_gpu::Texture& relief, const MaterialUniform& uniform, std::uint8_t pipeline_class,
                       std::uint8_t variant);

}  // namespace ov_render::models
