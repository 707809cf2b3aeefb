/*
 * Turns a chunk's plants into compact instance records, grouped in runs of one draw kind.
 * `pack_cover_chunk` filters the plants in their given order, hands each one it keeps to
 * `pack_inst`, and extends the runs and height bounds as it goes. The rounding helpers map NaN to
 * 0 before any cast, because converting NaN to an integer is undefined.
 */
#include "ov_app/present/ground/cover_pack.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/weights.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace ov_app::cover {
namespace {

constexpr double kTurn = 6.283185307179586;

// A width of 4 m arrives as 0.5, becomes 32767.5 and rounds to 32768.
std::uint16_t unorm16(double v) {
  return static_cast<std::uint16_t>(ov_base::round_half_away(std::clamp(v != v ? 0.0 : v, 0.0, 1.0) * 65535.0));
}

std::uint8_t byte_of(double v) {
  return static_cast<std::uint8_t>(std::clamp(v != v ? 0.0 : ov_base::round_half_away(v), 0.0, 255.0));
}

// The range is symmetric: −1 and below give −32767, so −32768 does not occur.
std::int16_t snorm16(double v) {
  if (v > 1.0) return 32767;
  const double r = ov_base::round_half_away(std::max(v != v ? 0.0 : v, -1.0) * 32767.0);
  return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// Whether any clearing lies within 3.2 m of the chunk's square on both axes.
bool clearing_near(std::span<const ov_world::cover::clearing::ClearSpot> clears, ov_world::ChunkCoord c) {
  // A coarse test for the whole chunk, which spares the check per plant when no clearing is close.
  // A spot at x = 10 reaches to 13.2, so a chunk that starts at x = 128 is not near it.
  return std::any_of(clears.begin(), clears.end(), [&](const auto& s) {
    return s.x - 3.2 < c.origin_x() + 64.0 && c.origin_x() <= s.x + 3.2 && s.z - 3.2 < c.origin_z() + 64.0 &&
           c.origin_z() <= s.z + 3.2;
  });
}

}  // namespace

std::uint8_t yaw_byte(float yaw) {
  // The fraction of the turns, as fmod(q, 1) gives it (exactly: q less its whole part); from 2^52 on every
  // double is whole, and an infinite or NaN share reads as 0.
  const double q = static_cast<double>(yaw) / kTurn;
  // The cast truncates toward zero and is defined only within the range of int64, hence the
  // bounds; NaN fails both comparisons.
  double f = q < 4503599627370496.0 && q > -4503599627370496.0 ? q - static_cast<double>(static_cast<std::int64_t>(q)) : 0.0;
  if (f < 0.0) f += 1.0;
  // A tiny negative fraction plus 1 can round to exactly 1.0, which would give 256; the minimum
  // holds it at 255.
  return static_cast<std::uint8_t>(std::min(255.0, std::floor(f * 256.0)));
}

ov_render::cover::Inst pack_inst(const ov_world::cover::CoverPlant& p) {
  ov_render::cover::Inst inst;
  inst.pos = {p.x, p.y, p.z};
  inst.size = {unorm16(static_cast<double>(p.width) / 8.0), unorm16(static_cast<double>(p.height) / 8.0)};
  // The factor 170 is 255 / 1.5, so a shade of 1 gives 170 and 1.5 or more gives 255. A tilt of 0
  // gives 127.5, rounded to 128.
  inst.look = {yaw_byte(p.yaw), p.variant, byte_of(static_cast<double>(p.shade) * 170.0),
               byte_of((static_cast<double>(p.tilt) + 0.5) * 255.0)};
  inst.lean = {snorm16(p.lean[0]), snorm16(p.lean[1])};
  const double under = std::clamp(p.wood_shade != p.wood_shade ? 0.0 : static_cast<double>(p.wood_shade), 0.0, 1.0);
  inst.under = {static_cast<std::uint8_t>(ov_base::round_half_away(under * 255.0)), 0, 0, 0};
  return inst;
}

const std::array<std::uint16_t, 3>& stone_kind_ids() {
  static const std::array<std::uint16_t, 3> ids = [] {
    const auto& names = ov_world::cover::weights::plant_tables().names;
    std::array<std::uint16_t, 3> out{};
    const std::array<std::string_view, 3> stones{"setStone", "mossyStone", "lichenStone"};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto found = names.find(stones[k]);
      // A missing name stops the program at the first call, as the list is built then and kept.
      if (found == names.end()) ov_base::fatal("a stone kind of the cover's tables");
      out[k] = found->second;
    }
    return out;
  }();
  return ids;
}

PackedChunk pack_cover_chunk(std::span<const ov_world::cover::CoverPlant> plants,
                             std::span<const std::uint8_t> kind_states,
                             std::span<const ov_world::cover::clearing::ClearSpot> clears, ov_world::ChunkCoord coord) {
  PackedChunk out;
  const bool near = clearing_near(clears, coord);
  const auto& stones = stone_kind_ids();
  float low = std::numeric_limits<float>::infinity(), high = -std::numeric_limits<float>::infinity();
  for (const ov_world::cover::CoverPlant& p : plants) {
    // Must come before the lookup below, which has no bounds check of its own.
    if (p.draw_kind >= kind_states.size()) ov_base::fatal(fmt::format("cover kind {} without a state", p.draw_kind));
    if (kind_states[p.draw_kind] != kKindUploaded) continue;
    if (p.draw_kind == stones[0] || p.draw_kind == stones[1] || p.draw_kind == stones[2]) continue;
    if (near && !ov_world::cover::clearing::keeps_plant(clears, coord.i, coord.j, p)) continue;
    const auto index = static_cast<std::uint32_t>(out.instances.size());
    out.instances.push_back(pack_inst(p));
    // Plants that were skipped do not break a run, as only kept ones are compared. Kept kinds 1,
    // 2, 1, 1 give the runs [0, 1), [1, 2) and [2, 4).
    if (out.runs.empty() || out.runs.back().kind != p.draw_kind) {
      out.runs.push_back({index, p.draw_kind, index + 1});
    } else {
      out.runs.back().end = index + 1;
    }
    // False only for NaN; such a plant is still drawn but leaves the bounds alone.
    if (p.y == p.y) {
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
  }
  // With no usable height `low` is still above `high`, and both bounds stay 0.
  if (low <= high) {
    out.lowest = low - 0.5f;
    out.highest = high + 3.0f;
  }
  return out;
}

}  // namespace ov_app::cover
