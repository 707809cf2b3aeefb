/*
 * Decides which cover plants the clear spots hide and records which chunks a change of spots
 * touches. An update compares the new spot list with the stored one and stamps the chunks around
 * each difference with the new version number. The plant test keeps no state of its own: its
 * answer follows from the plant, its chunk and the spots passed in.
 */
#include "ov_world/cover/clearing.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_world::cover::clearing {
namespace {

constexpr double kReach = 0.4;       // metres of influence beyond the footprint
constexpr double kMarkMargin = 3.2;  // metres around a spot whose chunks a change touches
constexpr double kHalfWidth = 0.55;
constexpr double kBehind = -0.2;
constexpr double kAhead = 2.2;
// Beyond this distance from a spot no point is within the reach of its footprint: hypot(2.2, 0.55) + 0.4 = 2.67.
constexpr double kFarthest = 2.7;

std::int32_t chunk_of(double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / 64.0)); }

std::uint32_t rounded(double v) {
  // Going through int32 gives negative coordinates a defined wrap to unsigned; casting a negative
  // double straight to uint32 is undefined.
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(v)));
}

}  // namespace

void CoverClears::mark_chunks(std::int32_t at_version, double x, double z) {
  // The 64-bit counters let the loops end even when chunk_of saturates at the int32 maximum, where
  // a 32-bit increment would overflow.
  for (std::int64_t ci = chunk_of(x - kMarkMargin); ci <= chunk_of(x + kMarkMargin); ++ci) {
    for (std::int64_t cj = chunk_of(z - kMarkMargin); cj <= chunk_of(z + kMarkMargin); ++cj) {
      chunk_versions[ChunkCoord{static_cast<std::int32_t>(ci), static_cast<std::int32_t>(cj)}] = at_version;
    }
  }
}

void CoverClears::update(std::vector<ClearSpot> next) {
  if (next == spots) return;
  ++version;
  const auto in = [](const std::vector<ClearSpot>& list, const ClearSpot& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  // Equality covers the age too, so a spot that has only grown older counts as removed and added,
  // and its chunks are marked. The stored list must stay in place until both loops have compared
  // against it.
  for (const ClearSpot& s : next) {
    if (!in(spots, s)) mark_chunks(version, s.x, s.z);
  }
  for (const ClearSpot& s : spots) {
    if (!in(next, s)) mark_chunks(version, s.x, s.z);
  }
  spots = std::move(next);
}

std::uint8_t spot_age(std::int64_t now, std::int64_t created) {
  if (now < created) return 0;
  const std::int64_t elapsed = now - created;
  return static_cast<std::uint8_t>(std::min<std::int64_t>(10, elapsed / 3));
}

bool keeps_plant(std::span<const ClearSpot> spots, std::int32_t chunk_i, std::int32_t chunk_j,
                 const CoverPlant& plant) {
  const double px = static_cast<double>(plant.x) + 64.0 * chunk_i;
  const double pz = static_cast<double>(plant.z) + 64.0 * chunk_j;
  // The plant's own random, made only once a spot reaches it.
  std::optional<float> r;
  const auto random = [&] {
    std::uint32_t k = (rounded(64.0 * px) * 0x27D4EB2Du) ^ (rounded(64.0 * pz) * 0x165667B1u) ^
                      (((static_cast<std::uint32_t>(plant.draw_kind) * 31u) ^ 0x6Au) * 0x9E3779B1u);
    return static_cast<float>(static_cast<double>(mix(k)) / 4294967296.0);
  };
  const bool tall = plant.height > 0.3f;
  const double m = tall ? 0.6 : 0.9;
  for (const ClearSpot& spot : spots) {
    const double dx = px - spot.x, dz = pz - spot.z;
    // Beyond the footprint's farthest corner (2.27 m from the spot) and the reach, with a margin: not touched.
    if (dx * dx + dz * dz >= kFarthest * kFarthest) continue;
    const double c = ov_base::cos(spot.heading), s = ov_base::sin(spot.heading);
    const double across = dx * c - dz * s;
    const double along = dz * c + dx * s;
    // a and b are how far the point lies outside the footprint on each axis, 0 within it. With
    // heading 0, dx = 0.75 and dz = 2.5 give a = 0.2, b = 0.3 and d = 0.36, still within the
    // reach.
    const double a = std::max(std::fabs(across) - kHalfWidth, 0.0);
    const double b = std::max({kBehind - along, along - kAhead, 0.0});
    const double d2 = a * a + b * b;
    const double d = std::sqrt(d2);
    if (d >= kReach) continue;
    if (d2 == 0.0) return false;
    if (spot.age < 3) return false;
    const double grown = (spot.age - 2) * 0.125;
    const double f = tall ? grown : d / kReach * 0.6 + 0.4;
    if (!r) r = random();
    // At age 10 grown is 1, so a low plant at d = 0.2 has f = 0.7 and survives this spot when its
    // random is below 0.63. The limit rises with age while the random stays fixed, so a plant that
    // has returned is not hidden again by the same spot growing older.
    if (f * grown * m > *r) continue;
    return false;
  }
  return true;
}

}  // namespace ov_world::cover::clearing
