/*
 * Holds one GLSL text that compiles into different stages and passes, chosen by the OV_VERTEX,
 * OV_FRAGMENT and OV_ENTRY_ defines. The vertex stage runs `cover_place` to turn an instance and a
 * vertex number into a world position, normal, height share and sheen, and `main` packs these into
 * varyings. The fragment stage cuts by texture alpha and lights the plant, or writes motion for
 * the velocity entry. Names such as `view`, `Wind`, `ov_snow_cover` and `shade_blade` are not
 * declared here, so the texts that declare them must come first. C++ sees only characters, so a
 * GLSL mistake shows up when the shader is compiled.
 */
#include "ov_render/passes/ground/internal/cover_text.hpp"

namespace ov_render::cover::internal {

namespace {

// The blocks are a byte contract with the code that fills the buffers: `kind` is five vec4 in this
// order, and each varying must keep the same location and type in both stages. Location 6 exists
// only under the velocity define, on both sides. `cover_place` picks a variant by wrapping the
// byte in `in_look.y` by the variant count, then steps over whole variants of `kind.size.z`
// vertices. With byte 7, 3 variants and 12 vertices each, the variant is 1 and vertex 5 reads
// index 17.
constexpr std::string_view kText = R"(
layout(std140, set = 1, binding = 0) uniform KindBlock {
  vec4 size;
  vec4 band0;
  vec4 band1;
  vec4 look;
  vec4 keep;
} kind;

#ifdef OV_VERTEX
struct Vert {
  vec4 pos;
  vec4 normal;
  vec4 uv;
};
layout(std430, set = 1, binding = 1) readonly buffer VertBlock { Vert verts[]; } kind_verts;
layout(std140, set = 2, binding = 0) uniform ChunkBlock { vec4 place; } chunk;
layout(std140, set = 3, binding = 0) uniform WindBlock { Wind w; } wind_now;
#ifdef OV_ENTRY_fs_velocity
layout(std140, set = 3, binding = 1) uniform WindBeforeBlock { Wind w; } wind_before;
#endif

layout(location = 0) in vec3 in_pos;
layout(location = 1) in vec2 in_size;
layout(location = 2) in vec4 in_look;
layout(location = 3) in vec2 in_lean;
layout(location = 4) in vec4 in_under;

layout(location = 0) out vec3 v_world;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec3 v_uv;
layout(location = 3) out vec3 v_tint;
layout(location = 4) out vec4 v_turf;
layout(location = 5) out float v_shade;
#ifdef OV_ENTRY_fs_velocity
layout(location = 6) out vec3 v_before;
#endif

float cover_hash01(vec2 p) {
  uint h = (uint(int(floor(p.x * 53.0))) * 0x27d4eb2du) ^ (uint(int(floor(p.y * 53.0))) * 0x165667b1u) ^ 0x7e3au;
  h = (h ^ (h >> 15u)) * 0x85ebca6bu;
  h = (h ^ (h >> 13u)) * 0xc2b2ae35u;
  h = h ^ (h >> 16u);
  return float(h >> 8u) / 16777216.0;
}
float cover_across(Wind w, vec2 q) { return dot(q, vec2(-w.dir_base.y, w.dir_base.x)); }
float cover_ripple(Wind w, vec2 q) {
  float u = w.dir_base.w - dot(q, w.dir_base.xy) / w.misc.x;
  float a = cover_across(w, q);
  return 0.5 + 0.5 * sin(u * 4.2 + sin(a * 0.07) * 2.0 + sin(a * 0.19) * 0.8);
}
vec3 cover_turn(vec3 p, float c, float s) { return vec3(p.x * c + p.z * s, p.y, -p.x * s + p.z * c); }
// Rodrigues: p turned by the angle whose cosine is c about the unit axis a.
vec3 cover_rotate(vec3 p, vec3 a, float c, float s) { return p * c + cross(a, p) * s + a * dot(a, p) * (1.0 - c); }

struct Placed {
  bool dropped;
  vec3 world;
  vec3 normal;
  vec3 uv;
  vec3 base;
  float top;
  float sheen;
  float shade;
};

Placed cover_place(Wind w) {
  Placed o;
  o.dropped = true;
  float count = max(kind.look.x, 1.0);
  uint variant = uint(mod(round(in_look.y * 255.0), count));
  uint index = variant * uint(max(kind.size.z, 0.0)) + uint(gl_VertexIndex);
  Vert v = Vert(vec4(0.0), vec4(0.0), vec4(0.0));
  if (index < uint(kind_verts.verts.length())) v = kind_verts.verts[index];
  vec3 base = chunk.place.xyz + in_pos;
  o.base = base;
  float d = distance(base.xz, view.eye.xz);
  float k = 1.0 - smoothstep(kind.band0.z, kind.band0.w, d);
  if (kind.band0.y > 0.0) k *= smoothstep(kind.band0.x, kind.band0.y, d);
  if (kind.band1.y > 0.0 || kind.keep.x < 1.0) {
    float share = kind.keep.x;
    if (kind.band1.y > 0.0) share *= mix(1.0, kind.band1.z, smoothstep(kind.band1.x, kind.band1.y, d));
    float roll = cover_hash01(in_pos.xz);
    k *= smoothstep(roll, roll + 0.06, share * 1.06);
  }
  if (k < 0.01) return o;
  bool lying = kind.band1.w > 0.5;
  bool fluffy = kind.look.w > 2.5;
  float sxz = in_size.x * 8.0 / kind.size.x;
  float sy = lying && kind.band1.w < 1.5 ? sxz : in_size.y * 8.0 / kind.size.y;
  float blade = 1.0;
  if (fluffy) {
    float keep = mix(1.1, 0.45, smoothstep(0.5 * kind.band0.z, 1.2 * kind.band0.z, d));
    blade = 1.0 - smoothstep(keep - 0.12, keep, v.uv.z);
    if (blade < 0.01) return o;
  }
  o.dropped = false;
  float yaw = in_look.x * 6.28318530718;
  float cy = cos(yaw), sy_ = sin(yaw);
  vec3 p = cover_turn(v.pos.xyz * vec3(sxz, sy, sxz) * k * blade, cy, sy_);
  vec3 n = cover_turn(v.normal.xyz, cy, sy_);
  const vec3 up = vec3(0.0, 1.0, 0.0);
  if (lying) {
    vec3 g = vec3(in_lean.x, sqrt(max(0.0, 1.0 - dot(in_lean, in_lean))), in_lean.y);
    vec3 axis = vec3(g.z, 0.0, -g.x);
    float sa = length(axis);
    if (sa >= 0.00001) {
      p = cover_rotate(p, axis / sa, g.y, sa);
      n = cover_rotate(n, axis / sa, g.y, sa);
    }
  } else {
    p.x += in_lean.x * p.y;
    p.z += in_lean.y * p.y;
    n = mix(n, up, fluffy ? 0.2 : 0.55);
  }
  vec3 world = base + p;

  float amp = kind.look.y;
  float top = clamp(v.pos.y / kind.size.y, 0.0, 1.0);
  float sheen = 0.0;
  vec2 dir = w.dir_base.xy;
  vec2 at = base.xz + w.misc.zw;
  if (amp > 0.0) {
    float gust = wind_gust(w, at);
    vec2 here = vec2(min(1.0, w.dir_base.z + gust), gust);
    float weight = top * top * min(1.0, in_size.y * 8.0 * 1.6);
    vec3 fixed_at = world + vec3(w.misc.z, 0.0, w.misc.w);
    float phase = w.misc.y * 1.7 + fixed_at.x * 0.35 + fixed_at.z * 0.22;
    float lean = weight * amp * (0.45 * here.x + here.y * (0.5 + 1.8 * cover_ripple(w, fixed_at.xz)));
    float flutter = weight * amp * (0.35 + 0.65 * here.x);
    world.xz += dir * (lean + sin(phase) * flutter * 0.6) + vec2(-dir.y, dir.x) * (cos(0.8 * phase) * flutter * 0.4);
    float across = cover_across(w, at);
    float swell = 0.5 + 0.5 * sin(dot(at, dir) * 0.24 - w.misc.y * 1.2 + sin(across * 0.045) * 1.8 + sin(across * 0.013) * 2.4);
    float swell_k = swell * swell * (0.35 + 0.65 * here.x);
    world += vec3(dir.x, -0.15, dir.y) * weight * amp * 1.4 * swell_k;
    if (fluffy) {
      float wave = sin(dot(at, dir) * 0.7 - w.misc.y * 1.8 + sin(across * 0.11) * 1.4 + sin(across * 0.037) * 2.1);
      float push = top * top * amp * (0.55 + 0.45 * wave) * (0.5 + 0.5 * here.x);
      world += vec3(3.0 * dir.x * push, -0.3 * push, 3.0 * dir.y * push);
      sheen += kind.look.z * 0.5 * (0.5 + 0.5 * wave) * top;
    }
    sheen += kind.look.z * top * (here.y * (0.2 + 1.2 * cover_ripple(w, at)) + 0.7 * swell_k);
  }
  float tread = 0.0;
  vec2 away = vec2(0.0);
  for (int i = 0; i < 8; ++i) {
    vec4 slot = w.treaders[i];
    if (slot.w <= 0.0) continue;
    vec2 off = base.xz - slot.xy;
    float r = slot.z;
    float press = (1.0 - smoothstep(0.25 * r, r, length(off))) * slot.w;
    tread = max(tread, press);
    away += off / max(length(off), 0.05) * press;
  }
  if (tread > 0.0) {
    world.y = base.y + (world.y - base.y) * (1.0 - 0.55 * tread);
    world.xz += away * 0.4 * top;
  }
  if (!lying) {
    float snowed = ov_snow_cover(base, up);
    if (snowed > 0.0) {
      float trod = ov_trail(base).x * min(1.0, 3.0 * snowed);
      world.y = base.y + (world.y - base.y) * (1.0 - 0.45 * snowed) * (1.0 - 0.75 * trod);
      world.xz = base.xz + (world.xz - base.xz) * (1.0 + 0.35 * snowed);
    }
  }
  o.world = world;
  o.normal = n;
  o.uv = v.uv.xyz;
  o.top = top;
  o.sheen = sheen;
  o.shade = v.normal.w < 0.01 ? 1.0 : v.normal.w;
  return o;
}

void main() {
  Placed o = cover_place(wind_now.w);
  if (o.dropped) {
    gl_Position = vec4(0.0, 0.0, -1.0, 1.0);
    v_world = vec3(0.0);
    v_normal = vec3(0.0, 1.0, 0.0);
    v_uv = vec3(0.0);
    v_tint = vec3(0.0);
    v_turf = vec4(0.0);
    v_shade = 1.0;
#ifdef OV_ENTRY_fs_velocity
    v_before = vec3(0.0);
#endif
    return;
  }
  gl_Position = view.view_proj * vec4(o.world, 1.0);
  v_world = o.world;
  v_normal = o.normal;
  v_uv = o.uv;
  float light = in_look.z * 1.5 * (1.0 + o.sheen);
  float warm = in_look.w - 0.5;
  v_tint = vec3(light * (1.0 + warm), light, light * (1.0 - warm));
  v_shade = o.shade;
  v_turf = vec4(fract(in_look.y * 255.0 * 0.1373 + in_pos.x * 0.37), o.top, distance(o.base, view.eye.xyz), in_under.x);
#ifdef OV_ENTRY_fs_velocity
  Placed b = cover_place(wind_before.w);
  v_before = b.dropped ? o.world : b.world;
#endif
}
#endif

#ifdef OV_FRAGMENT
layout(set = 1, binding = 2) uniform texture2D kind_tex;
layout(set = 1, binding = 3) uniform sampler kind_samp;
layout(location = 0) in vec3 v_world;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec3 v_uv;
layout(location = 3) in vec3 v_tint;
layout(location = 4) in vec4 v_turf;
layout(location = 5) in float v_shade;
#ifdef OV_ENTRY_fs_velocity
layout(location = 6) in vec3 v_before;
#endif
layout(location = 0) out vec4 out_colour;

#if defined(OV_ENTRY_fs_velocity)
void main() { out_colour = vec4(ov_motion(v_world, v_before), 0.0, 0.0); }
#elif defined(OV_ENTRY_fs_depth)
void main() {
  vec4 texel = texture(sampler2D(kind_tex, kind_samp), v_uv.xy, ov_mip_bias());
  if (texel.a < kind.size.w) discard;
  out_colour = vec4(0.0);
}
#else
const vec3 BLADE_BODY = vec3(0.0844, 0.2462, 0.0423);

void main() {
  vec3 dwx = dFdx(v_world);
  vec3 dwy = dFdy(v_world);
  vec4 texel = texture(sampler2D(kind_tex, kind_samp), v_uv.xy, ov_mip_bias());
  if (texel.a < kind.size.w) discard;
  const vec3 up = vec3(0.0, 1.0, 0.0);
  float mode = kind.look.w;
  bool lying = kind.band1.w > 0.5;
  bool fluffy = mode > 2.5;
  bool crop = mode < -0.5;
  bool canopy = mode > 0.5 && mode < 2.5;
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing && !lying && !fluffy) n = vec3(-n.x, n.y, -n.z);
  vec3 tint = v_tint;
  vec3 albedo = mood_floor(texel.rgb * tint, crop ? 0.25 : 1.0);
  vec2 wxz = v_world.xz + view.cloud_drift.xy;
  if (canopy) {
    float tone = (texel.r + texel.g + texel.b) / 3.0 / 0.78;
    vec3 c = mix(0.5, 1.0, smoothstep(6.0, 70.0, v_turf.z)) * canopy_mid(wxz, view.mood_turf.rgb) * mix(1.0, tone, 0.35) * tint;
    albedo = mood_floor(c, 1.0);
  }
  if (fluffy) {
    vec3 base = canopy_mid(wxz, view.mood_turf.rgb);
    vec3 grey = vec3(ov_luma(texel.rgb) / ov_luma(BLADE_BODY));
    vec3 rel = mix(mix(grey, texel.rgb / BLADE_BODY, 0.25), vec3(1.0), smoothstep(18.0, 50.0, v_turf.z));
    albedo = mood_floor(base * rel * tint.g / 1.5, 1.0) *
             mix(mix(vec3(0.9, 0.99, 1.06), vec3(1.03, 1.04, 0.94), smoothstep(0.15, 0.9, v_turf.y)), vec3(1.0),
                 smoothstep(18.0, 50.0, v_turf.z));
  }
  float ripe = 0.0;
  if (crop) {
    ripe = smoothstep(0.0, 0.14, (albedo.r - albedo.g) / max(albedo.g, 0.0001));
    albedo = mix(albedo, mix(vec3(ov_luma(albedo)), albedo, 0.62) * vec3(0.98, 0.8, 0.5), ripe);
    albedo *= mix(1.0, mix(0.96, 1.12, smoothstep(0.4, 0.95, v_turf.y)), 1.0 - ripe);
  }
  if (mode > 0.5) albedo = night_green(albedo);
  float snowed = ov_snow_cover(v_world, up) * mix(1.0, 0.5, smoothstep(0.45, 1.0, v_turf.y));
  albedo = mix(albedo, OV_SNOW, snowed);
  n = normalize(mix(n, up, 0.6 * snowed));
  float shadow = sun_shadow(v_world, n, dwx, dwy);
  albedo = far_dry(albedo, v_turf.z);
  float open = under_canopy(v_turf.w);
  vec3 c = shade_blade(albedo, n, v_world, shadow, open) * v_shade;
  if (snowed > 0.01) {
    c = mix(c, shade_occluded(albedo, n, v_world, shadow, open, ov_ao(v_world, albedo, AO_BLADE), 0.0) * v_shade, snowed);
  }
  vec3 to_eye = view.eye.xyz - v_world;
  vec3 v = to_eye / max(length(to_eye), 0.0001);
  vec3 sun_dir = view.sun_dir.xyz;
  float toward = clamp(dot(-v, sun_dir), 0.0, 1.0);
  toward *= toward;
  vec3 sun = view.sun_color.rgb * blade_through() * albedo * INV_PI * toward * shadow * sun_reach(v_world) * (1.0 - snowed);
  if (crop) c += sun * 1.8 * smoothstep(0.3, 0.95, v_turf.y) * (1.0 - ripe);
  if (fluffy) {
    c += sun * 2.2 * smoothstep(0.25, 0.95, v_turf.y);
    vec3 h = normalize(v + sun_dir);
    c += view.sun_color.rgb * vec3(1.0, 0.98, 0.9) * INV_PI * 0.1 * pow(max(dot(n, h), 0.0), 20.0) *
         smoothstep(0.3, 0.9, v_turf.y) * (1.0 - smoothstep(10.0, 30.0, v_turf.z)) * shadow * sun_reach(v_world) *
         (1.0 - snowed);
  }
  float foot = 1.0;
  if (fluffy) {
    foot = mix(mix(0.65, 1.0, smoothstep(0.0, 0.6, v_turf.y)), 1.0, smoothstep(25.0, 60.0, v_turf.z));
  } else if (crop) {
    foot = mix(0.96, 0.62, ripe) *
           mix(mix(mix(0.72, 0.4, ripe), 1.0, smoothstep(0.1, 0.9, v_turf.y)), 1.0, smoothstep(40.0, 120.0, v_turf.z));
  } else if (!lying) {
    foot = mix(mix(canopy ? 0.75 : 0.55, 1.0, smoothstep(0.0, 0.55, v_turf.y)), 1.0, smoothstep(30.0, 80.0, v_turf.z));
  }
  c = mix(c * foot, c, snowed);
  out_colour = vec4(world_air(c, v_world), 1.0);
}
#endif
#endif
)";

}  // namespace

// The view points at a string literal, so it stays valid for the whole run and callers need not
// copy or free it.
std::string_view cover_text() { return kText; }

}  // namespace ov_render::cover::internal
