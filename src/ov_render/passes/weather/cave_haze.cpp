/*
 * Draws the cave haze and repeats its arithmetic on the processor. `cave_haze_pass` makes the
 * lasting objects, `upload_light` fills the map, and `bind` ties both to a scene depth; until
 * `bind` has run, `record_cave_haze` does nothing. For each recorded frame `haze_block` packs the
 * view into the uniform block that the shader reads. `haze_at` takes the same block and follows
 * the shader step by step, so a change to a constant or a test in one has to be made in the other.
 */
#include "ov_render/passes/weather/cave_haze.hpp"

#include "ov_base/log.hpp"
#include "ov_base/mat4.hpp"

#include <cmath>

namespace ov_render::cave_haze {
namespace {

// One text serves both stages, chosen by OV_VERTEX or OV_FRAGMENT. The block's members must keep
// the order of `Haze`: a 64-byte matrix and six 16-byte vectors, 160 bytes. Vertex indices 0, 1
// and 2 give the clip points (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
// viewport without a vertex buffer.
constexpr std::string_view kHazeText = R"(
layout(std140, set = 0, binding = 0) uniform HazeBlock {
  mat4 inv_view_proj; vec4 eye; vec4 rect; vec4 fill; vec4 sun; vec4 sun_dir; vec4 size;
} haze;
layout(set = 0, binding = 1) uniform texture2D scene_depth;
layout(set = 0, binding = 2) uniform texture2D cave_light;
layout(set = 0, binding = 3) uniform sampler cave_near;
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
bool haze_inside(vec3 p, out vec2 texel) {
  vec2 g = p.xz - haze.rect.xy;
  if (g.x < 0.0 || g.y < 0.0 || g.x >= haze.rect.z || g.y >= haze.rect.z) return false;
  texel = texelFetch(sampler2D(cave_light, cave_near), ivec2(floor(g)), 0).rg;
  return true;
}
float spill_air(vec3 p) {
  vec2 t;
  if (!haze_inside(p, t)) return 0.0;
  return p.y < t.y ? t.x : 0.0;
}
bool under_rock(vec3 p) {
  vec2 t;
  if (!haze_inside(p, t)) return false;
  return p.y < t.y;
}
void main() {
  colour = vec4(0.0);
  float d = texelFetch(sampler2D(scene_depth, cave_near), ivec2(gl_FragCoord.xy), 0).r;
  if (d <= 0.0) return;
  vec2 uv = gl_FragCoord.xy / haze.size.xy;
  vec4 w = haze.inv_view_proj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, d, 1.0);
  vec3 world = w.xyz / w.w;
  vec3 eye = haze.eye.xyz;
  if (!under_rock(world) && !(spill_air(eye) > 0.0)) return;
  vec3 ray = world - eye;
  float far = length(ray);
  float span = min(far, 40.0);
  float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  float sum = 0.0;
  for (int k = 0; k < 12; ++k) sum += spill_air(eye + ray * ((float(k) + jitter) / 12.0 * span / max(far, 0.001)));
  float amount = sum / 12.0 * (1.0 - exp(-0.08 * span));
  if (amount <= 0.0) return;
  float toward = pow(max(dot(ray / max(far, 0.001), haze.sun_dir.xyz), 0.0), 6.0);
  colour = vec4((haze.fill.rgb * 0.1 + haze.sun.rgb * (0.04 + 0.4 * toward)) * amount, 0.0);
}
#endif
)";

// `inside` keeps a point off the map apart from a texel that really holds zeros.
struct Lookup {
  bool inside = false;
  LightTexel texel{};
};

// Finds the texel under a point by dropping the fractions of its distance from the corner. With
// 256 texels a row, an offset of x 3.7, z 2.2 reads index 2 × 256 + 3 = 515.
Lookup look_up(const Haze& h, std::span<const LightTexel> light, const Vec3& p) {
  const float gx = p[0] - h.rect[0];
  const float gz = p[2] - h.rect[1];
  // The lower edges belong to the map and the upper ones do not. Written as a negated test it also
  // turns NaN away, which, like a negative number, must not reach the casts to an unsigned index.
  if (!(gx >= 0.0f && gz >= 0.0f && gx < h.rect[2] && gz < h.rect[2])) return {};
  const auto i = static_cast<std::size_t>(gz) * kMapSize + static_cast<std::size_t>(gx);
  // Guards against a span shorter than the full map, since `haze_at` accepts a span of any length.
  if (i >= light.size()) return {};
  return {true, light[i]};
}

// Light counts only strictly below the ceiling height; a point at or above it, or off the map,
// gives 0.
float spill_air(const Haze& h, std::span<const LightTexel> light, const Vec3& p) {
  const Lookup l = look_up(h, light, p);
  return l.inside && p[1] < l.texel[1] ? l.texel[0] : 0.0f;
}

// Unlike `spill_air` this ignores the light value, so a point in a dark cave is still under rock.
bool under_rock(const Haze& h, std::span<const LightTexel> light, const Vec3& p) {
  const Lookup l = look_up(h, light, p);
  return l.inside && p[1] < l.texel[1];
}

// Rounds down as GLSL's `fract` does, so -0.25 gives 0.75 and not -0.25.
float haze_fract(float v) { return v - std::floor(v); }

}  // namespace

std::string_view cave_haze_text() { return kHazeText; }

// Makes everything except the bind group, which needs the scene depth. `active` stays false, so
// the pass draws nothing until it is set.
CaveHazePass cave_haze_pass(const ov_gpu::Device& device) {
  CaveHazePass p;
  using ov_gpu::BindingType;
  using ov_gpu::ShaderStage;
  // The binding numbers have to agree with the shader text and with `bind`. Both textures are
  // declared unfilterable and the sampler non-filtering, which suffices because the shader reads
  // single texels with `texelFetch`.
  p.layout = device.create_bind_group_layout(
      {"cave haze",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler,
         .sampler_type = ov_gpu::SamplerBindingType::NonFiltering}}});
  p.haze = device.create_buffer({"cave haze", sizeof(Haze), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  p.light = device.create_texture({"cave haze light",
                                   {kMapSize, kMapSize, 1},
                                   1,
                                   1,
                                   ov_gpu::TextureFormat::Rg32Float,
                                   // A copy source too, so the map can be read back.
                                   ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::CopySrc |
                                       ov_gpu::TextureUsage::TextureBinding});
  p.light_view = p.light.create_view();
  ov_gpu::RenderPipelineDescriptor d;
  d.label = "cave haze";
  d.layout = device.create_pipeline_layout({"cave haze", {p.layout}});
  d.module = device.create_shader_module("cave_haze.wgsl", std::string(kHazeText));
  // One plus one adds the haze to the colour already in the target. The write mask below leaves
  // out alpha, so the scene's own alpha survives.
  const ov_gpu::BlendComponent add{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Add};
  d.targets = {{ov_gpu::TextureFormat::Rgba16Float, false, ov_gpu::BlendState{add, add},
                ov_gpu::ColorWrites::Red | ov_gpu::ColorWrites::Green | ov_gpu::ColorWrites::Blue}};
  p.pipeline = device.create_render_pipeline(d);
  return p;
}

// A refused map writes nothing, so the texture keeps its earlier contents.
bool upload_light(CaveHazePass& pass, const ov_gpu::Queue& queue, std::span<const LightTexel> texels) {
  if (texels.size() != kTexels) {
    ov_base::log(ov_base::LogLevel::Warn, "ov_render::cave_haze", "cave haze map of {} texels refused (not {})",
                 texels.size(), kTexels);
    return false;
  }
  // A texel is two 32-bit floats, 8 bytes, which makes a row 256 × 8 = 2048 bytes.
  timing::write_texture(queue, {pass.light}, std::as_bytes(texels), {0, kMapSize * 8, kMapSize}, {kMapSize, kMapSize, 1});
  return true;
}

// The group refers to the given depth view, so a new view needs a new call. `active` and
// `bound_to` are left unchanged.
void bind(CaveHazePass& pass, const ov_gpu::Device& device, const ov_gpu::TextureView& scene_depth) {
  pass.group = device.create_bind_group({"cave haze",
                                         pass.layout,
                                         {{.binding = 0, .buffer = pass.haze},
                                          {.binding = 1, .view = scene_depth},
                                          {.binding = 2, .view = pass.light_view},
                                          {.binding = 3, .sampler = device.create_sampler({"cave haze"})}}});
}

// `corner` must be in the same render space as the eye, because the lookups subtract it from
// positions rebuilt from `inv_view_proj`. Width and height must not be zero: pixel positions are
// divided by them.
Haze haze_block(const View& view, std::array<float, 2> corner, std::uint32_t width, std::uint32_t height) {
  Haze h;
  h.inv_view_proj = view.inv_view_proj;
  h.eye = {view.eye[0], view.eye[1], view.eye[2], 0.0f};
  h.rect = {corner[0], corner[1], static_cast<float>(kMapSize), 1.0f};
  h.fill = {view.ambient[0], view.ambient[1], view.ambient[2], 0.0f};
  h.sun = {view.sun_color[0], view.sun_color[1], view.sun_color[2], 0.0f};
  h.sun_dir = {view.sun_dir[0], view.sun_dir[1], view.sun_dir[2], 0.0f};
  h.size = {static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f};
  return h;
}

void record_cave_haze(CaveHazePass& pass, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
                      const View& view, bool sky_hidden, timing::GpuTimer* timer, const ov_gpu::TextureView& scene,
                      std::uint32_t width, std::uint32_t height) {
  // Returns before the block is written or a timer scope begun, so a skipped frame leaves the
  // encoder untouched.
  if (sky_hidden || !pass.active || pass.group.impl() == nullptr) return;
  const Haze h = haze_block(view, pass.corner, width, height);
  timing::write_buffer(queue, pass.haze, 0, std::as_bytes(std::span(&h, 1)));
  // The target is loaded, not cleared, because the blend adds to the scene already drawn there.
  ov_gpu::RenderPass rp = encoder.begin_render_pass(
      {"cave haze", {{scene, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, {}}}, std::nullopt,
       timing::scope_begin(timer, "cave haze")});
  // The viewport has the same size as the block's `size`, so dividing a pixel position by it stays
  // within 0 to 1.
  rp.set_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
  timing::set_pipeline(rp, pass.pipeline);
  timing::set_bind_group(rp, 0, pass.group);
  timing::draw(rp, 0, 3, 0, 1);
  rp.end();
}

Vec3 haze_at(const Haze& h, std::span<const LightTexel> light, float x, float y, float depth) {
  // Depth 0 or less means there is no surface to march to; the negated form rejects NaN too.
  if (!(depth > 0.0f)) return {};
  const float u = x / h.size[0];
  const float v = y / h.size[1];
  // Pixel rows count downwards while clip y points up, hence the flip: y = 0 becomes 1 and the
  // bottom edge -1.
  const Vec4 w = ov_base::mat4_apply(h.inv_view_proj, {2.0f * u - 1.0f, 1.0f - 2.0f * v, depth, 1.0f});
  const Vec3 world{w[0] / w[3], w[1] / w[3], w[2] / w[3]};
  const Vec3 eye{h.eye[0], h.eye[1], h.eye[2]};
  // Work goes on if the surface is under rock or the eye stands in lit air. The second test keeps
  // the haze for someone looking out of a cave at open ground.
  if (!under_rock(h, light, world) && !(spill_air(h, light, eye) > 0.0f)) return {};
  const Vec3 ray{world[0] - eye[0], world[1] - eye[1], world[2] - eye[2]};
  const float far = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
  const float span = std::min(far, 40.0f);
  // The offset depends on the pixel alone and lies in [0, 1), so neighbouring pixels sample
  // different distances and the same pixel repeats its result.
  const float jitter = haze_fract(52.9829189f * haze_fract(x * 0.06711056f + y * 0.00583715f));
  float sum = 0.0f;
  for (int k = 0; k < 12; ++k) {
    // `ray` is as long as `far`, so `t` is a fraction of it. For a surface 100 m away the span is
    // 40 m, and the taps lie 3.33 m apart within the first 0.4 of the ray. The floor of 0.001
    // avoids dividing by zero when the surface is at the eye.
    const float t = (static_cast<float>(k) + jitter) / 12.0f * span / std::max(far, 0.001f);
    sum += spill_air(h, light, {eye[0] + ray[0] * t, eye[1] + ray[1] * t, eye[2] + ray[2] * t});
  }
  // The mean light is weighted by the length marched: a span of 5 m lets through about 0.33 of it,
  // the full 40 m about 0.96.
  const float amount = sum / 12.0f * (1.0f - std::exp(-0.08f * span));
  if (!(amount > 0.0f)) return {};
  const float f = std::max(far, 0.001f);
  // Without the clamp to 0, the even power below would make a ray pointing away from the sun glow
  // as strongly as one towards it.
  const float c = std::max((ray[0] * h.sun_dir[0] + ray[1] * h.sun_dir[1] + ray[2] * h.sun_dir[2]) / f, 0.0f);
  const float toward = std::pow(c, 6.0f);
  Vec3 out{};
  // The sun's share runs from 0.04 across or away from the sun to 0.44 straight towards it; the
  // power keeps the peak narrow, as a cosine of 0.5 yields only about 0.016.
  for (int k = 0; k < 3; ++k) out[k] = (h.fill[k] * 0.1f + h.sun[k] * (0.04f + 0.4f * toward)) * amount;
  return out;
}

}  // namespace ov_render::cave_haze
