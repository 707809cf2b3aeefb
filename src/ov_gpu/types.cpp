#include "ov_gpu/types.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_gpu {

std::string feature_names(Features features) {
  static constexpr std::array<std::pair<Features, std::string_view>, 6> kNames{{
      {Features::TextureCompressionBc, "texture-compression-bc"},
      {Features::TextureCompressionAstc, "texture-compression-astc"},
      {Features::TextureCompressionEtc2, "texture-compression-etc2"},
      {Features::TimestampQuery, "timestamp-query"},
      {Features::TimestampQueryInsideEncoders, "timestamp-query-inside-encoders"},
      {Features::TimestampQueryInsidePasses, "timestamp-query-inside-passes"},
  }};
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if (!any(features & bit)) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::uint32_t texel_bytes(TextureFormat format) {
  switch (format) {
    case TextureFormat::Undefined: return 0;
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rg8Unorm:
    case TextureFormat::R16Float: return 2;
    case TextureFormat::Rg16Float:
    case TextureFormat::R32Uint:
    case TextureFormat::R32Float:
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgba8UnormSrgb:
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb:
    case TextureFormat::Depth32Float: return 4;
    case TextureFormat::Rg32Float:
    case TextureFormat::Rgba16Float: return 8;
    case TextureFormat::Rgba32Float: return 16;
  }
  ov_base::fatal("ov_gpu: unknown texture format");
}

bool is_depth(TextureFormat format) { return format == TextureFormat::Depth32Float; }

TextureFormat srgb_form(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Unorm: return TextureFormat::Rgba8UnormSrgb;
    case TextureFormat::Bgra8Unorm: return TextureFormat::Bgra8UnormSrgb;
    default: return format;
  }
}

TextureFormat linear_form(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8UnormSrgb: return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8UnormSrgb: return TextureFormat::Bgra8Unorm;
    default: return format;
  }
}

std::string_view format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::Undefined: return "Undefined";
    case TextureFormat::R8Unorm: return "R8Unorm";
    case TextureFormat::Rg8Unorm: return "Rg8Unorm";
    case TextureFormat::R16Float: return "R16Float";
    case TextureFormat::Rg16Float: return "Rg16Float";
    case TextureFormat::R32Uint: return "R32Uint";
    case TextureFormat::R32Float: return "R32Float";
    case TextureFormat::Rg32Float: return "Rg32Float";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
    case TextureFormat::Rgba32Float: return "Rgba32Float";
    case TextureFormat::Depth32Float: return "Depth32Float";
  }
  ov_base::fatal("ov_gpu: unknown texture format");
}

std::string_view reason_name(DeviceLostReason reason) {
  switch (reason) {
    case DeviceLostReason::Unknown: return "Unknown";
    case DeviceLostReason::Destroyed: return "Destroyed";
  }
  ov_base::fatal("ov_gpu: unknown device-lost reason");
}

std::optional<std::string> Limits::first_refused(const Limits& requested, const Limits& allowed) {
#define OV_GPU_MAX(field)                                                                                  \
  if (requested.field > allowed.field) {                                                                   \
    return fmt::format(#field ": asked {}, the adapter allows {}", requested.field, allowed.field);         \
  }
#define OV_GPU_MIN(field)                                                                                  \
  if (requested.field < allowed.field) {                                                                   \
    return fmt::format(#field ": asked {}, the adapter needs at least {}", requested.field, allowed.field); \
  }
  OV_GPU_MAX(max_texture_dimension_1d)
  OV_GPU_MAX(max_texture_dimension_2d)
  OV_GPU_MAX(max_texture_dimension_3d)
  OV_GPU_MAX(max_texture_array_layers)
  OV_GPU_MAX(max_bind_groups)
  OV_GPU_MAX(max_bindings_per_bind_group)
  OV_GPU_MAX(max_dynamic_uniform_buffers_per_pipeline_layout)
  OV_GPU_MAX(max_dynamic_storage_buffers_per_pipeline_layout)
  OV_GPU_MAX(max_sampled_textures_per_shader_stage)
  OV_GPU_MAX(max_samplers_per_shader_stage)
  OV_GPU_MAX(max_storage_buffers_per_shader_stage)
  OV_GPU_MAX(max_storage_textures_per_shader_stage)
  OV_GPU_MAX(max_uniform_buffers_per_shader_stage)
  OV_GPU_MAX(max_uniform_buffer_binding_size)
  OV_GPU_MAX(max_storage_buffer_binding_size)
  OV_GPU_MIN(min_uniform_buffer_offset_alignment)
  OV_GPU_MIN(min_storage_buffer_offset_alignment)
  OV_GPU_MAX(max_vertex_buffers)
  OV_GPU_MAX(max_buffer_size)
  OV_GPU_MAX(max_vertex_attributes)
  OV_GPU_MAX(max_vertex_buffer_array_stride)
  OV_GPU_MAX(max_color_attachments)
  OV_GPU_MAX(max_compute_workgroup_storage_size)
  OV_GPU_MAX(max_compute_invocations_per_workgroup)
  OV_GPU_MAX(max_compute_workgroup_size_x)
  OV_GPU_MAX(max_compute_workgroup_size_y)
  OV_GPU_MAX(max_compute_workgroup_size_z)
  OV_GPU_MAX(max_compute_workgroups_per_dimension)
#undef OV_GPU_MAX
#undef OV_GPU_MIN
  return std::nullopt;
}

}  // namespace ov_gpu
