/*
 * Draws rain shafts, mist, near rain and snow as blended passes over the HDR scene.
 * weather_passes() builds the layouts, buffers, bind groups and pipelines once; after that the
 * states inside WeatherPasses are replaced from outside, and the record functions read them. Each
 * record function returns false when its state has nothing to show; otherwise it uploads the whole
 * block, opens its own scene pass and draws. There are no vertex buffers: the shaders find the
 * item and the corner from gl_VertexIndex, so vertex counts and block layouts must agree between
 * the C++ and the shader text.
 */
#include "ov_render/passes/weather/rain_passes.hpp"

#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/timing.hpp"

#include <atomic>
#include <span>
#include <string>
#include <utility>

namespace ov_render::weather {
namespace {

// Six vertices make a shaft: vertex 13 is shaft 2, corner (1, 0). The quad turns about the
// vertical to face the eye, and max(dist, 1.0) avoids a division by zero when the eye stands on
// its axis. The lean is nil at the top, b.x, and greatest at the foot. Opacity fades in from 1600
// to 2880 and out from 18200 to 26000, so a shaft at distance 1000 is not seen. The arrays hold 28
// shafts, which bounds the count that may be drawn.
constexpr std::string_view kShaftsText = R"(
layout(set = 1, binding = 1) uniform texture2D noise_tex;
layout(set = 1, binding = 2) uniform sampler noise_samp;
layout(std430, set = 2, binding = 0) readonly buffer ShaftsData {
  vec4 color; vec4 dark; vec4 haze; vec4 lean; vec4 a[28]; vec4 b[28];
} shafts;
const float NEAR = 1600.0;
const float FAR = 26000.0;
#ifdef OV_VERTEX
layout(location = 0) out vec2 shaft_uv;
layout(location = 1) flat out vec4 shaft_a;
layout(location = 2) flat out vec4 shaft_b;
layout(location = 3) out float shaft_dist;
void main() {
  int k = gl_VertexIndex / 6;
  int ci = int[6](0, 1, 2, 0, 2, 3)[gl_VertexIndex % 6];
  vec2 corner = vec2[4](vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(-1.0, 1.0))[ci];
  vec4 a = shafts.a[k], b = shafts.b[k];
  vec2 to = a.xy - view.eye.xz;
  float dist = length(to);
  vec2 side = vec2(-to.y, to.x) / max(dist, 1.0);
  float y = mix(b.y, b.x, corner.y);
  vec2 xz = a.xy + side * corner.x * a.z + shafts.lean.xy * (b.x - y);
  shaft_uv = corner;
  shaft_a = a;
  shaft_b = b;
  shaft_dist = dist;
  gl_Position = view.view_proj * vec4(xz.x, y, xz.y, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in vec2 shaft_uv;
layout(location = 1) flat in vec4 shaft_a;
layout(location = 2) flat in vec4 shaft_b;
layout(location = 3) in float shaft_dist;
layout(location = 0) out vec4 shaft_out;
void main() {
  float time = shafts.color.w;
  float height = shaft_b.x - shaft_b.y;
  float seed = shaft_b.w;
  float wander = textureLod(sampler2D(noise_tex, noise_samp), vec2(seed, shaft_uv.y * height / 2600.0 - 0.004 * time), 0.0).r - 0.5;
  float body = 1.0 - smoothstep(0.25, 1.0, abs(shaft_uv.x + 0.5 * wander));
  float streak = textureLod(sampler2D(noise_tex, noise_samp),
                            vec2(shaft_uv.x * shaft_a.z / 900.0 + 7.0 * seed, shaft_uv.y * height / 9000.0 - 0.06 * time), 0.0).b;
  float opacity = body * (0.55 + 0.7 * streak) * shaft_a.w * (1.0 - smoothstep(0.82, 1.0, shaft_uv.y)) *
                  mix(shafts.dark.w, 1.0, smoothstep(0.0, 0.25, shaft_uv.y)) * smoothstep(NEAR, 2880.0, shaft_dist) *
                  (1.0 - smoothstep(18200.0, FAR, shaft_dist));
  float darkness = shaft_b.z;
  vec3 colour = mix(shafts.color.rgb, shafts.dark.rgb, darkness);
  float f = 1.0 - exp(-0.55 * shaft_dist * max(view.haze.y, 0.00004));
  float keep = mix(0.6, 0.3, smoothstep(0.6, 0.9, darkness));
  colour = mix(colour, shafts.haze.rgb, 0.7 * f * keep);
  opacity *= 1.0 - 0.55 * f * keep;
  if (opacity < 0.004) discard;
  shaft_out = vec4(colour, opacity);
}
#endif
)";

// The first 168 quads are puffs, seven to a bank, and parts follow: vertex 1014 is quad 169, so
// part 1. Bank opacities are packed four to a vector, so bank 5 reads alpha[1][1]. A bank with no
// opacity has its vertices put at one point outside the clip volume. A puff drifts with the wind
// and jumps back when its cycle wraps; life is zero at both ends of the cycle, which hides the
// jump. The tiny offsets inside normalize keep it from getting a zero vector. mist_more.w tells
// the fragment shader which kind it has.
constexpr std::string_view kMistText = R"(
layout(std430, set = 1, binding = 0) readonly buffer MistData {
  vec4 banks[24]; vec4 alpha[6]; vec4 puffs[168]; vec4 color; vec4 wind;
  vec4 parts[256]; vec4 part_color[256]; vec4 part_ground[256];
} mist;
const int MAX_BANKS = 24;
const int PUFFS = 7;
const float DRIFT_SPEED = 0.35;
#ifdef OV_VERTEX
layout(location = 0) out vec2 mist_corner;
layout(location = 1) out vec3 mist_ray;
layout(location = 2) flat out vec4 mist_colour;  // rgb, opacity
layout(location = 3) flat out vec4 mist_more;    // ground, glow, seed, 1 for a part
layout(location = 4) out float mist_fog;
void main() {
  int q = gl_VertexIndex / 6;
  int v = int[6](0, 1, 2, 0, 2, 3)[gl_VertexIndex % 6];
  vec2 corner = vec2(v == 0 || v == 3 ? -1.0 : 1.0, v < 2 ? -1.0 : 1.0);
  vec3 eye = view.eye.xyz;
  vec3 p;
  mist_corner = corner;
  if (q < MAX_BANKS * PUFFS) {
    int s = q / PUFFS;
    float alpha = mist.alpha[s / 4][s % 4];
    if (alpha <= 0.0) {
      gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
      mist_colour = vec4(0.0);
      mist_more = vec4(0.0);
      mist_ray = vec3(0.0, 1.0, 0.0);
      mist_fog = 0.0;
      return;
    }
    vec4 bank = mist.banks[s];
    vec4 puff = mist.puffs[q];
    float r = bank.w;
    float span = 1.2 * r;
    float cycle = fract(mist.color.w * DRIFT_SPEED / span + puff.w);
    vec2 at = bank.xz + vec2(cos(puff.x), sin(puff.x)) * puff.y * 0.7 * r + mist.wind.xy * (cycle - 0.5) * span;
    float life = sin(3.14159 * cycle);
    float width = r * (0.55 + 0.45 * puff.z);
    float height = 1.1 + 0.9 * puff.z;
    vec3 centre = vec3(at.x, bank.y - 0.35, at.y);
    vec2 away = eye.xz - centre.xz;
    away /= max(length(away), 0.001);
    vec3 right = vec3(-away.y, 0.0, away.x);
    p = centre + right * corner.x * width * 0.5 + vec3(0.0, (corner.y * 0.5 + 0.5) * height, 0.0);
    float opacity = alpha * life * smoothstep(1.5, 7.0, length(eye.xz - centre.xz));
    mist_colour = vec4(mist.color.rgb, opacity);
    mist_more = vec4(bank.y, 0.0, 7.0 * puff.x, 0.0);
  } else {
    int k = q - MAX_BANKS * PUFFS;
    vec4 part = mist.parts[k];
    vec3 forward = normalize(part.xyz - eye + vec3(0.0, 0.0, 0.00001));
    vec3 right = normalize(cross(forward, vec3(0.0, 1.0, 0.0)) + vec3(0.00001, 0.0, 0.0));
    vec3 up = cross(right, forward);
    p = part.xyz + (right * corner.x + up * corner.y) * part.w * 0.5;
    mist_colour = mist.part_color[k];
    mist_more = vec4(mist.part_ground[k].x, mist.part_ground[k].y, 0.0, 1.0);
  }
  mist_ray = p - eye;
  float fd = view.fog_color.w * length(mist_ray);
  mist_fog = 1.0 - exp(-fd * fd);
  gl_Position = view.view_proj * vec4(p, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in vec2 mist_corner;
layout(location = 1) in vec3 mist_ray;
layout(location = 2) flat in vec4 mist_colour;
layout(location = 3) flat in vec4 mist_more;
layout(location = 4) in float mist_fog;
layout(location = 0) out vec4 mist_out;
float mist_hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float mist_noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(mist_hash(i), mist_hash(i + vec2(1.0, 0.0)), u.x),
             mix(mist_hash(i + vec2(0.0, 1.0)), mist_hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
// The soft ground contact: fades where the view ray meets the ground close behind the sprite.
float ground_contact(float ground) {
  vec3 ray = mist_ray;
  if (abs(ray.y) > 0.00001) {
    float t = (ground - view.eye.y) / ray.y;
    if (t > 0.0) return smoothstep(0.0, 8.0, (t - 1.0) * length(ray));
  }
  return 1.0;
}
void main() {
  vec3 fog = view.fog_color.rgb;
  if (mist_more.w > 0.5) {
    float rr = length(mist_corner) * 0.5;
    float opacity = mist_colour.a * (1.0 - smoothstep(0.38, 0.5, rr)) * (1.0 - smoothstep(0.1, 0.5, rr));
    opacity *= ground_contact(mist_more.x);
    if (opacity <= 0.001) discard;
    vec3 colour = mist_colour.rgb + ov_sunward_mist(mist_ray) * mist_more.y;
    mist_out = vec4(mix(colour, fog, mist_fog), opacity);
    return;
  }
  float side = 1.0 - smoothstep(0.15, 1.0, abs(mist_corner.x));
  float rise = 1.0 - smoothstep(-0.7, 1.0, mist_corner.y);
  float seed = mist_more.z;
  float wisp = 0.55 + 0.45 * mist_noise(vec2(2.5 * mist_corner.x + seed + 0.05 * mist.color.w, 1.5 * mist_corner.y + seed));
  float opacity = side * rise * wisp * mist_colour.a * ground_contact(mist_more.x);
  if (opacity <= 0.0) discard;
  vec3 colour = mix(mist.color.rgb + ov_sunward_mist(mist_ray), fog, mist_fog);
  mist_out = vec4(colour, 0.3 * min(opacity, 1.0));
}
#endif
)";

// Two entries share this text, chosen by the OV_ENTRY defines. Both vertex shaders call hide()
// first, so any early return leaves the vertex transparent and outside the clip volume. In the
// line entry drops take two vertices each and the bolt follows: with 10 drops, vertex 21 reads
// bolt[1]. Subtracting wrap.xy inside fract wraps the drops round a box 44 wide that is centred on
// the eye. Where h.y is more than 2 above the ground, whatever has fallen below h.y is hidden.
// Flakes smaller than 0.75 pixel are drawn at that size but fainter.
constexpr std::string_view kRainText = R"(
layout(std430, set = 1, binding = 0) readonly buffer RainData {
  vec4 eye; vec4 wrap; vec4 slant; vec4 color; vec4 flake; vec2 heights[2304]; vec4 bolt[128];
} rain;
const float MAX_DROPS = 5000.0;
const float BOX = 22.0;
const float FALL_TIME = 1.6;
const float ABOVE = 14.0;
const vec3 BOLT = vec3(3.2, 3.4, 4.0);
const float FLAKE_SLOW = 1.0 / 0.7;
const float FLAKE_FAST = 1.0 / 1.5;
const float FLAKE_ABOVE = 9.0;
vec2 heights_at(vec2 xz) { return rain.heights[heights_cell(xz, rain.slant)]; }
#ifdef OV_VERTEX
layout(location = 0) out float rain_opacity;
layout(location = 1) out float rain_bolt;
layout(location = 2) out vec2 rain_corner;
void hide() {
  rain_opacity = 0.0;
  rain_bolt = 0.0;
  rain_corner = vec2(0.0);
  gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
}
#ifdef OV_ENTRY_fs_main
void main() {
  hide();
  uint vertex = uint(gl_VertexIndex);
  uint drops = uint(rain.color.w);
  if (vertex >= 2u * drops) {
    vec4 b = rain.bolt[min(vertex - 2u * drops, 127u)];
    rain_opacity = b.w;
    rain_bolt = 1.0;
    gl_Position = view.view_proj * vec4(b.xyz, 1.0);
    return;
  }
  uint i = vertex / 2u;
  float end = float(vertex % 2u);
  float amount = rain.wrap.z;
  if (float(i) / MAX_DROPS >= amount) return;
  vec3 drop = vec3(hash1(3u * i), hash1(3u * i + 1u), hash1(3u * i + 2u));
  vec3 eye = rain.eye.xyz;
  float time = rain.eye.w;
  vec2 xz = eye.xz + (fract(drop.xy - rain.wrap.xy / 44.0) - 0.5) * 44.0;
  if (rain.wrap.w > 0.0) {
    vec2 along = rain.slant.xy / max(length(rain.slant.xy), 0.001);
    vec2 wxz = xz - eye.xz + rain.wrap.xy;
    float sheet = 0.5 + 0.5 * sin(0.16 * dot(wxz, along) - 5.5 * time +
                                  1.7 * sin(0.05 * dot(wxz, vec2(-along.y, along.x)) + 0.7 * time));
    if (float(i) / MAX_DROPS >= amount * (1.0 - rain.wrap.w * (1.0 - sheet))) return;
  }
  vec2 h = heights_at(xz);
  float ground = h.x;
  float top = eye.y + ABOVE;
  float fall = max(top - ground, 1.0);
  float phase = fract(time / FALL_TIME + drop.z);
  float y = top - fall * phase;
  if (h.y > ground + 2.0 && y < h.y) return;
  vec3 p;
  float opacity;
  if (phase > 0.97) {
    p = vec3(xz.x + (end - 0.5) * 0.22, ground + 0.04, xz.y);
    opacity = 0.6;
  } else {
    p = vec3(xz.x, y, xz.y) + vec3(rain.slant.x, 0.0, rain.slant.y) * (y - ground) * 0.12;
    p += end * vec3(0.08 * rain.slant.x, 0.7, 0.08 * rain.slant.y);
    opacity = 0.4;
  }
  if (ov_sheltered(p) > 0.5) return;
  opacity *= 1.0 - smoothstep(0.55 * BOX, 0.95 * BOX, length(p.xz - eye.xz));
  rain_opacity = opacity;
  gl_Position = view.view_proj * vec4(p, 1.0);
}
#endif
#ifdef OV_ENTRY_fs_flake
void main() {
  hide();
  uint i = uint(gl_VertexIndex) / 6u;
  vec2 corner = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(-1.0, 1.0), vec2(1.0, -1.0),
                        vec2(1.0, 1.0))[gl_VertexIndex % 6];
  vec4 r = vec4(hash1(5u * i + 7u), hash1(5u * i + 8u), hash1(5u * i + 9u), hash1(5u * i + 10u));
  float size_k = hash1(5u * i + 11u);
  float half_box = (i % 2u) == 1u ? BOX : 0.45 * BOX;
  vec3 eye = rain.eye.xyz;
  float time = rain.eye.w;
  vec2 xz0 = eye.xz + (fract(r.xy - rain.wrap.xy / (2.0 * half_box)) - 0.5) * 2.0 * half_box;
  vec2 h = heights_at(xz0);
  float ground = h.x;
  float top = eye.y + FLAKE_ABOVE;
  float fall = max(top - ground, 1.0);
  float per_metre = mix(FLAKE_SLOW, FLAKE_FAST, r.w);
  float phase = fract(time / (fall * per_metre) + r.z);
  float y = top - fall * phase;
  if (h.y > ground + 2.0 && y < h.y) return;
  float st = time * (0.9 + 0.8 * r.x) + 6.2832 * r.y;
  vec2 sway = vec2(sin(st), cos(0.83 * st + 1.3)) * (0.18 + 0.25 * r.w);
  vec3 p = vec3(xz0.x, y, xz0.y) + vec3(rain.slant.x, 0.0, rain.slant.y) * (y - ground) * 0.22 + vec3(sway.x, 0.0, sway.y);
  if (ov_sheltered(p) > 0.5) return;
  float opacity = smoothstep(0.0, 0.05, phase) * (1.0 - smoothstep(0.96, 1.0, phase)) *
                  smoothstep(0.8, 2.0, distance(p, eye)) *
                  (1.0 - smoothstep(0.55 * half_box, 0.95 * half_box, length(p.xz - eye.xz)));
  float radius = mix(0.014, 0.045, size_k * size_k);
  vec4 clip = view.view_proj * vec4(p, 1.0);
  float p11 = length(vec3(view.view_proj[1].xyz));
  float per_pixel = 2.0 * clip.w / (view.params.z * p11);
  float shown = max(radius, 0.75 * per_pixel);
  opacity *= (0.55 + 0.35 * size_k) * clamp(radius / shown, 0.3, 1.0);
  vec2 offset = corner * shown * p11;
  offset.x *= view.params.z / view.params.y;
  clip.xy += offset;
  rain_opacity = opacity;
  rain_corner = corner;
  gl_Position = clip;
}
#endif
#endif
#ifdef OV_FRAGMENT
layout(location = 0) in float rain_opacity;
layout(location = 1) in float rain_bolt;
layout(location = 2) in vec2 rain_corner;
layout(location = 0) out vec4 rain_out;
#ifdef OV_ENTRY_fs_main
void main() {
  if (rain_opacity <= 0.01) discard;
  rain_out = vec4(mix(rain.color.rgb, BOLT, rain_bolt), rain_opacity);
}
#endif
#ifdef OV_ENTRY_fs_flake
void main() {
  float opacity = rain_opacity * (1.0 - smoothstep(0.35, 1.0, length(rain_corner)));
  if (opacity <= 0.01) discard;
  rain_out = vec4(rain.flake.rgb, opacity);
}
#endif
#endif
)";

// Both stages see the block: the vertex shaders read the item lists, the fragment shaders the
// shared colours and times. Read-only matches the readonly buffers in the shader texts.
ov_gpu::BindGroupLayout block_layout(const ov_gpu::Device& device, std::string label) {
  return device.create_bind_group_layout(
      {std::move(label),
       {{.binding = 0,
         .visibility = ov_gpu::ShaderStage::Vertex | ov_gpu::ShaderStage::Fragment,
         .type = ov_gpu::BindingType::ReadOnlyStorageBuffer}}});
}

// The pipelines share their depth rule: a larger depth is nearer, so solid things in front hide
// the weather, but depth is not written, so sprites that overlap blend instead of cutting each
// other out.
ov_gpu::RenderPipeline weather_pipeline(const ov_gpu::Device& device, std::string label,
                                        const ov_gpu::PipelineLayout& layout, const ov_gpu::ShaderModule& module,
                                        std::string entry, ov_gpu::PrimitiveTopology topology) {
  // The shaders output colour that is not multiplied by opacity, so the blend does it: colour 1.0
  // at opacity 0.3 over 0.5 gives 0.3 + 0.35 = 0.65.
  const ov_gpu::BlendComponent colour{ov_gpu::BlendFactor::SrcAlpha, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                      ov_gpu::BlendOperation::Add};
  const ov_gpu::BlendComponent alpha{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                     ov_gpu::BlendOperation::Add};
  // The write mask leaves out alpha, so the scene's alpha stays as earlier passes left it. The
  // format must be that of the HDR scene the record functions draw into.
  return device.create_render_pipeline(
      {.label = std::move(label),
       .layout = layout,
       .module = module,
       .entry = std::move(entry),
       .topology = topology,
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                  ov_gpu::CompareFunction::GreaterEqual},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float, false, ov_gpu::BlendState{colour, alpha},
                    ov_gpu::ColorWrites::Red | ov_gpu::ColorWrites::Green | ov_gpu::ColorWrites::Blue}}});
}

// CopyDst is needed because the record functions rewrite the block through the queue each time
// they draw.
ov_gpu::Buffer block_buffer(const ov_gpu::Device& device, std::string label, std::uint64_t size) {
  return device.create_buffer({std::move(label), size, ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst});
}

// The group refers to the buffer, not to its contents, so it is made once and still serves after
// later writes.
ov_gpu::BindGroup block_group(const ov_gpu::Device& device, std::string label, const ov_gpu::BindGroupLayout& layout,
                              const ov_gpu::Buffer& buffer) {
  return device.create_bind_group({std::move(label), layout, {{.binding = 0, .buffer = buffer}}});
}

}  // namespace

std::string_view mist_text() { return kMistText; }
// Not complete on its own: it calls hash1 and heights_cell, which come from
// rain::rain_functions_text() and must stand before it.
std::string_view rain_text() { return kRainText; }
std::string_view rain_shafts_text() { return kShaftsText; }

WeatherPasses weather_passes(const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& frame_view_layout,
                             const ov_gpu::BindGroupLayout& sky_layout) {
  // Shared by all calls in the process. fetch_add returns the old value, so the first passes get
  // number 1. Relaxed order is enough because the number only has to be unique and guards no other
  // data.
  static std::atomic<std::uint64_t> made{0};
  WeatherPasses w;
  w.made = made.fetch_add(1, std::memory_order_relaxed) + 1;
  w.mist_layout = block_layout(device, "mist");
  w.rain_layout = block_layout(device, "rain");
  w.shafts_layout = block_layout(device, "rain shafts");
  w.mist_buffer = block_buffer(device, "mist", sizeof(mist::MistBlock));
  // The size comes from the C++ struct, which must match the std430 layout in the shader. For the
  // rain that is 5 vec4, 2304 vec2 and 128 vec4: 80 + 18432 + 2048 = 20560 bytes.
  w.rain_buffer = block_buffer(device, "rain", sizeof(rain::RainBlock));
  w.shafts_buffer = block_buffer(device, "rain shafts", sizeof(rain_shafts::ShaftsBlock));
  w.mist_group = block_group(device, "mist", w.mist_layout, w.mist_buffer);
  w.rain_group = block_group(device, "rain", w.rain_layout, w.rain_buffer);
  w.shafts_group = block_group(device, "rain shafts", w.shafts_layout, w.shafts_buffer);
  const auto triangles = ov_gpu::PrimitiveTopology::TriangleList;
  // The entry is empty because this text has one main per stage, with no OV_ENTRY choice to make.
  // The order of the layouts gives the set numbers: the frame view is set 0 and the mist block set
  // 1.
  w.mist = weather_pipeline(device, "mist", device.create_pipeline_layout({"mist", {frame_view_layout, w.mist_layout}}),
                            device.create_shader_module("mist.wgsl", compose_shader({kMistText})), "", triangles);
  // Rain and snow use the same layout and module, which lets record_rain bind the block once for
  // both.
  const ov_gpu::PipelineLayout rain_layout = device.create_pipeline_layout({"rain", {frame_view_layout, w.rain_layout}});
  const ov_gpu::ShaderModule rain_module =
      device.create_shader_module("rain.wgsl", compose_shader({rain::rain_functions_text(), kRainText}));
  // A drop is one line of two vertices, and the bolt's vertices are likewise read in pairs. Flakes
  // are quads of two triangles and so need a pipeline of their own.
  w.rain = weather_pipeline(device, "rain", rain_layout, rain_module, "fs_main", ov_gpu::PrimitiveTopology::LineList);
  w.snow = weather_pipeline(device, "snow", rain_layout, rain_module, "fs_flake", triangles);
  // The sky layout takes set 1, where the shafts find their noise texture and sampler, so their
  // block moves to set 2.
  w.shafts = weather_pipeline(
      device, "rain shafts",
      device.create_pipeline_layout({"rain shafts", {frame_view_layout, sky_layout, w.shafts_layout}}),
      device.create_shader_module("rain_shafts.wgsl", compose_shader({kShaftsText})), "", triangles);
  return w;
}

// The result tells the caller whether a pass was recorded. The sky group must fit the sky layout
// that weather_passes() was given.
bool record_rain_shafts(const SceneContext& scene, const ov_gpu::BindGroup& sky_group, WeatherPasses& w,
                        ov_gpu::CommandEncoder& encoder) {
  // Leaving before the upload means that a frame without shafts costs neither a write nor a pass.
  if (w.shafts_state.count == 0) return false;
  timing::write_buffer(scene.queue, w.shafts_buffer, 0, std::as_bytes(std::span(&w.shafts_state.block, 1)));
  // The scene is loaded, not cleared, since the shafts blend over what is already there.
  ov_gpu::RenderPass pass = begin_scene_pass(scene, "shafts", encoder, scene.hdr_scene, {.clear = false});
  timing::set_pipeline(pass, w.shafts);
  // Sets 1 and 2 are bound here; the frame view in set 0 has to come bound with the pass.
  timing::set_bind_group(pass, 1, sky_group);
  timing::set_bind_group(pass, 2, w.shafts_group);
  // Three shafts make 18 vertices, and dividing indices 0 to 17 by six gives entries 0 to 2 of the
  // shader's arrays.
  timing::draw(pass, 0, 6 * w.shafts_state.count, 0, 1);
  pass.end();
  return true;
}

bool record_mist(const SceneContext& scene, WeatherPasses& w, ov_gpu::CommandEncoder& encoder) {
  // Either banks or parts are enough to open the pass.
  if (!mist::has_mist(w.mist_state)) return false;
  timing::write_buffer(scene.queue, w.mist_buffer, 0, std::as_bytes(std::span(&w.mist_state.block, 1)));
  ov_gpu::RenderPass pass = begin_scene_pass(scene, "mist", encoder, scene.hdr_scene, {.clear = false});
  timing::set_pipeline(pass, w.mist);
  timing::set_bind_group(pass, 1, w.mist_group);
  // The bank count does not reach the shader, which walks through all 24 slots. A slot that is not
  // in use disappears only if its alpha in the block is zero. The part count, by contrast, sets
  // where the draw ends.
  timing::draw(pass, 0, mist::mist_vertices(w.mist_state), 0, 1);
  pass.end();
  return true;
}

bool record_rain(const SceneContext& scene, WeatherPasses& w, ov_gpu::CommandEncoder& encoder) {
  const rain::RainState& s = w.rain_state;
  // A bolt alone also counts, so lightning is drawn when no drop or flake falls.
  if (!rain::has_fall(s)) return false;
  timing::write_buffer(scene.queue, w.rain_buffer, 0, std::as_bytes(std::span(&s.block, 1)));
  ov_gpu::RenderPass pass = begin_scene_pass(scene, "rain", encoder, scene.hdr_scene, {.clear = false});
  // Bound before either pipeline is set. The group stays valid across the switch because both
  // pipelines were made with the same layout.
  timing::set_bind_group(pass, 1, w.rain_group);
  if (s.drops > 0 || s.bolt_vertices > 0) {
    timing::set_pipeline(pass, w.rain);
    // Bolt vertices follow the drops in one draw: 1875 drops and 8 bolt vertices make 3758, with
    // the bolt from 3750 on. The shader finds that border from color.w in the block, so it must
    // equal s.drops; rain::update() sets the two together.
    timing::draw(pass, 0, 2 * s.drops + s.bolt_vertices, 0, 1);
  }
  // Snow comes after the lines in the same pass. Its vertex indices start again at 0, so flakes
  // are numbered independently of the drops, and sleet, with both counts above zero, takes two
  // draws.
  if (s.flakes > 0) {
    timing::set_pipeline(pass, w.snow);
    timing::draw(pass, 0, 6 * s.flakes, 0, 1);
  }
  pass.end();
  return true;
}

}  // namespace ov_render::weather
