/*
 * Builds the pipelines of the post-processing chain and records its passes, with the GLSL they run
 * held here as text. Colour goes through the bloom levels into the grade, which writes
 * sRGB-encoded values; three anti-aliasing passes then mark edges, turn them into blend weights
 * and mix neighbouring pixels, and a separate pass resamples a picture over a whole target. The
 * record functions keep no state of their own: each pass reads earlier results through bind
 * groups, so bloom has to be recorded before the grade and the grade before the anti-aliasing.
 * Targets can be larger than the rendered picture, in which case the passes up to the
 * anti-aliasing draw into the top-left part that `pass_size` gives.
 */
#include "ov_render/passes/post/passes.hpp"

#include <algorithm>
#include <string>

namespace ov_render::post {

namespace {

using ov_gpu::LoadOp;
using ov_gpu::StoreOp;
using ov_gpu::TextureFormat;

// The full-screen triangle every pass of the chain draws: uv 0..1 over the viewport, top-left first.
constexpr std::string_view kFullScreen = R"(
#ifdef OV_VERTEX
layout(location = 0) out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  uv = p;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
)";

// The colour grade piece: `grade_with` and `roll_off` (the studio resolve shares it).
constexpr std::string_view kGradePiece = R"(
const float ROLL_KNEE = 0.9;
const float ROLL_WHITE_FROM = 1.05;
const float ROLL_WHITE_FULL = 3.2;
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 grade_with(vec3 col, vec4 g, vec4 t, vec3 lift_tint) {
  float lum = max(luma(col), 0.00001);
  float v = pow(lum, 1.0 / 2.2);
  float s = v < 1.0 ? mix(v, v * v * (3.0 - 2.0 * v), g.y) : v;
  float lifted = s < 1.0 ? s + t.w * s * (1.0 - s) * (1.0 - s) * 4.0 : s;
  float k = pow(s / v, 2.2);
  vec3 c = col * k;
  float l = lum * k;
  c = max(mix(vec3(l), c, 1.0 + g.z), vec3(0.0));
  if (t.w > 0.0) {
    c *= pow(lifted / max(s, 0.0001), 2.2) * mix(vec3(1.0), lift_tint, 1.0 - smoothstep(0.0, 0.6, s));
  }
  float shadow = 1.0 - smoothstep(0.0, 0.45, s);
  float light = smoothstep(0.45, 1.0, s);
  return c * (vec3(1.0) + vec3(-t.y, t.z, t.y) * shadow + vec3(t.x, 0.0, -t.x) * light);
}
vec3 roll_off(vec3 col) {
  vec3 c = max(col, vec3(0.0));
  float peak = max(max(c.r, c.g), c.b);
  if (peak <= ROLL_KNEE) return c;
  float room = 1.0 - ROLL_KNEE;
  float eased = ROLL_KNEE + room * (1.0 - exp(-(peak - ROLL_KNEE) / room));
  vec3 kept = c * eased / peak;
  vec3 clipped = min(c, vec3(eased));
  return mix(kept, clipped, smoothstep(ROLL_WHITE_FROM, ROLL_WHITE_FULL, peak));
}
)";

// Allows `texelFetch` on a bare `texture2D`, which the `fetch` macro and the depth read use. GLSL
// wants an `#extension` line before any other code, so this piece goes first, and the line break
// inside the string keeps the next piece off the directive.
constexpr std::string_view kSamplerless = R"(#extension GL_EXT_samplerless_texture_functions : require
)";

// Holds four fragment programs, each `main` behind an `OV_ENTRY_` guard that has to match the
// entry name given in `make_passes`. The meaning of `tex_a`, `tex_b` and `tex_c` changes with the
// pass: the weights, for example, read the edges, the area table and the search table. Set 1 is
// declared inside the grade's guard, so the other three need set 0 alone. `clean` turns NaN and
// values above 65504, the largest finite half float, into 0, and `fetch` clamps to the rendered
// size so that neighbours outside it repeat the border pixel.
constexpr std::string_view kPostPiece = R"(
layout(set = 0, binding = 0) uniform Post {
  vec4 grade;
  vec4 tint;
  vec4 lift_tint;
  vec4 rt;
  vec4 bloom;
  vec4 pic;
  vec4 glow;
} p;
#ifdef OV_FRAGMENT
layout(set = 0, binding = 1) uniform texture2D tex_a;
layout(set = 0, binding = 2) uniform texture2D tex_b;
layout(set = 0, binding = 3) uniform texture2D tex_c;
layout(set = 0, binding = 4) uniform sampler linear_samp;
layout(set = 0, binding = 5) uniform sampler point_samp;
layout(location = 0) in vec2 uv;

float srgb_encode(float c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1.0 / 2.4) - 0.055; }
float srgb_decode(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }
vec3 srgb_encode(vec3 c) { return vec3(srgb_encode(c.r), srgb_encode(c.g), srgb_encode(c.b)); }
vec3 srgb_decode(vec3 c) { return vec3(srgb_decode(c.r), srgb_decode(c.g), srgb_decode(c.b)); }
float clean(float v) { return (isnan(v) || v > 65504.0) ? 0.0 : max(v, 0.0); }
vec3 clean(vec3 c) { return vec3(clean(c.r), clean(c.g), clean(c.b)); }
float vignette(vec2 at) { return 1.0 - 0.2 * smoothstep(0.4, 1.0, length(at - 0.5) * 1.41421356); }
ivec2 render_last() { return ivec2(p.rt.zw) - 1; }
#define fetch(t, at) texelFetch(t, clamp(at, ivec2(0), render_last()), 0)

#ifdef OV_ENTRY_fs_grade
const float SKY_GLOW_UNDER = 0.45;
const float SKY_GLOW_NEAR = 0.8;
const float SKY_GLOW = 0.6;
const float SKY_GLOW_FROM = 0.2;
const float SKY_GLOW_FULL = 0.55;
const float GLARE_FROM = 0.9;
const float GLARE = 0.35;
layout(set = 1, binding = 0) uniform Haze {
  mat4 inv_view_proj;
  vec4 eye;
  vec4 sun;
  vec4 shape;
  vec4 color;
  vec4 sun_color;
  vec4 veil;
} hz;
layout(set = 1, binding = 1) uniform texture2D scene_depth;
layout(location = 0) out vec4 colour;
void main() {
  vec3 col = clean(texture(sampler2D(tex_a, point_samp), gl_FragCoord.xy / p.pic.xy).rgb);
  float exposure = p.grade.w;
  if (p.bloom.x > 0.0) {
    vec2 l = ceil(p.rt.zw * 0.5);
    vec2 at = clamp(uv * l, vec2(0.5), l - 0.5) / p.glow.xy;
    vec3 glow = clean(textureLod(sampler2D(tex_b, linear_samp), at, 0.0).rgb) * p.bloom.y;
    float gl = luma(glow);
    float bright = gl * exposure;
    float under = luma(col) / max(gl, 0.0001);
    float against = 1.0 - smoothstep(SKY_GLOW_UNDER, SKY_GLOW_NEAR, under);
    float share = p.bloom.x + SKY_GLOW * smoothstep(SKY_GLOW_FROM, SKY_GLOW_FULL, bright) * against;
    col = mix(col, glow, min(share, 1.0));
    col += max(glow - GLARE_FROM / max(exposure, 0.001), vec3(0.0)) * GLARE;
  }
  col *= exposure;
  if (hz.eye.w > 0.5) {
    ivec2 px = min(ivec2(uv * p.rt.zw), render_last());
    float d = texelFetch(scene_depth, px, 0).r;
    if (d > 0.0) {
      vec4 w = hz.inv_view_proj * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, d, 1.0);
      vec3 ray = w.xyz / w.w - hz.eye.xyz;
      float dist = length(ray);
      vec3 dir = ray / dist;
      float k = hz.shape.x * (1.0 - exp(-max(dist - hz.shape.y, 0.0) / max(hz.shape.z, 0.1)));
      k *= 1.0 - smoothstep(0.06, max(hz.shape.w, 0.07), abs(dir.y));
      float sunward = pow(max(dot(dir, hz.sun.xyz), 0.0), hz.sun.w);
      col = mix(col, mix(hz.color.rgb, hz.sun_color.rgb, sunward) * exposure, k);
    }
  }
  if (p.grade.x > 0.0) col = mix(col, grade_with(col, p.grade, p.tint, p.lift_tint.rgb), p.grade.x);
  col = roll_off(col * vignette(uv));
  if (hz.veil.w > 0.0) col = srgb_decode(mix(srgb_encode(col), hz.veil.rgb, hz.veil.w));
  colour = vec4(srgb_encode(col), 1.0);
}
#endif

#ifdef OV_ENTRY_fs_edges
layout(location = 0) out vec4 edges_out;
float delta(vec4 a, vec4 b) {
  vec3 d = abs(a.rgb - b.rgb);
  return max(max(d.r, d.g), d.b);
}
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 c = fetch(tex_a, at);
  vec4 l = fetch(tex_a, at + ivec2(-1, 0));
  vec4 t = fetch(tex_a, at + ivec2(0, -1));
  vec2 d = vec2(delta(c, l), delta(c, t));
  vec2 edges = step(vec2(0.1), d);
  if (edges.x + edges.y == 0.0) discard;
  float right = delta(c, fetch(tex_a, at + ivec2(1, 0)));
  float bottom = delta(c, fetch(tex_a, at + ivec2(0, 1)));
  float left_left = delta(l, fetch(tex_a, at + ivec2(-2, 0)));
  float top_top = delta(t, fetch(tex_a, at + ivec2(0, -2)));
  float most = max(max(max(d.x, d.y), max(right, bottom)), max(left_left, top_top));
  edges *= step(vec2(0.5 * most), d);
  edges_out = vec4(edges, 0.0, 0.0);
}
#endif

#ifdef OV_ENTRY_fs_weights
const int MAX_SEARCH_STEPS = 8;
layout(location = 0) out vec4 weights_out;
vec4 edge_at(vec2 c) { return textureLod(sampler2D(tex_a, linear_samp), c, 0.0); }
float search_length(float bias, vec2 e) {
  return 255.0 * textureLod(sampler2D(tex_c, point_samp), vec2(bias + 0.5 * e.x, e.y), 0.0).r;
}
vec2 area_at(vec2 root, float e1, float e2) {
  vec2 n = roundEven(4.0 * vec2(e1, e2));
  return textureLod(sampler2D(tex_b, linear_samp), (16.0 * n + root + 0.5) * vec2(1.0 / 160.0, 1.0 / 560.0), 0.0).rg;
}
float round_away(float x) { return sign(x) * floor(abs(x) + 0.5); }
void main() {
  vec2 ts = p.rt.xy;
  vec2 size = p.rt.zw;
  vec2 px = gl_FragCoord.xy;
  vec2 at = px * ts;
  vec4 e = fetch(tex_a, ivec2(px));
  vec4 weights = vec4(0.0);
  float reach = 2.0 * float(MAX_SEARCH_STEPS);
  if (e.g > 0.0) {
    vec2 c = vec2(at.x - 0.25 * ts.x, at.y - 0.125 * ts.y);
    vec2 s = vec2(0.0, 1.0);
    for (int i = 0; i < MAX_SEARCH_STEPS && c.x > at.x - reach * ts.x && s.y > 0.8281 && s.x == 0.0; ++i) {
      s = edge_at(c).rg;
      c.x -= 2.0 * ts.x;
    }
    float left = c.x + (3.25 - search_length(0.0, s)) * ts.x;
    c = vec2(at.x + 1.25 * ts.x, at.y - 0.125 * ts.y);
    s = vec2(0.0, 1.0);
    for (int i = 0; i < MAX_SEARCH_STEPS && c.x < at.x + reach * ts.x && s.y > 0.8281 && s.x == 0.0; ++i) {
      s = edge_at(c).rg;
      c.x += 2.0 * ts.x;
    }
    float right = c.x - (3.25 - search_length(0.5, s)) * ts.x;
    vec2 d = abs(vec2(round_away(left * size.x - px.x), round_away(right * size.x - px.x)));
    float e1 = edge_at(vec2(left, at.y - 0.25 * ts.y)).r;
    float e2 = edge_at(vec2(right + ts.x, at.y - 0.25 * ts.y)).r;
    weights.xy = area_at(sqrt(d), e1, e2);
  }
  if (e.r > 0.0) {
    vec2 c = vec2(at.x - 0.125 * ts.x, at.y - 0.25 * ts.y);
    vec2 s = vec2(0.0, 1.0);
    for (int i = 0; i < MAX_SEARCH_STEPS && c.y > at.y - reach * ts.y && s.y > 0.8281 && s.x == 0.0; ++i) {
      s = edge_at(c).gr;
      c.y -= 2.0 * ts.y;
    }
    float top = c.y + (3.25 - search_length(0.0, s)) * ts.y;
    c = vec2(at.x - 0.125 * ts.x, at.y + 1.25 * ts.y);
    s = vec2(0.0, 1.0);
    for (int i = 0; i < MAX_SEARCH_STEPS && c.y < at.y + reach * ts.y && s.y > 0.8281 && s.x == 0.0; ++i) {
      s = edge_at(c).gr;
      c.y += 2.0 * ts.y;
    }
    float bottom = c.y - (3.25 - search_length(0.5, s)) * ts.y;
    vec2 d = abs(vec2(round_away(top * size.y - px.y), round_away(bottom * size.y - px.y)));
    float e1 = edge_at(vec2(at.x - 0.25 * ts.x, top)).g;
    float e2 = edge_at(vec2(at.x - 0.25 * ts.x, bottom + ts.y)).g;
    weights.zw = area_at(sqrt(d), e1, e2);
  }
  weights_out = weights;
}
#endif

#ifdef OV_ENTRY_fs_blend
layout(location = 0) out vec4 colour;
void main() {
  ivec2 at = ivec2(gl_FragCoord.xy);
  vec4 here = fetch(tex_b, at);
  vec4 a = vec4(here.x, fetch(tex_b, at + ivec2(0, 1)).g, here.z, fetch(tex_b, at + ivec2(1, 0)).a);
  vec3 c = srgb_decode(fetch(tex_a, at).rgb);
  if (a.x + a.y + a.z + a.w < 0.00001) {
    colour = vec4(c, 1.0);
    return;
  }
  vec2 offset = vec2(a.w > a.z ? a.w : -a.z, a.y > a.x ? a.y : -a.x);
  if (abs(offset.x) > abs(offset.y)) offset.y = 0.0;
  else offset.x = 0.0;
  vec3 op = srgb_decode(fetch(tex_a, at + ivec2(sign(offset))).rgb);
  colour = vec4(mix(c, op, max(abs(offset.x), abs(offset.y))), 1.0);
}
#endif
#endif
)";

// `src.xy` is the used size of the source and `src.zw` the size `tap` divides by. `tap` clamps to
// half a texel inside the used part, so bilinear filtering does not pull in stale texels beyond
// it. The filter weights sum to 1: `fs_down` has 0.125 + 4 × 0.03125 + 4 × 0.0625 + 4 × 0.125, and
// `fs_up` is a 3 × 3 tent of 4 + 4 × 2 + 4 over 16, with `shape.x` as its radius in source texels.
// A change to one weight must keep the sum, or the glow gains or loses brightness at each level.
constexpr std::string_view kBloomPiece = R"(
layout(set = 0, binding = 0) uniform Bloom {
  vec4 shape;
  vec4 src;
} b;
#ifdef OV_FRAGMENT
layout(set = 0, binding = 1) uniform texture2D src;
layout(set = 0, binding = 2) uniform sampler samp;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
vec3 tap(vec2 at) {
  return textureLod(sampler2D(src, samp), clamp(at * b.src.xy, vec2(0.5), b.src.xy - 0.5) / b.src.zw, 0.0).rgb;
}
float safe(float v) { return (isnan(v) || v > 60000.0) ? 0.0 : clamp(v, 0.0, 64.0); }
vec3 safe_tap(vec2 at) {
  vec3 c = tap(at);
  return vec3(safe(c.r), safe(c.g), safe(c.b));
}
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

#ifdef OV_ENTRY_fs_down_first
void main() {
  vec2 t = 1.0 / b.src.xy;
  vec3 a = safe_tap(uv + vec2(-2.0, -2.0) * t), bb = safe_tap(uv + vec2(0.0, -2.0) * t);
  vec3 c = safe_tap(uv + vec2(2.0, -2.0) * t), d = safe_tap(uv + vec2(-2.0, 0.0) * t);
  vec3 e = safe_tap(uv), f = safe_tap(uv + vec2(2.0, 0.0) * t);
  vec3 g = safe_tap(uv + vec2(-2.0, 2.0) * t), h = safe_tap(uv + vec2(0.0, 2.0) * t);
  vec3 i = safe_tap(uv + vec2(2.0, 2.0) * t);
  vec3 j = safe_tap(uv + vec2(-1.0, -1.0) * t), k = safe_tap(uv + vec2(1.0, -1.0) * t);
  vec3 l = safe_tap(uv + vec2(-1.0, 1.0) * t), m = safe_tap(uv + vec2(1.0, 1.0) * t);
  vec3 groups[5] = vec3[5]((j + k + l + m) * 0.25, (a + bb + d + e) * 0.25, (bb + c + e + f) * 0.25,
                           (d + e + g + h) * 0.25, (e + f + h + i) * 0.25);
  vec3 sum = vec3(0.0);
  float weights = 0.0;
  for (int n = 0; n < 5; ++n) {
    float w = (n == 0 ? 0.5 : 0.125) / (1.0 + luma(groups[n]));
    sum += groups[n] * w;
    weights += w;
  }
  colour = vec4(sum / weights, 1.0);
}
#endif

#ifdef OV_ENTRY_fs_down
void main() {
  vec2 t = 1.0 / b.src.xy;
  vec3 c = tap(uv) * 0.125;
  c += (tap(uv + vec2(-2.0, -2.0) * t) + tap(uv + vec2(2.0, -2.0) * t) + tap(uv + vec2(-2.0, 2.0) * t) +
        tap(uv + vec2(2.0, 2.0) * t)) * 0.03125;
  c += (tap(uv + vec2(0.0, -2.0) * t) + tap(uv + vec2(0.0, 2.0) * t) + tap(uv + vec2(-2.0, 0.0) * t) +
        tap(uv + vec2(2.0, 0.0) * t)) * 0.0625;
  c += (tap(uv + vec2(-1.0, -1.0) * t) + tap(uv + vec2(1.0, -1.0) * t) + tap(uv + vec2(-1.0, 1.0) * t) +
        tap(uv + vec2(1.0, 1.0) * t)) * 0.125;
  colour = vec4(c, 1.0);
}
#endif

#ifdef OV_ENTRY_fs_up
void main() {
  vec2 r = b.shape.x / b.src.xy;
  vec3 c = tap(uv) * 4.0;
  c += (tap(uv + vec2(-r.x, 0.0)) + tap(uv + vec2(r.x, 0.0)) + tap(uv + vec2(0.0, -r.y)) + tap(uv + vec2(0.0, r.y))) *
       2.0;
  c += tap(uv + vec2(-r.x, -r.y)) + tap(uv + vec2(r.x, -r.y)) + tap(uv + vec2(-r.x, r.y)) + tap(uv + r);
  colour = vec4(c / 16.0, 1.0);
}
#endif
#endif
)";

// Averages four taps a quarter of a `size.zw` unit either side of the pixel centre. With a source
// twice as large as `size.zw` on each axis, the taps for pixel 0 fall at source positions 0.5 and
// 1.5, the centres of the four texels it covers, which gives their exact mean.
constexpr std::string_view kUpscalePiece = R"(
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform Up { vec4 size; } up;
layout(set = 0, binding = 1) uniform texture2D src;
layout(set = 0, binding = 2) uniform sampler samp;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  vec2 at = gl_FragCoord.xy / up.size.zw;
  vec2 q = 0.25 / up.size.zw;
  vec3 c = textureLod(sampler2D(src, samp), at + vec2(-q.x, -q.y), 0.0).rgb +
           textureLod(sampler2D(src, samp), at + vec2(q.x, -q.y), 0.0).rgb +
           textureLod(sampler2D(src, samp), at + vec2(-q.x, q.y), 0.0).rgb +
           textureLod(sampler2D(src, samp), at + vec2(q.x, q.y), 0.0).rgb;
  colour = vec4(c * 0.25, 1.0);
}
#endif
)";

// Adds no separators, so each piece has to end with its own line break; a directive at the start
// of the next one would otherwise land in the middle of a line.
std::string joined(std::initializer_list<std::string_view> texts) {
  std::string out;
  for (const std::string_view t : texts) out += t;
  return out;
}

// The grade piece comes before the post piece, which calls its `luma`, `grade_with` and
// `roll_off`.
const std::string& post_text() {
  // The string is built on the first call and deliberately kept for the life of the process, so
  // views of it stay valid even while other static objects are destroyed.
  static const std::string& text = *new std::string(joined({kSamplerless, kGradePiece, kFullScreen, kPostPiece}));
  return text;
}
// Leaves the grade piece out because the bloom piece defines its own `luma`; joining both would
// define that function twice.
const std::string& bloom_text() {
  static const std::string& text = *new std::string(joined({kFullScreen, kBloomPiece}));
  return text;
}
const std::string& upscale_text() {
  static const std::string& text = *new std::string(joined({kFullScreen, kUpscalePiece}));
  return text;
}

// Describes a pipeline with one colour target and no vertex buffers. Without a `blend` the
// fragment result replaces what the target holds.
ov_gpu::RenderPipeline full_screen(const ov_gpu::Device& device, std::string label, const ov_gpu::PipelineLayout& layout,
                                   const ov_gpu::ShaderModule& module, std::string entry, TextureFormat format,
                                   std::optional<ov_gpu::BlendState> blend = std::nullopt) {
  return device.create_render_pipeline({.label = std::move(label),
                                        .layout = layout,
                                        .module = module,
                                        .entry = std::move(entry),
                                        .targets = {{.format = format, .blend = blend}}});
}

// One render pass of one full-screen triangle inside its own timing scope.
void draw_pass(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, std::string_view label,
               const ov_gpu::TextureView& target, LoadOp load, ov_gpu::Color clear, const ov_gpu::RenderPipeline& pipeline,
               std::initializer_list<const ov_gpu::BindGroup*> groups, std::optional<Size> viewport) {
  // The scope has to be opened first because the pass descriptor below takes its timestamp writes.
  auto writes = timing::scope_begin(timer, label);
  ov_gpu::RenderPass pass =
      encoder.begin_render_pass({std::string(label), {{target, load, StoreOp::Store, clear}}, {}, writes});
  // Without a viewport the triangle covers the whole target. With one, `uv` still runs 0..1 over
  // the viewport, while `gl_FragCoord` counts target pixels from the same top-left corner.
  if (viewport) {
    pass.set_viewport(0.0f, 0.0f, static_cast<float>(viewport->first), static_cast<float>(viewport->second), 0.0f,
                      1.0f);
  }
  timing::set_pipeline(pass, pipeline);
  std::uint32_t index = 0;
  // The position in the list is the set number, so the order of `groups` has to match the pipeline
  // layout: the grade passes its own group as set 0 and the haze as set 1.
  for (const ov_gpu::BindGroup* group : groups) timing::set_bind_group(pass, index++, *group);
  // Three vertices, one instance; the vertex shader works out the corners from the vertex index.
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

}  // namespace

// The piece uses no uniforms or bindings, so another shader can include it as it stands.
// `roll_off` leaves a peak up to 0.9 alone and eases higher ones toward 1: a peak of 1.0 becomes
// 0.9 + 0.1 × (1 − e⁻¹) ≈ 0.963. Up to a peak of 1.05 all channels scale together and keep the
// hue; from there to 3.2 it moves over to clipping each channel, so very bright colours turn
// toward white.
std::string_view grade_shader_piece() { return kGradePiece; }
std::string_view post_shader_text() { return post_text(); }
std::string_view bloom_shader_text() { return bloom_text(); }
std::string_view upscale_shader_text() { return upscale_text(); }

// The formats chosen here are tied to what each shader writes, so a shader and its target format
// have to change together.
Passes make_passes(const ov_gpu::Device& device, const Layouts& layouts, const ov_gpu::BindGroupLayout& upscale_layout,
                   TextureFormat srgb_format) {
  Passes p;
  p.srgb_format = srgb_format;
  const ov_gpu::ShaderModule post_module = device.create_shader_module("post.wgsl", post_text());
  const ov_gpu::ShaderModule bloom_module = device.create_shader_module("bloom.wgsl", bloom_text());
  const ov_gpu::ShaderModule upscale_module = device.create_shader_module("upscale.wgsl", upscale_text());
  const ov_gpu::PipelineLayout post_layout = device.create_pipeline_layout({"post", {layouts.post}});
  // The grade alone gets a second set, for the haze uniforms and the scene depth.
  const ov_gpu::PipelineLayout grade_layout = device.create_pipeline_layout({"post grade", {layouts.post, layouts.haze}});
  const ov_gpu::PipelineLayout bloom_layout = device.create_pipeline_layout({"bloom", {layouts.bloom}});
  const ov_gpu::PipelineLayout up_layout = device.create_pipeline_layout({"upscale", {upscale_layout}});
  // Colour is summed so that each level keeps its own detail under the wider glow. Alpha takes the
  // source's 1 instead of adding up.
  const ov_gpu::BlendState add{.color = {ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One},
                               .alpha = {ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::Zero}};
  // The first step reads the unfiltered picture, so it drops NaN, limits values to 64 and divides
  // each group's weight by 1 + luma to tame single bright pixels. With luma 9 in the centre group
  // and black around it, the weights are 0.05 and 4 × 0.125, and the result is 0.45 / 0.55 ≈ 0.82
  // where a plain average gives 4.5.
  p.bloom_down_first =
      full_screen(device, "bloom", bloom_layout, bloom_module, "fs_down_first", TextureFormat::Rgba16Float);
  p.bloom_down = full_screen(device, "bloom", bloom_layout, bloom_module, "fs_down", TextureFormat::Rgba16Float);
  p.bloom_up = full_screen(device, "bloom", bloom_layout, bloom_module, "fs_up", TextureFormat::Rgba16Float, add);
  // The shader encodes to sRGB itself, so the target is a plain `Unorm` format; an sRGB one would
  // encode a second time.
  p.grade = full_screen(device, "grade", grade_layout, post_module, "fs_grade", TextureFormat::Rgba8Unorm);
  // Red marks an edge on the pixel's left side and green one on its top. A difference counts from
  // 0.1 and from half the strongest difference nearby: a left step of 0.12 beside a right step of
  // 0.3 is dropped, since 0.12 < 0.15.
  p.smaa_edges = full_screen(device, "smaa edges", post_layout, post_module, "fs_edges", TextureFormat::Rg8Unorm);
  // Red and green hold the weights of the top edge, blue and alpha those of the left one. A search
  // steps two texels at a time, at most 8 times, and goes on while the fetch exceeds 0.8281: both
  // texels on the edge give at least 28/32 = 0.875, the near one alone at most 25/32 ≈ 0.78. The
  // 3.25 undoes the quarter-texel start and the last step: one pair with one texel on the edge
  // gives −0.25 − 2 + 3.25 − 1 = 0, so the end is the pixel itself. The area table is indexed by
  // the distance's square root.
  p.smaa_weights =
      full_screen(device, "smaa weights", post_layout, post_module, "fs_weights", TextureFormat::Rgba8Unorm);
  // The shader decodes its input and mixes in linear light, so the sRGB target has to do the
  // encoding. It blends with one neighbour, on the axis of the larger weight: 0.3 to the left
  // against 0.2 below takes 30 % of the left pixel and ignores the one below.
  p.smaa_blend = full_screen(device, "smaa blend", post_layout, post_module, "fs_blend", srgb_format);
  // The upscale text has a single `main` without an entry guard, and it writes the average with no
  // colour conversion of its own.
  p.upscale = full_screen(device, "upscale", up_layout, upscale_module, "fs_down", ov_gpu::linear_form(srgb_format));
  return p;
}

Size pass_size(Size render, const PostTargets& targets) {
  // A zero size becomes 1 and an excess is cut to the target: 0 × 2000 on 1920 × 1080 targets
  // gives 1 × 1080. The targets have to be at least 1 × 1, as `std::clamp` needs its lower bound
  // not above the upper.
  return {std::clamp(render.first, 1u, targets.width), std::clamp(render.second, 1u, targets.height)};
}

// Filters the picture down level by level, then adds each level back onto the next larger one, so
// level 0 ends up with the sum of all of them. A flat picture of value 1 therefore gives about
// `kBloomLevels` there, and the grade scales it by `bloom.y`.
void record_bloom(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                  const PostTargets& targets, Size render) {
  // With too few bind groups nothing is recorded, which also keeps the indexing below in range.
  if (targets.bloom_groups.size() < kBloomUniforms) return;
  // s(k): the used size of the picture bloom group k reads; level k − 1 is drawn at s(k).
  std::array<Size, kBloomLevels + 1> used{};
  used[0] = pass_size(render, targets);
  const std::array<Size, kBloomLevels> levels = bloom_sizes(used[0]);
  std::copy(levels.begin(), levels.end(), used.begin() + 1);
  const ov_gpu::Color none{0, 0, 0, 0};
  // Reads the picture through group 0; the down passes after it read the level drawn just before,
  // so their order is fixed.
  draw_pass(encoder, timer, "bloom", targets.bloom[0].view, LoadOp::Clear, none, passes.bloom_down_first,
            {&targets.bloom_groups[0]}, used[1]);
  for (std::size_t k = 1; k < kBloomLevels; ++k) {
    draw_pass(encoder, timer, "bloom", targets.bloom[k].view, LoadOp::Clear, none, passes.bloom_down,
              {&targets.bloom_groups[k]}, used[k + 1]);
  }
  // From the smallest level up, group k + 1 reads level k and the result goes onto level k − 1.
  // With three levels that is 2 onto 1 with group 3, then 1 onto 0 with group 2. Stopping at k = 1
  // keeps the unsigned index from wrapping below zero.
  for (std::size_t k = kBloomLevels - 1; k >= 1; --k) {
    // `Load` is needed here: the additive blend builds on what the down pass left in this level,
    // and a clear would lose it.
    draw_pass(encoder, timer, "bloom", targets.bloom[k - 1].view, LoadOp::Load, none, passes.bloom_up,
              {&targets.bloom_groups[k + 1]}, used[k]);
  }
}

// The shader order matters: glow is mixed in before exposure, haze after it, then come the grade,
// vignette, roll-off and veil. Pixels with depth 0 get no haze. The glow is read from half the
// render size rounded up, so 1081 rows read 541, and level 0 has to be drawn at that same size.
void record_grade(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                  const PostTargets& targets, const ov_gpu::BindGroup& haze, Size render) {
  // No clear is needed inside the viewport because the shader writes every pixel there; what lies
  // outside stays as it was.
  draw_pass(encoder, timer, "grade", targets.graded.view, LoadOp::Load, {0, 0, 0, 0}, passes.grade,
            {&targets.grade, &haze}, pass_size(render, targets));
}

void record_smaa(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                 const PostTargets& targets, const ov_gpu::TextureView& out, Size render) {
  const Size size = pass_size(render, targets);
  // The clear is part of the result: the shader discards pixels without an edge, and they have to
  // read as 0 in the weights pass.
  draw_pass(encoder, timer, "smaa", targets.smaa_edges.view, LoadOp::Clear, {0, 0, 0, 0}, passes.smaa_edges,
            {&targets.edges}, size);
  // Needs the finished edges, since a search reads up to about 16 texels away from its pixel along
  // the edge.
  draw_pass(encoder, timer, "smaa", targets.smaa_weights.view, LoadOp::Clear, {0, 0, 0, 0}, passes.smaa_weights,
            {&targets.weights}, size);
  // Each pixel also reads the weights of the pixels below and to the right, which hold the edges
  // on its bottom and right sides. `out` keeps its content outside the viewport.
  draw_pass(encoder, timer, "smaa", out, LoadOp::Load, {0, 0, 0, 0}, passes.smaa_blend, {&targets.blend}, size);
}

void record_upscale(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const Passes& passes,
                    const ov_gpu::BindGroup& group, const ov_gpu::TextureView& out) {
  // Takes no render size: the triangle fills all of `out`, after a clear to opaque black.
  draw_pass(encoder, timer, "upscale", out, LoadOp::Clear, {0, 0, 0, 1}, passes.upscale, {&group}, std::nullopt);
}

}  // namespace ov_render::post
