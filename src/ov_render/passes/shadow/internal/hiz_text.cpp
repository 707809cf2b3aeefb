/*
 * Holds three compute shaders that build a pyramid of depths and cull instances against it. The
 * first two shrink the depth by halves, each texel keeping the minimum of the four below it; as
 * the cull shader takes the greatest depth for the nearest, that minimum is the farthest surface
 * in the area. The cull shader then compares each instance's nearest depth with that farthest one
 * and packs the survivors together. The level size function is repeated in each text and has to
 * agree in all of them, because one shader writes the texels that the next reads.
 */
#include "ov_render/passes/shadow/internal/hiz_text.hpp"

namespace ov_render::hiz::internal {

namespace {

// `level_dims` divides positive sizes only, so unsigned division is exact.
constexpr std::string_view kHizFirst = R"(#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform Pyr { uvec2 size; uint level; uint pad; } pyr;
layout(set = 0, binding = 1) uniform texture2D depth_tex;
layout(set = 0, binding = 2, r32f) uniform writeonly image2D level_out;

uvec2 level_dims(uvec2 size, uint level) {
  uint d = 1u << (level + 1u);
  return (size + d - 1u) / d;
}

void main() {
  uvec2 p = gl_GlobalInvocationID.xy;
  uvec2 dims = level_dims(pyr.size, 0u);
  if (p.x >= dims.x || p.y >= dims.y) return;
  ivec2 top = ivec2(pyr.size) - 1;
  ivec2 b = ivec2(p * 2u);
  float d0 = texelFetch(depth_tex, min(b, top), 0).r;
  float d1 = texelFetch(depth_tex, min(b + ivec2(1, 0), top), 0).r;
  float d2 = texelFetch(depth_tex, min(b + ivec2(0, 1), top), 0).r;
  float d3 = texelFetch(depth_tex, min(b + ivec2(1, 1), top), 0).r;
  imageStore(level_out, ivec2(p), vec4(min(min(d0, d1), min(d2, d3))));
}
)";

// Both sizes round up, so an odd level leaves its last texel with a single column or row to read.
// With a width of 37, level 0 is 19 wide and level 1 is 10; texel 9 wants columns 18 and 19, and
// the clamp to `top` reads 18 twice. The clamp uses the level's own size, not the texture's, which
// may be larger and hold texels that no pass wrote. Invocations past the level's size return
// early, since groups of 8 x 8 can overhang it. The fetch is from mip 0, so the bound view must
// start at the level above.
constexpr std::string_view kHizDown = R"(#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform Pyr { uvec2 size; uint level; uint pad; } pyr;
layout(set = 0, binding = 1) uniform texture2D level_in;
layout(set = 0, binding = 2, r32f) uniform writeonly image2D level_out;

uvec2 level_dims(uvec2 size, uint level) {
  uint d = 1u << (level + 1u);
  return (size + d - 1u) / d;
}

void main() {
  uvec2 p = gl_GlobalInvocationID.xy;
  uvec2 dims = level_dims(pyr.size, pyr.level);
  if (p.x >= dims.x || p.y >= dims.y) return;
  ivec2 top = ivec2(level_dims(pyr.size, pyr.level - 1u)) - 1;
  ivec2 b = ivec2(p * 2u);
  float d0 = texelFetch(level_in, min(b, top), 0).r;
  float d1 = texelFetch(level_in, min(b + ivec2(1, 0), top), 0).r;
  float d2 = texelFetch(level_in, min(b + ivec2(0, 1), top), 0).r;
  float d3 = texelFetch(level_in, min(b + ivec2(1, 1), top), 0).r;
  imageStore(level_out, ivec2(p), vec4(min(min(d0, d1), min(d2, d3))));
}
)";

// An instance is kept when in doubt: if a corner of its box has w below 0.05, or the box lies off
// the screen. The level is chosen so that four texels cover the box: a side of 100 pixels gives
// ceil(6.64) - 1 = 6, whose texels are 128 pixels wide. The prefix sum numbers a chunk's survivors
// from 1, and the atomic add to the draw's instance count reserves their range. With invocations
// 0, 2 and 3 kept and a base of 10, they land in slots 10, 11 and 12 after `first`. That count
// must start at 0 for each cull.
constexpr std::string_view kHizCull = R"(#extension GL_EXT_samplerless_texture_functions : require
#ifdef OV_ENTRY_cs_cards
#define VEC4S 3u
#else
#define VEC4S 5u
#endif
const float DEPTH_SLACK = 1.002;
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) uniform Cull {
  mat4 view_proj;
  vec4 right;
  vec4 up;
  vec4 fwd;
  vec4 size;
  uvec4 dims;
} cull;
layout(set = 0, binding = 1) uniform texture2D pyramid;
struct DrawMeta { uint first; uint count; uint args; uint pad; vec4 shape; };
layout(std430, set = 0, binding = 2) readonly buffer Draws { DrawMeta draws[]; };
layout(std430, set = 0, binding = 3) readonly buffer Chunks { uvec2 chunks[]; };
layout(std430, set = 0, binding = 4) readonly buffer Source { vec4 source[]; };
layout(std430, set = 0, binding = 5) buffer Compact { vec4 compact[]; };
layout(std430, set = 0, binding = 6) buffer Args { uint args[]; };
layout(std430, set = 0, binding = 7) buffer Flags { uint flags[]; };
layout(std430, set = 0, binding = 8) buffer Tally { uint tally[4]; };

shared uint scan[64];
shared uint base;

uvec2 level_dims(uvec2 size, uint level) {
  uint d = 1u << (level + 1u);
  return (size + d - 1u) / d;
}

bool occluded(vec3 centre, float radius) {
  vec2 lo = vec2(3.0e38);
  vec2 hi = vec2(-3.0e38);
  float near = -3.0e38;
  for (int k = 0; k < 8; ++k) {
    float sx = (k & 1) != 0 ? 1.0 : -1.0;
    float sy = (k & 2) != 0 ? 1.0 : -1.0;
    float sz = (k & 4) != 0 ? 1.0 : -1.0;
    vec3 p = centre + radius * (sx * cull.right.xyz + sy * cull.up.xyz + sz * cull.fwd.xyz);
    vec4 clip = cull.view_proj * vec4(p, 1.0);
    if (clip.w < 0.05) return false;
    vec3 ndc = clip.xyz / clip.w;
    vec2 px = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5) * cull.size.xy;
    lo = min(lo, px);
    hi = max(hi, px);
    near = max(near, ndc.z);
  }
  vec2 top = cull.size.xy - 1.0;
  if (hi.x < 0.0 || hi.y < 0.0 || lo.x > top.x || lo.y > top.y) return false;
  vec2 a = clamp(lo - cull.size.w, vec2(0.0), top);
  vec2 b = clamp(hi + cull.size.w, vec2(0.0), top);
  float side = max(b.x - a.x, b.y - a.y) + 1.0;
  uint level = min(uint(max(ceil(log2(side)) - 1.0, 0.0)), cull.dims.x);
  uvec2 last = level_dims(uvec2(cull.size.xy), level) - 1u;
  uvec2 t0 = min(uvec2(a) >> (level + 1u), last);
  uvec2 t1 = min(uvec2(b) >> (level + 1u), last);
  int l = int(level);
  float far = min(min(texelFetch(pyramid, ivec2(t0), l).r, texelFetch(pyramid, ivec2(t1.x, t0.y), l).r),
                  min(texelFetch(pyramid, ivec2(t0.x, t1.y), l).r, texelFetch(pyramid, ivec2(t1), l).r));
  return near * DEPTH_SLACK < far;
}

void main() {
  uint chunk = gl_WorkGroupID.y * 32768u + gl_WorkGroupID.x;
#ifdef OV_ENTRY_cs_cards
  uint chunk_count = cull.dims.z;
#else
  uint chunk_count = cull.dims.y;
#endif
  if (chunk >= chunk_count || chunk >= uint(chunks.length())) return;
  uvec2 c = chunks[chunk];
  DrawMeta d = draws[c.x];
  uint t = gl_LocalInvocationID.x;
  uint i = c.y + t;
  bool valid = i < d.count;
  bool keep = false;
  if (valid) {
    uint at = (d.first + i) * VEC4S;
#ifdef OV_ENTRY_cs_cards
    vec4 place = source[at];
    vec4 size = source[at + 1u];
    float half_height = 0.5 * (d.shape.z - d.shape.y) * size.y;
    vec3 centre = place.xyz + vec3(0.0, 0.5 * (d.shape.y + d.shape.z) * size.y, 0.0);
    float radius = length(vec2(d.shape.x * size.x, half_height)) + 0.1;
#else
    vec4 r0 = source[at];
    vec4 r1 = source[at + 1u];
    vec4 r2 = source[at + 2u];
    vec4 cc = vec4(d.shape.xyz, 1.0);
    vec3 centre = vec3(dot(r0, cc), dot(r1, cc), dot(r2, cc));
    float scale = max(max(length(vec3(r0.x, r1.x, r2.x)), length(vec3(r0.y, r1.y, r2.y))),
                      length(vec3(r0.z, r1.z, r2.z)));
    float radius = d.shape.w * scale + 0.05;
#endif
    keep = !occluded(centre, radius);
  }
  scan[t] = keep ? 1u : 0u;
  barrier();
  for (uint step = 1u; step < 64u; step <<= 1u) {
    uint add = t >= step ? scan[t - step] : 0u;
    barrier();
    scan[t] += add;
    barrier();
  }
  uint total = scan[63];
  if (t == 0u) {
    uint tris = args[d.args * 5u] / 3u;
    uint tested = min(64u, d.count - c.y);
    atomicAdd(tally[1], tested * tris);
    uint got = 0u;
    if (total > 0u) {
      got = atomicAdd(args[d.args * 5u + 1u], total);
      atomicAdd(tally[0], total * tris);
    }
    base = got;
  }
  barrier();
  if (valid) {
    flags[d.first + i] = keep ? 1u : 0u;
    if (keep) {
      uint to = (d.first + base + scan[t] - 1u) * VEC4S;
      uint from = (d.first + i) * VEC4S;
      for (uint k = 0u; k < VEC4S; ++k) compact[to + k] = source[from + k];
    }
  }
}
)";

}  // namespace

// The views point at string literals, which live as long as the program, so a caller may keep them
// without copying the text.
std::string_view hiz_first_text() { return kHizFirst; }
std::string_view hiz_down_text() { return kHizDown; }
std::string_view hiz_cull_text() { return kHizCull; }

}  // namespace ov_render::hiz::internal
