/*
 * Simulates particles on the CPU in a ring of fixed slots. `twin_emit` turns bursts into new
 * particles of age 0, and `twin_step` ages, moves and lands them in place and returns the slots to
 * draw. The two share the packed layout of `Particle`: age in `a[3]`, life in `b[3]`, the random
 * seed in `e[2]`, and a kind number with flags as raw bits in `e[3]`. `blend_twin` stands apart
 * and combines accumulated particle colour with the scene.
 */
#include "ov_render/testing/particle_twin.hpp"

#include "ov_render/testing/glsl.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ov_render::testing {
namespace {

using glsl::mix;
using glsl::vec3;
using particles::Vec4;

constexpr float kTau = 6.28318530718f;

// A random sequence that belongs to one particle. Results depend on the order of the draws, so
// adding, removing or swapping a `next` call changes every value drawn after it.
struct Rng {
  std::uint32_t s;
  float next() {
    s = pcg_hash(s);
    // The top 24 bits divided by 2^24 give a float in [0, 1) without rounding.
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  vec3 unit() {
    // A uniform height and a uniform angle spread directions evenly over the sphere. They are
    // separate statements so that the height is drawn first; the maximum guards the root against a
    // rounding error below zero.
    const float z = 2.0f * next() - 1.0f;
    const float angle = kTau * next();
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
  }
};

vec3 xyz(const Vec4& v) { return {v[0], v[1], v[2]}; }

// The matrix is stored by columns, with the translation in elements 12 to 15, and p is taken with
// w = 1.
Vec4 times(const std::array<float, 16>& m, vec3 p) {
  Vec4 out{};
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
  return out;
}

}  // namespace

std::uint32_t pcg_hash(std::uint32_t v) {
  const std::uint32_t s = v * 747796405u + 2891336453u;
  // The top four bits choose a shift between 4 and 19. The products wrap modulo 2^32, as unsigned
  // arithmetic does.
  const std::uint32_t w = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
  return (w >> 22u) ^ w;
}

void twin_emit(std::span<particles::Particle> ring, const particles::Step& step,
               std::span<const particles::Emitter> emitters, std::span<const particles::Burst> bursts) {
  const auto emit = static_cast<std::uint32_t>(step.screen[3]);
  const auto count = static_cast<std::uint32_t>(step.shift[3]);
  if (count == 0) return;
  for (std::uint32_t t = 0; t < emit; ++t) {
    // Finds the last burst whose first index `ids[3]` is at most t, so bursts must be sorted by
    // it. With starts 0, 10 and 25, t = 12 ends at burst 1 and j = 2.
    std::uint32_t lo = 0, hi = count;
    while (hi - lo > 1) {
      const std::uint32_t mid = (lo + hi) / 2;
      if (bursts[mid].ids[3] <= t) lo = mid; else hi = mid;
    }
    const particles::Burst& burst = bursts[lo];
    // The search does not test burst 0, so a t before its start is caught here. The check on j
    // below skips indices that fall in a gap after a burst.
    if (burst.ids[3] > t) continue;
    const std::uint32_t j = t - burst.ids[3], n = burst.ids[2];
    if (j >= n) continue;
    const particles::Emitter& em = emitters[burst.ids[0]];
    const auto flags = static_cast<std::uint32_t>(em.count[3]);
    // Hashing t with the step's seed bits gives each particle its own sequence, whatever the
    // others draw.
    Rng rng{pcg_hash(t ^ std::bit_cast<std::uint32_t>(step.wind[3]))};
    float a;
    if ((flags & particles::FLAG_EVEN) != 0) {
      const float r = rng.next();
      // Particles are spaced evenly around the circle, with up to 0.1 radian of jitter: for n = 4,
      // j = 1 starts at a quarter turn. Both branches draw once.
      a = kTau * static_cast<float>(j) / static_cast<float>(n) + 0.1f * r;
    } else {
      a = kTau * rng.next();
    }
    const vec3 around{std::cos(a), 0.0f, std::sin(a)};
    vec3 pos = xyz(burst.at);
    if ((flags & particles::FLAG_LINE) != 0) {
      const float r = rng.next();
      // Each particle gets its own stretch of the line: for n = 4, j = 1 lands between 0.25 and
      // 0.5 of the way.
      pos = mix(xyz(burst.at), xyz(burst.to), (static_cast<float>(j) + r) / static_cast<float>(n));
    }
    pos = pos + around * em.place[0];
    const float lift = rng.next();
    pos.y += mix(em.place[1], em.place[2], lift) * burst.dir[3];
    const vec3 jitter = rng.unit();
    const float jr = rng.next();
    pos = pos + jitter * em.motion[3] * jr;
    vec3 d = rng.unit();
    if ((flags & particles::FLAG_UP_ABS) != 0) d.y = std::fabs(d.y);
    d.y *= em.up[2];
    const float sr = rng.next();
    const float speed = mix(em.place[3], em.speed[0], sr) * burst.to[3];
    vec3 vel = (xyz(burst.dir) * em.speed[1] + d * em.speed[2] + around * em.speed[3]) * speed;
    const float ur = rng.next();
    vel.y += mix(em.up[0], em.up[1], ur) * burst.tint[3];
    const float s0 = rng.next();
    const float start_size = mix(em.size[0], em.size[1], s0);
    float end_size = start_size;
    // A negative upper end size means that the size stays constant. No number is drawn then, which
    // shifts the draws that follow.
    if (em.size[3] >= 0.0f) {
      const float s1 = rng.next();
      end_size = mix(em.size[2], em.size[3], s1);
    }
    const float lr = rng.next();
    const float life = mix(em.life[0], em.life[1], lr);
    const float cr = rng.next();
    Vec4 colour{};
    for (int k = 0; k < 3; ++k) colour[k] = mix(em.color_a[k], em.color_b[k], cr) * burst.tint[k];
    colour[3] = em.color_a[3];
    const float br = rng.next();
    const float blink = mix(em.motion[1], em.motion[2], br);
    const float seed = rng.next();
    particles::Particle p;
    p.a = {pos.x, pos.y, pos.z, 0.0f};
    p.b = {vel.x, vel.y, vel.z, life};
    p.c = colour;
    p.d = {start_size, end_size, em.life[2], em.life[3]};
    // The low 4 bits hold `count[2]`, which must stay below 16, and the flags start at bit 4. The
    // float is a bit pattern and must be read back with `bit_cast`.
    p.e = {em.motion[0], blink, seed,
           std::bit_cast<float>(static_cast<std::uint32_t>(em.count[2]) + flags * 16u)};
    // Slots wrap around, so a burst starting at the last slot puts j = 1 into slot 0 and
    // overwrites what was there.
    ring[(burst.ids[1] + j) % particles::kCapacity] = p;
  }
}

std::vector<std::uint32_t> twin_step(std::span<particles::Particle> ring, const particles::Step& step,
                                     const std::function<float(int, int)>& depth) {
  std::vector<std::uint32_t> listed;
  const float dt = step.eye[3];
  for (std::uint32_t i = 0; i < ring.size(); ++i) {
    particles::Particle& p = ring[i];
    // A slot whose age has reached its life is dead, as is one with both at 0. The test is
    // repeated after ageing so that a particle expiring in this step is neither moved nor listed.
    if (p.a[3] >= p.b[3]) continue;
    p.a[3] += dt;
    for (int k = 0; k < 3; ++k) p.a[k] += step.shift[k];
    if (p.a[3] >= p.b[3]) continue;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(p.e[3]);
    std::uint32_t flags = bits >> 4;
    const bool rested = (flags & particles::FLAG_RESTED) != 0;
    vec3 vel = xyz(p.b);
    if (!rested) {
      const vec3 drift = (flags & particles::FLAG_DRIFTS) != 0 ? vec3{step.wind[0], step.wind[1], step.wind[2]} : vec3{};
      // Velocity decays towards the drift at rate `d[3]`. The exponential keeps a long step from
      // overshooting the drift when the rate is not negative.
      vel = drift + (vel - drift) * std::exp(-p.d[3] * dt);
      vel.y += p.d[2] * dt;
      const float f = p.e[0];
      if (f > 0.0f) {
        // Phases and frequencies are derived from the seed at each step, so the wobble continues
        // smoothly with age and needs no stored state.
        const float sd = p.e[2] * 97.0f;
        const vec3 phase = vec3{glsl::fract(sd * 1.31f), glsl::fract(sd * 2.17f), glsl::fract(sd * 3.07f)} * kTau;
        const vec3 freq = vec3{1.1f, 1.7f, 1.3f} + vec3{glsl::fract(sd * 4.1f), glsl::fract(sd * 5.3f), glsl::fract(sd * 6.7f)};
        const float age = p.a[3];
        const vec3 wobble{std::sin(freq.x * age + phase.x) + 0.6f * std::sin(2.3f * freq.x * age + phase.z),
                          std::sin(freq.y * age + phase.y) + 0.6f * std::sin(2.3f * freq.y * age + phase.x),
                          std::sin(freq.z * age + phase.z) + 0.6f * std::sin(2.3f * freq.z * age + phase.y)};
        vel = vel + wobble * (f * 2.5f * dt);
      }
    }
    const vec3 old_pos = xyz(p.a);
    vec3 pos = old_pos + vel * dt;
    if ((flags & particles::FLAG_LANDS) != 0 && !rested && vel.y < 0.0f) {
      const Vec4 clip = times(step.view_proj, pos);
      if (clip[3] > 0.05f) {
        const float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
        if (std::fabs(nx) <= 1.0f && std::fabs(ny) <= 1.0f) {
          const int w = static_cast<int>(step.screen[0]), h = static_cast<int>(step.screen[1]);
          const int px = std::clamp(static_cast<int>((nx * 0.5f + 0.5f) * step.screen[0]), 0, w - 1);
          const int py = std::clamp(static_cast<int>((ny * -0.5f + 0.5f) * step.screen[1]), 0, h - 1);
          const float dep = depth(px, py);
          // Depth is reversed, so distance is `screen[2]` / depth, and a depth of 0 means that
          // nothing was drawn there. With `screen[2]` = 0.1, a depth of 0.01 is 10 units away.
          const float scene = dep > 0.0f ? step.screen[2] / dep : 1e30f;
          const float beyond = clip[3] - scene;
          // A particle just behind the surface has hit it; one further behind is passing behind
          // the object. With the surface at 10, a particle at 10.3 lands and one at 12 flies on.
          if (beyond >= 0.01f && beyond <= 0.6f) {
            pos = old_pos;
            // Slow particles come to rest, and the stored flag stops their later motion except for
            // `step.shift`. Faster ones bounce: (1, −4, 0) becomes (0.35, 1, 0).
            if (glsl::length(vel) < 2.0f) {
              vel = {};
              flags |= particles::FLAG_RESTED;
            } else {
              vel = vel * vec3{0.35f, -0.25f, 0.35f};
            }
          }
        }
      }
    }
    p.a = {pos.x, pos.y, pos.z, p.a[3]};
    p.b = {vel.x, vel.y, vel.z, p.b[3]};
    p.e[3] = std::bit_cast<float>((bits & 15u) | (flags << 4));
    // From here on the tests decide only whether the particle is listed; its new state is already
    // stored. The radius widens the view bounds so that a particle whose centre is just outside
    // still counts.
    const float r = std::max(p.d[0], p.d[1]) + 0.5f;
    const Vec4 clip = times(step.view_proj, pos);
    if (clip[3] < -r || clip[3] > 260.0f) continue;
    if (std::fabs(clip[0]) > clip[3] + 2.0f * r || std::fabs(clip[1]) > clip[3] + 2.0f * r) continue;
    const float dist = glsl::length(pos - xyz(step.eye));
    if (dist > 30.0f) {
      // Beyond 30 units the share that is kept falls with the square of the distance: at 60, seeds
      // up to 0.25 remain. The seed is fixed for life, so the choice does not flicker between
      // steps.
      const float keep = 30.0f / dist;
      if (p.e[2] > keep * keep) continue;
    }
    listed.push_back(i);
  }
  return listed;
}

BlendTwin blend_twin(const std::array<float, 4>& accum, float reveal, const std::array<float, 4>& glow,
                     const std::array<float, 4>& scene, float velocity_blue) {
  const float cover = 1.0f - reveal;
  BlendTwin out{};
  for (int k = 0; k < 3; ++k) {
    // Dividing by the summed weight gives the average colour, which is scaled by coverage before
    // glow is added. A red sum of 2 with weight 4 and reveal 0.25 gives 0.5 × 0.75 = 0.375. The
    // small bound covers pixels with no weight.
    const float colour = accum[k] / std::max(accum[3], 0.00001f) * cover + glow[k];
    out.scene[k] = colour + scene[k] * (1.0f - cover);
  }
  out.scene[3] = scene[3];
  const float blue = std::clamp(cover + std::max({glow[0], glow[1], glow[2]}), 0.0f, 1.0f);
  // Taking the maximum means that particles can raise the stored value but not lower it.
  out.velocity_blue = std::max(blue, velocity_blue);
  return out;
}

}  // namespace ov_render::testing
