/*
 * Turns the place around the stream focus into the frame's atmosphere record. `update_air` gathers
 * raw place values into a fresh `PlaceEase`, moves the copy kept in `AirWork` towards them with
 * `ease_place`, and feeds the eased copy to `sky::compute`. The look is handled apart from this:
 * it starts from the region map, then takes in the grove glow and lastly the cave look, each
 * blended over the result before it. `apply_overrides` must run after the computation, as it edits
 * the finished record. `init_air_resources` has to come first, because the update reads `AirWork`,
 * `AirSnap` and `Flashing` without checking that they exist.
 */
#include "ov_app/present/air/air.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/frame/neighbours.hpp"
#include "ov_app/present/air/weather.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

namespace ov_app::air {
namespace {

namespace sky = ov_render::sky;
using ov_render::View;

float smooth(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c * (3.0f - 2.0f * c);
}

// Moves each entry by the share `k` of its remaining distance. It does not limit `k` itself, so
// the caller must keep it within 0 to 1 or the values overshoot.
template <std::size_t N>
void move_towards(std::array<float, N>& value, const std::array<float, N>& target, float k) {
  for (std::size_t i = 0; i < N; ++i) value[i] += k * (target[i] - value[i]);
}

// The standing trees of the nine chunks around (x, z) inside the view's tree square.
std::size_t count_trees(const neighbours::ChunkNeighbours& around, double x, double z) {
  std::size_t n = 0;
  // The nine contents lie in rows of three along x, so `k % 3` gives the x step and `k / 3` the z
  // step: 4 is the view's own chunk, 5 the next one along x. The tree square reaches at most 16 m
  // from the view and a chunk is 64 m wide, so these nine cover it. An empty slot adds no trees.
  for (std::size_t k = 0; k < around.contents.size(); ++k) {
    const auto* data = around.contents[k];
    if (data == nullptr) continue;
    const double cx = 64.0 * (static_cast<double>(around.i) - 1.0 + static_cast<double>(k % 3));
    const double cz = 64.0 * (static_cast<double>(around.j) - 1.0 + static_cast<double>(k / 3));
    for (const auto& p : data->placements) {
      if (p.model >= data->model_names.size() || !neighbours::is_tree_kind(data->model_names[p.model])) continue;
      if (in_tree_square(x, z, cx + p.position[0], cz + p.position[2])) ++n;
    }
  }
  return n;
}

// The look inside caves, blended in with the cave darkness.
constexpr std::array<float, 88> kCaveLook{
    2.0f, 1.0f, 1.0f, 0.0f, 0.1f, 0.92f, 1.0f, 0.96f, 1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 1.0f, 0.9f, 0.72f, 0.12f, 0.55f,
    0.7f, 1.0f, 0.5f, 0.66f, 1.0f, 1.0f, 0.014f, 0.3f, 0.35f, 0.8f, 0.5f, 1.0f, 0.7f, 0.4f, 2.0f, 1.0f, 0.05f,
    0.06f, 0.08f, 1.0f, 1.0f, 0.98f, 0.84f, 0.82f, 1.0f, 1.0f, 1.0f, 0.0f, 0.066f, 0.155f, 0.036f, 1.3f, 1.0f,
    0.74f, 0.06f, 0.22f, 0.62f, 0.0f, 0.3f, 0.45f, 1.0f, 0.0f, 0.004f, 0.065f, 0.14f, 0.05f, 0.34f, 0.3f, 1.0f,
    1.0f, 0.25f, 0.0f, 0.4f, 0.25f, 0.08f, 0.1f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.2f, 0.0f, 0.0f,
    0.42f, 1.0f, 0.88f};

// The look in the glow of a grove's glowcaps, blended in near each glow spot.
constexpr std::array<float, 88> kGroveLook{
    1.0f,  0.0f,  1.0f,   0.0f,  0.1f,   0.92f, 1.0f,  0.96f, 1.0f,  1.0f,   1.0f,   1.0f,  1.25f, 1.0f, 0.86f,
    0.62f, 1.45f, 1.0f,   1.0f,  1.0f,   0.64f, 0.72f, 1.0f,  1.0f,  0.012f, 0.3f,   0.35f, 0.8f,  0.5f, 1.0f,
    0.84f, 0.6f,  0.5f,   0.5f,  0.88f,  0.8f,  0.66f, 0.0f,  1.0f,  0.98f,  0.84f,  0.82f, 1.0f,  1.0f, 1.0f,
    0.0f,  0.066f, 0.155f, 0.036f, 1.3f, 1.0f,  0.74f, 0.06f, 0.22f, 0.62f,  0.5f,   0.3f,  0.45f, 1.0f, 0.0f,
    0.004f, 0.065f, 0.14f, 0.05f, 0.34f, 0.3f,  1.0f,  1.0f,  0.15f, 0.27f,  0.48f,  0.2f,  0.3f,  0.22f, 1.0f,
    0.0f,  0.5f,  1.0f,   0.0f,  1.0f,   1.0f,  1.0f,  0.2f,  0.0f,  0.0f,   0.42f,  1.0f,  0.88f};

}  // namespace

void init_air_resources(ov_ecs::World& play_world) {
  play_world.init_resource<ov_world::sky::TimeOfDay>();
  play_world.init_resource<ov_world::sky::Weather>();
  // The atmosphere is guarded by hand so that `sky::compute` runs only when the world holds no
  // record yet.
  if (play_world.get_resource<Air>() == nullptr) play_world.insert_resource(sky::compute(sky::default_input()));
  play_world.init_resource<AirSnap>();
  play_world.init_resource<weather::PlayedWeather>();
  play_world.init_resource<Flashing>();
  play_world.init_resource<AirWork>();
}

// The count is divided by 12 and then by 0.45, so the curve is already full at six trees: 6 / 12 /
// 0.45 is above 1. For three trees c is about 0.556, the smoothed value about 0.583 and the factor
// about 0.73.
float tree_cover_factor(std::size_t n) {
  const float c = std::min(std::min(static_cast<float>(n) / 12.0f, 1.0f) / 0.45f, 1.0f);
  return 0.35f + 0.65f * c * c * (3.0f - 2.0f * c);
}

// Both points must be in world coordinates; `count_trees` adds the chunk corner before it asks.
// The square moves in steps of 8 m, so the count stays steady while the view moves within one
// cell. `floor` keeps this true below zero: x = -3 gives the range from -16 up to, but not
// including, 8.
bool in_tree_square(double x, double z, double px, double pz) {
  const double x0 = std::floor(x / 8.0) * 8.0 - 8.0;
  const double z0 = std::floor(z / 8.0) * 8.0 - 8.0;
  return x0 <= px && px < x0 + 24.0 && z0 <= pz && pz < z0 + 24.0;
}

void ease_place(PlaceEase& ease, const PlaceEase& now, double dt, bool snap) {
  if (snap || !ease.initialised) {
    ease = now;
    // `now` arrives from `update_air` with its flag still false, so the copy above clears it;
    // without this line every run would jump.
    ease.initialised = true;
    return;
  }
  // A negative time step counts as zero. Each rate below is capped at 1, so a long frame lands on
  // the target instead of passing it; the cave value, at rate 3, gets there in one step from a
  // third of a second.
  const auto d = static_cast<float>(std::max(dt, 0.0));
  ease.canopy += std::min(0.9f * d, 1.0f) * (now.canopy - ease.canopy);
  const float k = std::min(2.2f * d, 1.0f);
  if (k > 0.0f) {
    move_towards(ease.region_tint, now.region_tint, k);
    move_towards(ease.region_shape, now.region_shape, k);
    // The cast colour is averaged by weight, so a place with weight 0 fades the cast without
    // pulling its colour towards its own. The colour needs the old weight, which is why
    // `cast_weight` is stored only after the loop. When both weights are practically zero the old
    // colour stays, which also avoids dividing by zero.
    const float w = (1.0f - k) * ease.cast_weight + k * now.cast_weight;
    if (w > 1e-9f) {
      for (std::size_t i = 0; i < 3; ++i) {
        ease.cast[i] = ((1.0f - k) * ease.cast_weight * ease.cast[i] + k * now.cast_weight * now.cast[i]) / w;
      }
    }
    ease.cast_weight = w;
  }
  ease.cave += std::min(3.0f * d, 1.0f) * (now.cave - ease.cave);
}

// Works on a freshly computed record: a second pass over the same one would thin rain and snow
// again. The water step comes last, so its values win over those of the cave and the interiors.
void apply_overrides(Air& air, float cave, std::optional<float> interiors_factor, std::optional<float> water,
                     double view_y) {
  auto& snow = air.sky[sky::row(offsetof(View, snow))];
  if (cave > 0.5f) {
    air.tail.rain = 0.0f;
    air.tail.region_level = 0.0f;
    air.tail.look_switch = 0;
    snow[3] = 0.0f;
  }
  if (interiors_factor) {
    // Fully indoors, 1 - 0.65 leaves 35 percent of the rain and of the snow row's last value; a
    // factor of 0 leaves both untouched.
    const float m = 1.0f - 0.65f * *interiors_factor;
    if (m < 1.0f) {
      air.tail.rain *= m;
      snow[3] *= m;
    }
  }
  if (!water || !(view_y < static_cast<double>(*water))) return;
  air.under_water = static_cast<double>(*water);
  air.sky[sky::row(offsetof(View, haze))] = {1.0f, 0.0f, 1e9f, 0.0f};
  auto& lie = air.sky[sky::row(offsetof(View, haze_lie))];
  lie[0] = 1.0f;
  lie[2] = 0.0f;
  air.sky[sky::row(offsetof(View, valley))][0] = 0.0f;
  air.sky[sky::row(offsetof(View, mist))][3] = 0.0f;
  air.sky[sky::row(offsetof(View, sky_sun))][3] = 0.0f;
  air.sky[sky::row(offsetof(View, cloud_slab))][3] = 0.0f;
  air.sky[sky::row(offsetof(View, sky_twilight))] = {};
  air.tail.switched_group = {};
  air.tail.region_level = 0.0f;
  air.tail.look_switch = 0;
  air.tail.rain = 0.0f;
  air.tail.sun_rays = {};
  // Colour and density both come from the record's own under-water fog, the first three values and
  // the fourth, so they replace the fog that `sky::compute` chose for the air.
  air.tail.fog_colour = {air.tail.under_water_fog[0], air.tail.under_water_fog[1], air.tail.under_water_fog[2]};
  air.tail.fog_density = air.tail.under_water_fog[3];
}

float grove_glow(const places::Places& found, double x, double z) {
  float g = 0.0f;
  if (!found.glow) return g;
  for (const auto& cell : *found.glow) {
    for (const places::GroveGlowSpot& spot : cell.second) {
      // The floor of 1 on the radius also keeps a spot with radius 0 from dividing by zero.
      // Overlapping spots do not add up; the strongest one counts.
      const double d = std::hypot(x - spot.x, z - spot.z) / std::max(static_cast<double>(spot.glow[3]), 1.0);
      if (d < 1.0) g = std::max(g, static_cast<float>(std::min((1.0 - d) / 0.4, 1.0)));
    }
  }
  return g;
}

void update_air(ov_ecs::World& world) {
  const auto focus = sync_scratch::focus_position(world);
  // Without a focus the last atmosphere and the eased values stay as they were.
  if (!focus) return;
  const double x = focus->x, y = focus->y, z = focus->z;
  const auto coord = ov_world::ChunkCoord::containing(x, z);
  AirWork& work = world.resource_mut<AirWork>();

  // The place look.
  // The defaults never change: made once, a copy costs a fraction of building them every frame.
  static const sky::SkyInput kDefaultInput = sky::default_input();
  sky::SkyInput in = kDefaultInput;
  PlaceEase now;
  const ov_world::regions::RegionMap* regions = nullptr;
  if (const auto* set = world.get_resource<ov_world::regions::RegionMapSet>()) regions = set->map();
  float tree_weight = 0.0f;
  // Without a region map the look stays the default one, `now` keeps its initial values and the
  // tree weight stays 0, which makes the canopy 0 however many trees stand around.
  if (regions != nullptr) {
    const auto blend = regions->blend_at(x, y, z);
    in.look = blend.look;
    const auto& a = blend.air;
    tree_weight = a.a0;
    now.region_tint = {a.a0, a.a1, a.a2, a.a3};
    now.region_shape = {a.b1, a.b2, a.b3};
    now.cast_weight = a.tint_amount;
    now.cast = a.tint_colour;
    in.snow_height = static_cast<float>(regions->snow.line_at(x, z) - 150.0);
    in.region_height = static_cast<float>(regions->altitude_scale);
    in.seed = regions->seed;
  }

  // The glow of the groves near the view.
  if (const auto* found = world.get_resource<places::Places>()) {
    const float g = grove_glow(*found, x, z);
    if (g > 0.0f) {
      const ov_world::regions::RegionLook grove_look{kGroveLook};
      const std::array<ov_world::regions::LookWeight, 2> entries{{{in.look, 1.0f - g}, {grove_look, g}}};
      in.look = ov_world::regions::blend_looks(entries);
    }
  }

  // Tree cover over the nine chunks around.
  const bool indexed = world.get_resource<ov_world::streaming::ChunkIndex>() != nullptr;
  // `around` may refer to this empty set for the rest of the function, so it has to be a named
  // local. With it there are no trees, no cave darkness and no water.
  const neighbours::ChunkNeighbours unindexed{coord.i, coord.j, {}, {}};
  const neighbours::ChunkNeighbours& around =
      indexed ? neighbours::cached_neighbours(world, coord.i, coord.j, work.around) : unindexed;
  now.canopy = tree_weight * tree_cover_factor(count_trees(around, x, z));

  // Cave darkness from the view's chunk.
  const auto* centre = around.contents[4];
  float light = 1.0f;
  if (centre != nullptr) {
    const std::uint32_t content = around.content_ids[4];
    // The cave light is rebuilt only when the view enters another chunk or the chunk's content id
    // changes; otherwise the stored one is sampled again.
    if (!work.cave_valid || work.cave_i != coord.i || work.cave_j != coord.j || work.cave_content != content) {
      const std::span<const ov_world::regions::CaveGlow> glows =
          regions != nullptr ? std::span<const ov_world::regions::CaveGlow>(regions->glows)
                             : std::span<const ov_world::regions::CaveGlow>();
      work.cave_light = ov_world::cave_light::CaveLight::build(*centre, glows, coord.origin_x(), coord.origin_z());
      work.cave_valid = true;
      work.cave_i = coord.i;
      work.cave_j = coord.j;
      work.cave_content = content;
    }
    if (work.cave_light) {
      light = work.cave_light
                  ->light_at(static_cast<float>(x - coord.origin_x()), static_cast<float>(y),
                             static_cast<float>(z - coord.origin_z()))
                  .first;
    }
  }
  // Light stays 1, and so the cave value 0, when the view's chunk is not loaded or has no cave
  // light.
  now.cave = 1.0f - light;

  const bool snap = world.resource<AirSnap>().on != 0;
  ease_place(work.ease, now, world.resource<game::FrameTime>().seconds, snap);
  const PlaceEase& e = work.ease;

  // The cave look.
  const float v = smooth((e.cave - 0.2f) / 0.6f);
  if (v > 0.0f) {
    const ov_world::regions::RegionLook cave_look{kCaveLook};
    const std::array<ov_world::regions::LookWeight, 2> entries{{{in.look, 1.0f - v}, {cave_look, v}}};
    in.look = ov_world::regions::blend_looks(entries);
  }

  // The ground or water below.
  std::optional<float> water;
  float below = static_cast<float>(y);
  if (centre != nullptr) {
    const auto lx = static_cast<float>(x - coord.origin_x());
    const auto lz = static_cast<float>(z - coord.origin_z());
    water = ov_world::chunk_data::water_at(*centre, lx, lz);
    // A NaN level means no water here, so the surface below and the overrides see either a real
    // level or none.
    if (water && std::isnan(*water)) water.reset();
    if (const auto ground = ov_world::chunk_data::sample_grid(centre->heights, std::clamp(lx, 0.0f, 64.0f),
                                                              std::clamp(lz, 0.0f, 64.0f))) {
      const float surface = water ? std::max(*ground, *water) : *ground;
      // The result never lies above the view: with ground at 5, water at 8 and the view at 7 it is
      // 7, and from 30 it is 8.
      below = std::isnan(below) ? surface : std::min(surface, below);
    }
  }

  // The cloud drift.
  const double clock = world.resource<game::Clock>().seconds;
  // Needs the seed taken from the region map above. The direction runs from the sample behind to
  // the one ahead, scaled to length 1; when the two practically coincide it falls back to +x
  // rather than dividing by zero.
  const ov_world::wind::DriftAround drift = ov_world::wind::drift_around(work.drift, in.seed, clock);
  in.drift = drift.at;
  const double dx = drift.ahead[0] - drift.behind[0], dz = drift.ahead[1] - drift.behind[1];
  const double length = std::hypot(dx, dz);
  in.drift_dir = length > 1e-9 ? std::array<float, 2>{static_cast<float>(dx / length), static_cast<float>(dz / length)}
                               : std::array<float, 2>{1.0f, 0.0f};

  const auto& origin = world.resource<ov_world::origin::RenderOrigin>().origin;
  const auto& weather = world.resource<ov_world::sky::Weather>();
  in.canopy = e.canopy;
  in.region_tint = e.region_tint;
  in.region_shape = e.region_shape;
  in.cast_weight = e.cast_weight;
  in.cast = e.cast;
  in.origin_x = origin[0];
  in.origin_z = origin[2];
  in.view_x = x;
  in.view_y = y;
  in.view_z = z;
  in.time_of_day = world.resource<ov_world::sky::TimeOfDay>().value;
  in.weather = {weather.clouds, weather.rain, weather.storm, weather.mist, weather.wetness};
  in.view_height = static_cast<float>(y);
  in.ground_below = below;
  in.origin_height = static_cast<float>(origin[1]);
  in.clock = static_cast<float>(clock);
  in.flashing = world.resource<Flashing>().strength;

  std::optional<float> interiors;
  if (const auto* found = world.get_resource<interiors::Interiors>()) interiors = found->indoor_weight;
  Air* const air = world.get_resource_mut<Air>();
  if (air == nullptr) {
    Air made = sky::compute(in);
    apply_overrides(made, e.cave, interiors, water, y);
    world.insert_resource(std::move(made));
    return;
  }
  // Computed straight into the resource: the record is over a kilobyte, and handing a computed one in would
  // copy it twice each frame. It holds no pointers, so the one made in its place is the resource itself.
  std::destroy_at(air);
  ::new (static_cast<void*>(air)) Air(sky::compute(in));
  apply_overrides(*air, e.cave, interiors, water, y);
}

}  // namespace ov_app::air
