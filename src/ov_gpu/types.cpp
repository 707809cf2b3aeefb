/*
 * Answers questions about the GPU layer's plain values: the size, block shape, needed feature,
 * sRGB twin and name of a texture format, the names of features and loss reasons, and whether
 * requested limits fit the allowed ones. The functions are switches or tables over the enums and
 * keep no state. `block_side` builds on `required_format_feature`, so the grouping of compressed
 * formats is kept there. A new format has to be entered in several of these switches, and those
 * with a `default` accept a forgotten one silently.
 */
#include "ov_gpu/types.hpp"

#include "ov_base/fatal.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_gpu {

// Names come out in table order, whatever order the flags were combined in: `TimestampQuery |
// TextureCompressionBc` gives "texture-compression-bc, timestamp-query". `None` gives an empty
// string, and a bit without a row in the table is left out without notice, so a new feature needs
// a row and a larger array size.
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

// For compressed formats the result only makes sense together with `block_side`. A Bc7 row 256
// texels wide is 256 / 4 = 64 blocks of 16 bytes, so 1024 bytes; the same width in Astc8x8 is 32
// blocks, so 512 bytes. The switch has no `default`, which lets a compiler warn about an
// enumerator that was not added; a value outside the enum ends in `fatal`.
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
    case TextureFormat::Rg32Sint:
    case TextureFormat::Rgba16Float:
    case TextureFormat::Bc1RgbaUnorm:
    case TextureFormat::Bc1RgbaUnormSrgb:
    case TextureFormat::Etc2Rgb8Unorm:
    case TextureFormat::Etc2Rgb8UnormSrgb:
    case TextureFormat::EacR11Unorm: return 8;
    case TextureFormat::Rgba32Float:
    case TextureFormat::Bc5RgUnorm:
    case TextureFormat::Bc5RgSnorm:
    case TextureFormat::Bc7RgbaUnorm:
    case TextureFormat::Bc7RgbaUnormSrgb:
    case TextureFormat::Etc2Rgba8Unorm:
    case TextureFormat::Etc2Rgba8UnormSrgb:
    case TextureFormat::EacRg11Unorm:
    case TextureFormat::Astc4x4Unorm:
    case TextureFormat::Astc4x4UnormSrgb:
    case TextureFormat::Astc8x8Unorm:
    case TextureFormat::Astc8x8UnormSrgb: return 16;
  }
  ov_base::fatal("ov_gpu: unknown texture format");
}

// Derives the side from the feature the format needs: no feature means single texels, and the BC
// and ETC2 formats listed here all use 4 by 4 blocks. Only ASTC varies, so another ASTC block size
// must be told apart here, or it would be reported as 4. `Undefined` needs no feature and gives 1,
// although its `texel_bytes` is 0.
std::uint32_t block_side(TextureFormat format) {
  switch (required_format_feature(format)) {
    case Features::None: return 1;
    case Features::TextureCompressionAstc:
      return format == TextureFormat::Astc8x8Unorm || format == TextureFormat::Astc8x8UnormSrgb ? 8 : 4;
    default: return 4;
  }
}

// A compressed format missing from these cases would fall to `default` and pass as uncompressed:
// no feature would be asked for, and `block_side` would give 1.
Features required_format_feature(TextureFormat format) {
  switch (format) {
    case TextureFormat::Bc1RgbaUnorm:
    case TextureFormat::Bc1RgbaUnormSrgb:
    case TextureFormat::Bc5RgUnorm:
    case TextureFormat::Bc5RgSnorm:
    case TextureFormat::Bc7RgbaUnorm:
    case TextureFormat::Bc7RgbaUnormSrgb: return Features::TextureCompressionBc;
    case TextureFormat::Etc2Rgb8Unorm:
    case TextureFormat::Etc2Rgb8UnormSrgb:
    case TextureFormat::Etc2Rgba8Unorm:
    case TextureFormat::Etc2Rgba8UnormSrgb:
    case TextureFormat::EacR11Unorm:
    case TextureFormat::EacRg11Unorm: return Features::TextureCompressionEtc2;
    case TextureFormat::Astc4x4Unorm:
    case TextureFormat::Astc4x4UnormSrgb:
    case TextureFormat::Astc8x8Unorm:
    case TextureFormat::Astc8x8UnormSrgb: return Features::TextureCompressionAstc;
    default: return Features::None;
  }
}

// Depth32Float is the only depth format in the enum; another one would have to be added here by
// hand.
bool is_depth(TextureFormat format) { return format == TextureFormat::Depth32Float; }

// Formats that are already sRGB take the `default` and come back unchanged, so applying this twice
// does no harm. So do formats without a twin, such as R8Unorm or Bc5RgUnorm; a caller that needs
// sRGB has to compare the result with what it passed in.
TextureFormat srgb_form(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Unorm: return TextureFormat::Rgba8UnormSrgb;
    case TextureFormat::Bgra8Unorm: return TextureFormat::Bgra8UnormSrgb;
    case TextureFormat::Bc1RgbaUnorm: return TextureFormat::Bc1RgbaUnormSrgb;
    case TextureFormat::Bc7RgbaUnorm: return TextureFormat::Bc7RgbaUnormSrgb;
    case TextureFormat::Etc2Rgb8Unorm: return TextureFormat::Etc2Rgb8UnormSrgb;
    case TextureFormat::Etc2Rgba8Unorm: return TextureFormat::Etc2Rgba8UnormSrgb;
    case TextureFormat::Astc4x4Unorm: return TextureFormat::Astc4x4UnormSrgb;
    case TextureFormat::Astc8x8Unorm: return TextureFormat::Astc8x8UnormSrgb;
    default: return format;
  }
}

// Mirrors `srgb_form` pair for pair, so a new sRGB format belongs in both switches. Two formats
// that differ only in sRGB encoding have the same linear form, which makes it usable for comparing
// them.
TextureFormat linear_form(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8UnormSrgb: return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8UnormSrgb: return TextureFormat::Bgra8Unorm;
    case TextureFormat::Bc1RgbaUnormSrgb: return TextureFormat::Bc1RgbaUnorm;
    case TextureFormat::Bc7RgbaUnormSrgb: return TextureFormat::Bc7RgbaUnorm;
    case TextureFormat::Etc2Rgb8UnormSrgb: return TextureFormat::Etc2Rgb8Unorm;
    case TextureFormat::Etc2Rgba8UnormSrgb: return TextureFormat::Etc2Rgba8Unorm;
    case TextureFormat::Astc4x4UnormSrgb: return TextureFormat::Astc4x4Unorm;
    case TextureFormat::Astc8x8UnormSrgb: return TextureFormat::Astc8x8Unorm;
    default: return format;
  }
}

// The views point at string literals, so they stay valid for the whole run and need no copy.
// `Undefined` has a name too; only a value outside the enum reaches `fatal`.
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
    case TextureFormat::Rg32Sint: return "Rg32Sint";
    case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case TextureFormat::Rgba16Float: return "Rgba16Float";
    case TextureFormat::Rgba32Float: return "Rgba32Float";
    case TextureFormat::Depth32Float: return "Depth32Float";
    case TextureFormat::Bc1RgbaUnorm: return "Bc1RgbaUnorm";
    case TextureFormat::Bc1RgbaUnormSrgb: return "Bc1RgbaUnormSrgb";
    case TextureFormat::Bc5RgUnorm: return "Bc5RgUnorm";
    case TextureFormat::Bc5RgSnorm: return "Bc5RgSnorm";
    case TextureFormat::Bc7RgbaUnorm: return "Bc7RgbaUnorm";
    case TextureFormat::Bc7RgbaUnormSrgb: return "Bc7RgbaUnormSrgb";
    case TextureFormat::Etc2Rgb8Unorm: return "Etc2Rgb8Unorm";
    case TextureFormat::Etc2Rgb8UnormSrgb: return "Etc2Rgb8UnormSrgb";
    case TextureFormat::Etc2Rgba8Unorm: return "Etc2Rgba8Unorm";
    case TextureFormat::Etc2Rgba8UnormSrgb: return "Etc2Rgba8UnormSrgb";
    case TextureFormat::EacR11Unorm: return "EacR11Unorm";
    case TextureFormat::EacRg11Unorm: return "EacRg11Unorm";
    case TextureFormat::Astc4x4Unorm: return "Astc4x4Unorm";
    case TextureFormat::Astc4x4UnormSrgb: return "Astc4x4UnormSrgb";
    case TextureFormat::Astc8x8Unorm: return "Astc8x8Unorm";
    case TextureFormat::Astc8x8UnormSrgb: return "Astc8x8UnormSrgb";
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

// Checks the limits one by one and returns at the first that fails, so later failures go
// unreported until that one is fixed. A value equal to the allowed one passes.
std::optional<std::string> Limits::first_refused(const Limits& requested, const Limits& allowed) {
// The macro expands to an `if` that returns from the enclosing function and reads its `requested`
// and `allowed`. `#field` turns the field's name into the start of the message, so the text cannot
// drift from the field compared.
#define OV_GPU_MAX(field)                                                                                  \
  if (requested.field > allowed.field) {                                                                   \
    return fmt::format(#field ": asked {}, the adapter allows {}", requested.field, allowed.field);         \
  }
// Alignments are compared the other way round, because a larger one is the easier demand. With 256
// allowed, asking for 512 passes, while asking for 64 gives "min_uniform_buffer_offset_alignment:
// asked 64, the adapter needs at least 256".
#define OV_GPU_MIN(field)                                                                                  \
  if (requested.field < allowed.field) {                                                                   \
    return fmt::format(#field ": asked {}, the adapter needs at least {}", requested.field, allowed.field); \
  }
  // The order follows the declaration of `Limits` and decides which failure is reported when
  // several limits are refused. A field added to `Limits` is not checked until it has a line here,
  // with the macro that fits its direction.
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
