/*
 * Joins fixed GLSL declarations with their functions, puts the result in front of a pass's own
 * GLSL, and builds the bind group layouts those declarations need. The three text accessors build
 * their string on the first call, and `compose_shader` copies from them for each shader. Binding
 * numbers and types stand twice, in the GLSL strings and in `frame_view_layout`, so a change to
 * one must be made in the other. The members of the uniform blocks are tied in the same way to the
 * C++ records uploaded into them.
 */
#include "ov_render/core/shader.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/core/internal/prelude_functions.hpp"

#include <algorithm>
#include <cstddef>

namespace ov_render {

namespace {

// Field for field the `View` of shader_blocks.hpp; std140 puts each where the C++ record has it.
// Texel loads of textures without a sampler (the land-shadow grid, ambient occlusion, the trails) need the
// samplerless texture functions; the view text comes first in every shader, where the line must stand.
constexpr std::string_view kViewText = R"(#extension GL_EXT_samplerless_texture_functions : require
struct View {
  mat4 view_proj;
  vec4 eye;
  vec4 sun_dir;
  vec4 sun_color;
  vec4 ambient;
  vec4 fog_color;
  vec4 params;
  vec4 ground_light;
  vec4 shade;
  vec4 light;
  vec4 rim_tint;
  vec4 through_tint;
  vec4 bounce_tint;
  vec4 foliage;
  vec4 foliage_to;
  vec4 floor_green;
  vec4 shadow;
  vec4 reach;
  vec4 origin;
  vec4 cloud_mask;
  mat4 cascade_mats[3];
  vec4 cascades[3];
  vec4 sky_horizon;
  vec4 sky_zenith;
  vec4 sky_twilight;
  vec4 sky_shape;
  vec4 sky_sun;
  vec4 sunward;
  vec4 haze;
  vec4 haze_lie;
  vec4 mist;
  vec4 mist_shape;
  vec4 valley;
  vec4 valley_look;
  vec4 cloud_form;
  vec4 cloud_slab;
  vec4 cloud_drift;
  vec4 cloud_life;
  vec4 cloud_light;
  vec4 cloud_light_dir;
  vec4 cloud_amb_top;
  vec4 cloud_amb_base;
  vec4 sky_glow;
  vec4 sky_moon;
  vec4 sky_disc;
  vec4 mood_sun;
  vec4 mood_sky;
  vec4 mood_ground;
  vec4 mood_shade;
  vec4 mood_foliage;
  vec4 mood_leaf_to;
  vec4 mood_turf;
  vec4 mood_earth;
  vec4 mood_floor;
  vec4 mood_bounce;
  vec4 mood_water;
  vec4 mood_shallow;
  vec4 mood_grade;
  vec4 mood_grade2;
  vec4 mood_grade3;
  vec4 sun_rays;
  vec4 cloud_weather;
  vec4 storm;
  vec4 storm_dir;
  vec4 storm_h;
  vec4 storm_dark;
  vec4 weather;
  vec4 flash;
  vec4 storm_flash;
  vec4 cloud_veil;
  vec4 cloud_veil_top;
  vec4 snow;
  vec4 trail;
  vec4 terrain_sun;
  vec4 terrain_sun2;
  vec4 terrain_fill[4];
  vec4 windows;
  vec4 windows2;
  vec4 lamps[8];
  vec4 lamp_colors[8];
  vec4 terrain_sun3;
  vec4 wake;
  mat4 prev_view_proj;
  mat4 inv_view_proj;
  vec4 motion;
  vec4 picture;
  vec4 shelter_n;
  vec4 shelter[64];
};
layout(std140, set = 0, binding = 0) uniform ViewBlock { View view; };
layout(set = 0, binding = 1) uniform texture2DArray shadow_map;
layout(set = 0, binding = 2) uniform samplerShadow shadow_cmp;
layout(set = 0, binding = 3) uniform texture2D cloud_mask_tex;
layout(set = 0, binding = 4) uniform sampler cloud_mask_samp;
layout(set = 0, binding = 5) uniform texture2D terrain_sun_tex;
layout(set = 0, binding = 6) uniform texture2D wake_surface_tex;
layout(set = 0, binding = 7) uniform texture2D wake_shore_tex;
layout(set = 0, binding = 8) uniform texture2D ao_tex;
layout(set = 0, binding = 9) uniform sampler shadow_point;
layout(set = 0, binding = 11) uniform texture2D trail_tex;
float ov_mip_bias() { return view.motion.w; }
// Explicit gradients scaled so that gradient sampling follows the mip bias of implicit sampling.
float ov_grad_scale() { return exp2(view.motion.w); }
)";

// The array lengths inside the block are written out as 8, 48 and 32, apart from the constants
// above them, so both must change together, along with the C++ `Indoors`. Every member is a
// four-component vector or an array of them, which std140 packs at 16 bytes an element without
// padding.
constexpr std::string_view kIndoorText = R"(const uint INDOOR_BUILDINGS = 8u;
const uint INDOOR_ROOMS = 48u;
const uint INDOOR_OPENINGS = 48u;
const uint INDOOR_FLAMES = 32u;
struct Indoors {
  uvec4 count;
  vec4 day;
  vec4 dim;
  vec4 place[8];
  vec4 reach[8];
  vec4 span[8];
  uvec4 index[8];
  vec4 room[48];
  vec4 room_y[48];
  vec4 open_at[48];
  vec4 open_dir[48];
  vec4 flame_at[32];
  vec4 flame_col[32];
};
layout(std140, set = 0, binding = 10) uniform IndoorsBlock { Indoors indoors; };
)";

constexpr std::string_view kLightingText = R"(const float INV_PI = 0.31830988;
)";

}  // namespace

// Each text is its declarations followed by its functions, joined once.
std::string_view view_text() {
  // A function-local static is built once, even when several threads make the first call, and is
  // not changed afterwards. The returned view therefore stays valid until the program's statics
  // are destroyed.
  static const std::string text = std::string(kViewText).append(internal::view_functions());
  return text;
}
std::string_view indoor_text() {
  static const std::string text = std::string(kIndoorText).append(internal::indoor_functions());
  return text;
}
std::string_view lighting_text() {
  static const std::string text = std::string(kLightingText).append(internal::lighting_functions());
  return text;
}

// Works in two passes over the same texts in the same order: the first adds up the lengths, the
// second copies. GLSL needs a name declared before its use, so a snippet may use the prelude and
// the snippets before it, but not those after it.
std::string compose_shader(std::span<const std::string_view> snippets) {
  if (snippets.empty()) ov_base::fatal("compose_shader: no snippets to compose");
  const std::string_view prelude[] = {view_text(), indoor_text(), lighting_text()};
  std::size_t length = 0;
  for (std::string_view text : prelude) length += text.size();
  for (std::string_view snippet : snippets) length += snippet.size();
  std::string out;
  // One allocation of the exact length, each text copied straight into it.
  out.resize_and_overwrite(length, [&](char* data, std::size_t) {
    char* at = data;
    for (std::string_view text : prelude) at = std::copy(text.begin(), text.end(), at);
    for (std::string_view snippet : snippets) at = std::copy(snippet.begin(), snippet.end(), at);
    // The returned value becomes the size of the string. It must not exceed the size asked for,
    // and every character below it must have been written, which holds because both passes walk
    // the same texts.
    return length;
  });
  return out;
}

// `also` is or-ed into both stage sets below, so it reaches each binding. Without it, bindings 7
// and 9 are visible to the fragment stage alone and the others to the vertex and fragment stages.
ov_gpu::BindGroupLayout frame_view_layout(const ov_gpu::Device& device, ov_gpu::ShaderStage also) {
  using ov_gpu::BindingType;
  const ov_gpu::ShaderStage kBoth = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment | also;
  const ov_gpu::ShaderStage kFragment = ov_gpu::ShaderStage::Fragment | also;
  // The depth array at 1 goes with the comparison sampler at 2. The textures at 5, 8 and 11 are
  // unfilterable, so a shader must fetch their texels or read them through the non-filtering
  // sampler at 9. Binding 10 is declared by the indoor text, the rest by the view text.
  return device.create_bind_group_layout(
      {"frame view",
       {
           {.binding = 0, .visibility = kBoth, .type = BindingType::UniformBuffer},
           {.binding = 1,
            .visibility = kBoth,
            .type = BindingType::SampledTexture,
            .view_dimension = ov_gpu::TextureViewDimension::D2Array,
            .sample_type = ov_gpu::TextureSampleType::Depth},
           {.binding = 2,
            .visibility = kBoth,
            .type = BindingType::Sampler,
            .sampler_type = ov_gpu::SamplerBindingType::Comparison},
           {.binding = 3, .visibility = kBoth, .type = BindingType::SampledTexture},
           {.binding = 4, .visibility = kBoth, .type = BindingType::Sampler},
           {.binding = 5,
            .visibility = kBoth,
            .type = BindingType::SampledTexture,
            .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
           {.binding = 6, .visibility = kBoth, .type = BindingType::SampledTexture},
           {.binding = 7, .visibility = kFragment, .type = BindingType::SampledTexture},
           {.binding = 8,
            .visibility = kBoth,
            .type = BindingType::SampledTexture,
            .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
           {.binding = 9,
            .visibility = kFragment,
            .type = BindingType::Sampler,
            .sampler_type = ov_gpu::SamplerBindingType::NonFiltering},
           {.binding = 10, .visibility = kBoth, .type = BindingType::UniformBuffer},
           {.binding = 11,
            .visibility = kBoth,
            .type = BindingType::SampledTexture,
            .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
       }});
}

// Caster shaders still carry the whole prelude, whose other bindings are declared but not used. A
// pipeline layout has to cover only what an entry point uses, so one entry is enough as long as a
// caster reads nothing but `view`.
ov_gpu::BindGroupLayout shadow_caster_view_layout(const ov_gpu::Device& device) {
  return device.create_bind_group_layout({"shadow caster view",
                                          {{.binding = 0,
                                            .visibility = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment,
                                            .type = ov_gpu::BindingType::UniformBuffer}}});
}

}  // namespace ov_render
