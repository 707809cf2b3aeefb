/*
 * Holds the GLSL for building an in-between picture from two real ones and returns it as one text.
 * Luminance mips feed a coarse-to-fine block search for optical flow, while depth and velocity are
 * turned into motion moved to the in-between time. Both motions are scattered into buffers with
 * atomic maxima, then resolved or averaged into pyramids. A visibility pass compares depths, the
 * interpolation pass blends the two pictures along both motions and marks holes in alpha, and the
 * last fragment pass fills these from a colour pyramid and lays the interface on top.
 */
#include "ov_render/passes/post/framegen/shader_text.hpp"

namespace ov_render::framegen {

namespace {

// One text, every entry point chosen by `OV_ENTRY_*`; each entry declares only the bindings it uses, with
// the numbers the layouts give.
constexpr std::string_view kText = R"(#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 0, std140) uniform Fg {
  vec4 sizes;    // Dw, Dh, Rw, Rh
  vec4 flow;     // flow level 0 width, height, near plane, tangent of half the vertical field of view
  vec4 misc;     // display aspect, t, 0, 0
  uvec4 counts;  // consecutive count, flow level, flow levels, game pyramid levels
  uvec4 counts2; // colour pyramid levels
} fg;

const vec3 kLumaWeights = vec3(0.2126, 0.7152, 0.0722);

float view_distance(float depth) { return fg.flow.z / max(depth, 1e-8); }

// A packed luminance word at p of a mip: coordinates clamped, columns left of the picture repeat its first.
uint luma_word(utexture2D mip, ivec2 p) {
  ivec2 size = textureSize(mip, 0);
  ivec2 q = clamp(p, ivec2(0), size - 1);
  uint word = texelFetch(mip, q, 0).r;
  if (p.x < 0) {
    uint edge = word & 0xFFu;
    int shifts = min(-p.x, 3);
    for (int i = 0; i < shifts; ++i) word = (word << 8) | edge;
  }
  return word;
}

uint luma_byte(utexture2D mip, ivec2 p) { return luma_word(mip, p) & 0xFFu; }

uint sad4(uint a, uint b) {
  uint s = 0u;
  for (uint k = 0u; k < 4u; ++k) {
    int d = int((a >> (8u * k)) & 0xFFu) - int((b >> (8u * k)) & 0xFFu);
    s += uint(abs(d));
  }
  return s;
}

// Packed vector entries: bit 31 primary, 21..30 high, 16..20 low, 0..15 the half-float component.
uint entry_upper(bool primary, uint high, uint low) {
  return (primary ? 0x8000u : 0u) | (min(high, 1023u) << 5) | min(low, 31u);
}

// (x, y, high, low) of an entry pair; zero when empty.
vec4 unpack_entry(uint wx, uint wy) {
  uint upper = wx >> 16;
  float high = float((upper >> 5) & 1023u) / 1023.0;
  float low = float(upper & 31u) / 31.0;
  if (high <= 0.0) return vec4(0.0);
  if ((upper & 0x8000u) == 0u) high = 1.0 - high;
  float x = unpackHalf2x16(wx & 0xFFFFu).x;
  float y = unpackHalf2x16(wy & 0xFFFFu).x;
  return vec4(x, y, high, low);
}

float decode_srgb(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }
float agreement_luma(vec3 c) {
  return dot(vec3(decode_srgb(c.r), decode_srgb(c.g), decode_srgb(c.b)), kLumaWeights) + 0.001;
}

uint depth_priority(float depth) {
  float s = pow(view_distance(depth), 0.33);
  return uint(max(1.0, floor((1.0 - s / (1.0 + s)) * 1023.0)));
}

bool inside_unit(vec2 q) { return q.x > 0.0 && q.y > 0.0 && q.x < 1.0 && q.y < 1.0; }

#ifdef OV_VERTEX
void main() {
  vec2 corner = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif

#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_luma)
layout(set = 0, binding = 6) uniform texture2D colour_source;
layout(location = 0) out uint packed_out;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 top = textureSize(colour_source, 0) - 1;
  uint word = 0u;
  for (int k = 0; k < 4; ++k) {
    vec3 c = texelFetch(colour_source, min(p + ivec2(k, 0), top), 0).rgb;
    word |= uint(floor(clamp(dot(c, kLumaWeights), 0.0, 1.0) * 255.0)) << (8 * k);
  }
  packed_out = word;
}
#endif

#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_luma_down)
layout(set = 0, binding = 7) uniform utexture2D finer;
layout(location = 0) out uint packed_out;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 fine = textureSize(finer, 0);
  int width = max(fine.x / 2, 1);
  ivec2 top = fine - 1;
  uint word = 0u;
  for (int k = 0; k < 4; ++k) {
    int x = min(p.x + k, width - 1) * 2;
    uint a = texelFetch(finer, min(ivec2(x, 2 * p.y), top), 0).r;
    uint b = texelFetch(finer, min(ivec2(x, 2 * p.y + 1), top), 0).r;
    uint sum = (a & 0xFFu) + ((a >> 8) & 0xFFu) + (b & 0xFFu) + ((b >> 8) & 0xFFu);
    word |= (sum / 4u) << (8 * k);
  }
  packed_out = word;
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_prepare)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 1) uniform texture2D depth_tex;
layout(set = 0, binding = 2) uniform texture2D velocity_tex;
layout(set = 0, binding = 3, rgba16f) uniform writeonly image2D motion_out;
layout(set = 0, binding = 4, r32f) uniform writeonly image2D depth_out;
layout(std430, set = 0, binding = 5) buffer PreviousDepth { uint previous_depth[]; };
void main() {
  ivec2 render = ivec2(fg.sizes.zw);
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= render.x || p.y >= render.y) return;
  const ivec2 around[8] = ivec2[8](ivec2(1, 0), ivec2(0, 1), ivec2(0, -1), ivec2(-1, 0), ivec2(-1, 1), ivec2(1, 1),
                                   ivec2(-1, -1), ivec2(1, -1));
  float nearest = texelFetch(depth_tex, p, 0).r;
  ivec2 at = p;
  for (int i = 0; i < 8; ++i) {
    ivec2 q = p + around[i];
    if (q.x < 0 || q.y < 0 || q.x >= render.x || q.y >= render.y) continue;
    float d = texelFetch(depth_tex, q, 0).r;
    if (d > nearest) { nearest = d; at = q; }
  }
  vec4 v = texelFetch(velocity_tex, at, 0);
  if (!(abs(v.x) < 4.0 && abs(v.y) < 4.0)) v.xy = vec2(0.0);
  if (!(nearest >= 0.0)) nearest = 0.0;
  float own_b = texelFetch(velocity_tex, p, 0).b;
  imageStore(motion_out, p, vec4(v.x, v.y, max(own_b, v.b), 0.0));
  imageStore(depth_out, p, vec4(nearest));
  vec2 mv = length(v.xy * fg.sizes.xy) > 0.1 ? v.xy : vec2(0.0);
  vec2 q = (vec2(p) + 0.5) / fg.sizes.zw + mv;
  vec2 pos = q * fg.sizes.zw - 0.5;
  ivec2 base = ivec2(floor(pos));
  vec2 f = pos - vec2(base);
  uint bits = floatBitsToUint(nearest);
  for (int j = 0; j < 4; ++j) {
    ivec2 o = ivec2(j & 1, j >> 1);
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    ivec2 tap = base + o;
    if (w <= 0.001 || tap.x < 0 || tap.y < 0 || tap.x >= render.x || tap.y >= render.y) continue;
    uint i = uint(tap.y * render.x + tap.x);
    if (previous_depth[i] < bits) atomicMax(previous_depth[i], bits);
  }
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_flow_search)
layout(local_size_x = 64) in;
layout(set = 0, binding = 8) uniform utexture2D current_luma;
layout(set = 0, binding = 9) uniform utexture2D previous_luma;
layout(set = 0, binding = 10) uniform itexture2D flow_in;
layout(set = 0, binding = 11, rg32i) uniform writeonly iimage2D flow_out;
shared uint tile[64];
shared uint block[16];
shared uint window[24 * 6];
shared uint best;
void main() {
  uint i = gl_LocalInvocationIndex;
  uint sx = i & 3u, sy = (i >> 2) & 15u;
  ivec2 origin = ivec2(gl_WorkGroupID.xy) * 16;
  tile[i] = luma_word(current_luma, origin + ivec2(4 * int(sx), int(sy)));
  bool predicted = fg.counts.y != fg.counts.z - 1u;
  ivec2 flow_size = imageSize(flow_out);
  ivec2 in_size = textureSize(flow_in, 0);
  for (int b = 0; b < 4; ++b) {
    ivec2 bo = ivec2(b & 1, b >> 1);
    ivec2 texel = ivec2(gl_WorkGroupID.xy) * 2 + bo;
    ivec2 start = ivec2(0);
    if (predicted && texel.x < in_size.x && texel.y < in_size.y) start = texelFetch(flow_in, texel, 0).xy;
    barrier();
    if (i < 16u) block[i] = tile[(uint(bo.y) * 8u + i / 2u) * 4u + uint(bo.x) * 2u + (i & 1u)];
    if (i == 0u) best = 0xFFFFFFFFu;
    ivec2 corner = origin + bo * 8 + start - 8;
    for (uint w = i; w < 24u * 6u; w += 64u) {
      window[w] = luma_word(previous_luma, corner + ivec2(int(w % 6u) * 4, int(w / 6u)));
    }
    barrier();
    uint cy = sy;
    uint local_best = 0xFFFFFFFFu;
    for (uint c = 0u; c < 4u; ++c) {
      uint cx = 4u * sx + c;
      uint sad = 0u;
      for (uint r = 0u; r < 8u; ++r) {
        for (uint h = 0u; h < 2u; ++h) {
          // The window's 4 pixels at column cx + 4h of row cy + r.
          uint col = cx + 4u * h;
          uint row = (cy + r) * 6u;
          uint lo = window[row + col / 4u], hi = window[row + min(col / 4u + 1u, 5u)];
          uint sh = (col & 3u) * 8u;
          uint word = sh == 0u ? lo : (lo >> sh) | (hi << (32u - sh));
          sad += sad4(block[r * 2u + h], word);
        }
      }
      uint code = (uint(abs(int(cy) - 8)) << 12) | (uint(abs(int(cx) - 8)) << 8) | (cy << 4) | cx;
      local_best = min(local_best, (sad << 16) | code);
    }
    atomicMin(best, local_best);
    barrier();
    if (i == 0u && texel.x < flow_size.x && texel.y < flow_size.y) {
      uint code = best & 0xFFu;
      ivec2 d = ivec2(int(code & 15u) - 8, int(code >> 4) - 8);
      imageStore(flow_out, texel, ivec4(start + d, 0, 0));
    }
  }
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_flow_filter)
layout(local_size_x = 16, local_size_y = 4) in;
layout(set = 0, binding = 10) uniform itexture2D flow_in;
layout(set = 0, binding = 11, rg32i) uniform writeonly iimage2D flow_out;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(flow_out);
  if (p.x >= size.x || p.y >= size.y) return;
  ivec2 in_size = textureSize(flow_in, 0);
  ivec2 v[9];
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      ivec2 q = p + ivec2(x - 1, y - 1);
      bool on = q.x >= 0 && q.y >= 0 && q.x < in_size.x && q.y < in_size.y;
      v[x * 3 + y] = on ? texelFetch(flow_in, q, 0).xy : ivec2(0);
    }
  }
  int best = 0;
  int best_cost = 0x7FFFFFFF;
  for (int a = 0; a < 9; ++a) {
    int cost = 0;
    for (int b = 0; b < 9; ++b) {
      ivec2 d = v[a] - v[b];
      cost += d.x * d.x + d.y * d.y;
    }
    if (cost < best_cost) { best_cost = cost; best = a; }
  }
  imageStore(flow_out, p, ivec4(v[best], 0, 0));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_flow_scale)
layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;
layout(set = 0, binding = 8) uniform utexture2D current_luma;
layout(set = 0, binding = 9) uniform utexture2D previous_luma;
layout(set = 0, binding = 10) uniform itexture2D flow_in;
layout(set = 0, binding = 11, rg32i) uniform writeonly iimage2D flow_out;
shared uint scores[4][4][4];
shared ivec2 candidates[4][4][4];
uint block_sad(ivec2 at, ivec2 d) {
  uint s = 0u;
  for (int r = 0; r < 4; ++r) {
    s += sad4(luma_word(current_luma, at + ivec2(0, r)), luma_word(previous_luma, at + d + ivec2(0, r)));
  }
  return s;
}
void main() {
  ivec2 g = ivec2(gl_GlobalInvocationID.xy);
  uvec3 l = gl_LocalInvocationID;
  int z = int(l.z);
  ivec2 coarse = textureSize(flow_in, 0);
  ivec2 c = ivec2(g.x / 2 + (z % 2) - 1 + g.x % 2, g.y / 2 + (z / 2) - 1 + g.y % 2);
  bool on = c.x >= 0 && c.y >= 0 && c.x < coarse.x && c.y < coarse.y;
  ivec2 v = on ? texelFetch(flow_in, c, 0).xy : ivec2(0);
  candidates[l.x][l.y][l.z] = v;
  scores[l.x][l.y][l.z] = block_sad(4 * g, v);
  barrier();
  ivec2 size = imageSize(flow_out);
  if (z != 0 || g.x >= size.x || g.y >= size.y) return;
  uint best_score = scores[l.x][l.y][0];
  ivec2 best = candidates[l.x][l.y][0];
  for (uint k = 1u; k < 4u; ++k) {
    if (scores[l.x][l.y][k] < best_score) { best_score = scores[l.x][l.y][k]; best = candidates[l.x][l.y][k]; }
  }
  best *= 2;
  if (fg.counts.y == 1u && block_sad(4 * g, ivec2(0)) <= best_score) best = ivec2(0);
  imageStore(flow_out, g, ivec4(best, 0, 0));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_game_field)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 12) uniform texture2D previous_colour;
layout(set = 0, binding = 13) uniform texture2D current_colour;
layout(set = 0, binding = 14) uniform texture2D current_motion;
layout(set = 0, binding = 15) uniform texture2D current_depth;
layout(std430, set = 0, binding = 17) buffer HalfDepth { uint half_depth[]; };
layout(std430, set = 0, binding = 18) buffer GameX { uint game_x[]; };
layout(std430, set = 0, binding = 19) buffer GameY { uint game_y[]; };
layout(set = 0, binding = 20) uniform sampler linear_sampler;
void main() {
  ivec2 render = ivec2(fg.sizes.zw);
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= render.x || p.y >= render.y) return;
  float t = fg.misc.y;
  vec2 uv = (vec2(p) + 0.5) / fg.sizes.zw;
  float d = texelFetch(current_depth, p, 0).r;
  vec2 mv = texelFetch(current_motion, p, 0).xy;
  if (!(abs(mv.x) < 4.0 && abs(mv.y) < 4.0)) mv = vec2(0.0);
  vec2 ahead = mv * (1.0 - t);
  vec2 a = uv + ahead;
  uint high = depth_priority(d);
  uint low = 0u;
  if (inside_unit(uv + mv)) {
    float pl = agreement_luma(textureLod(sampler2D(previous_colour, linear_sampler), uv + mv, 0.0).rgb);
    float cl = agreement_luma(textureLod(sampler2D(current_colour, linear_sampler), uv, 0.0).rgb);
    low = uint(roundEven(min(pl, cl) / max(pl, cl) * 31.0));
  }
  uint upper = entry_upper(true, high, low);
  uint wx = (upper << 16) | (packHalf2x16(vec2(mv.x, 0.0)) & 0xFFFFu);
  uint wy = (upper << 16) | (packHalf2x16(vec2(mv.y, 0.0)) & 0xFFFFu);
  vec2 pos = a * fg.sizes.zw - 0.5;
  ivec2 base = ivec2(floor(pos));
  vec2 f = pos - vec2(base);
  uint bits = floatBitsToUint(d);
  for (int j = 0; j < 4; ++j) {
    ivec2 o = ivec2(j & 1, j >> 1);
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    ivec2 tap = base + o;
    if (tap.x < 0 || tap.y < 0 || tap.x >= render.x || tap.y >= render.y) continue;
    uint i = uint(tap.y * render.x + tap.x);
    if ((game_x[i] >> 16) <= upper) { atomicMax(game_x[i], wx); atomicMax(game_y[i], wy); }
    if (w > 0.001) atomicMax(half_depth[i], bits);
  }
  // The trail behind a moving pixel, back from where it shows up towards where it is now.
  if (length(ahead * fg.sizes.zw) > 0.001) {
    vec2 direction = normalize(mv);
    float stop = min(length(ahead), length(vec2(0.5)));
    float step_length = max(length(1.0 / fg.sizes.zw), stop / 128.0);
    uint trail_high = max(1u, 1023u - high);
    int meetings = 0;
    for (float s = step_length; s <= stop; s += step_length) {
      vec2 q = a - direction * s;
      if (!inside_unit(q) && !(q.x >= 0.0 && q.y >= 0.0 && q.x < 1.0 && q.y < 1.0)) break;
      ivec2 tap = ivec2(floor(q * fg.sizes.zw));
      if (tap.x < 0 || tap.y < 0 || tap.x >= render.x || tap.y >= render.y) break;
      vec2 to_centre = vec2(0.5) - q;
      float along = length(to_centre) > 0.0 ? dot(normalize(to_centre), direction) : 0.0;
      uint trail_low = uint(floor(max(0.0, along) * 31.0));
      uint trail_upper = entry_upper(false, trail_high, trail_low);
      uint i = uint(tap.y * render.x + tap.x);
      uint old = game_x[i];
      bool met = (old & 0x80000000u) != 0u;
      if (!met && (old >> 16) < trail_upper) {
        uint old_x = atomicMax(game_x[i], (trail_upper << 16) | (wx & 0xFFFFu));
        uint old_y = atomicMax(game_y[i], (trail_upper << 16) | (wy & 0xFFFFu));
        met = ((old_x | old_y) & 0x80000000u) != 0u;
      }
      if (met && ++meetings >= 4) break;
    }
  }
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_game_pyramid0)
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, set = 0, binding = 22) readonly buffer GameX { uint game_x[]; };
layout(std430, set = 0, binding = 23) readonly buffer GameY { uint game_y[]; };
layout(set = 0, binding = 24, rgba16f) uniform writeonly image2D pyramid_out;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(pyramid_out);
  if (p.x >= size.x || p.y >= size.y) return;
  ivec2 render = ivec2(fg.sizes.zw);
  vec4 sum = vec4(0.0);
  float count = 0.0;
  for (int j = 0; j < 4; ++j) {
    ivec2 q = 2 * p + ivec2(j & 1, j >> 1);
    if (q.x >= render.x || q.y >= render.y) continue;
    uint i = uint(q.y * render.x + q.x);
    vec4 e = unpack_entry(game_x[i], game_y[i]);
    if (e.z > 0.0) { sum += e; count += 1.0; }
  }
  imageStore(pyramid_out, p, count > 0.0 ? sum / count : vec4(0.0));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_game_pyramid)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 24, rgba16f) uniform writeonly image2D pyramid_out;
layout(set = 0, binding = 25) uniform texture2D pyramid_source;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(pyramid_out);
  if (p.x >= size.x || p.y >= size.y) return;
  ivec2 source = textureSize(pyramid_source, 0);
  vec4 sum = vec4(0.0);
  float count = 0.0;
  for (int j = 0; j < 4; ++j) {
    ivec2 q = 2 * p + ivec2(j & 1, j >> 1);
    if (q.x >= source.x || q.y >= source.y) continue;
    vec4 e = texelFetch(pyramid_source, q, 0);
    if (e.z > 0.0) { sum += e; count += 1.0; }
  }
  imageStore(pyramid_out, p, count > 0.0 ? sum / count : vec4(0.0));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_colour_pyramid0)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 24, rgba16f) uniform writeonly image2D pyramid_out;
layout(set = 0, binding = 30) uniform texture2D made_picture;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(pyramid_out);
  if (p.x >= size.x || p.y >= size.y) return;
  ivec2 display = ivec2(fg.sizes.xy);
  vec4 sum = vec4(0.0);
  float weight = 0.0;
  for (int j = 0; j < 4; ++j) {
    ivec2 q = 2 * p + ivec2(j & 1, j >> 1);
    if (q.x >= display.x || q.y >= display.y) continue;
    vec4 c = texelFetch(made_picture, q, 0);
    vec4 s = vec4(c.rgb, clamp(1.0 - c.a, 0.0, 1.0));
    sum += s * s.w;
    weight += s.w;
  }
  imageStore(pyramid_out, p, weight > 0.0 ? sum / weight : vec4(0.0));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_colour_pyramid)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 24, rgba16f) uniform writeonly image2D pyramid_out;
layout(set = 0, binding = 25) uniform texture2D pyramid_source;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 size = imageSize(pyramid_out);
  if (p.x >= size.x || p.y >= size.y) return;
  ivec2 source = textureSize(pyramid_source, 0);
  vec4 sum = vec4(0.0);
  float weight = 0.0;
  for (int j = 0; j < 4; ++j) {
    ivec2 q = 2 * p + ivec2(j & 1, j >> 1);
    if (q.x >= source.x || q.y >= source.y) continue;
    vec4 s = texelFetch(pyramid_source, q, 0);
    sum += s * s.w;
    weight += s.w;
  }
  imageStore(pyramid_out, p, weight > 0.0 ? sum / weight : vec4(0.0));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_flow_field)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 12) uniform texture2D previous_colour;
layout(set = 0, binding = 13) uniform texture2D current_colour;
layout(set = 0, binding = 20) uniform sampler linear_sampler;
layout(set = 0, binding = 26) uniform itexture2D flow_tex;
layout(std430, set = 0, binding = 27) buffer FlowX { uint flow_x[]; };
layout(std430, set = 0, binding = 28) buffer FlowY { uint flow_y[]; };
void main() {
  ivec2 f0 = ivec2(fg.flow.xy);
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= f0.x || p.y >= f0.y) return;
  float t = fg.misc.y;
  vec2 uv = (vec2(p) + 0.5) / fg.flow.xy;
  vec2 v[9];
  float f[9];
  vec2 mean = vec2(0.0);
  float total = 0.0;
  for (int j = 0; j < 9; ++j) {
    ivec2 q = p + ivec2(j % 3 - 1, j / 3 - 1);
    vec2 pixels = (q.x >= 0 && q.y >= 0 && q.x < f0.x && q.y < f0.y) ? vec2(texelFetch(flow_tex, q, 0).xy) : vec2(0.0);
    float len = length(pixels);
    v[j] = pixels / fg.sizes.xy;
    f[j] = len > 1.0 ? max(0.0, 512.0 - len) : 0.0;
    mean += f[j] * v[j];
    total += f[j];
  }
  mean = total > 0.0 ? mean / total : vec2(0.0);
  vec2 of = vec2(0.0);
  float sum_w = 0.0;
  for (int j = 0; j < 9; ++j) {
    float w = pow(max(0.0, dot(mean, v[j])), 1.25) * f[j];
    of += w * v[j];
    sum_w += w;
  }
  of = sum_w > 0.001 ? of / sum_w : vec2(0.0);
  float speed = length(of * fg.sizes.xy);
  uint high = speed > 1.0 ? uint(floor(clamp(speed / length(0.05 * fg.sizes.xy), 0.0, 1.0) * 1023.0)) : 0u;
  if (high == 0u) return;
  uint low = 0u;
  if (inside_unit(uv + of)) {
    float pl = agreement_luma(textureLod(sampler2D(previous_colour, linear_sampler), uv + of, 0.0).rgb);
    float cl = agreement_luma(textureLod(sampler2D(current_colour, linear_sampler), uv, 0.0).rgb);
    low = uint(roundEven(min(pl, cl) / max(pl, cl) * 31.0));
  }
  uint upper = entry_upper(true, high, low);
  uint wx = (upper << 16) | (packHalf2x16(vec2(of.x, 0.0)) & 0xFFFFu);
  uint wy = (upper << 16) | (packHalf2x16(vec2(of.y, 0.0)) & 0xFFFFu);
  vec2 pos = (uv + of * (1.0 - t)) * fg.flow.xy - 0.5;
  ivec2 base = ivec2(floor(pos));
  for (int j = 0; j < 4; ++j) {
    ivec2 tap = base + ivec2(j & 1, j >> 1);
    if (tap.x < 0 || tap.y < 0 || tap.x >= f0.x || tap.y >= f0.y) continue;
    uint i = uint(tap.y * f0.x + tap.x);
    if ((flow_x[i] >> 16) <= upper) { atomicMax(flow_x[i], wx); atomicMax(flow_y[i], wy); }
  }
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_flow_resolve)
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, set = 0, binding = 33) readonly buffer FlowX { uint flow_x[]; };
layout(std430, set = 0, binding = 34) readonly buffer FlowY { uint flow_y[]; };
layout(set = 0, binding = 39, rgba16f) uniform writeonly image2D resolved_out;
void main() {
  ivec2 f0 = ivec2(fg.flow.xy);
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= f0.x || p.y >= f0.y) return;
  uint i = uint(p.y * f0.x + p.x);
  imageStore(resolved_out, p, unpack_entry(flow_x[i], flow_y[i]));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_disocclusion)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 15) uniform texture2D current_depth;
layout(std430, set = 0, binding = 16) readonly buffer PreviousDepth { uint previous_depth[]; };
layout(std430, set = 0, binding = 21) readonly buffer HalfDepth { uint half_depth[]; };
layout(std430, set = 0, binding = 22) readonly buffer GameX { uint game_x[]; };
layout(std430, set = 0, binding = 23) readonly buffer GameY { uint game_y[]; };
layout(set = 0, binding = 29) uniform texture2D game_pyramid;
layout(set = 0, binding = 31, rgba16f) uniform writeonly image2D disocclusion_out;

// The game pyramid's level m at uv, its taps weighted by bilinear weight times priority.
vec4 pyramid_sample(int m, vec2 uv) {
  ivec2 size = textureSize(game_pyramid, m);
  vec2 pos = uv * vec2(size) - 0.5;
  ivec2 base = ivec2(floor(pos));
  vec2 f = pos - vec2(base);
  vec4 sum = vec4(0.0);
  float weight = 0.0;
  for (int j = 0; j < 4; ++j) {
    ivec2 o = ivec2(j & 1, j >> 1);
    ivec2 tap = clamp(base + o, ivec2(0), size - 1);
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    vec4 e = texelFetch(game_pyramid, tap, m);
    if (e.z <= 0.0) continue;
    sum += w * e.z * e;
    weight += w * e.z;
  }
  return weight > 0.0 ? sum / weight : vec4(0.0);
}

float kfov() {
  float tn = fg.flow.w;
  float ta = tn * fg.misc.x;
  return sqrt(1.0 + ta * ta + tn * tn);
}

// The share of the footprint at q whose depth lies in front of a surface at view distance zc.
float clip_buffer(vec2 q, float zc) {
  ivec2 render = ivec2(fg.sizes.zw);
  vec2 pos = q * fg.sizes.zw - 0.5;
  ivec2 base = ivec2(floor(pos));
  vec2 f = pos - vec2(base);
  float counted = 0.0, matching = 0.0;
  float slack = 1.37e-5 * kfov() * length(fg.sizes.zw);
  for (int j = 0; j < 4; ++j) {
    ivec2 o = ivec2(j & 1, j >> 1);
    ivec2 tap = base + o;
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    if (w <= 0.001 || tap.x < 0 || tap.y < 0 || tap.x >= render.x || tap.y >= render.y) continue;
    float zp = view_distance(uintBitsToFloat(previous_depth[tap.y * render.x + tap.x]));
    counted += w;
    if (zc - zp <= 0.0 || slack * min(zc, zp) >= zc - zp) matching += w;
  }
  return counted > 0.0 ? clamp(1.0 - matching / counted, 0.0, 1.0) : 0.0;
}

float clip_texture(vec2 q, float zc) {
  ivec2 render = ivec2(fg.sizes.zw);
  vec2 pos = q * fg.sizes.zw - 0.5;
  ivec2 base = ivec2(floor(pos));
  vec2 f = pos - vec2(base);
  float counted = 0.0, matching = 0.0;
  float slack = 1.37e-5 * kfov() * length(fg.sizes.zw);
  for (int j = 0; j < 4; ++j) {
    ivec2 o = ivec2(j & 1, j >> 1);
    ivec2 tap = base + o;
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    if (w <= 0.001 || tap.x < 0 || tap.y < 0 || tap.x >= render.x || tap.y >= render.y) continue;
    float zp = view_distance(texelFetch(current_depth, tap, 0).r);
    counted += w;
    if (zc - zp <= 0.0 || slack * min(zc, zp) >= zc - zp) matching += w;
  }
  return counted > 0.0 ? clamp(1.0 - matching / counted, 0.0, 1.0) : 0.0;
}

bool off_screen(vec2 q) {
  ivec2 r = ivec2(floor(q * fg.sizes.zw));
  return r.x < 0 || r.y < 0 || r.x >= int(fg.sizes.z) || r.y >= int(fg.sizes.w);
}

void main() {
  ivec2 render = ivec2(fg.sizes.zw);
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= render.x || p.y >= render.y) return;
  float t = fg.misc.y;
  vec2 uv = (vec2(p) + 0.5) / fg.sizes.zw;
  uint i = uint(p.y * render.x + p.x);
  float d = uintBitsToFloat(half_depth[i]);
  vec4 own = unpack_entry(game_x[i], game_y[i]);
  vec2 e = own.xy;
  if (own.z <= 0.0) {
    e = vec2(0.0);
    int levels = int(min(fg.counts.w, 16u));
    for (int m = 0; m < levels; ++m) {
      vec4 s = pyramid_sample(m, uv);
      if (s.w != 0.0) { e = s.xy; break; }
    }
  }
  float zc = view_distance(d);
  float to_prev = 1.0 - clip_buffer(uv + e * t, zc);
  float to_cur = 1.0 - clip_texture(uv - e * (1.0 - t), zc);
  vec2 visible = vec2(to_prev >= 0.001 ? 1.0 : 0.0, to_cur >= 0.001 ? 1.0 : 0.0);
  if (off_screen(uv + e)) visible.x = 1.0;
  if (off_screen(uv - e)) visible.y = 1.0;
  imageStore(disocclusion_out, p, vec4(visible, e));
}
#endif

#if defined(OV_COMPUTE) && defined(OV_ENTRY_cs_interpolate)
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 12) uniform texture2D previous_colour;
layout(set = 0, binding = 13) uniform texture2D current_colour;
layout(set = 0, binding = 14) uniform texture2D current_motion;
layout(set = 0, binding = 20) uniform sampler linear_sampler;
layout(set = 0, binding = 32) uniform texture2D previous_motion;
layout(set = 0, binding = 35) uniform texture2D disocclusion;
layout(set = 0, binding = 36, rgba16f) uniform writeonly image2D made_out;
layout(set = 0, binding = 40) uniform texture2D resolved_flow;

// A bilinear sample of the picture's taps inside it, and the share of the footprint inside (coverage).
vec4 covered(bool previous, vec2 q, out float coverage) {
  ivec2 size = ivec2(fg.sizes.xy);
  vec2 pos = q * fg.sizes.xy - 0.5;
  ivec2 base = ivec2(floor(pos));
  vec2 f = pos - vec2(base);
  vec4 sum = vec4(0.0);
  coverage = 0.0;
  for (int j = 0; j < 4; ++j) {
    ivec2 o = ivec2(j & 1, j >> 1);
    ivec2 tap = base + o;
    float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
    if (w <= 0.0 || tap.x < 0 || tap.y < 0 || tap.x >= size.x || tap.y >= size.y) continue;
    sum += w * (previous ? texelFetch(previous_colour, tap, 0) : texelFetch(current_colour, tap, 0));
    coverage += w;
  }
  return coverage > 0.0 ? sum / coverage : vec4(0.0);
}

float similarity(vec3 a, vec3 b) {
  float m = max(length(a), length(b));
  return m == 0.0 ? 1.0 : dot(a / m, b / m);
}

void main() {
  ivec2 display = ivec2(fg.sizes.xy);
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= display.x || p.y >= display.y) return;
  float t = fg.misc.y;
  vec2 uv = (vec2(p) + 0.5) / fg.sizes.xy;
  vec3 colour = t >= 0.5 ? texelFetch(current_colour, p, 0).rgb : texelFetch(previous_colour, p, 0).rgb;
  float inpaint = 0.0;
  ivec2 r = clamp(ivec2(floor(uv * fg.sizes.zw)), ivec2(0), ivec2(fg.sizes.zw) - 1);
  float no_history = max(texelFetch(current_motion, r, 0).z, texelFetch(previous_motion, r, 0).z);
  if (fg.counts.x > 0u && no_history <= 0.75) {
    vec2 g = texelFetch(disocclusion, r, 0).zw;
    vec2 game_prev = uv + g * t, game_cur = uv - g * (1.0 - t);
    vec2 f = textureLod(sampler2D(resolved_flow, linear_sampler), uv, 0.0).xy;
    vec2 sampled = textureLod(sampler2D(disocclusion, linear_sampler), uv, 0.0).xy;
    vec2 vis = vec2(sampled.x == 1.0 ? 1.0 : 0.0, sampled.y == 1.0 ? 1.0 : 0.0);
    if (!inside_unit(game_prev)) vis.x = 0.0;
    if (!inside_unit(game_cur)) vis.y = 0.0;
    float cover_pg, cover_cg, cover_po, cover_co;
    vec3 pg = covered(true, game_prev, cover_pg).rgb;
    vec3 cg = covered(false, game_cur, cover_cg).rgb;
    vec3 po = covered(true, uv + f * t, cover_po).rgb;
    vec3 co = covered(false, uv - f * (1.0 - t), cover_co).rgb;
    if (length(vis) <= 0.001) inpaint = 1.0;
    float w = t + (1.0 - t) * (1.0 - vis.x) - t * (1.0 - vis.y);
    vec3 game = mix(pg, cg, clamp(w, 0.0, 1.0));
    float disoccluded = clamp(1.0 - min(vis.x, vis.y), 0.0, 1.0);
    if (cover_pg <= 0.0 && cover_cg <= 0.0) inpaint = 1.0;
    else if (cover_pg <= 0.0) game = cg;
    else if (cover_cg <= 0.0) game = pg;
    float at = cover_po > 0.0 && cover_co > 0.0 ? t : (cover_po > 0.0 ? 0.0 : 1.0);
    vec3 flow_colour = mix(po, co, at);
    float gs = mix(max(0.001, similarity(pg, cg)), 1.0, disoccluded);
    float bias = fg.counts.x < 10u ? 1.0 : clamp(gs / max(0.001, similarity(po, co)), 0.0, 1.0);
    colour = mix(flow_colour, game, bias);
  }
  imageStore(made_out, p, vec4(colour, inpaint));
}
#endif

#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_made)
layout(set = 0, binding = 13) uniform texture2D current_colour;
layout(set = 0, binding = 30) uniform texture2D made_picture;
layout(set = 0, binding = 37) uniform texture2D colour_pyramid;
layout(set = 0, binding = 38) uniform texture2D interface_layer;
layout(location = 0) out vec4 out_colour;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = texelFetch(made_picture, p, 0);
  if (c.a > 0.001) {
    vec2 uv = (vec2(p) + 0.5) / fg.sizes.xy;
    vec3 fill = vec3(0.0);
    float total = 0.0;
    int levels = int(min(fg.counts2.x, 10u));
    for (int m = 0; m < levels; ++m) {
      ivec2 size = textureSize(colour_pyramid, m);
      vec2 pos = uv * vec2(size) - 0.5;
      ivec2 base = ivec2(floor(pos));
      vec2 f = pos - vec2(base);
      vec3 sum = vec3(0.0);
      float share = 0.0;
      for (int j = 0; j < 4; ++j) {
        ivec2 o = ivec2(j & 1, j >> 1);
        ivec2 tap = base + o;
        float w = (o.x == 1 ? f.x : 1.0 - f.x) * (o.y == 1 ? f.y : 1.0 - f.y);
        if (tap.x < 0 || tap.y < 0 || tap.x >= size.x || tap.y >= size.y) continue;
        vec4 s = texelFetch(colour_pyramid, tap, m);
        if (s.w <= 0.0) continue;
        sum += w * s.rgb;
        share += w;
      }
      if (share <= 0.0) continue;
      float k = 1.0 - float(m) / 10.0;
      float lw = k * k * k * share;
      fill += lw * (sum / share);
      total += lw;
    }
    fill = total > 0.0 ? fill / total : vec3(0.0);
    c.rgb = mix(c.rgb, fill, c.a);
  }
  vec4 ui = texelFetch(interface_layer, p, 0);
  float alpha = texelFetch(current_colour, p, 0).a;
  out_colour = vec4(c.rgb * (1.0 - ui.a) + ui.rgb, alpha * (1.0 - ui.a) + ui.a);
}
#endif

#if defined(OV_FRAGMENT) && defined(OV_ENTRY_fs_real)
layout(set = 0, binding = 13) uniform texture2D current_colour;
layout(set = 0, binding = 38) uniform texture2D interface_layer;
layout(location = 0) out vec4 out_colour;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = texelFetch(current_colour, p, 0);
  vec4 ui = texelFetch(interface_layer, p, 0);
  out_colour = vec4(c.rgb * (1.0 - ui.a) + ui.rgb, c.a * (1.0 - ui.a) + ui.a);
}
#endif
)";

}  // namespace

// The view points at a literal, so it stays valid for the whole program. The text starts with an
// #extension line and has no #version, so the caller must put #version and the OV_ macros in front
// of it. A fragment or compute main needs both its stage macro and its entry macro, while
// OV_VERTEX alone selects the vertex main. That one needs no vertex buffer: indices 0, 1 and 2
// give clip positions (-1, -1), (3, -1) and (-1, 3), one triangle that covers the viewport.
std::string_view shader_text() { return kText; }

}  // namespace ov_render::framegen
