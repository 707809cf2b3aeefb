/*
 * Turns each frame's view of the simulation into lists of crystal instances and queues them for
 * the renderer. sync_ice gathers the inputs and calls step, which refreshes the tracked bodies,
 * poses the shards, carries out the effects' requests, ages slots and bodies and fills three
 * lists; ice_handover then converts those lists to render space. The state kept between frames
 * lives in the Ice resource, so init has to run before the first sync_ice. Shatter crystals are
 * drawn once from the shared random state and stored, while body crystals are recomputed each
 * frame from a hash of the body's id.
 */
#include "ov_app/present/water/ice.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_base/fatal.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/origin.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/play_state.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace ov_app::ice {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
// The golden angle in radians, about 137.5 degrees: crystal k stands at k times this angle, which
// spreads any number of them without lining them up.
constexpr float kGolden = 2.399963f;
// Added once per crystal to the hash keys, so that each k of a body gets draws of its own.
constexpr std::uint32_t kKeyStep = 0x2F5E53B8u;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Divides by the length, so `a` must not be zero. The callers here pass sums with a part that
// cannot vanish, such as an upward 1.
Vec3 normalise(const Vec3& a) { return scale(a, 1.0f / std::sqrt(dot(a, a))); }

// The crystal's variant and seed from a draw in [0, 1): the float's bits, their two lowest the variant.
std::uint32_t seed_of(float value) { return std::bit_cast<std::uint32_t>(value); }

// Turns `v` by `angle` about the unit axis `axis`, right-handed.
Vec3 turn_about(const Vec3& v, const Vec3& axis, float angle) {
  // Rodrigues' formula: the part of `v` across the axis turns, and the last term restores the part
  // along it. This holds only for an axis of length one.
  const float c = std::cos(angle), s = std::sin(angle);
  return add(add(scale(v, c), scale(cross(axis, v), s)), scale(axis, dot(axis, v) * (1.0f - c)));
}

// Turns a body-frame vector into the world by the body's yaw: X to (cos, 0, −sin), Z to (sin, 0, cos).
Vec3 by_yaw(const Vec3& v, float yaw) {
  // The same turn as spin_y(yaw), so a foot placed with this and a rotation built with that stay
  // together.
  const float c = std::cos(yaw), s = std::sin(yaw);
  return {v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c};
}

// The ground height under (x, z) for reference height y: the terrain, or the surface when it is higher.
double ground_under(const IceGround& ground, double x, double z, double y) {
  double g = ground.terrain(x, z);
  if (ground.surface) {
    if (const std::optional<double> s = ground.surface(x, z, y); s && *s > g) g = *s;
  }
  return g;
}

// The slot a new burst or scatter takes: the first free one, else the oldest (the last of equal ages).
template <typename Slot, std::size_t N>
Slot& take_slot(std::array<Slot, N>& slots) {
  for (Slot& s : slots) {
    // A slot not yet used has age 0 and life 0 and so counts as free.
    if (!(s.age < s.life)) return s;
  }
  std::size_t best = 0;
  // With every slot running, the greatest age wins and `>=` passes a tie to the later slot: ages
  // 0.3, 0.5, 0.5 give index 2. strong_order gives floats a total order.
  for (std::size_t i = 1; i < N; ++i) {
    if (std::strong_order(slots[i].age, slots[best].age) >= 0) best = i;
  }
  return slots[best];
}

void append(std::vector<WorldModelInstance>& out, const std::optional<WorldModelInstance>& piece) {
  if (piece) out.push_back(*piece);
}

}  // namespace

Quat arc(const Vec3& a, const Vec3& b) {
  const float d = dot(a, b);
  // Near d = 1 the turn is too small to matter. Near d = -1 the cross product and 1 + d both
  // approach zero, so the normalising below would divide by almost nothing; the fixed half turn
  // about Z takes up to down and down to up.
  if (d > 0.99999976f) return kIdentity;
  if (d < -0.99999976f) return {0.0f, 0.0f, -1.0f, -4.371139e-8f};
  const Vec3 c = cross(a, b);
  // The cross product has length sin and the last part is 1 + cos, which is the half-angle
  // quaternion up to a common factor; scaling to length one removes that factor.
  Quat q{c[0], c[1], c[2], 1.0f + d};
  const float n = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (float& v : q) v *= n;
  return q;
}

Quat spin_y(float angle) { return {0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)}; }

Quat multiply(const Quat& a, const Quat& b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Gives the same result as q v q⁻¹ with two cross products; it is valid only for a unit
// quaternion.
Vec3 rotate(const Quat& q, const Vec3& v) {
  const Vec3 u{q[0], q[1], q[2]};
  const Vec3 t = scale(cross(u, v), 2.0f);
  return add(add(v, scale(t, q[3])), cross(u, t));
}

// The one place where a crystal becomes an instance; the shards, bodies, bursts and scatters all
// come through here. The turned unit axes carry the size, so no separate scale is stored, and the
// anchor stays in doubles while the small offset is a float.
std::optional<WorldModelInstance> crystal(const CrystalParts& parts, std::uint8_t variant,
                                          const std::array<double, 3>& anchor, const Quat& q, float width,
                                          float length, Vec3 offset, bool sunk, std::uint32_t seed, float tint) {
  // The mask keeps the index within the four parts whatever the caller passes.
  const CrystalPart& part = parts[variant & 3u];
  if (!part.found) return std::nullopt;
  WorldModelInstance w;
  w.position = anchor;
  w.axis_x = scale(rotate(q, {1.0f, 0.0f, 0.0f}), width);
  w.axis_y = scale(rotate(q, {0.0f, 1.0f, 0.0f}), length);
  w.axis_z = scale(rotate(q, {0.0f, 0.0f, 1.0f}), width);
  if (sunk) {
    // Pulls the crystal back along its own axis so that its foot sits below the anchor point: a
    // length of 0.5 sinks it by 0.04.
    const Vec3 foot = rotate(q, {0.0f, 0.08f * length, 0.0f});
    offset = {offset[0] - foot[0], offset[1] - foot[1], offset[2] - foot[2]};
  }
  w.offset = offset;
  w.model = part.slot;
  w.seed = seed;
  w.tint = {tint, 1.0f, 1.0f, 0.0f};
  w.part = part.part;
  return w;
}

Ice new_ice() {
  Ice ice;
  // refresh_bodies stops at kMostBodies, so tracking a new body does not reallocate within this
  // reserve.
  ice.bodies.reserve(kMostBodies);
  return ice;
}

void init(ov_ecs::World& world) {
  if (!world.contains_resource<Ice>()) world.insert_resource(new_ice());
}

// The state must not be zero, since shifts and xors would keep it there for good. The top 24 bits
// fit a float exactly, so the largest result is 1 - 2⁻²⁴ and 1 is not reached.
float draw(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<float>(state >> 40) * 0x1.0p-24f;
}

// Depends on its argument alone. build_bodies relies on this to get the same crystals every frame
// without storing them.
float unit_hash(std::uint32_t x) {
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  return static_cast<float>(((x >> 8) ^ (x >> 23)) & 0xFFFFFFu) * 0x1.0p-24f;
}

void build_shards(const Ice& ice, std::span<const ov_sim::fighting::Projectile> projectiles, double alpha,
                  std::vector<WorldModelInstance>& out) {
  constexpr Vec3 kUp{0.0f, 1.0f, 0.0f}, kDown{0.0f, -1.0f, 0.0f};
  for (const ov_sim::fighting::Projectile& p : projectiles) {
    if (p.kind != ov_sim::fighting::ProjectileKind::IceShard) continue;
    // The simulation holds the state at the end of the tick, so the shard is moved back along its
    // velocity: alpha 1 leaves it in place, alpha 0 puts it one tick earlier.
    const double back = (alpha - 1.0) / ov_sim::kTicksPerSecond;
    const std::array<double, 3> anchor{p.x + p.vx * back, p.y + p.vy * back, p.z + p.vz * back};
    const Vec3 v{static_cast<float>(p.vx), static_cast<float>(p.vy), static_cast<float>(p.vz)};
    const float inverse = 1.0f / std::sqrt(dot(v, v));
    // A shard at rest has no direction to point along and gives an infinite inverse; an
    // overflowing speed gives zero. Either is skipped before it can put bad numbers into the axes.
    if (!(std::isfinite(inverse) && inverse > 0.0f)) continue;
    const Vec3 d = scale(v, inverse);
    // The shot's power stands for its size.
    const float s = 0.6f + 0.4f * static_cast<float>(std::clamp(p.power, 1.0, 2.0));
    const Quat along = arc(kUp, d);
    // The body of the shard is two crystals back to back, a long one pointing along the flight and
    // a short one pointing behind. They spin by opposite signs of the phase because their axes are
    // opposed, and the id changed by one bit gives the second its own seed.
    append(out, crystal(ice.parts, 0, anchor, multiply(along, spin_y(ice.phase)), 0.6f * s, 0.55f * s,
                        scale(d, -0.12f * s), false, p.id, 1.0f));
    append(out, crystal(ice.parts, 0, anchor, multiply(arc(kDown, d), spin_y(-ice.phase)), 0.6f * s, 0.24f * s,
                        scale(d, -0.08f * s), false, p.id ^ 1u, 1.0f));
    // A unit vector at right angles to the flight, from which the three chips around the shard are
    // placed.
    const Vec3 across = rotate(along, {1.0f, 0.0f, 0.0f});
    for (std::uint32_t i = 0; i < 3; ++i) {
      // The chips stand a third of a turn apart and circle with the phase. Each trails further
      // than the last, by 0.12, 0.25 and 0.38 before scaling.
      const float theta = kTau * static_cast<float>(i) / 3.0f + 1.6f * ice.phase;
      const Vec3 e = turn_about(across, d, theta);
      const Vec3 offset = scale(add(scale(e, 0.12f), scale(d, -(0.12f + 0.13f * static_cast<float>(i)))), s);
      // Adding twice the flight direction to the outward one tilts each chip about 27 degrees off
      // the line of flight. The chips use variants 1 to 3, leaving variant 0 to the two main
      // crystals.
      append(out, crystal(ice.parts, static_cast<std::uint8_t>(i + 1), anchor, arc(kUp, normalise(add(e, scale(d, 2.0f)))),
                          0.35f * s, 0.17f * s, offset, false, (i + 2) ^ p.id, 1.0f));
    }
  }
}

void refresh_bodies(Ice& ice, std::span<const BodySighting> beings, std::span<const AnimalSighting> animals,
                    std::uint32_t player) {
  // A body that no sighting reports this frame keeps its last place with both flags off, which is
  // what lets ease_bodies fade it and drop it.
  for (IceBody& b : ice.bodies) b.frozen = b.chilled = false;
  const auto see = [&](std::uint32_t id, const std::array<double, 3>& position, double yaw, float radius, float height,
                       bool chilled, bool frozen) {
    // Looking up by id first keeps one entry per body, so later code may stop at the first match.
    // Height and radius stay as they were at first sight.
    for (IceBody& b : ice.bodies) {
      if (b.id != id) continue;
      b.position = position;
      b.yaw = static_cast<float>(yaw);
      b.frozen = frozen;
      b.chilled = chilled;
      return;
    }
    // An untouched body is not worth a slot, and once the list is full new ones go without ice
    // until another is dropped. New entries start with both amounts at zero and grow from there.
    if ((chilled || frozen) && ice.bodies.size() < kMostBodies) {
      ice.bodies.push_back({.position = position,
                            .yaw = static_cast<float>(yaw),
                            .height = height,
                            .radius = radius,
                            .id = id,
                            .frozen = frozen,
                            .chilled = chilled});
    }
  };
  for (const BodySighting& v : beings) {
    if (v.id == player) continue;
    see(v.id, v.position, v.yaw, static_cast<float>(v.radius), v.kind == 1 ? 1.7f : 1.8f, v.chilled, v.frozen);
  }
  for (const AnimalSighting& a : animals) {
    // The radius follows from the height: 1.3 gives 0.39 and 0.4 gives 0.12.
    const float height = a.size_class == 1 ? 1.3f : 0.4f;
    see(a.id, a.position, a.yaw, 0.3f * height, height, a.chilled, false);
  }
}

// The exponential makes the easing independent of the frame rate: two steps of t/2 end where one
// step of t does. Ice forms faster than it melts, at rate 9 against 3 for the block and 6 against
// 4 for the frost.
void ease_bodies(Ice& ice, float t) {
  for (IceBody& b : ice.bodies) {
    const float phi = b.frozen ? 1.0f : 0.0f;
    b.frozen_amount += (1.0f - std::exp((b.frozen ? -9.0f : -3.0f) * t)) * (phi - b.frozen_amount);
    // A frozen body counts as chilled too, through phi, so frost is already there when the block
    // melts.
    const float gamma = b.chilled ? 1.0f : phi;
    b.chill_amount += (1.0f - std::exp((b.frozen || b.chilled ? -6.0f : -4.0f) * t)) * (gamma - b.chill_amount);
  }
  // Easing only approaches zero, so a threshold ends it. A full block falls from 1 to 0.02 in
  // ln(50) / 3, about 1.3 seconds. The flags are tested as well, since a body just added still has
  // small amounts.
  std::erase_if(ice.bodies, [](const IceBody& b) {
    return !b.frozen && !b.chilled && b.frozen_amount < 0.02f && b.chill_amount < 0.02f;
  });
}

void build_bodies(const Ice& ice, std::vector<WorldModelInstance>& out) {
  for (const IceBody& b : ice.bodies) {
    // Mixing the id into every key gives each body its own arrangement, which stays the same from
    // frame to frame while only the amounts change its size.
    const std::uint32_t s = b.id * 0x9E3779B1u;
    const auto h = [s](std::uint32_t key) { return unit_hash(key ^ s); };
    const float f = b.frozen_amount, r = b.radius, height = b.height;
    // A crystal of the body's frame leaning along `u` from `foot`.
    const auto piece = [&](const Vec3& u, float spin, float length, float width, const Vec3& foot, float variant_draw,
                           float tint) {
      const std::uint32_t seed = seed_of(variant_draw);
      // The lean and spin are made in the body's frame and the yaw is applied last, so the ice
      // turns with the body.
      const Quat local = multiply(arc({0.0f, 1.0f, 0.0f}, u), spin_y(spin));
      const Quat q = multiply(spin_y(b.yaw), local);
      append(out, crystal(ice.parts, static_cast<std::uint8_t>(seed & 3u), b.position, q, width, length,
                          by_yaw(foot, b.yaw), true, seed, tint));
    };
    if (f > 0.02f) {
      // The ring around the feet reaches full size at f = 0.625, ahead of the crystals higher up.
      const float g = std::min(1.6f * f, 1.0f);
      for (std::uint32_t k = 0; k < 9; ++k) {
        const std::uint32_t base = 0x17AF29DCu + k * kKeyStep;
        // Each crystal keeps to its own 40 degree sector, as the jitter covers at most 0.6 of it.
        const float a = kTau * (static_cast<float>(k) + 0.6f * h(base + 0xE850D624u)) / 9.0f;
        const float lean = 0.25f + 0.55f * h(base + 0x6E3CA09Bu);
        // Crystals 0, 3 and 6 are the tall ones. At height 1.8 and full growth they measure 0.68
        // to 0.86, the others 0.36 to 0.54.
        const float tall = (k % 3 == 0) ? 0.38f : 0.2f;
        const float length = (tall + 0.1f * h(base + 0x7A143589u)) * height * g;
        const float width = (0.45f + 0.25f * h(base)) * g;
        const float reach = (0.75f + 0.35f * h(base + 0x85EBCA77u)) * r;
        piece(normalise({lean * std::cos(a), 1.0f, lean * std::sin(a)}), kTau * h(base + 0xF4286B12u), length, width,
              {reach * std::cos(a), 0.0f, reach * std::sin(a)}, h(base + 0x91C35F65u), f);
      }
      for (std::uint32_t k = 0; k < 11; ++k) {
        const std::uint32_t c = 0x53C37AB9u + k * kKeyStep, e = 0xAA50F178u + k * kKeyStep;
        // Sigma is the crystal's place on the climb, from 0 at the feet to just under 1 for the
        // last. It sets the foot height, up to about half the body, and narrows the ring from 0.55
        // to about 0.36 of the radius.
        const float sigma = (static_cast<float>(k) + 0.5f * h(c + 0xDC794136u)) / 11.0f;
        // Makes the ice climb: a crystal at sigma 0.5 starts at f = 0.25 and is full at f = 0.75.
        // Even the highest is full at f = 1.
        const float p = std::clamp(2.0f * (f - 0.5f * sigma), 0.0f, 1.0f);
        // A crystal not yet started would have axes of zero length.
        if (p == 0.0f) continue;
        const float a = h(e) + kGolden * static_cast<float>(k);
        // Runs from -0.12 to 0.18, so some crystals lean inwards and others outwards.
        const float lean = 0.3f * h(e + 0x0BD794EEu) - 0.12f;
        const float length = (0.3f + 0.14f * h(e + 0x17AF29DCu)) * height * p;
        const float width = (0.42f + 0.25f * h(c + 0xF4286B12u)) * p;
        const float ring = (0.55f - 0.2f * sigma) * r;
        piece(normalise({lean * std::cos(a), 1.0f, lean * std::sin(a)}), kTau * h(c + 0xE850D624u), length, width,
              {ring * std::cos(a), 0.52f * sigma * height, ring * std::sin(a)}, h(c), f);
      }
    }
    // Frost gives way to the block: a fully frozen body shows none, and it returns as the block
    // melts while chill remains.
    const float q = (1.0f - f) * b.chill_amount;
    if (q > 0.02f) {
      for (std::uint32_t k = 0; k < 5; ++k) {
        const std::uint32_t d = 0x5CD113A1u + k * kKeyStep;
        const float a = 2.0f * h(d + 0x568D76BFu) + kGolden * static_cast<float>(k);
        // The sideways part has length one and the rise is 0.2 to 1.1, so these small crystals
        // stick out from the body and never point down.
        const Vec3 u = normalise({std::cos(a), 0.2f + 0.9f * h(d + 0xDC794136u), std::sin(a)});
        const float length = (0.07f + 0.05f * h(d + 0xE850D624u)) * height * q;
        const float width = (0.12f + 0.08f * h(d + 0x6E3CA09Bu)) * height * q;
        piece(u, kTau * h(d + 0x62650BADu), length, width,
              {0.3f * r * std::cos(a), (0.4f + 0.35f * h(d + 0xF4286B12u)) * height, 0.3f * r * std::sin(a)}, h(d), q);
      }
    }
  }
}

// All chance comes from ice.rng in the order of the calls below, so adding, removing or swapping a
// draw changes every later shatter. build_slots only replays what is stored here.
void shatter(Ice& ice, const std::array<double, 3>& at, const IceGround* ground) {
  std::uint64_t& rng = ice.rng;
  const auto r = [&rng] { return draw(rng); };
  IceBurst& burst = take_slot(ice.bursts);
  // Resets the age and the leftovers of a burst whose slot was taken over; unused fragments stay
  // at zero size.
  burst = IceBurst{};
  // Gives 11 to 15, and the upper limit keeps the count within the fragment array.
  const auto n = static_cast<std::uint8_t>(std::min(11 + static_cast<int>(std::floor(5.0f * r())), 15));
  const float beta = kTau * r();
  for (std::uint8_t i = 0; i < n; ++i) {
    IceFragment& frag = burst.fragments[i];
    Vec3 u{};
    // The first three are the large spikes, spread by thirds of a turn from a common random
    // heading. Their height is between 0.35 and 0.95, so the root is real and the direction
    // already has length one.
    if (i < 3) {
      const float a = kTau * (static_cast<float>(i) + 0.5f * r()) / 3.0f + beta;
      const float y = 0.35f + 0.6f * r();
      const float w = std::sqrt(1.0f - y * y);
      u = {w * std::cos(a), y, w * std::sin(a)};
      frag.length = 0.75f + 0.35f * r();
      frag.width = 0.5f + 0.2f * r();
    } else {
      const float z = 2.0f * r() - 1.0f;
      const float a = kTau * r();
      // Rounding could take 1 - z² just below zero, where the root is not a number.
      const float w = std::sqrt(std::max(0.0f, 1.0f - z * z));
      // The absolute value folds the lower half of the sphere up, so no small spike points into
      // the ground.
      u = normalise({w * std::cos(a), 0.1f + 0.8f * std::abs(z), w * std::sin(a)});
      frag.length = 0.22f + 0.3f * r();
      frag.width = 0.35f + 0.25f * r();
    }
    const float spin = kTau * r();
    // Undoes the scaling in draw: the product is exactly the 24-bit integer that was drawn.
    frag.seed = static_cast<std::uint32_t>(r() * 16777216.0f);
    frag.variant = static_cast<std::uint8_t>(frag.seed & 3u);
    frag.rotation = multiply(arc({0.0f, 1.0f, 0.0f}, u), spin_y(spin));
  }
  burst.position = at;
  burst.life = kBurstLife;
  burst.count = n;
  // The burst is complete at this point, so an ice break without ground still shows it.
  if (ground == nullptr) return;
  const double g = ground_under(*ground, at[0], at[2], at[1]);
  // Written as a negated range so that a height that is not a number also stops here, before a
  // scatter slot is taken.
  if (!(at[1] - g >= -0.5 && at[1] - g < 2.0)) return;
  IceScatter& scatter = take_slot(ice.scatters);
  scatter = IceScatter{};
  for (std::size_t i = 0; i < kScatterFragments; ++i) {
    IceFragment& frag = scatter.fragments[i];
    const float a = r() + kGolden * static_cast<float>(i);
    // The square root spreads the pieces evenly over the disc's area instead of crowding the
    // middle. The divisor matches kScatterFragments and keeps rho below 1: i = 7 with a draw of
    // 0.5 gives 0.5, hence a distance of 0.575 and a delay of 0.105.
    const float rho = std::sqrt((static_cast<float>(i) + r()) / 30.0f);
    // Pieces further out lean outwards more, and by a more varied amount.
    const float tilt = 0.2f + 0.9f * rho * (r() + 0.5f);
    const Vec3 u = normalise({tilt * std::cos(a), 1.0f, tilt * std::sin(a)});
    frag.length = 0.27f - 0.15f * rho + 0.1f * r();
    const float spin = kTau * r();
    frag.width = 0.22f + 0.18f * r();
    frag.seed = static_cast<std::uint32_t>(r() * 16777216.0f);
    frag.variant = static_cast<std::uint8_t>(frag.seed & 3u);
    frag.rotation = multiply(arc({0.0f, 1.0f, 0.0f}, u), spin_y(spin));
    const float dx = 1.15f * rho * std::cos(a), dz = 1.15f * rho * std::sin(a);
    // Each piece asks for the ground at its own spot, so the scatter follows slopes and steps. The
    // height is kept relative to the break, as the slot's position is added later.
    const double gi = ground_under(*ground, at[0] + dx, at[2] + dz, at[1]);
    frag.offset = {dx, static_cast<float>(gi - at[1]), dz};
    frag.delay = 0.21f * rho;
  }
  scatter.position = at;
  scatter.life = kScatterLife;
  scatter.count = static_cast<std::uint8_t>(kScatterFragments);
}

void build_slots(const Ice& ice, std::vector<WorldModelInstance>& out) {
  for (const IceBurst& b : ice.bursts) {
    if (!(b.age < b.life)) continue;
    const float a = b.age;
    // The burst shoots up within 0.09 s with a cubic ease-out, swells by up to 15 % around 0.1 s,
    // and from 0.45 s shrinks and loses its tint. At age 0.045 grow is 0.5, the cubic gives 0.875,
    // the swell about 1.10, and the factor comes to 0.96.
    const float grow = std::min(a / 0.09f, 1.0f);
    const float fade = std::clamp((a - 0.45f) / (1.1f - 0.45f), 0.0f, 1.0f);
    const float pop = 1.0f + 0.15f * std::sin(std::numbers::pi_v<float> * std::min(a / 0.2f, 1.0f));
    const float g3 = 1.0f - grow;
    // The floor keeps the axes from collapsing to zero at age 0.
    const float factor = std::max((1.0f - 0.6f * fade) * (1.0f - g3 * g3 * g3) * pop, 0.001f);
    for (std::uint8_t i = 0; i < b.count; ++i) {
      const IceFragment& f = b.fragments[i];
      append(out, crystal(ice.parts, f.variant, b.position, f.rotation, f.width * factor, f.length * factor, f.offset,
                          true, f.seed, 1.0f - fade));
    }
  }
  for (const IceScatter& s : ice.scatters) {
    if (!(s.age < s.life)) continue;
    const float a = s.age;
    const float fade = std::clamp((a - 2.4f) / (3.8f - 2.4f), 0.0f, 1.0f);
    for (std::uint8_t i = 0; i < s.count; ++i) {
      const IceFragment& f = s.fragments[i];
      // Later pieces grow faster, so all of them are full at 0.3 s: a delay of 0.12 leaves 0.18 s,
      // and at age 0.21 the piece is half way through and at 0.875 of its size. The floor keeps
      // the division below valid for any delay.
      const float w = std::max(0.3f - f.delay, 0.05f);
      const float e = (a - f.delay) / w;
      const float left = 1.0f - std::max(e, 0.0f);
      const float grow = e > 1.0f ? 1.0f : 1.0f - left * left * left;
      const float factor = (1.0f - 0.7f * fade) * grow;
      // Pieces still waiting for their delay have grow 0 and are left out.
      if (factor == 0.0f) continue;
      append(out, crystal(ice.parts, f.variant, s.position, f.rotation, f.width * factor, f.length * factor, f.offset,
                          true, f.seed, 1.0f - fade));
    }
  }
}

void step(Ice& ice, const IceInputs& in, std::vector<effects::IceRequest>& requests) {
  ice.shards.clear();
  ice.bursts_out.clear();
  ice.bodies_out.clear();
  // Must come before the requests: a Clear zeroes amounts and flags, and refreshing afterwards
  // would set the flags again. Cleared this way, the body is dropped by ease_bodies in this same
  // step.
  refresh_bodies(ice, in.beings, in.animals, in.player);
  build_shards(ice, in.projectiles, in.alpha, ice.shards);
  for (const effects::IceRequest& request : requests) {
    if (request.kind == effects::IceKind::Clear) {
      for (IceBody& b : ice.bodies) {
        if (b.id != request.body) continue;
        b.frozen_amount = b.chill_amount = 0.0f;
        b.frozen = b.chilled = false;
        break;
      }
    } else {
      shatter(ice, request.at, in.ground);
    }
  }
  requests.clear();
  const auto t = static_cast<float>(in.dt);
  // Requests are handled first, so a new burst is first drawn at age dt. Finished slots stop
  // ageing and stay free for take_slot.
  for (IceBurst& b : ice.bursts) {
    if (b.age < b.life) b.age += t;
  }
  for (IceScatter& s : ice.scatters) {
    if (s.age < s.life) s.age += t;
  }
  ease_bodies(ice, t);
  // At 9 radians per second a turn takes about 0.7 s; the wrap keeps the float small and precise.
  // The shards above were posed with the phase before this advance.
  ice.phase = std::fmod(ice.phase + 9.0f * t, kTau);
  build_slots(ice, ice.bursts_out);
  build_bodies(ice, ice.bodies_out);
}

void sync_ice(ov_ecs::World& world, double dt) {
  // The state is taken out of the world so that it can be changed while other resources are
  // borrowed. Every path that returns has to reach the insert at the end, or the state is lost.
  std::optional<Ice> taken = world.remove_resource<Ice>();
  if (!taken) ov_base::fatal("ice::init first");
  Ice& ice = *taken;
  auto& registry = world.resource_mut<models::ModelRegistry>();
  const bool menus_only = world.resource<ov_world::MenusOnly>().value;
  // The flag is set only when the request is made, so a world that starts with menus only asks on
  // its first frame outside them.
  if (!ice.model_requested && !menus_only) {
    models::request_model(registry, kCrystalModel);
    ice.model_requested = true;
  }
  constexpr std::array<std::string_view, 4> kVariants = {"v0", "v1", "v2", "v3"};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::optional<models::PartRef> part = models::model_part(registry.entries, kCrystalModel, kVariants[k], 0);
    // Looked up every frame, as the model may finish loading at any time. Until then the empty
    // part makes crystal return nothing, while bodies and slots go on ageing.
    ice.parts[k] = part ? CrystalPart{true, part->slot, part->part} : CrystalPart{};
  }
  const auto& host = world.resource<play::sim_host::SimHost>();
  const auto& missiles = host.sim.world.resource<ov_sim::fighting::Projectiles>();
  const auto& ground = host.sim.world.resource<ov_sim::ground::Ground>();
  // The beings' running timers: the second is the chill of an ice shard, the third the hold of a freeze.
  static thread_local std::vector<BodySighting> beings;
  // The vector is static to keep its capacity between frames, so it must be emptied here. The
  // spans in the inputs point into it and are used only during step.
  beings.clear();
  for (const ov_sim::view::EntityView& v : host.views) {
    if (v.foe_flags[1] == 0 && v.foe_flags[2] == 0) continue;
    beings.push_back({.id = v.id,
                      .position = v.pos,
                      .yaw = v.heading,
                      .radius = v.radius,
                      .kind = v.kind,
                      .chilled = v.foe_flags[1] != 0,
                      .frozen = v.foe_flags[2] != 0});
  }
  // The wild animals' chill is their limp (`flag_b`), an ice shard's mark in the creatures' names; a deer
  // (species 1) is the tall size class.
  static thread_local std::vector<AnimalSighting> animals;
  animals.clear();
  for (const ov_sim::view::WildView& v : host.current.wildlife) {
    if (v.flag_b == 0) continue;
    animals.push_back({.id = v.id, .position = v.pos, .yaw = v.heading, .size_class = v.species, .chilled = true});
  }
  IceGround ice_ground;
  if (ground.access) {
    const ov_sim::ground::WorldAccess& access = *ground.access;
    // The lambda holds a reference to the world access, which is enough because ice_ground does
    // not outlive this call.
    ice_ground.terrain = [&access](double x, double z) { return access.height_at(x, z); };
    ice_ground.surface = [&access](double x, double z, double y) { return access.raised_top_at(x, z, y); };
  }
  const IceInputs inputs{.dt = dt,
                         .projectiles = missiles.list,
                         .alpha = host.alpha,
                         .beings = beings,
                         .animals = animals,
                         .player = host.player,
                         .ground = ground.access ? &ice_ground : nullptr};
  step(ice, inputs, world.resource_mut<effects::Effects>().ice_requests);
  world.insert_resource(std::move(ice));
}

void hand_over(Ice& ice, ov_render::models::GroupEdits& groups, const std::array<double, 3>& origin) {
  ice.handed_over = 0;
  // `held` remembers whether the renderer has this group, so the removal is queued once when a
  // list empties and not on every empty frame.
  const auto hand = [&](const std::vector<WorldModelInstance>& list, std::uint64_t key, bool& held) {
    if (list.empty()) {
      if (held) ov_render::models::queue_remove_moving(groups, key);
      held = false;
      return;
    }
    ice.scratch.clear();
    for (const WorldModelInstance& w : list) {
      ov_render::models::ModelInstance m;
      m.transform[0] = {w.axis_x[0], w.axis_x[1], w.axis_x[2], 0.0f};
      m.transform[1] = {w.axis_y[0], w.axis_y[1], w.axis_y[2], 0.0f};
      m.transform[2] = {w.axis_z[0], w.axis_z[1], w.axis_z[2], 0.0f};
      // The subtraction is done in doubles and only the small difference is narrowed. Far out the
      // order matters: near 1,000,000 neighbouring floats are 0.0625 apart.
      m.transform[3] = {static_cast<float>(w.position[0] - origin[0]) + w.offset[0],
                        static_cast<float>(w.position[1] - origin[1]) + w.offset[1],
                        static_cast<float>(w.position[2] - origin[2]) + w.offset[2], 1.0f};
      // The two values are the open-air share and the cave glow.
      m.outdoor_share = w.params[0];
      m.cave_glow = w.params[1];
      m.model_slot = w.model;
      m.seed = w.seed;
      m.tint = {w.tint[0], w.tint[1], w.tint[2]};
      m.part = w.part;
      ice.scratch.push_back(m);
    }
    // The group itself sits at zero, since the transforms are already relative to the render
    // origin.
    ov_render::models::queue_moving(groups, key, {0.0f, 0.0f, 0.0f}, ice.scratch);
    ice.handed_over += list.size();
    held = true;
  };
  hand(ice.shards, kShardGroup, ice.shard_group);
  hand(ice.bursts_out, kBurstGroup, ice.burst_group);
  hand(ice.bodies_out, kBodyGroup, ice.body_group);
}

void ice_handover(ov_ecs::World& world, ov_render::models::MovingHandOver& models) {
  // Returning here leaves the held flags untouched, so they still match what has been queued.
  if (!models.models_made) return;
  Ice* ice = world.get_resource_mut<Ice>();
  if (ice == nullptr) return;
  const auto& origin = world.resource<ov_world::origin::RenderOrigin>();
  hand_over(*ice, models.models.groups, origin.origin);
}

}  // namespace ov_app::ice
