/*
 * Simulates shallow water on a square grid whose surroundings count as walls. set_ground turns
 * ground and water heights into a signed depth per cell and carries the old state into the moved
 * window; until it runs, each cell has depth 0. frame gathers splats and lap waves into forces,
 * then repeats a momentum pass from `state` into `mid` and a continuity pass back into `state`,
 * and last fills `surface` and `shore`. A state cell holds the water level, the velocities across
 * its +x and +z faces, and foam on water or wetness on a bank.
 */
#include "ov_render/testing/wakes_twin.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::testing {
namespace {

using Cell = std::array<float, 4>;

// Depth h is water height minus ground height: positive in water, down to -BANK_TOP on a bank that
// can still get wet, and WALL for ground higher than that.
constexpr float G = 9.8f, DCAP = 0.06f, DRY = 0.0001f, BANK_TOP = 0.4f, WALL = -1000.0f, UMAX = 2.0f;
constexpr float ETA_MAX = 0.35f, DAMP = 0.04f, FRICTION = 0.01f, RELAX = 0.02f, SOAK = 0.001f, SPONGE = 6.0f;
constexpr float SPONGE_W = 0.1f, FOAM_LIFE = 2.5f, WET_LIFE = 9.0f, BREAK_FROM = 0.12f, BREAK_RATE = 6.0f;
constexpr float LAP = 0.0016f, SHEET = 0.1f;

float wake_smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
float wake_mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
bool is_wall(float h) { return h < -BANK_TOP; }
float depth_of(float h, float eta) { return std::max(h + eta, 0.0f); }
// A bank at rest has its level at the ground, so its water depth is 0: h = -0.2 rests at 0.2,
// while h = 0.3 rests at 0.
float rest_eta(float h) { return std::max(0.0f, -h); }

struct Grid {
  std::uint32_t n;
  bool inside(int x, int z) const { return x >= 0 && z >= 0 && x < static_cast<int>(n) && z < static_cast<int>(n); }
  std::size_t at(int x, int z) const { return static_cast<std::size_t>(z) * n + static_cast<std::size_t>(x); }
  float edge_cells(int x, int z) const {
    const float nf = static_cast<float>(n);
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    return std::min(std::min(px, nf - px), std::min(pz, nf - pz));
  }
  // Damping grows quadratically towards the border, so outgoing waves die down instead of
  // reflecting. With n = 100 the band is 10 cells wide, and a border cell gets 6 * 0.95² = 5.4.
  float sponge_at(int x, int z) const {
    const float e = edge_cells(x, z) / (SPONGE_W * static_cast<float>(n));
    const float s = 1.0f - std::clamp(e, 0.0f, 1.0f);
    return SPONGE * s * s;
  }
};

float lap(const wakes::Params& p, float x, float z, float t) {
  const float wx = p.place[2], wz = p.place[3];
  const float sx = -wz, sz = wx;
  const float c = std::sqrt(G * DCAP);
  constexpr std::array<std::array<float, 3>, 3> trains{{{0.0f, 2.6f, 1.0f}, {0.38f, 1.7f, 0.6f}, {-0.45f, 4.1f, 0.7f}}};
  float sum = 0.0f;
  for (const auto& train : trains) {
    // Each train holds a sideways tilt, a wavelength and an amplitude. place[2] and place[3] must
    // not both be 0, as the direction is divided by its length.
    float dx = wx + sx * train[0], dz = wz + sz * train[0];
    const float length = std::sqrt(dx * dx + dz * dz);
    dx /= length;
    dz /= length;
    const float wave = 6.28318530718f / train[1];
    sum += train[2] * std::sin(wave * (dx * x + dz * z) - wave * c * t);
  }
  return sum;
}

}  // namespace

// n must stay declared before the vectors, since their sizes use it during initialisation.
WakeTwin::WakeTwin(float size)
    : n(wakes::cells_for(size)),
      ground_side(wakes::ground_side_for(size)),
      cells(std::size_t{n} * n, 0.0f),
      state(std::size_t{n} * n, Cell{}),
      force(std::size_t{n} * n * 2, Cell{}),
      surface(std::size_t{n} * n, Cell{}),
      shore(std::size_t{n} * n, Cell{}) {}

void WakeTwin::set_ground(std::span<const wakes::GroundPair> ground, std::array<std::int32_t, 2> shift) {
  const Grid g{n};
  const int top = static_cast<int>(ground_side) - 1;
  for (int z = 0; z < static_cast<int>(n); ++z) {
    for (int x = 0; x < static_cast<int>(n); ++x) {
      const float mx = (static_cast<float>(x) + 0.5f) * wakes::kCell;
      const float mz = (static_cast<float>(z) + 0.5f) * wakes::kCell;
      const float fx = std::floor(mx), fz = std::floor(mz);
      const float tx = mx - fx, tz = mz - fz;
      const int bx = static_cast<int>(fx), bz = static_cast<int>(fz);
      const auto texel = [&](int dx, int dz) {
        return ground[static_cast<std::size_t>(std::clamp(bz + dz, 0, top)) * ground_side +
                      static_cast<std::size_t>(std::clamp(bx + dx, 0, top))];
      };
      const wakes::GroundPair g00 = texel(0, 0), g10 = texel(1, 0), g01 = texel(0, 1), g11 = texel(1, 1);
      float h = WALL;
      // One corner below -5000 makes the whole cell a wall, so such a marker value is never
      // blended into a height.
      if (std::min(std::min(g00.water, g10.water), std::min(g01.water, g11.water)) >= -5000.0f) {
        const float ground_h = wake_mix(wake_mix(g00.ground, g10.ground, tx), wake_mix(g01.ground, g11.ground, tx), tz);
        const float water_h = wake_mix(wake_mix(g00.water, g10.water, tx), wake_mix(g01.water, g11.water, tx), tz);
        h = water_h - ground_h;
        if (is_wall(h)) h = WALL;
      }
      cells[g.at(x, z)] = h;
    }
  }
  std::vector<Cell> next(state.size());
  for (int z = 0; z < static_cast<int>(n); ++z) {
    for (int x = 0; x < static_cast<int>(n); ++x) {
      const float h = cells[g.at(x, z)];
      Cell s{rest_eta(h), 0.0f, 0.0f, 0.0f};
      if (is_wall(h)) {
        s = Cell{};
      } else {
        // A cell takes the state from `shift` cells further on in the old window. Reading it into
        // `next` matters, since an in-place move could overwrite cells still to be read.
        const int qx = x + shift[0], qz = z + shift[1];
        if (g.inside(qx, qz)) {
          s = state[g.at(qx, qz)];
          // The new ground may lie above the old level; raising the level to it keeps the depth
          // from going negative.
          s[0] = std::max(s[0], -h);
        }
      }
      next[g.at(x, z)] = s;
    }
  }
  state = std::move(next);
}

void WakeTwin::frame(const wakes::Params& params, std::span<const wakes::Splat> splats, std::uint32_t steps) {
  const Grid g{n};
  const int side = static_cast<int>(n);
  const float dt = params.step[0];
  const float cell = params.step[2];
  const auto height_at = [&](int x, int z) { return g.inside(x, z) ? cells[g.at(x, z)] : WALL; };
  // Forces.
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      const float px = (static_cast<float>(x) + 0.5f) * cell, pz = (static_cast<float>(z) + 0.5f) * cell;
      Cell a{};
      float foam = 0.0f;
      for (std::size_t k = 0; k < std::min<std::size_t>(params.size[1], splats.size()); ++k) {
        const wakes::Splat& s = splats[k];
        if (!(s.radius > 0.0f)) continue;
        const float dx = px - s.pos[0], dz = pz - s.pos[1];
        const float q = std::sqrt(dx * dx + dz * dz) / s.radius;
        float w = std::max(1.0f - q * q, 0.0f);
        w = w * w;
        a[0] += s.press * w;
        // Velocity is summed times drag, so that dividing by the drag sum in the momentum pass
        // gives a weighted mean: two equal drags at 1 and 2 give 1.5.
        a[1] += s.vel[0] * s.drag * w;
        a[2] += s.vel[1] * s.drag * w;
        a[3] += s.drag * w;
        foam += s.foam * w;
      }
      const float h = cells[g.at(x, z)];
      if (h > 0.0f && params.step[3] > 0.0f) {
        a[0] += LAP * params.step[3] * wake_smoothstep(0.15f, 0.6f, h) *
                lap(params, params.place[0] + px, params.place[1] + pz, params.step[1]);
      }
      force[2 * g.at(x, z)] = a;
      force[2 * g.at(x, z) + 1] = {foam, 0.0f, 0.0f, 0.0f};
    }
  }
  std::vector<Cell> mid(state.size());
  for (std::uint32_t step = 0; step < steps; ++step) {
    // Momentum.
    for (int z = 0; z < side; ++z) {
      for (int x = 0; x < side; ++x) {
        const Cell s = state[g.at(x, z)];
        const float h = cells[g.at(x, z)];
        if (is_wall(h)) {
          mid[g.at(x, z)] = Cell{};
          continue;
        }
        const Cell fa = force[2 * g.at(x, z)];
        const float da = depth_of(h, s[0]);
        const float sp = g.sponge_at(x, z);
        std::array<float, 2> u{};
        for (int axis = 0; axis < 2; ++axis) {
          const int bx = x + (axis == 0 ? 1 : 0), bz = z + (axis == 0 ? 0 : 1);
          const float hb = height_at(bx, bz);
          // Nothing flows across a wall or the grid border. height_at reports both as WALL, so
          // this test also keeps the lookups below in range.
          if (is_wall(hb)) continue;
          const Cell sb = state[g.at(bx, bz)];
          const Cell fb = force[2 * g.at(bx, bz)];
          float v = s[axis + 1] - dt * G * ((sb[0] + fb[0]) - (s[0] + fa[0])) / cell;
          const float k = 0.5f * (fa[3] + fb[3]);
          if (k > 0.0f) {
            const float pull = 0.5f * (fa[axis + 1] + fb[axis + 1]) / k;
            // The cap at 1 stops a strong drag from overshooting the pull velocity.
            v = wake_mix(v, pull, std::min(dt * k, 1.0f));
          }
          const float db = depth_of(hb, sb[0]);
          const float upwind = v > 0.0f ? da : db;
          if (upwind < DRY) v = 0.0f;
          // Dividing by 1 plus the losses can only slow the flow, not reverse it, for any positive
          // time step.
          v = v / (1.0f + dt * (DAMP + sp + FRICTION * std::abs(v) / std::max(0.5f * (da + db), 0.01f)));
          u[axis] = std::clamp(v, -UMAX, UMAX);
        }
        mid[g.at(x, z)] = {s[0], u[0], u[1], s[3]};
      }
    }
    // Continuity.
    for (int z = 0; z < side; ++z) {
      for (int x = 0; x < side; ++x) {
        const Cell s = mid[g.at(x, z)];
        const float h = cells[g.at(x, z)];
        if (is_wall(h)) {
          state[g.at(x, z)] = Cell{};
          continue;
        }
        const float da = depth_of(h, s[0]);
        float net = 0.0f;
        for (int axis = 0; axis < 2; ++axis) {
          const int ox = axis == 0 ? 1 : 0, oz = axis == 0 ? 0 : 1;
          const float hb = height_at(x + ox, z + oz);
          const float db = is_wall(hb) ? 0.0f : depth_of(hb, mid[g.at(x + ox, z + oz)][0]);
          const float ua = s[axis + 1];
          // The flux uses the upwind depth, capped at DCAP: 0.5 of water moves like 0.06, which
          // holds waves to about sqrt(9.8 * 0.06) = 0.77. The neighbour computes this same flux as
          // its `behind`, so what leaves one cell enters the other.
          const float ahead = ua * std::min(ua > 0.0f ? da : db, DCAP);
          const float hw = height_at(x - ox, z - oz);
          float behind = 0.0f;
          if (!is_wall(hw)) {
            const Cell sw = mid[g.at(x - ox, z - oz)];
            const float uw = sw[axis + 1];
            behind = uw * std::min(uw > 0.0f ? depth_of(hw, sw[0]) : da, DCAP);
          }
          net += ahead - behind;
        }
        float eta = s[0] - dt * net / cell;
        const float rest = rest_eta(h);
        const float sp = g.sponge_at(x, z);
        if (h < 0.0f) eta -= dt * SOAK;
        eta -= (eta - rest) * std::min(dt * (RELAX + sp), 1.0f);
        // This clamp must follow the soaking and relaxing, so that the depth cannot end below 0:
        // at h = -0.2 the level stays within 0.2 to 0.55.
        eta = std::clamp(eta, -h, rest + ETA_MAX);
        float m = s[3];
        if (h >= 0.0f) {
          // Walls read as the cell's own level and so add no false slope. `mid` is read because
          // this loop is already overwriting `state`.
          const auto eta_at = [&](int cx, int cz) { return is_wall(height_at(cx, cz)) ? s[0] : mid[g.at(cx, cz)][0]; };
          const float gx = (eta_at(x + 1, z) - eta_at(x - 1, z)) / (2.0f * cell);
          const float gz = (eta_at(x, z + 1) - eta_at(x, z - 1)) / (2.0f * cell);
          const float slope = std::sqrt(gx * gx + gz * gz);
          // A slope makes foam only above BREAK_FROM: 0.32 adds 6 * 0.2 = 1.2 per second.
          m = m * std::exp(-dt / FOAM_LIFE) +
              dt * (force[2 * g.at(x, z) + 1][0] + BREAK_RATE * std::max(slope - BREAK_FROM, 0.0f));
          m = std::clamp(m, 0.0f, 1.0f);
        } else {
          // Taking the larger value wets a bank at once and lets it dry slowly.
          m = std::max(m * std::exp(-dt / WET_LIFE), wake_smoothstep(0.0003f, 0.003f, depth_of(h, eta)));
        }
        state[g.at(x, z)] = {eta, s[1], s[2], m};
      }
    }
  }
  // Outputs.
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      const float h = cells[g.at(x, z)];
      const Cell s = state[g.at(x, z)];
      const float fade = wake_smoothstep(0.0f, 0.12f * static_cast<float>(n), g.edge_cells(x, z));
      Cell out_surface{}, out_shore{};
      if (!is_wall(h)) {
        if (h >= 0.0f) {
          // Banks are left out as well as walls: their level at rest is the ground height, which
          // would read as a steep slope.
          const auto eta_at = [&](int cx, int cz) { return height_at(cx, cz) >= 0.0f ? state[g.at(cx, cz)][0] : s[0]; };
          out_surface = {s[0] * fade, (eta_at(x + 1, z) - eta_at(x - 1, z)) / (2.0f * cell) * fade,
                         (eta_at(x, z + 1) - eta_at(x, z - 1)) / (2.0f * cell) * fade, s[3] * fade};
        } else {
          const float d = depth_of(h, s[0]);
          // The third value marks a thin film: full at depths of 0.002 to 0.004, gone by 0.02.
          out_shore = {std::clamp(d / SHEET, 0.0f, 1.0f) * fade, s[3] * fade,
                       wake_smoothstep(0.0003f, 0.002f, d) * (1.0f - wake_smoothstep(0.004f, 0.02f, d)) * fade, 0.0f};
        }
      }
      surface[g.at(x, z)] = out_surface;
      shore[g.at(x, z)] = out_shore;
    }
  }
}

}  // namespace ov_render::testing
