// The wake simulation's compute text: six entries over the n × n cells, chosen by their definitions.
// Velocities live on the cells' east and north faces; each step is `cs_momentum` then `cs_continuity`,
// from one state buffer into the other and back.
#include "ov_render/passes/water/wakes.hpp"

namespace ov_render::wakes {
namespace {

// Each cell keeps one height h, water level less ground: at least 0 is lake bed, down to -0.4 a
// bank, anything lower a wall set to -1000. The state vector holds elevation, the velocities on
// the east and north faces, and foam on the lake or wetness on a bank. On a 0.3 m bank the resting
// elevation is 0.3, so depth h + elevation is 0, and the lower clamp at -h keeps depth from going
// negative. `cs_continuity` works out a shared face the same way from both sides, so what leaves
// one cell enters the next.
constexpr std::string_view kWakesText = R"(#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(std140, set = 0, binding = 0) uniform ParamsBlock { uvec4 size; ivec4 shift; vec4 step; vec4 place; } P;
layout(std430, set = 0, binding = 1) readonly buffer Src { vec4 src[]; };
layout(std430, set = 0, binding = 2) buffer Dst { vec4 dst[]; };
layout(std430, set = 0, binding = 3) buffer Cells { float cells[]; };
struct Force { vec4 a; vec4 b; };
layout(std430, set = 0, binding = 4) buffer Forces { Force force[]; };
struct Splat { vec2 pos; float radius; float press; vec2 vel; float drag; float foam; };
layout(std430, set = 0, binding = 5) readonly buffer Splats { Splat splats[]; };
layout(set = 0, binding = 6) uniform texture2D ground;
layout(set = 0, binding = 7, rgba16f) uniform writeonly image2D surf_out;
layout(set = 0, binding = 8, rgba8) uniform writeonly image2D shore_out;

const float G = 9.8;
const float DCAP = 0.06;
const float DRY = 0.0001;
const float BANK_TOP = 0.4;
const float WALL = -1000.0;
const float UMAX = 2.0;
const float ETA_MAX = 0.35;
const float DAMP = 0.04;
const float FRICTION = 0.01;
const float RELAX = 0.02;
const float SOAK = 0.001;
const float SPONGE = 6.0;
const float SPONGE_W = 0.1;
const float FOAM_LIFE = 2.5;
const float WET_LIFE = 9.0;
const float BREAK_FROM = 0.12;
const float BREAK_RATE = 6.0;
const float LAP = 0.0016;
const float SHEET = 0.1;

int side_n() { return int(P.size.x); }
bool inside(ivec2 c) { return c.x >= 0 && c.y >= 0 && c.x < side_n() && c.y < side_n(); }
uint at(ivec2 c) { return uint(c.y) * P.size.x + uint(c.x); }
bool is_wall(float h) { return h < -BANK_TOP; }
float depth_of(float h, float eta) { return max(h + eta, 0.0); }
float rest_eta(float h) { return max(0.0, -h); }
// A neighbour's height; outside the grid is a wall.
float height_at(ivec2 c) { return inside(c) ? cells[at(c)] : WALL; }
float edge_cells(ivec2 c) {
  float n = float(P.size.x);
  vec2 p = vec2(c) + 0.5;
  return min(min(p.x, n - p.x), min(p.y, n - p.y));
}
float sponge_at(ivec2 c) {
  float e = edge_cells(c) / (SPONGE_W * float(P.size.x));
  float s = 1.0 - clamp(e, 0.0, 1.0);
  return SPONGE * s * s;
}

// Three sine trains of lapping waves from the wind.
float lap(vec2 x, float t) {
  vec2 wind = P.place.zw;
  vec2 side = vec2(-wind.y, wind.x);
  float c = sqrt(G * DCAP);
  vec3 trains[3] = vec3[3](vec3(0.0, 2.6, 1.0), vec3(0.38, 1.7, 0.6), vec3(-0.45, 4.1, 0.7));
  float sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    vec2 d = normalize(wind + side * trains[k].x);
    float wave = 6.28318530718 / trains[k].y;
    sum += trains[k].z * sin(wave * dot(d, x) - wave * c * t);
  }
  return sum;
}

void main() {
  ivec2 c = ivec2(gl_GlobalInvocationID.xy);
  if (!inside(c)) return;
  uint i = at(c);
  float dt = P.step.x;
  float cell = P.step.z;
#ifdef OV_ENTRY_cs_cells
  vec2 m = (vec2(c) + 0.5) * cell;
  ivec2 top = ivec2(int(P.size.z) - 1);
  vec2 f = floor(m);
  vec2 t = m - f;
  ivec2 b = ivec2(f);
  vec2 g00 = texelFetch(ground, clamp(b, ivec2(0), top), 0).rg;
  vec2 g10 = texelFetch(ground, clamp(b + ivec2(1, 0), ivec2(0), top), 0).rg;
  vec2 g01 = texelFetch(ground, clamp(b + ivec2(0, 1), ivec2(0), top), 0).rg;
  vec2 g11 = texelFetch(ground, clamp(b + ivec2(1, 1), ivec2(0), top), 0).rg;
  float h = WALL;
  if (min(min(g00.y, g10.y), min(g01.y, g11.y)) >= -5000.0) {
    vec2 g = mix(mix(g00, g10, t.x), mix(g01, g11, t.x), t.y);
    h = g.y - g.x;
    if (is_wall(h)) h = WALL;
  }
  cells[i] = h;
#endif
#ifdef OV_ENTRY_cs_shift
  float h = cells[i];
  vec4 s = vec4(rest_eta(h), 0.0, 0.0, 0.0);
  if (is_wall(h)) {
    s = vec4(0.0);
  } else {
    ivec2 q = c + P.shift.xy;
    if (inside(q)) {
      s = src[at(q)];
      s.x = max(s.x, -h);
    }
  }
  dst[i] = s;
#endif
#ifdef OV_ENTRY_cs_force
  vec2 p = (vec2(c) + 0.5) * cell;
  vec4 a = vec4(0.0);
  float foam = 0.0;
  for (uint k = 0u; k < P.size.y; ++k) {
    Splat s = splats[k];
    if (!(s.radius > 0.0)) continue;
    float q = length(p - s.pos) / s.radius;
    float w = max(1.0 - q * q, 0.0);
    w = w * w;
    a += vec4(s.press, s.vel * s.drag, s.drag) * w;
    foam += s.foam * w;
  }
  float h = cells[i];
  if (h > 0.0 && P.step.w > 0.0) {
    a.x += LAP * P.step.w * smoothstep(0.15, 0.6, h) * lap(P.place.xy + p, P.step.y);
  }
  force[i].a = a;
  force[i].b = vec4(foam, 0.0, 0.0, 0.0);
#endif
#ifdef OV_ENTRY_cs_momentum
  vec4 s = src[i];
  float h = cells[i];
  if (is_wall(h)) {
    dst[i] = vec4(0.0);
    return;
  }
  vec4 fa = force[i].a;
  float da = depth_of(h, s.x);
  float sp = sponge_at(c);
  vec2 u = vec2(0.0);
  for (int axis = 0; axis < 2; ++axis) {
    ivec2 cb = c + (axis == 0 ? ivec2(1, 0) : ivec2(0, 1));
    float hb = height_at(cb);
    if (is_wall(hb)) continue;
    vec4 sb = src[at(cb)];
    vec4 fb = force[at(cb)].a;
    float v = s[axis + 1] - dt * G * ((sb.x + fb.x) - (s.x + fa.x)) / cell;
    float k = 0.5 * (fa.w + fb.w);
    if (k > 0.0) {
      float pull = 0.5 * (fa[axis + 1] + fb[axis + 1]) / k;
      v = mix(v, pull, min(dt * k, 1.0));
    }
    float db = depth_of(hb, sb.x);
    float upwind = v > 0.0 ? da : db;
    if (upwind < DRY) v = 0.0;
    v = v / (1.0 + dt * (DAMP + sp + FRICTION * abs(v) / max(0.5 * (da + db), 0.01)));
    u[axis] = clamp(v, -UMAX, UMAX);
  }
  dst[i] = vec4(s.x, u, s.w);
#endif
#ifdef OV_ENTRY_cs_continuity
  vec4 s = src[i];
  float h = cells[i];
  if (is_wall(h)) {
    dst[i] = vec4(0.0);
    return;
  }
  float da = depth_of(h, s.x);
  float net = 0.0;
  vec2 own = s.yz;
  for (int axis = 0; axis < 2; ++axis) {
    ivec2 step_to = axis == 0 ? ivec2(1, 0) : ivec2(0, 1);
    // The face ahead: this cell's own velocity.
    ivec2 cb = c + step_to;
    float hb = height_at(cb);
    float db = is_wall(hb) ? 0.0 : depth_of(hb, src[at(cb)].x);
    float ua = own[axis];
    float ahead = ua * min(ua > 0.0 ? da : db, DCAP);
    // The face behind: the neighbour's velocity.
    ivec2 cw = c - step_to;
    float hw = height_at(cw);
    float behind = 0.0;
    if (!is_wall(hw)) {
      vec4 sw = src[at(cw)];
      float uw = sw[axis + 1];
      behind = uw * min(uw > 0.0 ? depth_of(hw, sw.x) : da, DCAP);
    }
    net += ahead - behind;
  }
  float eta = s.x - dt * net / cell;
  float rest = rest_eta(h);
  float sp = sponge_at(c);
  if (h < 0.0) eta -= dt * SOAK;
  eta -= (eta - rest) * min(dt * (RELAX + sp), 1.0);
  eta = clamp(eta, -h, rest + ETA_MAX);
  float m = s.w;
  if (h >= 0.0) {
    float ee = is_wall(height_at(c + ivec2(1, 0))) ? s.x : src[at(c + ivec2(1, 0))].x;
    float ew = is_wall(height_at(c - ivec2(1, 0))) ? s.x : src[at(c - ivec2(1, 0))].x;
    float en = is_wall(height_at(c + ivec2(0, 1))) ? s.x : src[at(c + ivec2(0, 1))].x;
    float es = is_wall(height_at(c - ivec2(0, 1))) ? s.x : src[at(c - ivec2(0, 1))].x;
    float slope = length(vec2(ee - ew, en - es) / (2.0 * cell));
    m = m * exp(-dt / FOAM_LIFE) + dt * (force[i].b.x + BREAK_RATE * max(slope - BREAK_FROM, 0.0));
    m = clamp(m, 0.0, 1.0);
  } else {
    m = max(m * exp(-dt / WET_LIFE), smoothstep(0.0003, 0.003, depth_of(h, eta)));
  }
  dst[i] = vec4(eta, s.yz, m);
#endif
#ifdef OV_ENTRY_cs_surface
  float h = cells[i];
  vec4 s = src[i];
  float fade = smoothstep(0.0, 0.12 * float(P.size.x), edge_cells(c));
  vec4 surface = vec4(0.0);
  vec4 shore = vec4(0.0);
  if (!is_wall(h)) {
    if (h >= 0.0) {
      float ee = height_at(c + ivec2(1, 0)) >= 0.0 ? src[at(c + ivec2(1, 0))].x : s.x;
      float ew = height_at(c - ivec2(1, 0)) >= 0.0 ? src[at(c - ivec2(1, 0))].x : s.x;
      float en = height_at(c + ivec2(0, 1)) >= 0.0 ? src[at(c + ivec2(0, 1))].x : s.x;
      float es = height_at(c - ivec2(0, 1)) >= 0.0 ? src[at(c - ivec2(0, 1))].x : s.x;
      surface = vec4(s.x, (ee - ew) / (2.0 * cell), (en - es) / (2.0 * cell), s.w) * fade;
    } else {
      float d = depth_of(h, s.x);
      shore = vec4(clamp(d / SHEET, 0.0, 1.0), s.w,
                   smoothstep(0.0003, 0.002, d) * (1.0 - smoothstep(0.004, 0.02, d)), 0.0) * fade;
    }
  }
  imageStore(surf_out, c, surface);
  imageStore(shore_out, c, shore);
#endif
}
)";

}  // namespace

// The view is of a string literal, so it stays valid as long as the program runs. Each entry's
// code sits under its own definition, and text compiled with none of them writes nothing.
// `cs_cells` must run before `cs_shift`, which clamps by the new heights, and `cs_force` before
// `cs_momentum`, which reads the forces of the neighbours too. A step is two writes, so its result
// lands in the buffer it started from; a shift is one write and lands in the other.
std::string_view wakes_text() { return kWakesText; }

}  // namespace ov_render::wakes
