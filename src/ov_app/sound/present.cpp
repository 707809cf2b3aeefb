/*
 * Gathers what the soundscape needs to know about the listener's surroundings for one frame and
 * hands it over in a single call. present() brings the presenter state up to date step by step,
 * then copies it into a listener record and a scene record for update_soundscape. count_trees,
 * region_mix, shore and river each fill their own part of that state. Costly results are kept
 * between frames: the tree count until the listener changes cell, the river grid until the river
 * source changes, and the falls and dwellings once loaded. Later steps read earlier ones, as the
 * wind reads the storm and the tree density, so their order matters.
 */
#include "ov_app/sound/cues.hpp"
#include "ov_app/frame/neighbours.hpp"
#include "ov_app/present/water/water.hpp"
#include "ov_audio/places.hpp"
#include "ov_audio/scape/soundscape.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/lightning.hpp"
#include "ov_world/wind_gusts.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ov_app::sound {
namespace {

using ov_audio::distance::MixOverrides;
using ov_audio::distance::MixParams;
using ov_world::ChunkCoord;

// Smoothstep with flat ends: input outside 0 to 1 is clamped, and the slope is zero at both ends.
// For u = 0.25 the result is 0.0625 * 2.5 = 0.15625.
float smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

// Saturates, so a cell or slot number beyond 32 bits stays at the end of the range and does not
// wrap round to an unrelated one.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounds down, not toward zero, so cells keep their size across the origin: with size 64, -1 falls
// in cell -1 and 1 in cell 0.
std::int32_t cell_of(double v, double size) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / size)); }

// The casts to unsigned stop a negative j from spreading its sign over the upper half, so each
// pair has its own key: (-1, 2) gives 0xFFFFFFFF00000002.
std::uint64_t grid_key(std::int32_t i, std::int32_t j) {
  return (std::uint64_t{static_cast<std::uint32_t>(i)} << 32) | static_cast<std::uint32_t>(j);
}

// Parameters that are not listed stay without a value, which differs from a listed 0. The index is
// not checked, so it must lie inside the array.
MixOverrides preset(std::initializer_list<std::pair<int, float>> entries) {
  MixOverrides o{};
  for (const auto& [k, v] : entries) o[static_cast<std::size_t>(k)] = v;
  return o;
}

// The gust of a stored record at (x, z).
double gust_of(const ov_world::wind::Gusts& g, double x, double z) {
  // The pattern travels along the direction at 12 per unit of time: a point 12 further downwind
  // gets the same gust 1 later.
  const double s = (g.direction[0] * x + g.direction[1] * z) / -12.0 + g.time;
  double best = 0.0;
  for (const auto& band : g.bands) {
    // The start is the middle of the gust and the duration its half-length, since u runs from -1
    // to 1. The strength falls off smoothly, to 0.5625 of the peak at u = 0.5. Overlapping bands
    // do not add up; the strongest one counts.
    const double u = (s - band.start) / band.duration;
    if (std::abs(u) < 1.0) best = std::max(best, band.strength * (1.0 - u * u) * (1.0 - u * u));
  }
  return best;
}

// Gives nothing when there is no chunk source or no data for the chunk, so callers need a
// fallback. The chunk's origin is subtracted in double before narrowing to float, which keeps
// precision far from the world's origin.
std::optional<float> water_surface(const SoundSources& src, double x, double z) {
  if (!src.chunk) return std::nullopt;
  const ChunkCoord c = ChunkCoord::containing(x, z);
  const ov_world::chunk_data::ChunkData* data = src.chunk(c);
  if (data == nullptr) return std::nullopt;
  return ov_world::chunk_data::water_at(*data, static_cast<float>(x - c.origin_x()), static_cast<float>(z - c.origin_z()));
}

// Counts the trees in a square of 3 by 3 cells, each 8 wide, around the listener's cell, and does
// so again only when that cell changes. Three trees give a density of 0.25; twelve or more give 1.
void count_trees(sound_files::PresenterState& p, const SoundSources& src, double x, double z) {
  const std::int64_t cx = ov_base::saturating_cast<std::int64_t>(std::floor(x / 8.0));
  const std::int64_t cz = ov_base::saturating_cast<std::int64_t>(std::floor(z / 8.0));
  if (p.tree_cell_valid && p.tree_cell == std::array<std::int64_t, 2>{cx, cz}) return;
  std::size_t count = 0;
  const std::int32_t ci = cell_of(x, 64.0);
  const std::int32_t cj = cell_of(z, 64.0);
  // The square starts one cell before the listener's: x = 20 is in cell 2, so left is 8 and the
  // square spans 8 to 32.
  const double left = 8.0 * static_cast<double>(cx) - 8.0;
  const double top = 8.0 * static_cast<double>(cz) - 8.0;
  std::vector<bool> tree;
  // The square may cross a chunk border, so the neighbouring chunks are read too. The counters are
  // 64-bit, so adding or subtracting 1 cannot overflow at a saturated cell.
  for (std::int64_t j = std::int64_t{cj} - 1; j <= std::int64_t{cj} + 1; ++j) {
    for (std::int64_t i = std::int64_t{ci} - 1; i <= std::int64_t{ci} + 1; ++i) {
      if (!src.chunk) continue;
      const ChunkCoord c{clamp_i32(i), clamp_i32(j)};
      const ov_world::chunk_data::ChunkData* data = src.chunk(c);
      if (data == nullptr) continue;
      tree.assign(data->model_names.size(), false);
      // Names are tested once per model, which leaves an index lookup per placement. A placement
      // whose model index lies beyond the names is skipped below.
      for (std::size_t k = 0; k < tree.size(); ++k) tree[k] = neighbours::is_tree_kind(data->model_names[k]);
      for (const auto& plant : data->placements) {
        if (plant.model >= tree.size() || !tree[plant.model]) continue;
        // Placement positions are relative to their chunk, so the chunk's corner is added before
        // the square's is taken off.
        const double px = plant.position[0] + 64.0 * static_cast<double>(i) - left;
        const double pz = plant.position[2] + 64.0 * static_cast<double>(j) - top;
        if (px >= 0.0 && px < 24.0 && pz >= 0.0 && pz < 24.0) ++count;
      }
    }
  }
  p.tree_density = std::min(static_cast<float>(count) / 12.0f, 1.0f);
  p.tree_cell = {cx, cz};
  p.tree_cell_valid = true;
}

// Builds the mix in layers: regions, high ground, snow line, then named areas. Each blend works on
// the result of the one before, so reordering them changes the sound. Without region data the mix
// is only marked absent.
void region_mix(sound_files::PresenterState& p, const SoundSources& src, std::array<double, 3> l) {
  if (src.regions == nullptr) {
    p.region_mix_present = false;
    return;
  }
  const auto& map = *src.regions;
  const auto name_of = [&](std::size_t id) -> std::string_view {
    return id < map.names.size() ? std::string_view(map.names[id]) : std::string_view();
  };
  const auto full_mix = [&](std::size_t id) {
    // Starting from the default mix gives a value to every parameter that the place's kind leaves
    // unset.
    MixParams m = ov_audio::places::default_mix();
    ov_audio::distance::blend_mix(ov_audio::places::place_kind(name_of(id)), m, 1.0f);
    return m;
  };
  const ov_world::regions::RegionWeights w = map.weights_at(l[0], l[2]);
  MixParams mix{};
  if (w.sum > 0.0) {
    for (std::size_t id = 0; id < w.weights.size(); ++id) {
      if (!(w.weights[id] > 0.0)) continue;
      const MixParams m = full_mix(id);
      // Weights of 3 and 1 with a sum of 4 give shares of 0.75 and 0.25.
      const float share = static_cast<float>(w.weights[id] / w.sum);
      for (std::size_t c = 0; c < mix.size(); ++c) mix[c] += m[c] * share;
    }
  } else {
    // Where no region has any weight, the region code at this point supplies the whole mix.
    mix = full_mix(map.code_at(l[0], l[2]));
  }
  const double h0 = map.altitude_scale;
  const double h1 = map.snow_line;
  // High ground fades in between 0.5 and 0.8 of the altitude scale, and snow from 200 below the
  // snow line to 50 above it; a line at 1000 gives 800 to 1050. The factor 1 - s1 below takes high
  // ground out again as snow comes in.
  const double u0 = std::clamp((l[1] - 0.5 * h0) / (0.8 * h0 - 0.5 * h0), 0.0, 1.0);
  const double u1 = std::clamp((l[1] - (h1 - 200.0)) / ((h1 + 50.0) - (h1 - 200.0)), 0.0, 1.0);
  const float s0 = smooth(static_cast<float>(u0));
  const float s1 = smooth(static_cast<float>(u1));
  ov_audio::distance::blend_mix(high_ground_preset(), mix, (1.0f - s1) * s0);
  ov_audio::distance::blend_mix(snow_line_preset(), mix, s1);
  if (src.places != nullptr) {
    for (const auto& area : src.places->areas) {
      const MixOverrides o = area_preset(area.name);
      if (std::none_of(o.begin(), o.end(), [](const auto& v) { return v.has_value(); })) continue;
      // q is the squared distance over the squared radius, so no root is needed. Halfway out q is
      // 0.25 and the blend 0.75 * 0.75 = 0.5625; it reaches 0 at the rim, so there is no jump.
      const double q = ((l[0] - area.x) * (l[0] - area.x) + (l[2] - area.z) * (l[2] - area.z)) / (area.radius * area.radius);
      if (q < 1.0) ov_audio::distance::blend_mix(o, mix, static_cast<float>((1.0 - q) * (1.0 - q)));
    }
  }
  p.region_mix = mix;
  p.region_mix_present = true;
}

void shore(sound_files::PresenterState& p, const SoundSources& src, std::array<double, 3> l) {
  p.shore = {};
  if (src.places == nullptr) return;
  bool found = false;
  for (const auto& w : src.places->waters) {
    const double e = std::hypot(l[0] - w.x, l[2] - w.z);
    const double distance = std::max(e - w.radius, 0.0);
    // Of two waters at the same distance the earlier one in the list is kept.
    if (found && !(distance < p.shore.distance)) continue;
    // Moves the sound to the rim on the listener's side: 50 from the centre of a water of radius
    // 20, k is 0.4. Over the water k is 1, so the sound sits at the listener's own x and z.
    const double k = e > 1e-6 && w.radius < e ? w.radius / e : 1.0;
    p.shore.present = true;
    p.shore.distance = distance;
    p.shore.position = {w.x + (l[0] - w.x) * k, w.surface + 0.2, w.z + (l[2] - w.z) * k};
    found = true;
  }
}

// Finds the nearest river bank. Segments are filed in a grid of cells 256 wide; each call reads
// the cells within 240 of the listener, removes duplicates and measures what is left.
void river(sound_files::PresenterState& p, const SoundSources& src, std::array<double, 3> l) {
  p.river = {};
  if (!src.rivers) return;
  const auto& rivers = *src.rivers;
  // The grid is rebuilt only when the source itself is a different one, so river lines must not be
  // altered in place.
  if (p.river_source != src.rivers) {
    p.river_grid.clear();
    p.river_source = src.rivers;
    for (std::uint32_t r = 0; r < rivers.size(); ++r) {
      const auto& line = rivers[r];
      // The shortest of the three arrays sets the number of points, and a line with fewer than two
      // adds no segment.
      const std::size_t n = std::min({line.x.size(), line.z.size(), line.half_width.size()});
      for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::int32_t a = cell_of(line.x[i], 256.0), b = cell_of(line.x[i + 1], 256.0);
        const std::int32_t c = cell_of(line.z[i], 256.0), d = cell_of(line.z[i + 1], 256.0);
        // A segment is filed under the cells of its two ends and the two other corners they span.
        // Repeated cells are skipped, so a segment inside one cell is stored there once.
        const std::array<std::uint64_t, 4> cells{grid_key(a, c), grid_key(a, d), grid_key(b, c), grid_key(b, d)};
        for (std::size_t k = 0; k < cells.size(); ++k) {
          if (std::find(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(k), cells[k]) !=
              cells.begin() + static_cast<std::ptrdiff_t>(k)) {
            continue;
          }
          p.river_grid[cells[k]].emplace_back(r, static_cast<std::uint32_t>(i));
        }
      }
    }
  }
  p.river_pairs.clear();
  for (std::int32_t row = cell_of(l[2] - 240.0, 256.0); row <= cell_of(l[2] + 240.0, 256.0); ++row) {
    for (std::int32_t col = cell_of(l[0] - 240.0, 256.0); col <= cell_of(l[0] + 240.0, 256.0); ++col) {
      const auto it = p.river_grid.find(grid_key(col, row));
      if (it != p.river_grid.end()) p.river_pairs.insert(p.river_pairs.end(), it->second.begin(), it->second.end());
    }
  }
  // Several visited cells can list the same segment. Sorting brings the copies together for unique
  // and also settles ties, which go to the lower river and segment index.
  std::sort(p.river_pairs.begin(), p.river_pairs.end());
  p.river_pairs.erase(std::unique(p.river_pairs.begin(), p.river_pairs.end()), p.river_pairs.end());
  bool best = false;
  double best_distance = 0.0;
  std::array<double, 2> bank{};
  for (const auto& [r, i] : p.river_pairs) {
    const auto& line = rivers[r];
    const double x0 = line.x[i], z0 = line.z[i], x1 = line.x[i + 1], z1 = line.z[i + 1];
    // Drops a segment when both of its ends are more than 240 away in x, or both in z.
    if (std::min(std::abs(x0 - l[0]), std::abs(x1 - l[0])) > 240.0 ||
        std::min(std::abs(z0 - l[2]), std::abs(z1 - l[2])) > 240.0) {
      continue;
    }
    const double dx = x1 - x0, dz = z1 - z0;
    const double len2 = dx * dx + dz * dz;
    // The listener's projection onto the segment, held between its ends. A segment of zero length
    // uses its first point and avoids dividing by zero.
    const double t = len2 > 0.0 ? std::clamp(((l[0] - x0) * dx + (l[2] - z0) * dz) / len2, 0.0, 1.0) : 0.0;
    const double cx = x0 + t * dx, cz = z0 + t * dz;
    const double e = std::hypot(l[0] - cx, l[2] - cz);
    const double w = line.half_width[i] + t * (line.half_width[i + 1] - line.half_width[i]);
    const double distance = std::max(e - w, 0.0);
    if (best && !(distance < best_distance)) continue;
    // Moves the point from the centre line to the bank: at 30 from the line with a half-width of
    // 10, k is 1/3. Inside the river k is 0 and the point stays on the centre line, unlike in
    // shore().
    const double k = e > 1e-6 && w < e ? w / e : 0.0;
    best = true;
    best_distance = distance;
    bank = {cx + (l[0] - cx) * k, cz + (l[2] - cz) * k};
  }
  // From 60 on the river stays absent. The surface is looked up just for the chosen point; without
  // one the height is 1.2 below the listener.
  if (best && best_distance < 60.0) {
    const std::optional<float> surface = water_surface(src, bank[0], bank[1]);
    const double height = (surface ? static_cast<double>(*surface) : l[1] - 1.5) + 0.3;
    p.river = {true, {bank[0], height, bank[1]}, best_distance};
  }
}

}  // namespace

// Only the fraction of t counts. It is full day up to 0.46, falls to 0 at 0.5, stays dark until
// 0.96 and is back at 1 where the next day begins; 0.48 gives about 0.5.
float daylight_of(float t) {
  const float f = t - std::floor(t);
  const float d1 = 0.5f - 0.46f;
  const float d2 = 1.0f - 0.96f;
  if (f < 0.46f) return 1.0f;
  if (f < 0.5f) return 1.0f - smooth((f - 0.46f) / d1);
  if (f < 0.96f) return 0.0f;
  return smooth((f - 0.96f) / d2);
}

MixOverrides high_ground_preset() {
  return preset({{0, 0.08f}, {1, 0.1f}, {2, 1.6f}, {3, 1.8f}, {6, 0.0f}, {8, 1.2f}, {10, 0.0f}, {17, 0.0f},
                 {19, 0.0f}, {21, 0.25f}});
}

MixOverrides snow_line_preset() {
  return preset({{0, 0.0f}, {1, 0.0f}, {2, 0.55f}, {3, 1.6f}, {4, 0.25f}, {8, 0.5f}, {9, 1.0f}, {21, 0.1f},
                 {25, 0.3f}});
}

// The match is exact, including case. Any other name gives a preset without values, which
// region_mix skips.
MixOverrides area_preset(std::string_view name) {
  if (name == "pass") return preset({{2, 1.5f}, {3, 1.7f}, {8, 1.0f}});
  if (name == "Galgeeika") return preset({{0, 0.0f}, {3, 0.3f}, {14, 2.0f}, {21, 2.0f}});
  return {};
}

// The state is updated whether or not there is a sender; only the hand-over at the end needs one.
void present(sound_files::SoundState& state, const SoundSources& src, std::array<double, 3> l, double dt) {
  auto& p = state.presenter;
  const double x = l[0];
  const double z = l[2];
  // 1-2: daylight, weather, snow, clock, seed.
  p.daylight = daylight_of(src.time_of_day.value_or(0.3f));
  p.weather = src.weather.value_or(ov_world::sky::Weather{});
  p.snow_share = src.snow_share.value_or(0.0f);
  const double now_game = src.clock.value_or(0.0);
  const std::uint32_t seed = src.regions != nullptr ? src.regions->seed : 0;
  // 3-4: trees and wind.
  count_trees(p, src, x, z);
  const ov_world::wind::Gusts g = ov_world::wind::gusts_at(seed, now_game, x, z, p.weather.storm);
  const double gust = gust_of(g, x, z);
  // Full tree cover leaves 0.35 of the wind, and a density of 0.5 leaves 0.675. The wind array
  // holds the sheltered level and gust, then the open pair; the levels are capped at 1, the gusts
  // are not.
  const double shelter = 1.0 - 0.65 * std::clamp(static_cast<double>(p.tree_density), 0.0, 1.0);
  const double level = g.steady + gust;
  p.wind = {std::min(level * shelter, 1.0), shelter * gust, std::min(level, 1.0), gust};
  p.gusts = g;
  // 6: the region mix.
  region_mix(p, src, l);
  // 7: the waterfalls, once loaded.
  if (!p.falls_loaded && src.falls != nullptr) {
    for (const ov_world::Fall& f : *src.falls) {
      // The sound sits 4 out from the fall along its direction and 2 above its foot.
      p.falls.push_back({{f.x + 4.0 * f.direction_x, f.bottom + 2.0, f.z + 4.0 * f.direction_z}, f.top - f.bottom, f.width});
    }
    // Set only after a load, so frames without falls data try again.
    p.falls_loaded = true;
  }
  // 8-9: shore and river.
  shore(p, src, l);
  river(p, src, l);
  // 10: beings, the player, options, dwellings.
  state.beings.clear();
  if (src.has_host) {
    for (const auto& v : src.views) {
      // If the player has no view in this frame, the last known position stays in use.
      if (v.id == src.player) p.player = v.pos;
      // The foe state takes precedence where there is one. A being with neither state is left out
      // below.
      const std::uint8_t byte = v.foe_state != ov_sim::view::kNoPart ? v.foe_state : v.state;
      if ((v.kind == 2 || v.kind == 5 || v.kind == 6) && byte != ov_sim::view::kNoPart) {
        state.beings.push_back({v.pos, v.act_time[0], v.id, byte, v.kind});
      }
    }
    p.fun_mode = src.fun_mode.value_or(false);
  }
  // The dwellings: the realm's camp sites whose dwellers value is 1, at their height (0 without one).
  if (!p.dwellings_loaded && src.realm != nullptr) {
    for (const ov_realm::CampSite& camp : src.realm->camp_sites) {
      if (camp.dwellers == 1) p.dwellings.push_back({camp.position.x, camp.extra.value_or(0.0), camp.position.z});
    }
    p.dwellings_loaded = true;
  }
  // 11: owls, emitters, braziers.
  state.points.clear();
  p.braziers.clear();
  bool owl = false;
  if (src.has_host) {
    for (const auto& w : src.wildlife) {
      if (w.species != 4 || w.state == 9) continue;
      if (!(std::hypot(w.pos[0] - x, w.pos[2] - z) < 60.0)) continue;
      ov_audio::scape::SoundPlace place;
      // Emitters use their 32-bit index as id in the same list, so bit 40 keeps owl ids apart from
      // them.
      place.id = (std::uint64_t{1} << 40) + w.id;
      place.position = {w.pos[0], w.pos[1] + 0.3, w.pos[2]};
      place.gain = 0.9;
      place.factor2 = 0.0;
      place.factor3 = 1.0;
      place.kind = 1;
      state.points.push_back(place);
      owl = true;
    }
  }
  if (src.places != nullptr) {
    const auto& places = *src.places;
    // Whole cells are taken without a distance test, so emitters somewhat beyond 80 can be listed
    // too.
    for (std::int32_t j = cell_of(z - 80.0, 64.0); j <= cell_of(z + 80.0, 64.0); ++j) {
      for (std::int32_t i = cell_of(x - 80.0, 64.0); i <= cell_of(x + 80.0, 64.0); ++i) {
        for (const std::uint32_t k : places.emitters_in({i, j})) {
          const auto& e = places.emitters[k];
          // A living owl nearby replaces the emitters of kind 1, which is why wildlife is gathered
          // first.
          if (owl && e.kind == 1) continue;
          ov_audio::scape::SoundPlace place;
          place.id = k;
          place.position = {e.x, e.y, e.z};
          place.gain = e.gain;
          place.factor2 = 0.0;
          place.factor3 = 1.0;
          place.kind = e.kind;
          state.points.push_back(place);
        }
      }
    }
    for (std::int32_t j = cell_of(z - 60.0, 64.0); j <= cell_of(z + 60.0, 64.0); ++j) {
      for (std::int32_t i = cell_of(x - 60.0, 64.0); i <= cell_of(x + 60.0, 64.0); ++i) {
        for (const std::uint32_t k : places.braziers_in({i, j})) {
          const auto& b = places.braziers[k];
          p.braziers.push_back({b.x, b.y, b.z});
        }
      }
    }
  }
  // 12: thunder of the slots since the last frame, at most five.
  p.strikes.clear();
  // The first call only sets the clock, and a clock that stands still or runs back yields no
  // strikes.
  if (p.thunder_clock && now_game > *p.thunder_clock) {
    const double previous = *p.thunder_clock;
    // Slots are 10 long. Going from 38 to 52 asks slots 3 to 5 and keeps strikes after 38 and up
    // to 52, so consecutive frames do not repeat one.
    const std::int64_t first = ov_base::saturating_cast<std::int64_t>(std::floor(previous / 10.0));
    const std::int64_t last =
        std::min(ov_base::saturating_cast<std::int64_t>(std::floor(now_game / 10.0)), first + 4);
    for (std::int64_t slot = first; slot <= last; ++slot) {
      const auto strike = ov_world::sky::strike_in_slot(seed, p.weather.storm, clamp_i32(slot));
      if (strike && strike->time > previous && strike->time <= now_game) p.strikes.push_back(strike->distance);
    }
  }
  // Set after the loop, which needs the previous time, and also when the clock ran back, so that
  // counting resumes from there.
  p.thunder_clock = now_game;
  // 13: threat.
  float threat = 0.0f;
  if (!state.mute_flag) {
    int count = 0;
    for (const auto& b : state.beings) {
      // Measured on the ground from the player, who need not be at the listener's position.
      if (!(std::hypot(b.position[0] - p.player[0], b.position[2] - p.player[2]) < 30.0)) continue;
      const bool beast = b.kind == 5 || b.kind == 6;
      const bool threatening = (beast && b.state == 2 && b.value > 3.0) ||
                               (beast && (b.state == 3 || b.state == 4 || b.state == 5 || b.state == 6 || b.state == 14)) ||
                               (b.kind == 2 && (b.state == 2 || b.state == 4 || b.state == 5));
      if (threatening) ++count;
    }
    // One threatening being gives 0.45 and two give 0.6; five would give 1.05 and are capped at 1.
    if (count > 0) threat = std::min(0.3f + 0.15f * static_cast<float>(count), 1.0f);
  }
  p.threat = threat;
  // A zero, negative or NaN dt gives a step of 0, and a long pause counts as 0.25.
  p.step = dt > 0.0 ? std::min(dt, 0.25) : 0.0;
  // 14: the soundscape.
  if (!state.sender) return;
  auto& shared = state.sender->shared();
  const std::uint32_t rate = shared.rate.load(std::memory_order_relaxed);
  ov_audio::scape::ListenerRecord listener;
  // The shared clock over the rate: 96000 at 48000 gives 2. A rate of 0 gives time 0 and avoids
  // the division.
  listener.now = rate == 0 ? 0.0 : static_cast<double>(shared.clock.load(std::memory_order_relaxed)) / rate;
  listener.dt = p.step;
  listener.position = l;
  listener.wind = p.wind[0];
  listener.gust = p.wind[1];
  listener.wind_open = p.wind[2];
  listener.gust_open = p.wind[3];
  listener.daylight = p.daylight;
  // The part that falls as snow is taken out of the rain: a snow share of 0.25 leaves 0.75 of it.
  listener.rain = p.weather.rain * (1.0f - p.snow_share);
  listener.storm = p.weather.storm;
  listener.fog = p.weather.mist;
  listener.tree_cover = p.tree_density;
  listener.indoors = src.indoors ? 1 : 0;
  ov_audio::scape::SceneRecord scene;
  scene.shore = p.shore;
  scene.river = p.river;
  scene.sized = p.falls;
  scene.points = p.braziers;
  scene.places = state.points;
  // Keeps its storage from frame to frame and outlives the scene record; it must be cleared first
  // because last frame's entries are still in it.
  thread_local std::vector<ov_audio::scape::Creature> creatures;
  creatures.clear();
  for (const auto& b : state.beings) creatures.push_back({b.position, b.value, b.id, b.state, b.kind});
  scene.creatures = creatures;
  scene.far_points = p.dwellings;
  scene.thunder = p.strikes;
  const ov_world::wind::Gusts stored = *p.gusts;
  scene.gust_test = [stored](double gx, double gz, bool) { return gust_of(stored, gx, gz); };
  // The gust test owns a copy of its data, but the water test only points to src, so it may be
  // called only while src is alive.
  const SoundSources* sources = &src;
  scene.water_test = [sources](double wx, double wz) { return water_surface(*sources, wx, wz).has_value(); };
  scene.player_x = p.player[0];
  scene.player_z = p.player[2];
  scene.has_mix = p.region_mix_present;
  scene.mix = p.region_mix;
  scene.threat = threat;
  ov_audio::scape::update_soundscape(state.scape, listener, scene, *state.sender);
}

}  // namespace ov_app::sound
