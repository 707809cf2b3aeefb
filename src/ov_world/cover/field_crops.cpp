// The field crop stage of a tile: crops in rows along each field's direction, hay scattered, the border on
// the half-way line of the bilinear membership, thinning towards the edge and lodged grain (declared in
// tile.hpp).
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/tile.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::cover::tile {
namespace {

// Plants the crops of one 16 by 16 tile, cell by cell. plant_crops collects the distinct crops at
// a cell's four corners and gets candidates for each, from row_candidates if the crop has a row
// spacing and from scattered_candidates otherwise. Both fill the same list, and one shared path
// then tests membership and water, shapes the plant and appends it to state.output. Candidates and
// noise depend on world coordinates and the seed, so rows and patches run on across cell and tile
// borders.
constexpr std::uint32_t kScatteredCropSalt = 0x481851A9;

// A crop without an entry in the table below is scattered instead of set in rows.
struct RowSpacing {
  std::uint16_t kind;
  double across;  // metres between rows
  double along;   // metres between plants of a row
  // Turns on the stronger lean and the flattened patches in plant_crops.
  bool lodges;
};

constexpr std::array<RowSpacing, 7> kRowSpacings{{
    {kind_of("rye"), 0.3, 0.26, true},
    {kind_of("barley"), 0.3, 0.26, true},
    {kind_of("oats"), 0.32, 0.28, true},
    {kind_of("flax"), 0.45, 0.4, false},
    {kind_of("turnip"), 0.6, 0.5, false},
    {kind_of("stubble"), 0.5, 0.45, false},
    {kind_of("cabbage"), 0.7, 0.6, false},
}};

// One key per feature keeps the noises independent of each other. The exception is height_tilt,
// whose single noise value drives both height and tilt.
struct CropSeeds {
  std::uint32_t thinning, variation, height_tilt, shade, wind, lean, lodging, lodging_turn;
  explicit CropSeeds(std::uint32_t s)
      : thinning(feature_key(s, 0x58CF)),
        variation(feature_key(s, 0x5E02)),
        height_tilt(feature_key(s, 0x5E32)),
        shade(feature_key(s, 0x5E22)),
        wind(feature_key(s, 0x5E52)),
        lean(feature_key(s, 0x5E42)),
        lodging(feature_key(s, 0x5E72)),
        lodging_turn(feature_key(s, 0x5E62)) {}
};

// A plant candidate: its world point and the hash its plant values come from.
struct CropCandidate {
  double x;
  double z;
  std::uint32_t hash;  // q of a row plant, eH of a scattered one
  std::uint32_t salt;  // fs for a row plant (values U(q ^ (fs + o))); the cell key for a scattered one
  bool in_row;
  // The two kinds add the offset on different sides of the xor, so the branches are not
  // interchangeable: swapping them would change the values of existing plants.
  double value(std::uint32_t offset) const {
    return in_row ? unit(hash ^ (salt + offset)) : unit((hash + offset) ^ salt);
  }
};

struct Field {
  std::uint16_t crop;
  // Direction of the rows. It must have length 1, because row_candidates projects onto it and back
  // without normalising.
  std::array<double, 2> rows;
};

// Finds the row plants inside one unit cell. The cell's corners are turned into row coordinates, u
// along the row and v across it, which bounds the row and plant numbers to try; each resulting
// point is turned back and tested against the cell.
void row_candidates(const RowSpacing& spacing, const Field& field, std::uint32_t fs, double wx, double wz,
                    std::vector<CropCandidate>& out) {
  const double dx = field.rows[0], dz = field.rows[1];
  double vmin = 1e300, vmax = -1e300, umin = 1e300, umax = -1e300;
  for (const auto& [cx, cz] :
       std::array<std::array<double, 2>, 4>{{{wx, wz}, {wx + 1, wz}, {wx, wz + 1}, {wx + 1, wz + 1}}}) {
    const double v = dx * cz - dz * cx, u = dx * cx + dz * cz;
    vmin = std::min(vmin, v), vmax = std::max(vmax, v), umin = std::min(umin, u), umax = std::max(umax, u);
  }
  const double h = spacing.across, g = spacing.along;
  // Row and plant numbers are taken in 64 bits so that the margins of one never wrap, even at the world's
  // far edge; the key takes their low 32 bits.
  const auto k_first = ov_base::saturating_cast<std::int64_t>(std::floor(vmin / h)) - 1;
  // With 0.3 between rows and v from 10 to 11, the rows tried are 32 to 38. The margin takes in
  // plants whose offset carries them over the cell border.
  const auto k_last = ov_base::saturating_cast<std::int64_t>(std::ceil(vmax / h)) + 1;
  const auto l_first = ov_base::saturating_cast<std::int64_t>(std::floor(umin / g)) - 1;
  const auto l_last = ov_base::saturating_cast<std::int64_t>(std::ceil(umax / g)) + 1;
  for (std::int64_t k = k_first; k <= k_last; ++k) {
    for (std::int64_t l = l_first; l <= l_last; ++l) {
      const std::uint32_t q = lattice_key(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(l));
      // The position is still unknown here; this temporary exists so that value() can be used for
      // the draws that decide it.
      const CropCandidate c{0.0, 0.0, q, fs, true};
      // A row plant takes its gap and its offset across the row from the jitter offsets of a scattered one.
      if (c.value(candidate_offset::kJitterZ) < 0.04) continue;
      const double v = (c.value(candidate_offset::kJitterX) - 0.5) * h * 0.16 + static_cast<double>(k) * h;
      // Along the row a plant shifts by up to a quarter of the spacing either way, across it by up
      // to 8 percent. For rye that is 0.065 and 0.024.
      const double u = (unit(q ^ fs) - 0.5) * g * 0.5 + static_cast<double>(l) * g;
      const double x = u * dx - v * dz, z = u * dz + v * dx;
      // The half-open test gives a point on a shared border to one cell. Neighbouring cells try
      // the same row plants, so without it they would be planted twice.
      if (wx <= x && x < wx + 1 && wz <= z && z < wz + 1) out.push_back({x, z, q, fs, true});
    }
  }
}

void scattered_candidates(std::uint16_t crop, std::uint32_t seed, double wx, double wz, std::uint32_t ck,
                          std::vector<CropCandidate>& out) {
  const double density = plant_kind(crop).density;
  const std::int32_t n = ov_base::saturating_cast<std::int32_t>(std::ceil(density));
  for (std::int32_t c = 0; c < n; ++c) {
    const auto i = static_cast<std::uint32_t>(c);
    const std::uint32_t eh = candidate_hash(i, crop, seed, kScatteredCropSalt);
    const double whole = std::floor(density);
    // A density of 2.4 keeps candidates 0 and 1 in all cells and candidate 2 where its draw is
    // below 0.4.
    if (!(static_cast<double>(i) < whole || density - whole > unit(eh ^ ck))) continue;
    out.push_back({wx + unit((eh + candidate_offset::kJitterX) ^ ck), wz + unit((eh + candidate_offset::kJitterZ) ^ ck),
                   eh, ck, false});
  }
}

}  // namespace

void plant_crops(CoverGrowState& state, const Tile& tile) {
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t seed = layers.seed;
  const CropSeeds seeds(seed);
  std::vector<CropCandidate> candidates;
  for (int z = tile.z0; z < tile.z0 + 16; ++z) {
    for (int x = tile.x0; x < tile.x0 + 16; ++x) {
      const double wx = layers.origin_x + x, wz = layers.origin_z + z;
      // The corner order has to match blend below: first the two corners at z, then the two at z +
      // 1, with x rising in both pairs.
      const std::array<std::size_t, 4> corners{
          static_cast<std::size_t>(x + 65 * z), static_cast<std::size_t>(x + 1 + 65 * z),
          static_cast<std::size_t>(x + 65 * (z + 1)), static_cast<std::size_t>(x + 1 + 65 * (z + 1))};
      std::array<Field, 4> fields{};
      std::size_t field_count = 0;
      for (std::size_t corner : corners) {
        const CropCell& cell = layers.crops[corner];
        if (cell.planted != 1) continue;
        const auto crop = static_cast<std::uint16_t>(std::min<std::uint64_t>(cell.crop, kPlantKindCount - 1));
        // A crop is taken once per cell, with the row direction of the first corner that has it. A
        // second entry would plant the cell twice.
        if (std::any_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(field_count),
                        [&](const Field& f) { return f.crop == crop; })) {
          continue;
        }
        fields[field_count++] = {crop, cell.rows};
      }
      const std::uint32_t ck = lattice_key(static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(wx)),
                                           static_cast<std::uint32_t>(ov_base::saturating_cast<std::int32_t>(wz)));
      for (std::size_t fi = 0; fi < field_count; ++fi) {
        const Field& field = fields[fi];
        const std::uint16_t crop = field.crop;
        const PlantKind& row_k = plant_kind(crop);
        candidates.clear();
        const auto spacing =
            std::find_if(kRowSpacings.begin(), kRowSpacings.end(), [&](const RowSpacing& s) { return s.kind == crop; });
        if (spacing != kRowSpacings.end()) {
          // The salt depends on crop and seed but not on the cell, so neighbouring cells agree
          // about each plant of a row that crosses them.
          row_candidates(*spacing, field, ((crop * kPsi) ^ (seed ^ 0x7A6707u)) * kPhi, wx, wz, candidates);
        } else {
          scattered_candidates(crop, seed, wx, wz, ck, candidates);
        }
        const bool lodges = spacing != kRowSpacings.end() && spacing->lodges;
        std::array<double, 4> member{};
        std::array<double, 4> edge{};
        for (std::size_t c = 0; c < 4; ++c) {
          const CropCell& cell = layers.crops[corners[c]];
          if (cell.planted == 1 && cell.crop == crop) {
            member[c] = 1.0;
            edge[c] = cell.edge;
          }
        }
        for (const CropCandidate& cand : candidates) {
          const double fx = cand.x - wx, fz = cand.z - wz;
          const auto blend = [&](const std::array<double, 4>& v) {
            const double bottom = v[0] + (v[1] - v[0]) * fx;
            const double top = v[2] + (v[3] - v[2]) * fx;
            return bottom + (top - bottom) * fz;
          };
          // If just the two corners at x are planted, the blend is 1 - fx and plants stand up to
          // fx = 0.5. With a single planted corner the border curves around it.
          if (!(blend(member) >= 0.5)) continue;
          const double g_edge = blend(edge);
          // The origin is subtracted in double before narrowing, so places far from the world's
          // origin keep their precision.
          const auto xl = static_cast<float>(cand.x - layers.origin_x);
          const auto zl = static_cast<float>(cand.z - layers.origin_z);
          const WaterTest water = under_water(terrain, xl, zl);
          if (water.under) continue;
          const double f = cand.value(candidate_offset::kSize), f2 = cand.value(candidate_offset::kHeight);
          double width = (row_k.width_max - row_k.width_min) * f + row_k.width_min;
          double height = (0.5 * f2 + 0.5 * f) * (row_k.height_max - row_k.height_min) + row_k.height_min;
          const double X = cand.x, Z = cand.z;
          const double v =
              unit(lattice_key(lattice_i32(std::floor(7.0 * X)), lattice_i32(std::floor(7.0 * Z))) ^ seeds.thinning);
          // The draw moves the edge value by up to 0.45 either way, which frays the border. With
          // an edge value of 0.5 and v = 0.2, reach is 0.23 and the plant is dropped; with v = 0.6
          // it is 0.59 and the plant stays, but smaller.
          const double reach = (v - 0.5) * 0.9 + g_edge;
          if (reach < 1.8) {
            if (v < 0.45 && reach < 0.45) continue;
            // The argument reaches 1 at reach 1.8, where this branch ends, so sizes join the open
            // field without a step.
            const double a = smooth_clamped((reach + 0.2) * 0.5);
            height *= 0.7 * a + 0.3;
            width *= 0.35 * a + 0.65;
          }
          const double w =
              unit(lattice_key(lattice_i32(std::floor(11.0 * X)), lattice_i32(std::floor(11.0 * Z))) ^ seeds.variation);
          const double nh = scatter_noise(seeds.height_tilt, X / 5.5, Z / 5.5);
          height *= (0.42 * w + 0.78) * (0.34 * nh + 0.82);
          const double shade = (cand.value(candidate_offset::kShade) * 0.26 + 0.84) *
                               (scatter_noise(seeds.shade, X / 11.0, Z / 11.0) * 0.14 + 0.93);
          // Where the height noise is above 0.5 the centre of the tilt goes negative, below 0.5
          // positive, so tilt and height vary together.
          const double tilt =
              ov_base::clamp((cand.value(candidate_offset::kTilt) - 0.5) * 0.12 + 0.04 - 0.08 * nh, -0.15, 0.15);
          const double lean_noise = scatter_noise(seeds.lean, X / 8.0, Z / 8.0);
          double amount = (w - 0.5) * 0.05 + (lodges ? lean_noise * 0.16 + 0.07 : lean_noise * 0.06 + 0.035);
          double theta = scatter_noise(seeds.wind, X / 380.0, Z / 380.0) * kTwoPi;
          if (lodges) {
            const double lodged = scatter_noise(seeds.lodging, X / 6.5 + 0.3, Z / 6.5 + 0.7);
            const double c = smooth_clamped((lodged - 0.7) / 0.1);
            if (c > 0.0) {
              height *= 1.0 - 0.12 * c;
              // Moves the lean towards 0.4 * w + 1.0 as the patch strengthens. With w = 0.5, a
              // lean of 0.1 and c = 0.5 it becomes 0.1 + 1.1 * 0.5 = 0.65. Targets above 1.2 are
              // cut by the cap further down.
              amount = amount + (0.4 * w + 1.0 - amount) * c;
              theta = theta + (scatter_noise(seeds.lodging_turn, X / 2.2, Z / 2.2) - 0.5) * 3.0 * c;
            }
          }
          CoverPlant plant;
          if (row_k.flat != 0) {
            plant.lean = ground_normal(terrain, xl, zl);
          } else {
            const double len = std::min(amount, 1.2);
            plant.lean = {static_cast<float>(ov_base::cos(theta) * len), static_cast<float>(ov_base::sin(theta) * len)};
          }
          plant.x = xl;
          plant.y = static_cast<float>(static_cast<double>(water.height) - 0.03);
          plant.z = zl;
          // Turns the plant to its row, with up to 0.15 radians of variation either way.
          plant.yaw = static_cast<float>((cand.value(candidate_offset::kYaw) - 0.5) * 0.3 -
                                         ov_base::atan2(field.rows[1], field.rows[0]));
          plant.width = static_cast<float>(width);
          plant.height = static_cast<float>(height);
          plant.shade = static_cast<float>(shade);
          plant.tilt = static_cast<float>(tilt);
          plant.draw_kind = crop;
          plant.variant = variant_byte(cand.value(candidate_offset::kVariant));
          state.output.push_back(plant);
        }
      }
    }
  }
}

}  // namespace ov_world::cover::tile
