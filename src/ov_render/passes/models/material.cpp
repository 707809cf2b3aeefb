/*
 * Turns a material's factors and textures into a bind group the model pipelines can use.
 * `material_resources` has to run first, because its layout and sampler go into the group that
 * `material` builds. `material` packs the uniform with `material_bytes`, writes it into a mapped
 * buffer and ties that buffer to the two texture views.
 */
#include "ov_render/passes/models/material.hpp"

#include "ov_render/core/pictures.hpp"

#include <cstring>

namespace ov_render::models {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;

// `base_color` fills bytes 0 to 15 and `params` bytes 16 to 31, so `params.x` starts at byte 16
// and `params.w` at byte 28.
std::array<std::byte, 32> material_bytes(const MaterialUniform& uniform) {
  std::array<std::byte, 32> bytes{};
  std::memcpy(bytes.data(), uniform.base_color.data(), 16);
  std::memcpy(bytes.data() + 16, uniform.params.data(), 16);
  return bytes;
}

MaterialResources material_resources(const ov_gpu::Device& device, std::uint16_t anisotropy) {
  MaterialResources resources;
  ov_gpu::BindGroupLayoutDescriptor layout{"model material", {}};
  layout.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer});
  layout.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture});
  layout.entries.push_back({.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler});
  layout.entries.push_back({.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture});
  resources.layout = device.create_bind_group_layout(layout);
  resources.sampler = picture_sampler(device, "model textures", anisotropy);
  return resources;
}

ModelMaterial material(const MaterialResources& resources, const ov_gpu::Device& device, const ov_gpu::Texture& base,
                       const ov_gpu::Texture& relief, const MaterialUniform& uniform, std::uint8_t pipeline_class,
                       std::uint8_t variant) {
  ModelMaterial made;
  made.pipeline_class = pipeline_class;
  made.variant = variant;
  // Made with its contents: a uniform buffer no later write reaches.
  made.uniform = device.create_buffer({"model material", 32, ov_gpu::BufferUsage::Uniform, true});
  // The buffer is created mapped, so the bytes go in directly without a queue write; it has to be
  // unmapped before the GPU may use it.
  const auto bytes = material_bytes(uniform);
  std::memcpy(made.uniform.mapped_range(0, 32).data(), bytes.data(), bytes.size());
  made.uniform.unmap();
  // The group must fill all four bindings of the layout, so a relief view is bound even when
  // `params.z` turns relief off.
  ov_gpu::BindGroupDescriptor group{"model material", resources.layout, {}};
  group.entries.push_back({.binding = 0, .buffer = made.uniform});
  group.entries.push_back({.binding = 1, .view = base.create_view()});
  group.entries.push_back({.binding = 2, .sampler = resources.sampler});
  group.entries.push_back({.binding = 3, .view = relief.create_view()});
  made.bind_group = device.create_bind_group(group);
  return made;
}

}  // namespace ov_render::models
