#include "ov_app/present/lights/lamps.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sines.hpp"
#include "ov_world/chunk_coord.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::lights {
namespace {

constexpr std::size_t kSlots = 8;
constexpr double kRangeSquaredPast = kLampRange * kLampRange * (1.0 + 1e-9);
constexpr double kRangeSquaredInside = kLampRange * kLampRange * (1.0 - 1e-9);
// A key taken from the square root of the rounded sum of squares lies within a few units in the last place
// (a few times 2^-53, relative) of the key `hypot` gives, and the squares order candidates as their keys do
// but for as little: two keys further apart than this slack stand in the same order with all three.
constexpr double kKeySlack = 0x1p-40;
// Below this sum of squares the squares may have lost bits to underflow: such lamps take `hypot` at once.
constexpr double kTinySquares = 0x1p-960;

std::int32_t cell_of(double metres) { return ov_base::saturating_cast<std::int32_t>(std::floor(metres / 64.0)); }

// The choice's order: key by the total order, then lamp index. A function object, so that the sorts inline it.
struct KeyLess {
  bool operator()(const std::pair<double, std::uint32_t>& a, const std::pair<double, std::uint32_t>& b) const {
    const auto order = ov_base::total_cmp(a.first, b.first);
    return order < 0 || (order == 0 && a.second < b.second);
  }
};

// Keeps the `kept` smallest candidates, sorted (a selection of the last kept one first when there are more).
void keep_smallest(std::vector<std::pair<double, std::uint32_t>>& candidates, std::size_t kept) {
  if (candidates.size() > kept) {
    std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept - 1), candidates.end(),
                     KeyLess{});
  }
  std::sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(std::min(kept, candidates.size())),
            KeyLess{});
}

// Whether each of the sorted keys stands clearly above the one before it, so that the keys `hypot` gives
// order the same candidates the same way.
bool clearly_apart(std::span<const std::pair<double, std::uint32_t>> sorted) {
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    if (!(sorted[k].first - sorted[k - 1].first > kKeySlack * sorted[k].first)) return false;
  }
  return true;
}

}  // namespace

double smooth01(double a) {
  a = ov_base::clamp(a, 0.0, 1.0);
  return a * a * (3.0 - 2.0 * a);
}

double daylight(double t) {
  if (t < 0.46) return 1.0;
  if (t < 0.5) return 1.0 - smooth01((t - 0.46) / 0.04);
  if (t < 0.96) return 0.0;
  return smooth01((t - 0.96) / 0.04);
}

double gloom_of(const ov_world::sky::Weather& w) {
  const double g = 0.55 * static_cast<double>(w.rain) + 0.3 * static_cast<double>(w.storm) +
                   0.35 * smooth01((static_cast<double>(w.clouds) - 0.75) * 4.0) +
                   0.45 * ov_base::max_num(static_cast<double>(w.mist) - 0.3, 0.0);
  return ov_base::clamp(g, 0.0, 1.0);
}

double hour_of(double t) {
  double hour = (t - 0.73) * 24.0 + 24.0;
  if (hour < 4.0) hour += 24.0;
  if (hour >= 28.0) hour -= 24.0;
  return hour;
}

void select_lamps_at(LightSet& set, const LampInputs& in) {
  double t = in.time_of_day - std::floor(in.time_of_day);
  if (t < 0.0) t += 1.0;
  if (t >= 1.0) t = 0.0;
  const double night = 1.0 - smooth01(2.0 * daylight(t) - 0.2);
  const double gloom = gloom_of(in.weather);
  const double lamp_level = std::max(night, 0.42 * smooth01((gloom - 0.1) / 0.15));
  const double hour = hour_of(t);

  // Candidates are gathered by their squared distance (times 0.49 for a flame: the square of its key's 0.7),
  // which orders them as their keys do but for rounding, and take no square root. Only the nine kept take a
  // key; should the squares' order and the keys' differ among the candidates, their keys lie within a few
  // units in the last place of each other, which the check below finds (see `clearly_apart`).
  std::vector<std::pair<double, std::uint32_t>>& candidates = set.candidates;
  candidates.clear();
  const double px = in.focus[0];
  const double pz = in.focus[2];
  // Whether a lamp's squares may have lost bits to underflow: then its squares order nothing, and every
  // candidate takes its key before the choice.
  bool tiny = false;
  if (!set.lamp_cells.empty()) {
    const std::int32_t j0 = cell_of(pz - kLampRange);
    const std::int32_t j1 = cell_of(pz + kLampRange);
    const std::int32_t i0 = cell_of(px - kLampRange);
    const std::int32_t i1 = cell_of(px + kLampRange);
    // In 64 bits: a saturated cell at the i32 edge must not wrap the loop.
    for (std::int64_t j = j0; j <= j1; ++j) {
      for (std::int64_t i = i0; i <= i1; ++i) {
        const auto cell =
            set.lamp_cells.find(ov_world::ChunkCoord{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
        if (cell == set.lamp_cells.end()) continue;
        for (const std::uint32_t index : cell->second) {
          const Lamp& lamp = set.lamps[index];
          if (!lamp.flame && !(lamp_level > 0.0)) continue;
          const double dx = lamp.x - px, dz = lamp.z - pz;
          // A lamp whose squared distance lies clearly past (or inside) the range's square is past (inside)
          // it by `hypot` too: the sum's rounding is far below the margins. Lamps near the range's edge, NaN
          // and those whose squares may have underflowed ask `hypot`.
          const double squares = dx * dx + dz * dz;
          if (squares > kRangeSquaredPast) continue;
          if (!(squares < kRangeSquaredInside) || squares < kTinySquares) {
            if (!(std::hypot(dx, dz) < kLampRange)) continue;
            tiny = tiny || squares < kTinySquares;
          }
          candidates.emplace_back(lamp.flame ? 0.49 * squares : squares, index);
        }
      }
    }
  }
  // A candidate's key from the square root of its squares, a few times cheaper than `hypot` and within a few
  // units in the last place of it (`hypot` itself where the squares may have underflowed).
  const auto rough_key = [&](std::pair<double, std::uint32_t>& candidate) {
    const Lamp& lamp = set.lamps[candidate.second];
    const double dx = lamp.x - px, dz = lamp.z - pz;
    const double squares = dx * dx + dz * dz;
    const double d = squares < kTinySquares ? std::hypot(dx, dz) : std::sqrt(squares);
    candidate.first = lamp.flame ? 0.7 * d : d;
  };
  const std::size_t kept = std::min(candidates.size(), kSlots + 1);
  if (tiny) {
    for (auto& candidate : candidates) rough_key(candidate);
    keep_smallest(candidates, kSlots + 1);
  } else {
    if (candidates.size() > kept) {
      std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept - 1), candidates.end(),
                       KeyLess{});
    }
    for (std::size_t k = 0; k < kept; ++k) rough_key(candidates[k]);
    std::sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept), KeyLess{});
  }
  // Sorted by the rough keys, the eight kept and the best one left out (the ninth) must stand clearly apart;
  // else, a near tie, every candidate takes its key from `hypot` and the choice is made again.
  if (!clearly_apart(std::span(candidates).first(kept))) {
    for (auto& [key, index] : candidates) {
      const Lamp& lamp = set.lamps[index];
      const double d = std::hypot(lamp.x - px, lamp.z - pz);
      key = lamp.flame ? 0.7 * d : d;
    }
    keep_smallest(candidates, kSlots);
  }
  if (candidates.size() > kSlots) candidates.resize(kSlots);

  // The flicker's two sines of every lit lamp, side by side, taken together (`sin_each` pairs them).
  const std::size_t lit = candidates.size();
  // Only the first 2 × `lit` of each are used: not cleared, which a frame would pay for.
  std::array<double, 2 * kSlots> angles;
  std::array<double, 2 * kSlots> sines;
  for (std::size_t k = 0; k < lit; ++k) {
    const Lamp& lamp = set.lamps[candidates[k].second];
    const double v = 0.37 * lamp.x + in.clock + 0.11 * lamp.z;
    angles[2 * k] = 11.3 * v;
    angles[2 * k + 1] = 23.7 * v + 1.3;
  }
  ov_base::sin_each(std::span(angles).first(2 * lit), std::span(sines).first(2 * lit));

  // Written field by field, the empty slots zeroed one by one: a whole new block costs three string stores.
  LightBlock& block = set.block;
  for (std::size_t k = lit; k < kSlots; ++k) {
    block.lamps[k] = {};
    block.lamp_colors[k] = {};
  }
  for (std::size_t k = 0; k < lit; ++k) {
    const Lamp& lamp = set.lamps[candidates[k].second];
    double reach = 9.0;
    double power = 3.2 * lamp_level;
    double offset = -0.2;
    if (lamp.flame) {
      reach = static_cast<double>(set.flame_reach);
      power = (0.45 + 0.55 * night) * static_cast<double>(set.flame_power);
      offset = 0.4;
    }
    const double flicker = 0.86 + 0.09 * sines[2 * k] + 0.05 * sines[2 * k + 1];
    const double intensity = power * flicker;
    block.lamps[k] = {static_cast<float>(lamp.x - in.origin[0]), static_cast<float>(lamp.y + offset - in.origin[1]),
                      static_cast<float>(lamp.z - in.origin[2]), static_cast<float>(reach)};
    block.lamp_colors[k] = {static_cast<float>(intensity), static_cast<float>(0.323 * intensity),
                            static_cast<float>(0.0648 * intensity), 0.0f};
  }
  block.night = static_cast<float>(night);
  block.gloom = static_cast<float>(gloom);
  block.hour = static_cast<float>(hour);
  block.lamp_level = static_cast<float>(lamp_level);
  block.off_factor = kOffFactor;
  block.gloom_gain = kGloomGain;
  candidates.clear();
}

bool take_fire_places(LightSet& set, const sound_places::SoundPlacesFiles* sounds) {
  if (set.fire_lamps || sounds == nullptr || !sounds->loaded) return false;
  std::vector<std::array<double, 3>> points;
  points.reserve(sounds->places.braziers.size());
  for (const ov_world::sound_places::Brazier& fire : sounds->places.braziers) points.push_back({fire.x, fire.y, fire.z});
  lights_from_values(set, points);
  return true;
}

void select_lamps(ov_ecs::ResMut<LightSet> set, ov_ecs::Res<ov_world::sky::TimeOfDay> time,
                  ov_ecs::Res<ov_world::sky::Weather> weather, ov_ecs::Res<ov_world::origin::RenderOrigin> origin,
                  ov_ecs::Res<game::Clock> clock,
                  ov_ecs::Query<const ov_world::WorldPos&, ov_ecs::With<ov_world::streaming::StreamFocus>> focus,
                  ov_ecs::Option<ov_ecs::Res<sound_places::SoundPlacesFiles>> sounds) {
  if (sounds) take_fire_places(*set, &*sounds);
  LampInputs in;
  in.time_of_day = static_cast<double>(time->value);
  in.weather = *weather;
  bool found = false;
  focus.each([&](const ov_world::WorldPos& pos) {
    if (found) return;
    found = true;
    in.focus = {pos.x, pos.y, pos.z};
  });
  in.origin = origin->origin;
  in.clock = clock->seconds;
  select_lamps_at(*set, in);
}

}  // namespace ov_app::lights
