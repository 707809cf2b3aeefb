/*
 * Simulates particles on the GPU: queued bursts reserve slots in a ring, one compute entry spawns
 * a particle per thread, and another ages, moves and lists the survivors while counting them into
 * indirect draw arguments. new_particles builds the buffers, pictures, layouts and pipelines, and
 * attach_targets then binds them together with the views that depend on the render size. For a
 * frame, queue_burst collects bursts and take_step packs the matching uniform and resets the
 * running time and emit count. Drawing goes either through three intermediate targets and a blend,
 * or straight to the scene in the flat variant.
 */
#include "ov_render/passes/particles/system.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/passes/particles/draw_shader.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/core/shader_snippets.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace ov_render::particles {
namespace {

// These structs must match the C++ ones in field order and size, since the buffers are sized and
// filled from those. The spare w components carry scalars: eye.w the time step, shift.w the burst
// count, screen.w the emit count and wind.w the bits of the seed. screen.z holds the near term of
// the projection. CAPACITY must equal kCapacity, because queue_burst wraps the ring with one and
// cs_emit wraps slots with the other.
constexpr std::string_view kStepHead = R"(#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 64) in;
struct Particle { vec4 a; vec4 b; vec4 c; vec4 d; vec4 e; };
struct Emitter { vec4 count; vec4 color_a; vec4 color_b; vec4 size; vec4 life; vec4 motion; vec4 place; vec4 speed; vec4 up; };
struct Burst { vec4 at; vec4 dir; vec4 to; vec4 tint; uvec4 ids; };
layout(set = 0, binding = 0) uniform Step { mat4 view_proj; vec4 eye; vec4 shift; vec4 screen; vec4 wind; } step;
layout(set = 0, binding = 1, std430) buffer Particles { Particle particles[]; };
layout(set = 0, binding = 2, std430) readonly buffer Emitters { Emitter emitters[]; };
layout(set = 0, binding = 3, std430) readonly buffer Bursts { Burst bursts[]; };
layout(set = 0, binding = 4, std430) buffer Listed { uint listed[]; };
layout(set = 0, binding = 5, std430) buffer DrawArgs { uint vertex_count; uint instance_count; uint first_vertex; uint first_instance; } args;
layout(set = 0, binding = 6) uniform texture2D scene_depth;
const uint CAPACITY = 32768u;
const float THIN_FROM = 30.0;
const float FARTHEST = 260.0;
const float TAU = 6.28318530718;
const uint FLAG_LANDS = 1u, FLAG_UP_ABS = 2u, FLAG_LINE = 4u, FLAG_EVEN = 8u, FLAG_RESTED = 16u, FLAG_DRIFTS = 32u;
)";

// cs_emit finds its burst by binary search over ids.w, the first thread of each, so bursts must
// stay in queue order: with firsts 0, 100 and 150, thread 130 takes the second burst with j = 30.
// In cs_step a slot whose age a.w has reached its life b.w is dead, which holds for a zeroed slot
// too. Flags sit above the low four bits of e.w, so count.z must stay below 16. Past 30 units a
// particle is listed if its seed is at most (30 / dist)², about a quarter of them at 60.
constexpr std::string_view kStepBody = R"(
uint rng;
float rand01() {
  rng = pcg_hash(rng);
  return float(rng >> 8u) / 16777216.0;
}
vec3 rand_unit() {
  float z = 2.0 * rand01() - 1.0;
  float angle = TAU * rand01();
  float r = sqrt(max(0.0, 1.0 - z * z));
  return vec3(r * cos(angle), r * sin(angle), z);
}

#ifdef OV_ENTRY_cs_emit
void main() {
  uint t = gl_GlobalInvocationID.x;
  if (float(t) >= step.screen.w) return;
  uint count = uint(step.shift.w);
  if (count == 0u) return;
  // The last burst whose first thread is at or before t.
  uint lo = 0u, hi = count;
  while (hi - lo > 1u) {
    uint mid = (lo + hi) / 2u;
    if (bursts[mid].ids.w <= t) lo = mid; else hi = mid;
  }
  Burst burst = bursts[lo];
  if (burst.ids.w > t) return;
  uint j = t - burst.ids.w;
  uint n = burst.ids.z;
  if (j >= n) return;
  Emitter em = emitters[burst.ids.x];
  uint flags = uint(em.count.w);
  rng = pcg_hash(t ^ floatBitsToUint(step.wind.w));
  float a;
  if ((flags & FLAG_EVEN) != 0u) {
    float r = rand01();
    a = TAU * float(j) / float(n) + 0.1 * r;
  } else {
    a = TAU * rand01();
  }
  vec3 ring = vec3(cos(a), 0.0, sin(a));
  vec3 pos = burst.at.xyz;
  if ((flags & FLAG_LINE) != 0u) {
    float r = rand01();
    pos = mix(burst.at.xyz, burst.to.xyz, (float(j) + r) / float(n));
  }
  pos += ring * em.place.x;
  float lift = rand01();
  pos.y += mix(em.place.y, em.place.z, lift) * burst.dir.w;
  vec3 jitter = rand_unit();
  float jr = rand01();
  pos += jitter * em.motion.w * jr;
  vec3 d = rand_unit();
  if ((flags & FLAG_UP_ABS) != 0u) d.y = abs(d.y);
  d.y *= em.up.z;
  float sr = rand01();
  float speed = mix(em.place.w, em.speed.x, sr) * burst.to.w;
  vec3 vel = (burst.dir.xyz * em.speed.y + d * em.speed.z + ring * em.speed.w) * speed;
  float ur = rand01();
  vel.y += mix(em.up.x, em.up.y, ur) * burst.tint.w;
  float s0 = rand01();
  float start_size = mix(em.size.x, em.size.y, s0);
  float end_size = start_size;
  if (em.size.w >= 0.0) {
    float s1 = rand01();
    end_size = mix(em.size.z, em.size.w, s1);
  }
  float lr = rand01();
  float life = mix(em.life.x, em.life.y, lr);
  float cr = rand01();
  vec4 colour = mix(em.color_a, em.color_b, cr) * vec4(burst.tint.rgb, 1.0);
  colour.a = em.color_a.w;
  float br = rand01();
  float blink = mix(em.motion.y, em.motion.z, br);
  float seed = rand01();
  Particle p;
  p.a = vec4(pos, 0.0);
  p.b = vec4(vel, life);
  p.c = colour;
  p.d = vec4(start_size, end_size, em.life.z, em.life.w);
  p.e = vec4(em.motion.x, blink, seed, uintBitsToFloat(uint(em.count.z) + flags * 16u));
  particles[(burst.ids.y + j) % CAPACITY] = p;
}
#endif

#ifdef OV_ENTRY_cs_step
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= CAPACITY) return;
  Particle p = particles[i];
  if (p.a.w >= p.b.w) return;
  float dt = step.eye.w;
  p.a.w += dt;
  p.a.xyz += step.shift.xyz;
  if (p.a.w >= p.b.w) {
    particles[i] = p;
    return;
  }
  uint bits = floatBitsToUint(p.e.w);
  uint flags = bits >> 4u;
  bool rested = (flags & FLAG_RESTED) != 0u;
  vec3 vel = p.b.xyz;
  if (!rested) {
    vec3 drift = (flags & FLAG_DRIFTS) != 0u ? step.wind.xyz : vec3(0.0);
    vel = drift + (vel - drift) * exp(-p.d.w * dt);
    vel.y += p.d.z * dt;
    float f = p.e.x;
    if (f > 0.0) {
      float sd = p.e.z * 97.0;
      vec3 phase = TAU * fract(sd * vec3(1.31, 2.17, 3.07));
      vec3 freq = vec3(1.1, 1.7, 1.3) + fract(sd * vec3(4.1, 5.3, 6.7));
      vel += f * 2.5 * dt * (sin(freq * p.a.w + phase) + 0.6 * sin(2.3 * freq * p.a.w + phase.zxy));
    }
  }
  vec3 old_pos = p.a.xyz;
  vec3 pos = old_pos + vel * dt;
  if ((flags & FLAG_LANDS) != 0u && !rested && vel.y < 0.0) {
    vec4 clip = step.view_proj * vec4(pos, 1.0);
    if (clip.w > 0.05) {
      vec2 ndc = clip.xy / clip.w;
      if (abs(ndc.x) <= 1.0 && abs(ndc.y) <= 1.0) {
        ivec2 size = ivec2(step.screen.xy);
        ivec2 px = clamp(ivec2((ndc * vec2(0.5, -0.5) + 0.5) * step.screen.xy), ivec2(0), size - 1);
        float depth = texelFetch(scene_depth, px, 0).r;
        float scene = depth > 0.0 ? step.screen.z / depth : 1e30;
        float beyond = clip.w - scene;
        if (beyond >= 0.01 && beyond <= 0.6) {
          pos = old_pos;
          if (length(vel) < 2.0) {
            vel = vec3(0.0);
            flags |= FLAG_RESTED;
          } else {
            vel *= vec3(0.35, -0.25, 0.35);
          }
        }
      }
    }
  }
  p.a.xyz = pos;
  p.b.xyz = vel;
  p.e.w = uintBitsToFloat((bits & 15u) | (flags << 4u));
  particles[i] = p;
  // Listing.
  float r = max(p.d.x, p.d.y) + 0.5;
  vec4 clip = step.view_proj * vec4(pos, 1.0);
  if (clip.w < -r || clip.w > FARTHEST) return;
  if (abs(clip.x) > clip.w + 2.0 * r || abs(clip.y) > clip.w + 2.0 * r) return;
  float dist = length(pos - step.eye.xyz);
  if (dist > THIN_FROM) {
    float keep = THIN_FROM / dist;
    if (p.e.z > keep * keep) return;
  }
  uint slot = atomicAdd(args.instance_count, 1u);
  listed[slot] = i;
}
#endif
)";

// Vertices 0, 1 and 2 give p = (0,0), (2,0) and (0,2), one triangle reaching from -1 to 3 that
// covers the whole screen without a vertex buffer. The fragment divides the summed colour by the
// summed weight, with a floor so that an empty pixel yields zero instead of a division by zero.
// The colour leaves already multiplied by cover, which the scene's blend state expects.
constexpr std::string_view kBlend = R"(
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 0) uniform texture2D accum_tex;
layout(set = 0, binding = 1) uniform texture2D reveal_tex;
layout(set = 0, binding = 2) uniform texture2D glow_tex;
layout(location = 0) out vec4 scene;
layout(location = 1) out vec4 velocity;
void main() {
  ivec2 px = ivec2(gl_FragCoord.xy);
  vec4 accum = texelFetch(accum_tex, px, 0);
  float reveal = texelFetch(reveal_tex, px, 0).r;
  vec3 glow = texelFetch(glow_tex, px, 0).rgb;
  vec3 average = accum.rgb / max(accum.a, 0.00001);
  float cover = 1.0 - reveal;
  scene = vec4(average * cover + glow, cover);
  velocity = vec4(0.0, 0.0, clamp(cover + max(glow.r, max(glow.g, glow.b)), 0.0, 1.0), 0.0);
}
#endif
)";

// The carried pictures, made once from fixed formulas: a soft round blob in each 128 × 128 cell (zero at the
// cell's border) and two channels of noise that wrap at the picture's edges.
std::vector<std::byte> make_puffs() {
  std::vector<std::byte> px(std::size_t{kPictureSide} * kPictureSide);
  for (std::uint32_t y = 0; y < kPictureSide; ++y) {
    for (std::uint32_t x = 0; x < kPictureSide; ++x) {
      // Cells count two to a row, so texel (130, 5) lies in cell 1 and (5, 130) in cell 2. The
      // number varies the outline below.
      const std::uint32_t cell = (y / 128) * 2 + x / 128;
      const double cx = (x % 128) + 0.5 - 64.0, cy = (y % 128) + 0.5 - 64.0;
      // The radius ripples by up to 12 percent, with 3 + cell lobes. That frequency must stay
      // whole, or the outline would show a step where atan2 jumps from π to -π.
      const double lobes = 1.0 + 0.12 * std::sin(std::atan2(cy, cx) * (3.0 + cell) + cell);
      // The largest radius is 56 × 1.12 = 62.72, while the centres of a cell's outermost texels
      // lie at least 63.5 from its middle. They therefore come out as zero and filtering at level
      // 0 brings in nothing from the neighbouring cell.
      const double r = std::sqrt(cx * cx + cy * cy) / (56.0 * lobes);
      const double v = r >= 1.0 ? 0.0 : std::pow(1.0 - r * r, 1.5);
      px[std::size_t{y} * kPictureSide + x] = static_cast<std::byte>(std::lround(v * 255.0));
    }
  }
  return px;
}

// Value noise from 0 to 1: hashes the four lattice points around (x, y) and blends them. It
// repeats every period units on both axes, and a different salt gives an unrelated pattern.
double wrap_noise(double x, double y, int period, std::uint32_t salt) {
  const auto lattice = [&](int i, int j) {
    // The double remainder also brings negative indices into 0 to period - 1: with period 4, -1
    // becomes 3. The upper neighbour of the last column, 4, becomes 0, which is what closes the
    // pattern.
    std::uint32_t h = static_cast<std::uint32_t>((i % period + period) % period) * 73856093u ^
                      static_cast<std::uint32_t>((j % period + period) % period) * 19349663u ^ salt;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    // Dividing by 2^32 keeps the result below 1 even for the largest hash.
    return static_cast<double>(h) / 4294967296.0;
  };
  const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
  const double fx = x - i, fy = y - j;
  // The smoothstep weights have zero slope at the lattice lines, so neighbouring cells meet
  // without a visible crease. A fraction of 0.25 becomes 0.0625 × 2.5 = 0.15625.
  const double ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  const double top = lattice(i, j) * (1 - ux) + lattice(i + 1, j) * ux;
  const double bottom = lattice(i, j + 1) * (1 - ux) + lattice(i + 1, j + 1) * ux;
  return top * (1 - uy) + bottom * uy;
}

std::vector<std::byte> make_flames() {
  std::vector<std::byte> px(std::size_t{kPictureSide} * kPictureSide * 2);
  for (std::uint32_t y = 0; y < kPictureSide; ++y) {
    for (std::uint32_t x = 0; x < kPictureSide; ++x) {
      double tongue = 0, wisp = 0, amp = 0.5;
      for (int octave = 0; octave < 4; ++octave) {
        // The octaves have 4, 8, 16 and 32 lattice cells. The scale s spreads that many over the
        // picture's width, so x at the right edge meets lattice column 0 again.
        const int period = 4 << octave;
        const double s = static_cast<double>(period) / kPictureSide;
        // Adding the octave to the salt keeps the layers from repeating one another, and the two
        // bases keep the channels apart.
        tongue += amp * wrap_noise(x * s, y * s * 0.5, period, 0x1234u + octave);
        wisp += amp * wrap_noise(x * s, y * s, period, 0xBEEFu + octave);
        amp *= 0.5;
      }
      const std::size_t at = (std::size_t{y} * kPictureSide + x) * 2;
      // The octave weights sum to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so the division stretches
      // the sum back to 0 to 1 before it is scaled to a byte.
      px[at] = static_cast<std::byte>(std::lround(std::clamp(tongue / 0.9375, 0.0, 1.0) * 255.0));
      px[at + 1] = static_cast<std::byte>(std::lround(std::clamp(wisp / 0.9375, 0.0, 1.0) * 255.0));
    }
  }
  return px;
}

ov_gpu::Buffer storage(const ov_gpu::Device& device, std::string label, std::uint64_t size, ov_gpu::BufferUsage more) {
  return device.create_buffer({std::move(label), size, ov_gpu::BufferUsage::Storage | more});
}

}  // namespace

// The head has to come first for its #extension line, and the hash snippet has to precede the body
// because rand01 calls pcg_hash.
std::string step_shader_text() {
  std::string text(kStepHead);
  text += pcg_hash_snippet();
  text += kStepBody;
  return text;
}

std::string_view blend_shader_text() { return kBlend; }

// Box filter for the next mip: averages each 2 × 2 block, channel by channel. Texels must be
// tightly packed, side × side × channels bytes, and side should be even, since an odd last row and
// column would be left out.
std::vector<std::byte> half_level(std::span<const std::byte> texels, std::uint32_t side, std::uint32_t channels) {
  const std::uint32_t half = side / 2;
  std::vector<std::byte> out(std::size_t{half} * half * channels);
  for (std::uint32_t y = 0; y < half; ++y) {
    for (std::uint32_t x = 0; x < half; ++x) {
      for (std::uint32_t k = 0; k < channels; ++k) {
        const auto at = [&](std::uint32_t sx, std::uint32_t sy) {
          return static_cast<std::uint32_t>(texels[(std::size_t{sy} * side + sx) * channels + k]);
        };
        const std::uint32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
        // Adding 2 rounds to nearest: 0, 0, 1, 1 gives 4 / 4 = 1 and 0, 0, 0, 1 gives 3 / 4 = 0.
        // The largest sum, 1020, still ends at 255.
        out[(std::size_t{y} * half + x) * channels + k] = static_cast<std::byte>((sum + 2) / 4);
      }
    }
  }
  return out;
}

ov_gpu::TextureView noise_texture(const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::string label,
                                  std::span<const std::byte> level0, ov_gpu::TextureFormat format) {
  const std::uint32_t channels = ov_gpu::texel_bytes(format);
  // half_level indexes the span without a bounds check, so a picture of the wrong size has to stop
  // here.
  if (level0.size() != std::size_t{kPictureSide} * kPictureSide * channels) {
    ov_base::fatal("{}: {} bytes of level 0, not {}", label, level0.size(), kPictureSide * kPictureSide * channels);
  }
  const ov_gpu::Texture texture = device.create_texture(
      {label, {kPictureSide, kPictureSide, 1}, kPictureLevels, 1, format,
       ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::CopySrc});
  // A working copy, because the loop replaces it with each smaller level while the caller's pixels
  // stay untouched.
  std::vector<std::byte> level(level0.begin(), level0.end());
  std::uint32_t side = kPictureSide;
  for (std::uint32_t mip = 0; mip < kPictureLevels; ++mip) {
    timing::write_texture(queue, {texture, mip}, level, {0, side * channels, side}, {side, side, 1});
    // The last level has no successor, so halving stops there. level and side must shrink
    // together, as the next upload takes its row pitch and extent from side.
    if (mip + 1 < kPictureLevels) {
      level = half_level(level, side, channels);
      side /= 2;
    }
  }
  return texture.create_view({.label = label});
}

// Built on the first call and kept for the life of the program, so further systems reuse the
// pixels and the reference stays valid. The static's initialisation runs once even when threads
// race to it.
const std::vector<std::byte>& puff_pixels() {
  static const std::vector<std::byte> px = make_puffs();
  return px;
}

const std::vector<std::byte>& flame_pixels() {
  static const std::vector<std::byte> px = make_flames();
  return px;
}

// Creates the three intermediate pictures at the render size and carries the given depth view
// along with them. A side of zero, as with a minimised window, is raised to 1 because a texture
// can't be empty.
ParticleTargets make_targets(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height,
                             const ov_gpu::TextureView& depth_view) {
  const auto target = [&](const char* label, ov_gpu::TextureFormat format) {
    return device.create_texture({label, {std::max(width, 1u), std::max(height, 1u), 1}, 1, 1, format,
                                  ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding |
                                      ov_gpu::TextureUsage::CopySrc | ov_gpu::TextureUsage::CopyDst});
  };
  ParticleTargets t;
  t.accum = target("particles accum", ov_gpu::TextureFormat::Rgba16Float);
  t.reveal = target("particles reveal", ov_gpu::TextureFormat::R16Float);
  t.glow = target("particles glow", ov_gpu::TextureFormat::Rgba16Float);
  t.accum_view = t.accum.create_view();
  t.reveal_view = t.reveal.create_view();
  t.glow_view = t.glow.create_view();
  t.depth_view = depth_view;
  return t;
}

// Replaces the whole set. Bind groups made earlier still refer to the old views, so attach_targets
// has to run again before the next frame is drawn.
void resize_targets(ParticleTargets& targets, const ov_gpu::Device& device, const ov_gpu::TextureView& depth_view,
                    std::pair<std::uint32_t, std::uint32_t> render_size) {
  targets = make_targets(device, render_size.first, render_size.second, depth_view);
}

// Everything here is independent of the render size. Bind groups are left to attach_targets,
// because they need the views of the targets. The detail chooses which draw pipeline exists: Flat
// fills flat_pipeline alone, anything else fills draw_pipeline and the blend.
ParticleSystem new_particles(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& frame_view_layout, ov_gpu::TextureFormat scene_format,
                             ov_gpu::TextureFormat velocity_format, terrain::GroundDetail detail) {
  using ov_gpu::BindingType;
  using ov_gpu::BufferUsage;
  using ov_gpu::ShaderStage;
  ParticleSystem s;
  s.step = device.create_buffer({"particles step", sizeof(Step), BufferUsage::Uniform | BufferUsage::CopyDst});
  // Particles and the list are filled by the compute entries and so lack CopyDst, while emitters
  // and bursts are written from the CPU.
  s.particles = storage(device, "particles", std::uint64_t{kCapacity} * sizeof(Particle), BufferUsage::CopySrc);
  s.emitters = storage(device, "particle emitters", std::uint64_t{kMaxEmitters} * sizeof(Emitter), BufferUsage::CopyDst);
  s.bursts = storage(device, "particle bursts", std::uint64_t{kMaxBursts} * sizeof(Burst), BufferUsage::CopyDst);
  s.listed = storage(device, "particles listed", std::uint64_t{kCapacity} * 4, BufferUsage::CopySrc);
  // Four 32-bit words in the order of DrawArgs. cs_step just adds to instance_count, so the
  // arguments must be reset before each step, which needs CopyDst; without that the count would
  // grow from frame to frame.
  s.draw_args = storage(device, "particles draw", 16,
                        BufferUsage::Indirect | BufferUsage::CopyDst | BufferUsage::CopySrc);
  s.puffs = noise_texture(device, queue, "particle puffs", puff_pixels(), ov_gpu::TextureFormat::R8Unorm);
  s.flames = noise_texture(device, queue, "particle flames", flame_pixels(), ov_gpu::TextureFormat::Rg8Unorm);
  s.sampler = device.create_sampler({.label = "particles",
                                     .address_mode_u = ov_gpu::AddressMode::Repeat,
                                     .address_mode_v = ov_gpu::AddressMode::Repeat,
                                     .mag_filter = ov_gpu::FilterMode::Linear,
                                     .min_filter = ov_gpu::FilterMode::Linear,
                                     .mipmap_filter = ov_gpu::FilterMode::Linear});

  // Both compute entries share this layout and one bind group, so the binding numbers must follow
  // kStepHead. The depth is read with texelFetch and needs no sampler.
  s.step_layout = device.create_bind_group_layout(
      {"particles step",
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer},
        {.binding = 2, .visibility = ShaderStage::Compute, .type = BindingType::ReadOnlyStorageBuffer},
        {.binding = 3, .visibility = ShaderStage::Compute, .type = BindingType::ReadOnlyStorageBuffer},
        {.binding = 4, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer},
        {.binding = 5, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer},
        {.binding = 6,
         .visibility = ShaderStage::Compute,
         .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::Depth}}});
  const ov_gpu::PipelineLayout step_pipeline_layout = device.create_pipeline_layout({"particles step", {s.step_layout}});
  const ov_gpu::ShaderModule step_module = device.create_shader_module("particle_step.wgsl", step_shader_text());
  // Both pipelines come from one module. The entry name matches the OV_ENTRY_ define that guards
  // the corresponding main in the shader text.
  s.emit_pipeline = device.create_compute_pipeline({"particles step", step_pipeline_layout, step_module, "cs_emit"});
  s.step_pipeline = device.create_compute_pipeline({"particles step", step_pipeline_layout, step_module, "cs_step"});

  const auto fragment_texture = [](std::uint32_t binding, ov_gpu::TextureSampleType type) {
    return ov_gpu::BindGroupLayoutEntry{.binding = binding,
                                        .visibility = ShaderStage::Vertex | ShaderStage::Fragment,
                                        .type = BindingType::SampledTexture,
                                        .sample_type = type};
  };
  s.draw_layout = device.create_bind_group_layout(
      {"particles draw",
       {{.binding = 0, .visibility = ShaderStage::Vertex, .type = BindingType::ReadOnlyStorageBuffer},
        {.binding = 1, .visibility = ShaderStage::Vertex, .type = BindingType::ReadOnlyStorageBuffer},
        fragment_texture(2, ov_gpu::TextureSampleType::Float),
        {.binding = 3, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .type = BindingType::Sampler},
        fragment_texture(4, ov_gpu::TextureSampleType::Depth),
        fragment_texture(5, ov_gpu::TextureSampleType::Float),
        {.binding = 6, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .type = BindingType::Sampler}}});
  // Plain sums give the same result in any order, so the particles need no sorting for the accum
  // and glow targets.
  const ov_gpu::BlendComponent add{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Add};
  // Multiplies what is stored by one minus the source, which is also independent of order.
  // Starting from 1, two particles of 0.5 leave 0.25, and the blend reads that as a cover of 0.75.
  const ov_gpu::BlendComponent fade{ov_gpu::BlendFactor::Zero, ov_gpu::BlendFactor::OneMinusSrc,
                                    ov_gpu::BlendOperation::Add};
  // Expects colour already multiplied by alpha. A source with a plain colour would come out too
  // bright at soft edges.
  const ov_gpu::BlendComponent over{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::OneMinusSrcAlpha,
                                    ov_gpu::BlendOperation::Add};
  const ov_gpu::BlendComponent keep{ov_gpu::BlendFactor::Zero, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Add};
  // Keeps the larger of the stored and the new value, so overlapping particles don't add up their
  // marks. Max takes no account of the blend factors.
  const ov_gpu::BlendComponent most{ov_gpu::BlendFactor::One, ov_gpu::BlendFactor::One, ov_gpu::BlendOperation::Max};
  const ov_gpu::PipelineLayout draw_pipeline_layout =
      device.create_pipeline_layout({"particles draw", {frame_view_layout, s.draw_layout}});
  // Depth is reversed: larger values are nearer and 0 is the farthest, as in cs_step, where the
  // distance is the near term divided by depth. Hence GreaterEqual passes particles in front of
  // the scene.
  const ov_gpu::DepthStencilState read_depth{ov_gpu::TextureFormat::Depth32Float, false,
                                             ov_gpu::CompareFunction::GreaterEqual};
  // The scene's alpha is kept and only the velocity target's blue is marked, as the blend does.
  const std::vector<ov_gpu::ColorTargetState> scene_targets = {
      {.format = scene_format, .blend = ov_gpu::BlendState{over, keep}},
      {.format = velocity_format, .blend = ov_gpu::BlendState{most, most}, .write_mask = ov_gpu::ColorWrites::Blue}};
  // The flat variant writes the scene and velocity directly. It returns with blend_layout still
  // empty, and attach_targets relies on that to skip the blend group.
  if (detail == terrain::GroundDetail::Flat) {
    s.flat_pipeline = device.create_render_pipeline(
        {.label = "particles draw",
         .layout = draw_pipeline_layout,
         .module = device.create_shader_module("particles flat",
                                               compose_shader({kFlatParticlesDefine, draw_shader_text()})),
         .depth_stencil = read_depth,
         .targets = scene_targets});
    return s;
  }
  // The formats and their order must match accum, reveal and glow in make_targets, since a
  // pipeline fits only a pass with the same attachments.
  s.draw_pipeline = device.create_render_pipeline(
      {.label = "particles draw",
       .layout = draw_pipeline_layout,
       .module = device.create_shader_module("particles.wgsl", compose_shader({draw_shader_text()})),
       .depth_stencil = read_depth,
       .targets = {{.format = ov_gpu::TextureFormat::Rgba16Float, .blend = ov_gpu::BlendState{add, add}},
                   {.format = ov_gpu::TextureFormat::R16Float, .blend = ov_gpu::BlendState{fade, fade}},
                   {.format = ov_gpu::TextureFormat::Rgba16Float, .blend = ov_gpu::BlendState{add, add}}}});

  // The blend fetches single texels without a sampler, so the unfilterable sample type is enough
  // for all three.
  s.blend_layout = device.create_bind_group_layout(
      {"particles blend",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture,
         .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
  // Shares scene_targets with the flat draw, so scene and velocity are treated alike in both
  // variants. There is no depth state, as the triangle covers every pixel and cover alone decides
  // what shows.
  s.blend_pipeline = device.create_render_pipeline(
      {.label = "particles blend",
       .layout = device.create_pipeline_layout({"particles blend", {s.blend_layout}}),
       .module = device.create_shader_module("particle_blend.wgsl", std::string(kBlend)),
       .targets = scene_targets});
  return s;
}

// Builds the bind groups from the system's buffers and the views in t. It needs the layouts from
// new_particles and has to be repeated whenever the targets or the depth view are replaced. The
// depth view goes into two groups: cs_step tests landings against it, and the draw group offers it
// at binding 4.
void attach_targets(ParticleSystem& s, const ov_gpu::Device& device, const ParticleTargets& t) {
  s.step_group = device.create_bind_group({"particles step",
                                           s.step_layout,
                                           {{.binding = 0, .buffer = s.step},
                                            {.binding = 1, .buffer = s.particles},
                                            {.binding = 2, .buffer = s.emitters},
                                            {.binding = 3, .buffer = s.bursts},
                                            {.binding = 4, .buffer = s.listed},
                                            {.binding = 5, .buffer = s.draw_args},
                                            {.binding = 6, .view = t.depth_view}}});
  s.draw_group = device.create_bind_group({"particles draw",
                                           s.draw_layout,
                                           {{.binding = 0, .buffer = s.particles},
                                            {.binding = 1, .buffer = s.listed},
                                            {.binding = 2, .view = s.puffs},
                                            {.binding = 3, .sampler = s.sampler},
                                            {.binding = 4, .view = t.depth_view},
                                            {.binding = 5, .view = s.flames},
                                            {.binding = 6, .sampler = s.sampler}}});
  // The flat draw has no blend to read the targets.
  if (s.blend_layout.impl() != nullptr) {
    s.blend_group = device.create_bind_group({"particles blend",
                                              s.blend_layout,
                                              {{.binding = 0, .view = t.accum_view},
                                               {.binding = 1, .view = t.reveal_view},
                                               {.binding = 2, .view = t.glow_view}}});
  }
  s.targets_attached = true;
}

// Reserves a run of ring slots and a run of emit threads for one burst. The emitter must be an
// index below kMaxEmitters, since the shader looks it up in the emitters buffer.
void queue_burst(ParticleSystem& s, std::uint32_t emitter, std::uint32_t count, const Vec4& at, const Vec4& dir,
                 const Vec4& to, const Vec4& tint) {
  // A full list drops the burst without a sign to the caller, and neither ring nor emit_count
  // moves.
  if (s.burst_list.size() >= kMaxBursts) return;
  // Cuts the burst to the threads left this frame: with 50 left, a request for 80 spawns 50. As
  // emit_count grows by the cut value, it can't pass kMaxEmitted here and the subtraction can't
  // wrap. A count of zero is still queued but harmless, as it shares its first thread with the
  // next burst and the shader's search picks the later one.
  count = std::min(count, kMaxEmitted - s.emit_count);
  // The ids are emitter, first slot, count and first thread. From a fresh system, bursts of 100
  // and 50 get slots 0 and 100 and threads 0 and 100.
  Burst b{at, dir, to, tint, {emitter, s.ring, count, s.emit_count}};
  s.burst_list.push_back(b);
  // New bursts overwrite the oldest slots, even where a particle is still alive. With 32768 slots,
  // a burst of 20 at slot 32760 leaves the ring at 12, and cs_emit wraps its own slot index the
  // same way.
  s.ring = (s.ring + count) % kCapacity;
  s.emit_count += count;
}

// Packs the uniform for one frame and resets what it consumed, so call it once per frame, after
// the last queue_burst. burst_list stays filled for the upload and has to be emptied before new
// bursts are queued: first threads restart at zero, and the shader's search needs them ascending.
Step take_step(ParticleSystem& s, const std::array<float, 16>& view_proj, const std::array<float, 3>& eye,
               const std::array<double, 3>& origin, std::uint32_t width, std::uint32_t height) {
  Step step;
  step.view_proj = view_proj;
  step.eye = {eye[0], eye[1], eye[2], s.dt};
  for (std::size_t k = 0; k < 3; ++k) {
    // Subtracts in double before narrowing, so small moves survive far from the world's origin.
    // Moving the origin from 1000 to 1064 gives -64, which keeps stored positions in place in the
    // world. The first call has no earlier origin and shifts nothing.
    step.shift[k] = s.has_origin ? static_cast<float>(s.last_origin[k] - origin[k]) : 0.0f;
  }
  step.shift[3] = static_cast<float>(std::min<std::size_t>(s.burst_list.size(), kMaxBursts));
  // Element 14 of the column-major matrix is the near term, from which cs_step recovers distance:
  // 0.1 over a depth of 0.01 is 10 units.
  step.screen = {static_cast<float>(width), static_cast<float>(height), view_proj[14], static_cast<float>(s.emit_count)};
  // The seed travels as raw bits, which floatBitsToUint restores in the shader. Converting it by
  // value would round integers above 2^24 and lose low bits.
  step.wind = {s.wind[0], s.wind[1], s.wind[2], std::bit_cast<float>(frame_seed(s.runs))};
  // Must follow the shift loop, which still needs the previous origin; stored earlier, every shift
  // would be zero.
  s.last_origin = origin;
  s.has_origin = true;
  // The time is used up, so a further call without new time ages nothing.
  s.dt = 0;
  s.emit_count = 0;
  // Counts calls, so frame_seed gets a different argument for the next frame's random numbers.
  s.runs += 1;
  return step;
}

}  // namespace ov_render::particles
