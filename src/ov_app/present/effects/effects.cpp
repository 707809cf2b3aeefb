/*
 * Turns the state of a frame into particle burst requests and packs them for the renderer.
 * `sync_effects` takes the `Effects` resource out of the world, opens the frame with
 * `begin_frame`, lets each source append to `requests` and puts the resource back. Sources that
 * emit at a rate mostly go through `rate_count`, which carries the fraction of a particle from
 * frame to frame under a key and slot. `hand_over` later sends the gathered requests and the time
 * since the last sending, then clears both. `init` must have run before the first `sync_effects`.
 */
#include "ov_app/present/effects/effects.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/effects/ambience.hpp"
#include "ov_app/present/effects/events.hpp"
#include "ov_app/present/effects/kinds.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/wind_gusts.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ov_app::effects {
namespace {

// The floor keeps cells 64 m wide across zero: x = 130 is in cell 2 and x = −1 in cell −1, where a
// truncating cast would give 0. Coordinates too large for the cell type saturate.
std::int32_t cell_of(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / 64.0)); }

// The closing shift by 16 is left to `fraction24`, since (h >> 8) ^ (h >> 24) equals (h ^ (h >>
// 16)) >> 8. Use the two together.
std::uint32_t hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x;
}
// The top value is (2^24 − 1) / 2^24, which a float holds exactly, so the result stays below 1.
float fraction24(std::uint32_t h) { return static_cast<float>((h >> 8) ^ (h >> 24)) / 16777216.0f; }
// The hash's last three steps and the 24-bit fraction.
float mix(std::uint32_t x) {
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return fraction24(x);
}

// The day's generator of meal hours.
struct MealDraws {
  std::uint32_t s = 0;
  // Each call moves the state on, so the order of calls decides which value is which. The division
  // is done in double; the cast to float can round the largest values up to 1.
  float next() {
    s += 1831565813u;
    std::uint32_t t = (s ^ (s >> 15)) * (s | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<float>(static_cast<double>(t ^ (t >> 14)) / 4294967296.0);
  }
};

void push_counted(Effects& effects, std::uint64_t kind, std::array<double, 3> at, std::uint32_t n) {
  if (n == 0) return;
  EffectRequest r = request_at(kind, at);
  r.count = n;
  effects.requests.push_back(r);
}

// sRGB byte to linear light.
float linear_of(std::uint8_t byte) {
  const double c = byte / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

constexpr std::array<std::array<std::uint8_t, 3>, 4> kTierColours{
    {{200, 194, 180}, {111, 208, 106}, {90, 156, 240}, {180, 108, 240}}};

std::array<float, 3> loot_tint(ov_rules::items::ItemKind kind) {
  // The range is tested before `item_def` is asked, so an unknown kind gets the neutral tint
  // instead of a lookup beyond the table.
  if (static_cast<std::size_t>(kind) >= ov_rules::items::kItemKindCount) return {1.0f, 1.0f, 1.0f};
  const ov_rules::items::ItemDef& def = ov_rules::items::item_def(kind);
  if (def.category == ov_rules::items::ItemCategory::Gear) {
    // Tiers above 3 share the last colour. For tier 0 the red byte 200 becomes about 0.578 in
    // linear light and 0.81 after the factor 1.4.
    const auto& c = kTierColours[std::min<std::size_t>(def.tier, 3)];
    return {linear_of(c[0]) * 1.4f, linear_of(c[1]) * 1.4f, linear_of(c[2]) * 1.4f};
  }
  if (def.category == ov_rules::items::ItemCategory::Trinket) return {1.2199141f, 0.6078152f, 0.11230776f};
  return {1.0f, 1.0f, 1.0f};
}

// Glints on loot and on closed chests.
void loot_glints(Effects& effects, const ov_sim::view::ClientView& view) {
  for (const auto& item : view.loot) {
    if (item.kind == 62) continue;
    // At 60 frames a second a rate of 1.2 adds 0.02 a frame, so an item glints about every
    // fiftieth frame. The call must still run each frame, or the carry is dropped.
    const std::uint32_t n = rate_count(effects, item.id, 7, 1.2f);
    if (n == 0) continue;
    EffectRequest r = request_at(kGlint, {item.x, item.y, item.z});
    r.count = n;
    r.tint = loot_tint(item.kind);
    effects.requests.push_back(r);
  }
  for (const auto& chest : view.chests) {
    if (chest.taken) continue;
    const std::uint32_t n = rate_count(effects, chest.id, 7, 0.8f);
    if (n == 0) continue;
    EffectRequest r = request_at(kGlint, {chest.x, chest.y + 0.3, chest.z});
    r.count = n;
    r.tint = {1.2f, 1.0f, 0.6f};
    effects.requests.push_back(r);
  }
}

// Glows at missiles' heads and the trails behind them; `alpha` the frame's share of a tick.
void missile_effects(Effects& effects, std::span<const ov_sim::fighting::Projectile> missiles, double alpha) {
  using ov_sim::fighting::ProjectileKind;
  for (const auto& m : missiles) {
    if (m.kind == ProjectileKind::Arrow) continue;
    // A missile's position belongs to the end of the tick. With `alpha` 1 it is drawn there, with
    // `alpha` 0 one whole tick back along its velocity.
    const double back = (alpha - 1.0) / ov_sim::kTicksPerSecond;
    const std::array<double, 3> q{m.x + m.vx * back, m.y + m.vy * back, m.z + m.vz * back};
    const float g = static_cast<float>(0.5 + 0.5 * std::clamp(m.power, 1.0, 2.0));
    // A glow is sent once a frame whatever the time step, unlike the trails, whose counts follow
    // from rates. Power from 1 to 2 brightens it from 1 to 1.5.
    const auto glow = [&](std::uint64_t kind) {
      EffectRequest r = request_at(kind, q);
      r.count = 1;
      r.tint = {g, g, g};
      effects.requests.push_back(r);
    };
    switch (m.kind) {
      case ProjectileKind::FireBolt: glow(55); glow(56); break;
      case ProjectileKind::Lightning: glow(59); break;
      case ProjectileKind::Brambles: glow(60); break;
      default: glow(58); break;
    }
    const double dt = effects.dt;
    // This is where the missile stood one frame earlier at its present velocity. Trails spread
    // from here to `q` close the gaps a fast missile would leave between frames.
    const std::array<double, 3> from{q[0] - dt * m.vx, q[1] - dt * m.vy, q[2] - dt * m.vz};
    const auto trail = [&](std::uint64_t kind, std::uint32_t n, bool line) {
      if (n == 0) return;
      EffectRequest r = request_at(kind, line ? from : q);
      r.to = q;
      r.count = n;
      effects.requests.push_back(r);
    };
    switch (m.kind) {
      case ProjectileKind::FireBolt: {
        const std::uint32_t n = rate_count(effects, m.id, 0, 200.0f);
        if (n == 0) break;
        EffectRequest r = request_at(16, from);
        r.to = q;
        r.count = n;
        const double len = std::sqrt(m.vx * m.vx + m.vy * m.vy + m.vz * m.vz);
        // A missile at rest has no direction, so the request keeps its default one and the
        // division by zero is avoided.
        if (len > 0.0) {
          r.dir = {static_cast<float>(-m.vx / len), static_cast<float>(-m.vy / len), static_cast<float>(-m.vz / len)};
        }
        effects.requests.push_back(r);
        break;
      }
      case ProjectileKind::IceShard:
        // Each trail has its own slot, because the carry of one rate must not leak into another.
        // At 60 frames a second 700 gives 11 or 12 particles a frame.
        trail(23, rate_count(effects, m.id, 3, 700.0f), true);
        trail(20, rate_count(effects, m.id, 0, 18.0f), false);
        trail(21, rate_count(effects, m.id, 1, 40.0f), false);
        trail(22, rate_count(effects, m.id, 2, 26.0f), false);
        break;
      case ProjectileKind::Lightning: trail(17, rate_count(effects, m.id, 0, 90.0f), false); break;
      case ProjectileKind::Brambles: {
        // One count serves both kinds, so they appear in equal numbers. A second call on the same
        // slot would advance its carry twice in the frame.
        const std::uint32_t n = rate_count(effects, m.id, 0, 16.0f);
        trail(18, n, false);
        trail(19, n, false);
        break;
      }
      default: break;
    }
  }
}

// The wind's direction and strength at the focus.
struct WindSample {
  std::array<float, 2> d{};
  float strength = 0.0f;
};
WindSample wind_sample(std::array<float, 2> direction, float base, float phase,
                       std::span<const std::array<float, 3>> bands, double fx, double fz) {
  WindSample w;
  const float len = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1]);
  if (len > 0.0f) w.d = {direction[0] / len, direction[1] / len};
  // A fixed value of `q` moves downwind as `phase` grows: 12 m for each unit of phase when the
  // direction has length 1.
  const float q = static_cast<float>((direction[1] * fz + direction[0] * fx) / -12.0) + phase;
  float top = 0.0f;
  for (const auto& [centre, width, peak] : bands) {
    const float x = (q - centre) / width;
    // Each band is a smooth hump that reaches zero at `width` to either side of its centre;
    // halfway out it has 0.75² = 0.5625 of its peak. The largest hump counts, so overlapping bands
    // do not add up.
    if (std::abs(x) < 1.0f) top = std::max(top, peak * (1.0f - x * x) * (1.0f - x * x));
  }
  w.strength = std::clamp(0.6f * top + base, 0.0f, 1.5f);
  return w;
}

WindSample world_wind(const ov_ecs::World& world, double fx, double fz) {
  const ov_world::regions::RegionMap* regions = nullptr;
  // Both the region map and the weather may be missing; seed 0 and storm 0 then stand in. The
  // clock is required.
  if (const auto* set = world.get_resource<ov_world::regions::RegionMapSet>()) regions = set->map();
  const auto* weather = world.get_resource<ov_world::sky::Weather>();
  const double clock = world.resource<game::Clock>().seconds;
  const ov_world::wind::Gusts g = ov_world::wind::gusts_at(regions != nullptr ? regions->seed : 0, clock, fx, fz,
                                                           weather != nullptr ? weather->storm : 0.0f);
  std::array<std::array<float, 3>, 5> bands{};
  for (std::size_t k = 0; k < bands.size(); ++k) bands[k] = {g.bands[k].start, g.bands[k].duration, g.bands[k].strength};
  return wind_sample(g.direction, g.steady, g.time, bands, fx, fz);
}

// Chimney smoke within 90 m of the focus, at most about 240 particles a second in all.
void chimney_effects(Effects& effects, smoke::Chimneys& chimneys, float hour, std::uint32_t day, WindSample wind,
                     double fx, double fz) {
  if (!(effects.dt > 0.0f) || chimneys.chimney_count == 0) return;
  const std::int32_t i0 = cell_of(fx - 90.0), i1 = cell_of(fx + 90.0);
  const std::int32_t j0 = cell_of(fz - 90.0), j1 = cell_of(fz + 90.0);
  // The chimneys are walked twice, since the share each may emit depends on the total of all. The
  // first pass stores `rate` and `puffing` on each chimney for the second. The range is a square
  // of 90 m to each side, not a circle.
  const auto each = [&](auto&& body) {
    ov_world::for_each_chunk({i0, j0}, {i1, j1}, [&](ov_world::ChunkCoord cell) {
      const auto found = chimneys.chimney_cells.find({cell.i, cell.j});
      if (found == chimneys.chimney_cells.end()) return;
      for (smoke::Chimney& c : found->second) {
        if (std::abs(c.x - fx) <= 90.0 && std::abs(c.z - fz) <= 90.0) body(c);
      }
    });
  };
  float total = 0.0f;
  each([&](smoke::Chimney& c) {
    const ChimneySmoke s = chimney_smoke({c.id, c.wake, c.bed, c.meal, c.first, c.style}, hour, day);
    // The upper 24 bits of the id give a lasting factor from 0.65 to 1.35. At the middle factor of
    // 1 a cooking hearth of intensity 1.9 makes 11.4 particles a second.
    c.rate = (0.65f + 0.7f * static_cast<float>(c.id >> 8) / 16777216.0f) * s.intensity * 6.0f;
    c.puffing = s.puffing;
    total += c.rate;
  });
  // The floor keeps the division defined when no chimney smokes. Forty chimneys at 11.4 total 456,
  // so each gets a share of 240 / 456, about 0.53; below a total of 240 the share stays 1.
  total = std::max(total, 1e-6f);
  const float share = std::min(240.0f / total, 1.0f);
  const float speed = 2.2f * wind.strength + 0.25f;
  // Wind presses the smoke down: full lift in still air, 0.6 at strength 1, and no less in
  // stronger gusts.
  const float lift = 1.0f - 0.4f * std::min(wind.strength, 1.0f);
  each([&](smoke::Chimney& c) {
    // The fraction is kept on the chimney itself, so it outlasts frames in which the chimney is
    // out of range, unlike the carries that `begin_frame` prunes.
    c.carry += c.rate * share * effects.dt;
    const float n = std::floor(c.carry);
    if (n < 1.0f) return;
    c.carry -= n;
    const std::uint64_t kind = c.style == 1 ? (c.puffing ? kDarkChimneySmoke : kLightChimneySmoke)
                                            : (c.puffing ? kChimneySmoke : kLightChimneySmoke);
    // This is the first step of `hash32`, which `mix` leaves out. The constants below fit in 16
    // bits, so mixing them in after the shift gives the same hash as mixing them into the id
    // before it.
    const std::uint32_t i = c.id ^ (c.id >> 16);
    const float g1 = 0.86f + 0.26f * mix(i ^ 0x3C6Eu);
    const float g2 = mix(i ^ 0xA511u);
    EffectRequest r = request_at(kind, {c.x, c.y, c.z});
    r.count = ov_base::saturating_cast<std::uint32_t>(n);
    r.dir = {wind.d[0], 0.0f, wind.d[1]};
    r.speed = speed;
    r.rise = (0.8f + 0.45f * g2) * lift;
    r.tint = {g1, g1, g1};
    effects.requests.push_back(r);
  });
}

// The feet on the ground this frame, from the bodies of the view: each being standing on the ground, at
// its speed over it.
void body_contacts(const std::vector<ov_sim::view::EntityView>& views, std::vector<GroundContact>& out) {
  out.clear();
  for (const auto& v : views) {
    if (v.body_flag != 0) out.push_back({v.pos, v.speed});
  }
}

}  // namespace

EffectRequest request_at(std::uint64_t kind, std::array<double, 3> at) {
  EffectRequest r;
  r.kind = kind;
  r.at = at;
  r.to = at;
  return r;
}

// The slot is multiplied by a large odd number before it meets the key, so the slots of one
// emitter differ in high bits too and do not merely imitate neighbouring keys.
std::size_t EmitterKeyHash::operator()(const EmitterKey& k) const {
  std::uint64_t x = k.key ^ (static_cast<std::uint64_t>(k.slot) * 0x9E3779B97F4A7C15u);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}

void init(ov_ecs::World& world) { world.insert_resource(Effects{}); }

// The state must not be zero, for shifts and xors would keep it zero for good. The upper 53 bits
// fill a double's precision, giving a value from 0 up to but not including 1.
double draw(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<double>(state >> 11) * 0x1.0p-53;
}

// Returns the whole particles due this frame and carries the rest. A rate of 20 at 60 frames a
// second adds a third each time, so about every third frame gives one. Call it once a frame for
// each key and slot, also when nothing may come of it: a skipped frame loses the carry.
std::uint32_t rate_count(Effects& effects, std::uint64_t key, std::uint8_t slot, float rate) {
  Carry& c = effects.accumulators[{key, slot}];
  c.stamp = effects.frame;
  const float x = rate * effects.dt + c.carry;
  const float n = std::floor(x);
  c.carry = x - n;
  return ov_base::saturating_cast<std::uint32_t>(n);
}

void begin_frame(Effects& effects, double dt) {
  effects.dt = static_cast<float>(dt);
  effects.pending_time += effects.dt;
  // Entries not stamped during the frame that just ended belong to sources that have gone, so they
  // are dropped and the table cannot grow without end. A second call before any `rate_count` would
  // drop them all.
  const std::uint32_t before = effects.frame++;
  std::erase_if(effects.accumulators, [&](const auto& entry) { return entry.second.stamp != before; });
}

std::optional<std::array<double, 3>> ground_point(Effects& effects, const ov_ecs::World& world, double fx, double fz,
                                                  double r_min, double r_max) {
  const double theta = ov_base::kTwoPi * draw(effects.rng);
  // Drawing the squared radius evenly spreads points evenly over the ring's area. Between 3 and 24
  // m a draw of 0.5 gives √292.5, about 17.1 m, rather than the midway 13.5 m.
  const double r = std::sqrt(draw(effects.rng) * (r_max * r_max - r_min * r_min) + r_min * r_min);
  const double x = fx + r * std::cos(theta);
  const double z = fz + r * std::sin(theta);
  const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
  const std::int32_t i = cell_of(x), j = cell_of(z);
  const auto found = index.chunks.find({i, j});
  if (found == index.chunks.end()) return std::nullopt;
  const auto* content = world.get<ov_world::chunk_data::ChunkContent>(found->second);
  // The index may list a chunk whose content or data is not there yet; the try is then lost, so
  // callers get fewer points than they ask for.
  if (content == nullptr) return std::nullopt;
  const auto data = content->data();
  if (data == nullptr) return std::nullopt;
  // The chunk's corner is subtracted in double before the cast, which keeps precision far out. For
  // x = −1 in cell −1 the local coordinate is 63.
  const std::optional<float> height = ov_world::chunk_data::sample_grid(
      data->heights, static_cast<float>(x - 64.0 * i), static_cast<float>(z - 64.0 * j));
  if (!height) return std::nullopt;
  return std::array<double, 3>{x, *height, z};
}

bool dusty_ground(std::uint8_t kind) { return kind == 3 || kind == 7 || kind == 9 || kind == 11 || kind == 15; }

void fire_effects(Effects& effects, const lights::LightSet& lights, double fx, double fz, double clock) {
  auto& candidates = effects.flame_candidates;
  candidates.clear();
  const ov_world::ChunkCoord low{cell_of(fx - 55.0), cell_of(fz - 55.0)};
  const ov_world::ChunkCoord high{cell_of(fx + 55.0), cell_of(fz + 55.0)};
  ov_world::for_each_chunk(low, high, [&](ov_world::ChunkCoord cell) {
    const auto found = lights.lamp_cells.find(cell);
    if (found == lights.lamp_cells.end()) return;
    for (const std::uint32_t k : found->second) {
      // The cell lists hold indices into `lamps`, and one past its end is skipped.
      if (k >= lights.lamps.size()) continue;
      const lights::Lamp& lamp = lights.lamps[k];
      if (!lamp.flame || !(std::hypot(lamp.x - fx, lamp.z - fz) < 55.0)) continue;
      candidates.push_back({k, {lamp.x, lamp.y + 0.1, lamp.z}});
    }
  });
  // Sorting by lamp index makes the order of requests independent of the order in which cells are
  // walked.
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, at] : candidates) {
    // The key comes from the position rounded to 10 cm, not from the lamp's index, so a flame
    // keeps its carry when the lamps are renumbered. The odd factor on x keeps (x, z) and (z, x)
    // apart.
    const auto rx = static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(std::round(10.0 * at[0])));
    const auto rz = static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(std::round(10.0 * at[2])));
    const std::uint64_t key = (rx * 0x9E3779B97F4A7C15u) ^ rz;
    // The position shifts the phase, so neighbouring flames flicker out of step. The two waves add
    // up to at most 0.14, so `f` stays between 0.65 and 1.35 and the flame rate between 13 and 27
    // a second.
    const double phi = 0.11 * at[2] + 0.37 * at[0] + clock;
    const auto f = static_cast<float>(1.0 + 2.5 * (0.09 * std::sin(11.3 * phi) + 0.05 * std::sin(23.7 * phi + 1.3)));
    if (const std::uint32_t n = rate_count(effects, key, 0, 20.0f * f); n > 0) {
      EffectRequest r = request_at(kFireFlames, at);
      r.count = n;
      r.rise = f;
      effects.requests.push_back(r);
    }
    push_counted(effects, kFireSparks, at, rate_count(effects, key, 1, 6.0f));
    push_counted(effects, kFlameSmoke, at, rate_count(effects, key, 2, 3.0f));
    push_counted(effects, kFireGlow, at, rate_count(effects, key, 3, 6.0f));
  }
}

std::array<float, 3> wind_of(std::array<float, 2> direction, float base, float phase,
                             std::span<const std::array<float, 3>> bands, double fx, double fz) {
  const WindSample w = wind_sample(direction, base, phase, bands, fx, fz);
  return {2.2f * w.strength * w.d[0], 0.0f, 2.2f * w.strength * w.d[1]};
}

// The draws depend only on the meal and the day, so the hours hold still from frame to frame. Noon
// falls between 12.15 and 12.55, evening between 18.35 and 18.95.
std::pair<float, float> meal_hours(std::uint32_t meal, std::uint32_t day) {
  MealDraws g{(meal * 625341585u - 1711177157u) ^ (day * 0x9E3779B1u - 626627309u)};
  const float j1 = g.next();
  const float j2 = g.next();
  return {12.15f + 0.4f * j1, 18.35f + 0.6f * j2};
}

ChimneySmoke chimney_smoke(const ChimneyLook& c, float hour, std::uint32_t day) {
  // One draw for each chimney and day decides whether it is lit at all: about 10 % stay cold for
  // style 1, 15 % for a first chimney and 60 % for the others.
  const float u = fraction24(hash32((day * 668265263u) ^ c.id));
  const float threshold = c.style == 1 ? 0.1f : (c.first ? 0.15f : 0.6f);
  if (!(u >= threshold)) return {};
  if (hour < c.wake) {
    if (c.style == 1) return {0.08f, false};
    return {c.meal ? 0.12f : 0.0f, false};
  }
  if (c.style == 1) {
    if (hour < c.bed && hour >= 7.0f && hour < 19.0f) return {1.4f, true};
    return {0.08f, false};
  }
  if (c.meal) {
    // Bedtime is tested before the meals, so an early bed cuts the evening cooking short. With
    // noon at 12.35 the cooking smoke lasts from 11.65 to 12.90, and it takes precedence over the
    // morning's.
    if (hour >= c.bed) return {0.12f, false};
    const auto [noon, evening] = meal_hours(*c.meal, day);
    if ((hour >= noon - 0.7f && hour < noon + 0.55f) || (hour >= evening - 0.7f && hour < evening + 0.7f)) {
      return {1.9f, true};
    }
    const bool morning = hour < c.wake + 1.0f;
    return {morning ? 1.6f : 1.0f, morning};
  }
  return {hour < c.bed ? 0.6f : 0.0f, false};
}

namespace {

// Here the count comes before the position, which tells this overload from the earlier one. The
// pointer is null for a count of zero and holds only until the next request is pushed, as the
// vector may move.
EffectRequest* push_counted(Effects& effects, std::uint64_t kind, std::uint32_t n, const std::array<double, 3>& at) {
  if (n == 0) return nullptr;
  effects.requests.push_back(request_at(kind, at));
  effects.requests.back().count = n;
  return &effects.requests.back();
}

// Flames, embers and smoke on a burning thing `h` metres tall standing at `p`.
void flames(Effects& effects, std::uint64_t key, const std::array<double, 3>& p, float h) {
  const bool tall = h >= 1.0f;
  if (EffectRequest* r = push_counted(effects, tall ? 10 : 11, rate_count(effects, key, 0, tall ? 64.0f : 30.0f), p)) {
    r->height = h;
  }
  const std::uint32_t embers = rate_count(effects, key, 1, 6.0f);
  if (embers > 0) {
    // The height is drawn only when embers are due, so idle frames use up no random numbers. One
    // draw serves the whole batch, and the count above zero means the pointer below is not null.
    const double u = draw(effects.rng);
    push_counted(effects, 8, embers, {p[0], p[1] + h * u, p[2]})->speed = 0.5f;
  }
  // Slot 4 is used because `frost` takes slots 2 and 3 under the same key, and a thing can burn
  // and be chilled at once.
  push_counted(effects, 14, rate_count(effects, key, 4, 2.0f), {p[0], p[1] + 0.7 * h, p[2]});
}

// Frost breath and sparkles on a chilled thing `h` metres tall.
void frost(Effects& effects, std::uint64_t key, const std::array<double, 3>& p, float h) {
  if (EffectRequest* r = push_counted(effects, 41, rate_count(effects, key, 2, 5.0f), p)) r->height = h;
  if (EffectRequest* r = push_counted(effects, 42, rate_count(effects, key, 3, 4.0f), p)) r->height = h;
}

}  // namespace

void body_effects(Effects& effects, std::span<const ov_sim::view::EntityView> views) {
  for (const ov_sim::view::EntityView& v : views) {
    const bool burning = v.foe_flags[0] != 0;
    const bool cold = v.foe_flags[1] != 0 || v.foe_flags[2] == 1;
    if (!burning && !cold) continue;
    const float h = v.kind == 1 ? 1.7f : 1.8f;
    if (burning) flames(effects, v.id, v.pos, h);
    if (cold) frost(effects, v.id, v.pos, h);
  }
}

void animal_effects(Effects& effects, std::span<const ov_sim::view::WildView> wildlife) {
  for (const ov_sim::view::WildView& v : wildlife) {
    if (v.flag_a == 0 && v.flag_b == 0) continue;
    const float h = wild_height(v.species);
    if (v.flag_a != 0) flames(effects, v.id, v.pos, h);
    if (v.flag_b != 0) frost(effects, v.id, v.pos, h);
  }
}

void sync_effects(ov_ecs::World& world, double dt, bool live) {
  std::optional<Effects> taken = world.remove_resource<Effects>();
  // The resource stays out of the world until the end, so the sources can read the world while
  // they change the effects. Nothing called in between may look it up there.
  if (!taken) ov_base::fatal("effects::init first");
  Effects& effects = *taken;
  begin_frame(effects, dt);
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(world);
  const auto& host = world.resource<play::sim_host::SimHost>();
  // Events count only while `live` is set; the lasting sources below run either way.
  if (live && !host.events.empty()) event_effects(effects, host.events, host.current.entities, host.player);
  body_effects(effects, host.views);
  animal_effects(effects, host.current.wildlife);
  // Moving things: missiles, glints, running dust.
  if (const auto* missiles = host.sim.world.get_resource<ov_sim::fighting::Projectiles>()) {
    missile_effects(effects, missiles->list, host.alpha);
  }
  loot_glints(effects, host.current);
  if (const auto* ground = host.sim.world.get_resource<ov_sim::ground::Ground>(); ground != nullptr && ground->access) {
    static thread_local std::vector<GroundContact> contacts;
    body_contacts(host.views, contacts);
    const ov_sim::ground::WorldAccess& access = **ground;
    // `water_depth` takes the height last, so y and z change places here.
    running_dust(
        effects, contacts, [&](double x, double y, double z) { return access.water_depth(x, z, y); },
        [&](double x, double z) { return access.ground_class_at(x, z); });
  }
  // Without a focus there are no fires, chimney smoke or ambience, and `effects.wind` keeps its
  // last value.
  if (focus) {
    const auto& lights = world.resource<lights::LightSet>();
    fire_effects(effects, lights, focus->x, focus->z, world.resource<game::Clock>().seconds);
    const WindSample wind = world_wind(world, focus->x, focus->z);
    effects.wind = {2.2f * wind.strength * wind.d[0], 0.0f, 2.2f * wind.strength * wind.d[1]};
    chimney_effects(effects, world.resource_mut<smoke::Chimneys>(), lights.block.hour, host.current.day, wind,
                    focus->x, focus->z);
    ambient_effects(effects, world, focus->x, focus->z);
  }
  world.insert_resource(std::move(effects));
}

void hand_over(Effects& effects, ov_render::particles::HandOver& particles, std::array<double, 3> origin) {
  namespace pt = ov_render::particles;
  pt::ParticlesRecord record;
  // The table of kinds goes out with the first record only; later records refer to it by kind.
  if (!effects.kinds_sent) {
    record.kinds_new = true;
    record.kinds = particle_kinds();
    effects.kinds_sent = true;
  }
  // The step covers all the frames since the last sending, and resetting it keeps time from being
  // counted twice.
  record.step = std::max(effects.pending_time, 0.0f);
  effects.pending_time = 0.0f;
  record.wind = effects.wind;
  const auto rel = [&](const std::array<double, 3>& p, float w) {
    // The origin is subtracted in double before the cast. At 100 000 m a float can only step by
    // about 8 mm, which would make particles jitter.
    return pt::Vec4{static_cast<float>(p[0] - origin[0]), static_cast<float>(p[1] - origin[1]),
                    static_cast<float>(p[2] - origin[2]), w};
  };
  std::vector<pt::BurstRequest>& bursts = effects.bursts;
  bursts.clear();
  for (const EffectRequest& r : effects.requests) {
    // The spare fourth components carry scalars: strength with `at`, height with `dir`, speed with
    // `to` and rise with `tint`.
    bursts.push_back({.kind = r.kind,
                      .count = r.count,
                      .strength = r.strength,
                      .at = rel(r.at, r.strength),
                      .dir = {r.dir[0], r.dir[1], r.dir[2], r.height},
                      .to = rel(r.to, r.speed),
                      .tint = {r.tint[0], r.tint[1], r.tint[2], r.rise}});
  }
  record.bursts = bursts;
  particles.record = record;
  // Requests gathered over several frames leave together, and clearing them here keeps a burst
  // from being sent again.
  effects.requests.clear();
}

void effects_handover(ov_ecs::World& world, ov_render::particles::HandOver& particles) {
  const auto& origin = world.resource<ov_world::origin::RenderOrigin>();
  Effects& effects = world.resource_mut<Effects>();
  hand_over(effects, particles, origin.origin);
}

}  // namespace ov_app::effects
