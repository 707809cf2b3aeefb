/*
 * Gives each ground point its crop and then corrects the distances to the crop's edge. The first
 * step is a pure function of world position, ground class, region flag and seed: hashes of the
 * field cell and band pick the row direction and the crop, so no state passes between points. The
 * second step needs the whole chunk filled in, because it looks at the ground classes around each
 * planted cell. It tells plain crop ground from striped fields only by the kNoEdge value left by
 * the first.
 */
#include "ov_world/cover/crop_fields.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/plant_kinds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace ov_world::cover {
namespace {

constexpr double kFieldSide = 72.0;  // metres of a field cell
constexpr double kBandWidth = 9.0;   // metres of a crop band
constexpr double kPathWidth = 2.0;   // metres of the path on a field cell's near sides
constexpr double kNoEdge = 99.0;     // the edge of plain crop ground before the edge pass

constexpr std::array<std::array<double, 2>, 4> kRowDirections{
    {{0.98, 0.199}, {-0.199, 0.98}, {0.891, 0.454}, {-0.454, 0.891}}};

struct CropWeight {
  std::uint16_t kind;
  double weight;
};

constexpr std::array<CropWeight, 8> kFieldCrops{{{kind_of("barley"), 0.3},
                                                 {kind_of("oats"), 0.16},
                                                 {kind_of("rye"), 0.14},
                                                 {kind_of("hay"), 0.16},
                                                 {kind_of("turnip"), 0.08},
                                                 {kind_of("stubble"), 0.08},
                                                 {kind_of("flax"), 0.05},
                                                 {kind_of("cabbage"), 0.03}}};
constexpr std::array<CropWeight, 3> kGrainGround{
    {{kind_of("barley"), 0.3}, {kind_of("oats"), 0.16}, {kind_of("rye"), 0.14}}};
constexpr std::array<CropWeight, 4> kRootGround{
    {{kind_of("turnip"), 0.08}, {kind_of("cabbage"), 0.03}, {kind_of("flax"), 0.05}, {kind_of("stubble"), 0.08}}};

// Walks the entries subtracting weights from p × total; the first entry that brings it to 0 or below wins,
// the first entry when rounding leaves none.
template <std::size_t N>
std::uint16_t weighted_crop(const std::array<CropWeight, N>& table, double total, double p) {
  double q = p * total;
  for (const CropWeight& entry : table) {
    q -= entry.weight;
    if (q <= 0.0) return entry.kind;
  }
  return table.front().kind;
}

double crop_unit(std::uint32_t h) { return static_cast<double>(weight_mix(h)) / 4294967296.0; }

}  // namespace

CropCell crop_at(double x, double z, std::uint8_t ground_class, bool in_fields, std::uint32_t seed) {
  // Plain crop ground is planted whether or not the point lies in the fields region; classes 7 and
  // 16 stay unplanted even inside it.
  const bool plain = ground_class == 13 || ground_class == 14 || ground_class == 17;
  if (!plain && (ground_class == 7 || ground_class == 16 || !in_fields)) return {};
  const std::uint32_t base = seed * kLatticeA;
  const std::uint32_t cx = lattice_i32(std::floor(x / kFieldSide));
  const std::uint32_t cz = lattice_i32(std::floor(z / kFieldSide));
  const double pick_row = crop_unit((cx * 0x165667B1u) ^ (cz * 0x27D4EB2Fu) ^ (base - 96262611u));
  const auto k = static_cast<std::size_t>(ov_base::saturating_cast<std::uint32_t>(std::floor(pick_row * 4.0)) % 4u);
  const auto& d = kRowDirections[k];
  // Measures across the rows in units of bands: moving along d leaves s unchanged, so a band runs
  // parallel to its rows.
  const double s = (z * d[0] - x * d[1]) / kBandWidth;
  const std::uint32_t band = lattice_i32(std::floor(s));
  // The field cell is hashed along with the band, so the same band number can bear another crop in
  // the next field.
  const double p = crop_unit(((cx * 131u + cz) * 0x27D4EB2Fu) ^ (base + 572002650u) ^ (band * 0x165667B1u));

  CropCell cell;
  cell.planted = 1;
  cell.rows = d;
  if (plain) {
    if (ground_class == 17) {
      cell.crop = kind_of("hay");
    } else if (ground_class == 14) {
      cell.crop = weighted_crop(kGrainGround, 0.6, p);
    } else {
      cell.crop = weighted_crop(kRootGround, 0.24, p);
    }
    cell.edge = kNoEdge;
    return cell;
  }
  const double f = s - std::floor(s);
  // The cell index is held as unsigned for the wrapping hash products, and the cast to int32
  // brings back its sign. For x = -10 the cell is -1 and xin is 62, not a huge number.
  const double xin = x - static_cast<double>(static_cast<std::int32_t>(cx)) * kFieldSide;
  const double zin = z - static_cast<double>(static_cast<std::int32_t>(cz)) * kFieldSide;
  // Besides the paths, 6% of 9 m, or 0.54 m, stays bare on either side of each band border.
  if (f < 0.06 || zin < kPathWidth || xin < kPathWidth || f > 0.94) return {};
  cell.crop = weighted_crop(kFieldCrops, 1.0, p);
  // With xin = 10, zin = 30 and f = 0.25 the edge is min(8, 2.25, 28) = 2.25. The band term never
  // exceeds 4.5, which keeps striped cells well below kNoEdge.
  cell.edge = std::min({xin - kPathWidth, kBandWidth * std::min(f, 1.0 - f), zin - kPathWidth});
  return cell;
}

void crop_edges(std::span<CropCell> crops, std::span<const std::uint8_t> ground_class) {
  const auto class_at = [&](std::size_t index) -> std::optional<std::uint8_t> {
    if (index < ground_class.size()) return ground_class[index];
    return std::nullopt;
  };
  const auto side = static_cast<int>(kLayerSide);
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      CropCell& cell = crops[static_cast<std::size_t>(c + side * r)];
      if (cell.planted != 1) continue;
      const std::uint8_t own = class_at(static_cast<std::size_t>(c + side * r)).value_or(0);
      // Has to be read before the edge is overwritten below. Neighbours' edges are not consulted,
      // so the order in which cells are visited does not matter.
      const bool plain = cell.edge >= kNoEdge;
      float m = 3.0f;
      for (int dr = -3; dr <= 3; ++dr) {
        for (int dc = -3; dc <= 3; ++dc) {
          const int cc = c + dc, rr = r + dr;
          // The window is cut off at the chunk's border, so a differing class just across it has
          // no effect here.
          if (cc < 0 || cc >= side || rr < 0 || rr >= side) continue;
          const std::optional<std::uint8_t> g = class_at(static_cast<std::size_t>(cc + side * rr));
          // A missing class counts as 0 for plain ground but never as a path for striped fields.
          const bool counts = plain ? g.value_or(0) != own : (g && (*g == 16 || *g == 7));
          if (counts) m = std::min(m, std::sqrt(static_cast<float>(dc * dc + dr * dr)));
        }
      }
      // Plain ground always trades kNoEdge for a real distance: 2.5 when nothing differs nearby,
      // about 0.91 beside a diagonal neighbour.
      if (plain) {
        cell.edge = static_cast<double>(m) - 0.5;
      } else if (m < 3.0f) {
        cell.edge = std::min(cell.edge, static_cast<double>(m) - 0.5);
      }
    }
  }
}

}  // namespace ov_world::cover
