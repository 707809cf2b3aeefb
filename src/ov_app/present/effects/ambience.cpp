/*
 * Turns the place, the hour and the weather into requests for fireflies, woodland lights, tree
 * wisps and falling leaves around a point. The region weights there become channel strengths and
 * the sun and weather become sky factors; their products set the rates from which rate_count gives
 * the number of tries. Places and variations are drawn from the generator in the effects state,
 * and the finished requests are appended to its list. Wisps also need the trees of the chunks
 * nearby, which are kept in a small cache.
 */
#include "ov_app/present/effects/ambience.hpp"

#include "ov_anim/math.hpp"
#include "ov_app/present/effects/kinds.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace ov_app::effects {
namespace {

// Single bits, so that one region can feed several channels at once.
enum Channel : std::uint8_t { kOpen = 1, kWet = 2, kDrowned = 4, kWoods = 8, kLeafy = 16, kAutumn = 32 };

struct RegionFeed {
  std::string_view name;
  std::uint8_t channels = 0;
};
// A region name missing from this table feeds no channel, so such land dilutes the effects of its
// neighbours and has none of its own.
constexpr std::array<RegionFeed, 10> kRegionFeeds{{
    {"fen", kOpen | kWet},
    {"downs", kOpen},
    {"pines", kWoods},
    {"dark", kWoods | kLeafy},
    {"meadow", kOpen},
    {"fields", kOpen},
    {"forest", kWoods | kLeafy},
    {"autumn", kWoods | kLeafy | kAutumn},
    {"drowned", kOpen | kWet | kDrowned},
    {"urskogen", kWoods | kLeafy},
}};

// Adds to the channels and does not overwrite them, so neighbouring regions blend: "drowned" at
// weight 0.5 adds 0.5 to open, wet and drowned alike.
void feed(AmbienceChannels& out, std::string_view name, float weight) {
  for (const RegionFeed& f : kRegionFeeds) {
    if (f.name != name) continue;
    if ((f.channels & kOpen) != 0) out.open += weight;
    if ((f.channels & kWet) != 0) out.wet += weight;
    if ((f.channels & kDrowned) != 0) out.drowned += weight;
    if ((f.channels & kWoods) != 0) out.woods += weight;
    if ((f.channels & kLeafy) != 0) out.leafy += weight;
    if ((f.channels & kAutumn) != 0) out.autumn += weight;
    return;
  }
}

// The crown of a wisp tree kind before the placement's scale: centre height, radius, vertical half-axis.
struct Crown {
  std::string_view prefix;
  float centre = 0.0f, radius = 0.0f, half_height = 0.0f;
};
// The row number is the tree kind that wisp_tree_kind returns and tree_wisps uses as an index, so
// the two depend on this order.
constexpr std::array<Crown, 3> kCrowns{{
    {"willow/", 5.0f, 5.0f, 2.6f},
    {"alder/bearded", 12.0f, 5.0f, 6.0f},
    {"deadBroadleaf/", 5.0f, 2.6f, 2.0f},
}};

// The wisp trees of the chunk at `cell`, from the cache or built anew; null where the cell has no content.
const std::vector<std::pair<std::uint32_t, std::uint8_t>>* wisp_trees_of(Effects& effects, const ov_ecs::World& world,
                                                                         ov_world::ChunkCoord cell,
                                                                         const ov_world::chunk_data::ChunkData*& data) {
  const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
  const auto found = index.chunks.find(cell);
  if (found == index.chunks.end()) return nullptr;
  const auto* content = world.get<ov_world::chunk_data::ChunkContent>(found->second);
  if (content == nullptr) return nullptr;
  const auto shared = content->data();
  if (shared == nullptr) return nullptr;
  // The content stays alive while its chunk entity holds it, which it does through this frame.
  data = shared.get();
  const auto cached = effects.wisp_trees.find(cell);
  // A cached list counts as current while the cell still has the same chunk entity and the same
  // number of placements; otherwise it is built again in place.
  if (cached != effects.wisp_trees.end() && cached->second.chunk == found->second &&
      cached->second.placements == data->placements.size()) {
    return &cached->second.trees;
  }
  // Keeps the cache at 64 cells or fewer by emptying it whole. That also ends the life of lists
  // returned earlier, so a caller must finish with one list before asking for the next.
  if (effects.wisp_trees.size() > 63) effects.wisp_trees.clear();
  WispTrees& entry = effects.wisp_trees[cell];
  entry.chunk = found->second;
  entry.placements = data->placements.size();
  entry.trees.clear();
  // Each model name is matched once here; the placements, which may be many, then need just an
  // index lookup.
  std::vector<std::optional<std::uint8_t>> kinds(data->model_names.size());
  for (std::size_t m = 0; m < kinds.size(); ++m) kinds[m] = wisp_tree_kind(data->model_names[m]);
  for (std::size_t k = 0; k < data->placements.size(); ++k) {
    const auto& p = data->placements[k];
    if (p.model >= kinds.size() || !kinds[p.model]) continue;
    // The choice depends on the placement's variation alone and not on a random draw, so the same
    // trees carry wisps whenever the list is rebuilt. Variation 0 gives 0 and passes; variation 1
    // gives 0x9E3779B1 and is left out.
    if (p.variation * 0x9E3779B1u > 0x7FFFFFFu) continue;
    entry.trees.push_back({static_cast<std::uint32_t>(k), *kinds[p.model]});
  }
  return &entry.trees;
}

// Here n is the number of tries, not of wisps. A try that hits a cell without wisp trees, or ends
// up too far away, is dropped and not repeated, so sparse land shows fewer wisps.
void tree_wisps(Effects& effects, const ov_ecs::World& world, double fx, double fz, std::uint32_t n,
                std::array<float, 3> tint) {
  for (std::uint32_t k = 0; k < n; ++k) {
    const double u1 = draw(effects.rng);
    const double u2 = draw(effects.rng);
    // The square root spreads the points evenly over the disc: a draw of 0.25 gives 22.5, and the
    // circle of that radius holds a quarter of the area. Without it they would crowd the centre.
    const double r = 45.0 * std::sqrt(u2);
    const double x = fx + r * std::cos(ov_base::kTwoPi * u1);
    const double z = fz + r * std::sin(ov_base::kTwoPi * u1);
    const ov_world::ChunkCoord cell = ov_world::ChunkCoord::containing(x, z);
    const ov_world::chunk_data::ChunkData* data = nullptr;
    const auto* trees = wisp_trees_of(effects, world, cell, data);
    if (trees == nullptr || trees->empty()) continue;
    const double u3 = draw(effects.rng);
    const std::size_t pick =
        std::min(trees->size() - 1, static_cast<std::size_t>(std::floor(static_cast<double>(trees->size()) * u3)));
    const auto [placement_index, kind] = (*trees)[pick];
    const Crown& crown = kCrowns[kind];
    const auto theta = static_cast<float>(ov_base::kTwoPi * draw(effects.rng));
    // Ranges from -0.85 to 0.35, which favours the lower part of the crown and keeps the square
    // root below real. An unscaled willow with g = 1 gets heights from 2.79 to 5.91.
    const auto v = static_cast<float>(1.2 * draw(effects.rng) - 0.85);
    const auto g = static_cast<float>(1.0 + 0.1 * draw(effects.rng));
    // The crown is an ellipsoid: the width shrinks as v moves away from 0, and g pushes the point
    // up to a tenth beyond the surface.
    const float across = crown.radius * std::sqrt(1.0f - v * v) * g;
    const auto& p = data->placements[placement_index];
    const ov_anim::Vec3 local{across * std::cos(theta) * p.scale[0],
                              (crown.centre + crown.half_height * v * g) * p.scale[1],
                              across * std::sin(theta) * p.scale[2]};
    // The scale is applied along the tree's own axes, so it has to come before the rotation; the
    // position is added last.
    const ov_anim::Vec3 turned =
        ov_anim::rotate({p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]}, local);
    const std::array<double, 3> at{64.0 * cell.i + p.position[0] + turned.x, p.position[1] + turned.y,
                                   64.0 * cell.j + p.position[2] + turned.z};
    // The random point only chose the chunk, and the tree may stand anywhere in its 64 by 64 cell,
    // so the distance is tested again. Written as a negation, the test also drops a position that
    // is not a number.
    if (!(std::hypot(at[0] - fx, at[2] - fz) < 45.0)) continue;
    EffectRequest req = request_at(kTreeWisps, at);
    req.count = 1;
    req.tint = tint;
    effects.requests.push_back(req);
  }
}

}  // namespace

std::optional<AmbienceChannels> region_channels(const ov_world::regions::RegionMap& map, double fx, double fz) {
  if (map.side == 0 || map.cells.empty()) return std::nullopt;
  AmbienceChannels out;
  const ov_world::regions::RegionWeights w = map.weights_at(fx, fz);
  if (w.sum > 0.0) {
    for (std::size_t code = 0; code < w.weights.size(); ++code) {
      // Dividing by the sum turns the weights into shares: fen at 3 and pines at 1 give open 0.75,
      // wet 0.75 and woods 0.25.
      if (w.weights[code] > 0.0) feed(out, map.name_of(code), static_cast<float>(w.weights[code] / w.sum));
    }
  } else {
    feed(out, map.name_of(map.code_at(fx, fz)), 1.0f);
  }
  return out;
}

SkyFactors sky_factors(float time_of_day, const ov_world::sky::Weather* weather) {
  const float sun = ov_render::sky::sun_direction(time_of_day)[1];
  SkyFactors f;
  // Night fades out as the sun's height goes from 0 to 0.14, and dusk from 0.02 to 0.22, so some
  // dusk is left when night has gone. At a height of 0.07, night is 0.5.
  f.night = 1.0f - ov_base::smoothstep01(sun / 0.14f);
  f.dusk = 1.0f - ov_base::smoothstep01((sun - 0.02f) / 0.2f);
  if (weather != nullptr) {
    // Clouds begin to count above 0.35 and take away all clearness at 0.9; rain scales what is
    // left. Rain 0.5 with clouds 0.625 gives 0.5 × 0.5 = 0.25.
    f.clear = (1.0f - weather->rain) * (1.0f - ov_base::smoothstep01((weather->clouds - 0.35f) / 0.55f));
  }
  return f;
}

std::optional<std::uint8_t> wisp_tree_kind(std::string_view model_name) {
  for (std::size_t k = 0; k < kCrowns.size(); ++k) {
    if (model_name.starts_with(kCrowns[k].prefix)) return static_cast<std::uint8_t>(k);
  }
  return std::nullopt;
}

void ambient_effects(Effects& effects, const ov_ecs::World& world, double fx, double fz) {
  const auto* set = world.get_resource<ov_world::regions::RegionMapSet>();
  const ov_world::regions::RegionMap* map = set != nullptr ? set->map() : nullptr;
  if (map == nullptr) return;
  const std::optional<AmbienceChannels> c = region_channels(*map, fx, fz);
  if (!c) return;
  const auto* weather = world.get_resource<ov_world::sky::Weather>();
  const SkyFactors sky = sky_factors(world.resource<ov_world::sky::TimeOfDay>().value, weather);
  // Without a weather resource there is no storm to thin the effects.
  const float storm = weather != nullptr ? weather->storm : 0.0f;

  // The pointer returned is good until the next request is appended, so callers set the tint
  // through it at once.
  const auto lift = [&](std::uint64_t kind, std::array<double, 3> p, double up) {
    p[1] += up;
    EffectRequest r = request_at(kind, p);
    r.count = 1;
    effects.requests.push_back(r);
    return &effects.requests.back();
  };
  // Fireflies over open land at night.
  for (std::uint32_t n = rate_count(effects, kAmbienceKey, 0, 28.0f * c->open * sky.night * (1.0f - storm)); n > 0;
       --n) {
    // The rate at open 0.5, full night and storm 0.25 is 28 × 0.5 × 0.75 = 10.5. A try for which
    // no ground point is found is skipped.
    if (const auto p = ground_point(effects, world, fx, fz, 3.0, 24.0)) {
      lift(kFireflies, *p, 0.6 + 1.6 * draw(effects.rng));
    }
  }
  // Lights drifting in woods by day, some warm.
  for (std::uint32_t n = rate_count(effects, kAmbienceKey, 3, sky.clear * (1.0f - sky.night) * 32.0f * c->woods);
       n > 0; --n) {
    if (const auto p = ground_point(effects, world, fx, fz, 2.5, 16.0)) {
      // Drawn ahead so that the height takes the first number and the tint the second; an
      // assignment evaluates its right side first, so drawing in place would swap them.
      const double u1 = draw(effects.rng);
      const double u2 = draw(effects.rng);
      lift(kWoodlandLights, *p, 0.4 + 1.8 * u1)->tint =
          u2 >= 0.5 ? std::array<float, 3>{5.0f, 2.6f, 1.6f} : std::array<float, 3>{3.0f, 3.0f, 3.0f};
    }
  }
  // Wisps in the crowns of fen trees: wet land at dusk, drowned land at any hour.
  const float b = 1.0f - sky.dusk;
  // Drowned regions feed both wet and drowned, so their two terms add up to the same rate at any
  // hour, while fen drops to nothing as dusk goes to 0. The tint runs from plain white at full
  // dusk to {3.4, 2.2, 2.4} by day.
  tree_wisps(effects, world, fx, fz,
             rate_count(effects, kAmbienceKey, 2,
                        (1.0f - storm) * 64.0f * (sky.dusk * c->wet + (1.0f - sky.dusk) * c->drowned)),
             {1.0f + 2.4f * b, 1.0f + 1.2f * b, 1.0f + 1.4f * b});
  // Leaves falling in woods, browner with autumn.
  const float a = c->autumn / std::max(c->leafy, 0.001f);
  // A full storm only halves the leaves. The autumn share a stays between 0 and 1, as autumn land
  // feeds leafy too: half forest and half autumn give a = 0.5 and the tint {1.45, 0.975, 0.75}.
  for (std::uint32_t n = rate_count(effects, kAmbienceKey, 1, (1.0f - 0.5f * storm) * 10.0f * c->leafy); n > 0; --n) {
    if (const auto p = ground_point(effects, world, fx, fz, 1.5, 12.0)) {
      lift(kFallingLeaves, *p, 1.5 + 4.5 * draw(effects.rng))->tint = {1.0f + 0.9f * a, 1.0f - 0.05f * a,
                                                                         1.0f - 0.5f * a};
    }
  }
}

}  // namespace ov_app::effects
