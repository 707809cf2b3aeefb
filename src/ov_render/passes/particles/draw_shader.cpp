/*
 * Holds the GLSL of the particle draw as one string, whose vertex and fragment halves are chosen
 * by OV_VERTEX and OV_FRAGMENT. The vertex half finds its particle through the listed index of the
 * instance, then derives age, size, fade and quad axes from the kind and passes them on flat. The
 * fragment half shapes the coverage by kind, fades it towards the scene depth and discards what is
 * nearly transparent. The rest goes into accum, reveal and glow for a later blend or, with
 * OV_FLAT_PARTICLES, straight onto the scene and the velocity target's blue.
 */
#include "ov_render/passes/particles/draw_shader.hpp"

namespace ov_render::particles {
namespace {

// After the prelude: group 0 is the frame view.
constexpr std::string_view kDraw = R"(
struct Particle { vec4 a; vec4 b; vec4 c; vec4 d; vec4 e; };
layout(set = 1, binding = 0, std430) readonly buffer Particles { Particle particles[]; };
layout(set = 1, binding = 1, std430) readonly buffer Listed { uint listed[]; };
layout(set = 1, binding = 2) uniform texture2D puffs_tex;
layout(set = 1, binding = 3) uniform sampler puffs_s;
layout(set = 1, binding = 4) uniform texture2D scene_depth;
layout(set = 1, binding = 5) uniform texture2D flames_tex;
layout(set = 1, binding = 6) uniform sampler flames_s;
const float P_TAU = 6.28318530718;
const float STREAK_SECONDS = 0.035;
const float GLOW_SPREAD = 1.6;
const float LEAST_PIXELS = 1.5;
const float POINT_PIXELS = 40.0;
const float FLAME_TALL = 1.9;
const float FLAME_STANDS = 0.55;
const float FLAME_TEXELS = 256.0;
const float FLAME_SPAN = 0.4;
const float FLAME_GLOW = 0.18;
const uint P_GLOW = 0u, P_SPARK = 1u, P_CHIP = 2u, P_PUFF = 3u, P_FLAME = 4u;
const uint P_POINT_GLOW = 64u, P_RESTED = 16u;

#ifdef OV_VERTEX
layout(location = 0) out vec2 v_corner;
layout(location = 1) out vec3 v_world;
layout(location = 2) flat out vec4 v_colour;
layout(location = 3) flat out uvec2 v_kind_flags;
layout(location = 4) flat out vec4 v_shape;  // size, seed, t, flame level
layout(location = 5) flat out vec3 v_normal;
void main() {
  const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(-1.0, 1.0), vec2(1.0, -1.0),
                                  vec2(1.0, 1.0));
  vec2 corner = corners[gl_VertexIndex];
  Particle p = particles[listed[gl_InstanceIndex]];
  uint bits = floatBitsToUint(p.e.w);
  uint kind = bits & 15u;
  uint flags = bits >> 4u;
  float t = clamp(p.a.w / max(p.b.w, 0.0001), 0.0, 1.0);
  float size = mix(p.d.x, p.d.y, t);
  float alpha = p.c.w * min(1.0, min(t / 0.15, (1.0 - t) / 0.3));
  if (kind == P_CHIP) alpha = p.c.w * min(1.0, (1.0 - t) / 0.3);
  if (kind == P_FLAME) alpha = p.c.w * min(1.0, min(t / 0.1, (1.0 - t) / 0.15));
  bool point_glow = kind == P_GLOW && (flags & P_POINT_GLOW) != 0u;
  float seed = p.e.z;
  if (p.e.y > 0.0) {
    float k = max(0.0, sin(P_TAU * seed + P_TAU * p.a.w * p.e.y));
    alpha *= point_glow ? 0.3 + 0.7 * k * k : k * k;
  }
  vec3 to = p.a.xyz - view.eye.xyz;
  float dist = max(length(to), 0.001);
  vec3 forward = to / dist;
  vec3 right = normalize(cross(forward, vec3(0.0, 1.0, 0.0)) + vec3(1e-6, 0.0, 0.0));
  vec3 up = cross(right, forward);
  if (kind != P_PUFF && dist > 30.0) size *= dist / 30.0;
  // Projected size in pixels: the view's vertical scale over the distance, times half the target height.
  float per_metre = length(view.view_proj[1].xyz) * 0.5 * view.params.z / dist;
  float pixels = size * per_metre;
  if (pixels < LEAST_PIXELS) {
    alpha *= pixels / LEAST_PIXELS;
    size = LEAST_PIXELS / max(per_metre, 1e-6);
  }
  if (point_glow) size = min(size, POINT_PIXELS / max(per_metre, 1e-6));
  vec2 half_size = vec2(size);
  vec3 ax = right, ay = up;
  vec3 centre = p.a.xyz;
  float flame_level = 0.0;
  vec3 normal = -forward;
  if (kind == P_GLOW) {
    half_size *= GLOW_SPREAD;
  } else if (kind == P_SPARK) {
    vec2 sv = vec2(dot(p.b.xyz, right), dot(p.b.xyz, up));
    float speed = length(sv);
    if (speed > 0.0001) {
      vec2 d = sv / speed;
      ax = right * d.x + up * d.y;
      ay = cross(ax, forward);
      half_size.x += speed * STREAK_SECONDS;
    }
  } else if (kind == P_CHIP) {
    bool flying = (flags & P_RESTED) == 0u;
    float spin = P_TAU * seed + (flying ? p.a.w * (6.0 + 10.0 * seed) : 0.0);
    ax = right * cos(spin) + up * sin(spin);
    ay = cross(ax, forward);
    half_size.y *= 0.6;
    normal = normalize(vec3(sin(P_TAU * seed), 0.7, cos(P_TAU * seed)));
  } else if (kind == P_PUFF) {
    float turn = P_TAU * seed + p.a.w * (seed - 0.5) * 0.6;
    ax = right * cos(turn) + up * sin(turn);
    ay = cross(ax, forward);
    normal = normalize(vec3(0.0, 0.6, 0.0) - forward);
  } else {
    vec3 lean = p.b.xyz + vec3(0.0, 1.8, 0.0);
    vec2 lv = vec2(dot(lean, right), dot(lean, up));
    vec2 d = length(lv) > 0.0001 ? normalize(lv) : vec2(0.0, 1.0);
    ay = right * d.x + up * d.y;
    ax = cross(forward, ay);
    half_size.y *= FLAME_TALL;
    centre += ay * half_size.y * FLAME_STANDS;
    flame_level = log2(FLAME_TEXELS * FLAME_SPAN / max(2.0 * half_size.y * per_metre, 0.0001));
  }
  vec3 world = centre + ax * corner.x * half_size.x + ay * corner.y * half_size.y;
  gl_Position = view.view_proj * vec4(world, 1.0);
  vec3 colour = p.c.rgb;
  if (kind == P_CHIP || kind == P_PUFF) {
    colour = shade_solid(colour, normal, p.a.xyz, sun_shadow_tent(p.a.xyz, normal));
    colour = world_air(colour, p.a.xyz);
  } else {
    colour *= ov_air_terms(p.a.xyz).a;
  }
  v_corner = corner;
  v_world = world;
  v_colour = vec4(colour, alpha);
  v_kind_flags = uvec2(kind, flags);
  v_shape = vec4(size, seed, t, flame_level);
  v_normal = normal;
}
#endif

#ifdef OV_FRAGMENT
layout(location = 0) in vec2 v_corner;
layout(location = 1) in vec3 v_world;
layout(location = 2) flat in vec4 v_colour;
layout(location = 3) flat in uvec2 v_kind_flags;
layout(location = 4) flat in vec4 v_shape;
layout(location = 5) flat in vec3 v_normal;
#ifdef OV_FLAT_PARTICLES
layout(location = 0) out vec4 out_scene;
layout(location = 1) out vec4 out_velocity;
#else
layout(location = 0) out vec4 accum;
layout(location = 1) out vec4 reveal;
layout(location = 2) out vec4 glow;
#endif
void main() {
  uint kind = v_kind_flags.x;
  float r = length(v_corner);
  float cover = 0.0;
  vec3 colour = v_colour.rgb;
  float heat_weight = 1.0;
  if (kind == P_GLOW) {
    cover = pow(max(0.0, 1.0 - r), 2.0);
    if ((v_kind_flags.y & P_POINT_GLOW) != 0u) cover += 2.0 * pow(max(0.0, 1.0 - 4.0 * r), 3.0);
  } else if (kind == P_SPARK) {
    cover = (1.0 - smoothstep(0.6, 1.0, abs(v_corner.x))) * (1.0 - smoothstep(0.2, 1.0, abs(v_corner.y)));
  } else if (kind == P_CHIP) {
    cover = 1.0 - smoothstep(0.85, 1.0, abs(v_corner.x) + abs(v_corner.y));
  } else if (kind == P_PUFF) {
    uint cell = uint(v_shape.y * 4.0) & 3u;
    vec2 uv = (v_corner * 0.5 + 0.5 + vec2(float(cell & 1u), float(cell >> 1u))) * 0.5;
    float shape = texture(sampler2D(puffs_tex, puffs_s), uv).r;
    cover = smoothstep(mix(0.05, 0.6, v_shape.z), 1.0, shape);
  } else {
    vec2 uv = vec2(v_corner.x * 0.5 + 0.5, 0.5 - v_corner.y * 0.5) * vec2(FLAME_SPAN, 1.0) + vec2(v_shape.y, -v_shape.z);
    vec2 noise = textureLod(sampler2D(flames_tex, flames_s), uv, max(v_shape.w, 0.0)).rg;
    float rise = v_corner.y * 0.5 + 0.5;
    float body = clamp(1.0 - abs(v_corner.x) * (1.2 + rise) - rise * 0.8 + noise.r * 0.7 - 0.2 + noise.g * 0.2, 0.0, 1.0);
    float heat = clamp(body * 1.4 - rise * 0.4, 0.0, 1.0);
    colour = mix(vec3(0.45, 0.04, 0.01), mix(vec3(1.0, 0.45, 0.08), vec3(1.0, 0.92, 0.65), smoothstep(0.5, 1.0, heat)),
                 smoothstep(0.0, 0.5, heat)) * v_colour.rgb;
    cover = body;
    heat_weight = 1.0 + 5.3 * heat;
  }
  // Soft towards the scene behind.
  float fade_over = 0.03;
  if (kind == P_PUFF) fade_over = 0.4 * v_shape.x;
  if (kind == P_GLOW) fade_over = 0.5 * v_shape.x;
  if (kind == P_FLAME) fade_over = 0.35 * v_shape.x;
  float depth = texelFetch(scene_depth, ivec2(gl_FragCoord.xy), 0).r;
  vec4 clip = view.view_proj * vec4(v_world, 1.0);
  float scene = depth > 0.0 ? view.view_proj[3][2] / depth : 1e30;
  cover *= clamp((scene - clip.w) / max(fade_over, 0.0001), 0.0, 1.0);
  float alpha = clamp(v_colour.a * cover, 0.0, 1.0);
  if (alpha <= 0.002) discard;
#ifdef OV_FLAT_PARTICLES
  // Straight onto the scene: glows and sparks add, the rest lie over it premultiplied (flames with their
  // share of glow added); the velocity target's blue is marked as the blend would mark it.
  vec3 lit = colour * alpha;
  float over = alpha;
  vec3 glowing = vec3(0.0);
  if (kind == P_GLOW || kind == P_SPARK) {
    over = 0.0;
    glowing = lit;
  } else if (kind == P_FLAME) {
    glowing = lit * FLAME_GLOW;
  }
  out_scene = vec4((over > 0.0 ? lit : vec3(0.0)) + glowing, over);
  out_velocity = vec4(0.0, 0.0, clamp(over + max(glowing.r, max(glowing.g, glowing.b)), 0.0, 1.0), 0.0);
  return;
#else
  if (kind == P_GLOW || kind == P_SPARK) {
    accum = vec4(0.0);
    reveal = vec4(0.0);
    glow = vec4(colour * alpha, 0.0);
    return;
  }
  float z = clip.w;
  float w = alpha * heat_weight * clamp(10.0 / (0.00001 + pow(z / 5.0, 2.0) + pow(z / 200.0, 6.0)), 0.01, 3000.0);
  accum = vec4(colour * alpha, alpha) * w;
  reveal = vec4(alpha);
  glow = kind == P_FLAME ? vec4(colour * alpha * FLAME_GLOW, 0.0) : vec4(0.0);
#endif
}
#endif
)";

}  // namespace

std::string_view draw_shader_text() { return kDraw; }

}  // namespace ov_render::particles
