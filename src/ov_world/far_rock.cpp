#include "ov_world/far_rock.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/inflate.hpp"
#include "ov_world/internal/far_levels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_world::far_rock {
namespace {

// Grid coordinates of a world point, clamped to [0, side − 1] (NaN stays NaN).
std::array<double, 2> grid_point(const FarRockTile& tile, double x, double z) {
  const double last = static_cast<double>(tile.side - 1);
  return {ov_base::clamp((x - tile.origin[0]) * 0.25, 0.0, last),
          ov_base::clamp((z - tile.origin[1]) * 0.25, 0.0, last)};
}

// Stops the program unless the tile has a whole grid of at least 2 × 2 points in `list`.
template <class List>
void require_whole(const FarRockTile& tile, const List& list) {
  // side × side compared without overflow: a list of side × side entries has size / side ≥ side.
  if (tile.side < 2 || list.size() / tile.side < tile.side) {
    ov_base::fatal("far rock tile of side {} with {} entries", tile.side, list.size());
  }
}

}  // namespace

double height_at(const FarRockTile& tile, double x, double z) {
  require_whole(tile, tile.heights);
  const auto [u, v] = grid_point(tile, x, z);
  const std::uint64_t c = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(u)), tile.side - 2);
  const std::uint64_t r = std::min(ov_base::saturating_cast<std::uint64_t>(std::floor(v)), tile.side - 2);
  const std::uint64_t row = tile.side * r;
  const double h00 = tile.heights[c + row];
  const double h10 = tile.heights[c + 1 + row];
  const double h01 = tile.heights[c + row + tile.side];
  const double h11 = tile.heights[c + 1 + row + tile.side];
  const double fu = u - static_cast<double>(c);
  const double a = h00 + (h10 - h00) * fu;
  const double b = h01 + (h11 - h01) * fu;
  return a + (b - a) * (v - static_cast<double>(r));
}

std::uint8_t class_at(const FarRockTile& tile, double x, double z) {
  require_whole(tile, tile.kinds);
  const auto [u, v] = grid_point(tile, x, z);
  // The point at the cell's low corner, as the height's cell is found: the kind a cliff reads is that of the
  // cell it stands in, not of whichever corner lies nearest.
  const std::uint64_t c = ov_base::saturating_cast<std::uint64_t>(std::floor(u));
  const std::uint64_t r = ov_base::saturating_cast<std::uint64_t>(std::floor(v));
  return tile.kinds[c + tile.side * r];
}

}  // namespace ov_world::far_rock

namespace ov_world::far_rock {
namespace {

constexpr std::size_t kRockHeaderBytes = 32;
constexpr std::uint16_t kRockSpacing = 4;

}  // namespace

std::optional<double> rock_slope_limit(std::uint8_t kind) {
  switch (kind) {
    case 4:
    case 9:
    case 10:
      return 1.0;
    case 8:
      return 1.2;
    case 7:
    case 16:
      return std::nullopt;
    default:
      return 1.5;
  }
}

std::expected<FarRockTile, std::string> read_far_rock(std::span<const std::uint8_t> file) {
  if (file.size() < kRockHeaderBytes) {
    return std::unexpected(fmt::format("{} bytes: shorter than a header", file.size()));
  }
  const std::uint8_t* h = file.data();
  if (h[0] != 'O' || h[1] != 'V' || h[2] != 'R' || h[3] != 'K') return std::unexpected("not a rock tile (no OVRK)");
  if (const std::uint16_t version = ov_base::load_u16le(h + 4); version != 1) {
    return std::unexpected(fmt::format("rock tile version {}; this engine reads 1", version));
  }
  if (const std::uint16_t spacing = ov_base::load_u16le(h + 6); spacing != kRockSpacing) {
    return std::unexpected(fmt::format("points {} m apart; expected {}", spacing, kRockSpacing));
  }
  FarRockTile tile;
  tile.origin = {ov_base::load_le<std::int32_t>(h + 8), ov_base::load_le<std::int32_t>(h + 12)};
  tile.side = ov_base::load_u32le(h + 16);
  if (tile.side > kMaxRockSide) {
    return std::unexpected(fmt::format("{} points a side", tile.side));
  }
  const float lowest = ov_base::load_le<float>(h + 20);
  const float highest = ov_base::load_le<float>(h + 24);
  const std::uint64_t body_size = ov_base::load_u32le(h + 28);
  const std::uint64_t points = tile.side * tile.side;  // at most 2^24
  if (body_size != 3 * points) {
    return std::unexpected(fmt::format("body of {} bytes for {} points", body_size, points));
  }
  auto body = ov_platform::inflate::inflate_raw(file.subspan(kRockHeaderBytes), body_size);
  if (!body) return std::unexpected("inflating: " + body.error());
  if (body->size() != body_size) {
    return std::unexpected(fmt::format("body is {} bytes, expected {}", body->size(), body_size));
  }
  internal::decode_far_levels(*body, tile.side, tile.side, lowest, highest, tile.heights);
  tile.kinds.assign(body->begin() + static_cast<std::ptrdiff_t>(2 * points), body->end());
  tile.build_steep_mask();
  return tile;
}

void FarRockTile::build_steep_mask() {
  steep.assign(256, 0);
  if (side < 3 || heights.size() / side < side || kinds.size() / side < side) return;
  const auto h = [&](std::uint64_t c, std::uint64_t r) { return static_cast<double>(heights[c + side * r]); };
  for (std::uint64_t r = 1; r + 1 < side; ++r) {
    for (std::uint64_t c = 1; c + 1 < side; ++c) {
      const std::optional<double> limit = rock_slope_limit(kinds[c + side * r]);
      if (!limit) continue;
      const double gx = (h(c + 1, r) - h(c - 1, r)) * 0.125;
      const double gz = (h(c, r + 1) - h(c, r - 1)) * 0.125;
      if (std::hypot(gx, gz) <= *limit) continue;  // a NaN slope counts as steep
      // The mask starts four points (16 m) inside the grid, so a point marks the chunks of its neighbours.
      for (std::uint64_t row = r - 1; row <= r + 1; ++row) {
        for (std::uint64_t column = c - 1; column <= c + 1; ++column) {
          if (column < 4 || row < 4) continue;
          const std::uint64_t a = column - 4;
          const std::uint64_t b = row - 4;
          if (a < 256 && b < 256) steep[a / 16 + 16 * (b / 16)] = 1;
        }
      }
    }
  }
}

std::uint8_t FarRockTile::steep_at(std::int32_t i, std::int32_t j) const {
  // origin + 16 is formed in 32 bits, as the baking tools do; it wraps rather than overflowing.
  const auto inset = [](std::int32_t o) {
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(o) + 16u));
  };
  const double a = std::floor((static_cast<double>(i) * 64.0 - inset(origin[0])) / 64.0);
  const double b = std::floor((static_cast<double>(j) * 64.0 - inset(origin[1])) / 64.0);
  if (!(a >= 0 && a <= 15 && b >= 0 && b <= 15)) return 0;
  const auto index = static_cast<std::size_t>(a + 16 * b);
  return index < steep.size() ? steep[index] : 0;
}

}  // namespace ov_world::far_rock
