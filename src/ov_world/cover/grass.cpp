// The ground-filling stages of a tile: grass blades with a card on every third, tufts on a lattice fixed
// in the world, and the small props of the second class grid (declared in scatter.hpp and tile.hpp).
#include "ov_base/numeric.hpp"
#include "ov_world/cover/calm.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/tile.hpp"

#include <algorithm>
#include <cmath>

namespace ov_world::cover {
namespace {

// Three separate passes append ground cover to state.output. scatter_tufts covers any rectangle in
// chunk coordinates, while grow_grass and place_props take one 16 by 16 tile. All of them derive
// sites and values from keys of world lattice numbers, so neither the order of the passes nor that
// of the tiles changes where a plant stands. Tufts and blades share the vertex tests of
// open_ground_at; props test water and ground class themselves. Each pass rejects a site before
// building its plant, so the output holds finished plants only.
constexpr int kBladesPerTile = 1280;
constexpr double kTuftSpacing = 1.15;

struct PropRow {
  double density;  // props per vertex
  float width_min, width_max, height_min, height_max;
  std::uint8_t variant;  // fixed variant; classes 1 to 4 take theirs from the calm species
};

// Rows by second class 1 to 8 (class 7 grows nothing).
constexpr std::array<PropRow, 8> kPropRows{{
    {0.7, 0.5f, 0.68f, 0.45f, 0.62f, 0},
    {2.6, 0.4f, 0.55f, 0.34f, 0.5f, 0},
    {1.5, 0.45f, 0.6f, 0.45f, 0.65f, 0},
    {0.9, 0.4f, 0.54f, 0.32f, 0.44f, 0},
    {1.4, 0.6f, 0.85f, 0.38f, 0.58f, 5},
    {0.45, 0.75f, 1.05f, 1.1f, 1.7f, 6},
    {0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0},
    {0.4, 0.24f, 0.34f, 0.18f, 0.26f, 7},
}};

// The result is added to kFirstProp when the prop is drawn. It stays within 0 to 4, clear of the
// fixed variants 5 to 7 in the table.
std::uint8_t species_variant(std::uint16_t kind) {
  switch (kind) {
    case kind_of("hawkweed"):
    case kind_of("buttercup"):
      return 0;
    case kind_of("yarrow"):
    case kind_of("cranesbill"):
      return 1;
    case kind_of("clover"):
    case kind_of("oxeyeDaisy"):
      return 2;
    case kind_of("redCampion"):
      return 4;
    default:
      return 3;
  }
}

// The tests of a blade or tuft site at its nearest vertex that both share.
bool open_ground_at(const GroundLayers& layers, const tile::Vertex& g, std::optional<std::uint8_t> g_class) {
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::size_t i = g.index();
  if (layers.crops[i].planted == 1) return false;
  // Snow blocks ground of class 0, and a vertex without a class counts as 0 here.
  if (layers.snow[i] > 0.5f && g_class.value_or(0) == 0) return false;
  const std::optional<float> water = tile::at(terrain.water, i);
  // The self-comparison filters out NaN, so such a vertex counts as dry.
  if (water && *water == *water && *water > terrain.heights[i]) return false;
  return layers.slope[i] < 1.1f;
}

}  // namespace

// Walks the tuft lattice cells that touch the rectangle and gives each at most one tuft. The
// rectangle's end is exclusive.
void scatter_tufts(CoverGrowState& state, int x_start, int z_start, int x_end, int z_end) {
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t t = layers.seed * kPhi;
  const double ox = layers.origin_x, oz = layers.origin_z;
  const auto lattice = [](double v) { return ov_base::saturating_cast<std::int32_t>(std::floor(v / kTuftSpacing)); };
  const std::int32_t i_first = lattice(oz + z_start), i_last = lattice(oz + z_end);
  const std::int32_t j_first = lattice(ox + x_start), j_last = lattice(ox + x_end);
  // The counters are wider than the saturated 32-bit bounds, so the loop still ends when a bound
  // is the largest 32-bit value.
  for (std::int64_t i = i_first; i <= i_last; ++i) {
    for (std::int64_t j = j_first; j <= j_last; ++j) {
      const std::uint32_t key = lattice_key(static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(i));
      // A site keeps to the range 0.15 to 0.85 of its lattice cell, so tufts in neighbouring
      // columns are at least 0.3 * 1.15 = 0.345 apart in x. The next line does the same for z.
      const double wx = (static_cast<double>(j) + 0.15 + 0.7 * unit(key ^ (t + 1058256289u))) * kTuftSpacing;
      const double wz = (static_cast<double>(i) + 0.15 + 0.7 * unit(key ^ (t - 582275246u))) * kTuftSpacing;
      // The first and last lattice cells reach beyond the rectangle. The half-open test leaves
      // those sites to the adjoining rectangle, so none is planted twice.
      if (!(wx >= ox + x_start && wx < ox + x_end && wz >= oz + z_start && wz < oz + z_end)) continue;
      const auto x = static_cast<float>(wx - ox), z = static_cast<float>(wz - oz);
      const tile::Vertex g = tile::nearest_vertex(x, z);
      const std::optional<std::uint8_t> g_class = tile::at(terrain.ground_a, g.index());
      if (g_class.value_or(0) > 1) continue;
      if (!open_ground_at(layers, g, g_class)) continue;
      const WaterTest water = under_water(terrain, x, z);
      if (water.under) continue;
      const double h0 = water.height;
      // A tuft is wide, so the ground is also probed 1.2 away along x and z; a height difference
      // over 0.9 in either direction rejects the site.
      if (std::fabs(chunk_height_at(terrain, x + 1.2f, z) - h0) > 0.9 ||
          std::fabs(chunk_height_at(terrain, x, z + 1.2f) - h0) > 0.9) {
        continue;
      }
      // Scales width and height together, from 0.75 to 1.35; am then varies the height alone.
      const double ag = 0.6 * unit(key ^ (t + 431628980u)) + 0.75;
      const double q = unit(key ^ (t - 1208902555u));
      const double am = 0.4 * q + 0.85;
      CoverPlant tuft;
      tuft.x = x;
      tuft.y = static_cast<float>(h0 - 0.06);
      tuft.z = z;
      tuft.yaw = static_cast<float>(unit(key ^ (t + 2072160515u)) * kTwoPi);
      tuft.width = static_cast<float>(1.7 * ag);
      tuft.height = static_cast<float>(am * 0.4 * ag);
      tuft.shade = layers.region_tint[g.index()][1];
      tuft.draw_kind = kTuft;
      tuft.variant = static_cast<std::uint8_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(q * 4096.0), 255));
      state.output.push_back(tuft);
    }
  }
}

namespace tile {

// Tries a fixed number of blade slots and thins them by a local density, so shade or calm ground
// lowers the count without moving the blades that remain.
void grow_grass(CoverGrowState& state, const Tile& tile) {
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t seed = layers.seed;
  const std::uint32_t h = feature_key(seed, 0x9E3722A7);
  const std::uint32_t dense_a = feature_key(seed, 0xCAD), dense_b = feature_key(seed, 0xCAE);
  const std::uint32_t shade_key = feature_key(seed, 0xCB0);
  const std::uint32_t tx = lattice_i32(std::floor((layers.origin_x + tile.x0) / 16.0));
  const std::uint32_t tz = lattice_i32(std::floor((layers.origin_z + tile.z0) / 16.0));
  for (int i = 0; i < kBladesPerTile; ++i) {
    // 7919 shares no factor with 1280, so the remainder visits all slots of the tile once, in a
    // scattered order: i = 1 gives slot 239. A multiplier with a common factor would repeat keys
    // and stack blades on one spot.
    const std::uint32_t key = lattice_key(1280u * tx + static_cast<std::uint32_t>((7919 * i) % 1280), tz);
    const auto x = static_cast<float>(tile.x0 + 16.0 * unit(key ^ h));
    const auto z = static_cast<float>(tile.z0 + 16.0 * unit(key ^ (h + 849649211u)));
    const Vertex g = nearest_vertex(x, z);
    const double wx = layers.origin_x + x, wz = layers.origin_z + z;
    const std::optional<std::uint8_t> g_class = at(terrain.ground_a, g.index());
    const std::uint8_t cls = g_class.value_or(0);
    // Classes 0 and 1 carry grass, and class 5 does where the conifer value is below 0.5.
    if (cls >= 2 && !(cls == 5 && layers.conifer[g.index()] < 0.5f)) continue;
    if (!open_ground_at(layers, g, g_class)) continue;
    const double m = std::max(static_cast<double>(layers.shade[g.index()]), cls == 5 ? 0.8 : 0.0);
    const double n =
        0.6 * scatter_noise(dense_a, wx / 3.4, wz / 3.4) + 0.4 * scatter_noise(dense_b, wx / 9.0, wz / 9.0);
    const double a = smooth_clamped((n - 0.25) * 2.0) * 0.38 + 0.62;
    const std::string_view ground = ground_kind_name(layers.ground_kind[g.index()]);
    const double r = calm::calm_strength(ground, wx, wz, seed);
    // The chance that a slot keeps its blade. On class 5 m is at least 0.8, so the first factor is
    // at most 0.4; with full calm strength and a = 1 the chance is 0.3.
    const double d = (1.0 - 0.75 * m) * (1.0 - 0.25 * r) * a;
    if (unit(key ^ (h + 1652577181u)) >= d) continue;
    const double yaw = unit(key ^ (h - 896370452u)) * kPi;
    const auto class_7 = [&](double px, double pz) {
      const Vertex v = nearest_vertex(px, pz);
      return at(terrain.ground_a, v.index()) == 7;
    };
    // Looks half a unit to both sides along x and z, with the other coordinate held at the nearest
    // vertex.
    const bool by_path = class_7(static_cast<double>(x) + 0.5, g.z) || class_7(static_cast<double>(x) - 0.5, g.z) ||
                         class_7(g.x, static_cast<double>(z) + 0.5) || class_7(g.x, static_cast<double>(z) - 0.5);
    if (by_path && cls != 1) {
      // The fraction of the multiplied yaw serves as another draw, which leaves about 30 percent
      // of the blades beside class 7.
      const double spin = 997.0 * yaw;
      if (spin - std::floor(spin) > 0.3) continue;
    }
    const double base = (0.5 * unit(key ^ (h + 1699298422u)) + 0.9) * (0.35 * d + 0.85);
    double c = 0.46;
    if (cls == 1 && g_class) {
      // On class 1 the height factor grows with distance from the edge, from 0.3 * 0.46 = 0.138 up
      // to 1.2 away to 0.5 * 0.46 = 0.23 from 3.2 on. Without edge data the full value applies.
      const double t =
          tile.edges
              ? ov_base::clamp((sample_edges(*tile.edges, tile.x0, tile.z0, x, z).distance - 1.2) * 0.5, 0.0, 1.0)
              : 1.0;
      c = (0.2 * smooth(t) + 0.3) * 0.46;
    }
    CoverPlant blade;
    blade.x = x;
    blade.y = static_cast<float>(static_cast<double>(chunk_height_at(terrain, x, z)) - 0.02);
    blade.z = z;
    blade.yaw = static_cast<float>(yaw);
    blade.width = static_cast<float>(1.2 * base);
    const double blade_height = (0.3 * unit(key ^ (h - 1746019663u)) + 0.85) * c * base;
    blade.height = static_cast<float>(blade_height);
    blade.shade = static_cast<float>(scatter_noise(shade_key, wx / 17.0, wz / 17.0) * 0.3 + 0.82 +
                                     (unit(key ^ (h - 46721241u)) - 0.5) * 0.1);
    blade.draw_kind = kGrassBlade;
    blade.variant = variant_byte(unit(key ^ (h - 1792740904u)));
    state.output.push_back(blade);
    // Counts slots rather than surviving blades, so a tile gets at most 427 cards. A card shares
    // its blade's place, yaw, shade and variant and is slightly larger.
    if (i % 3 == 0) {
      CoverPlant card = blade;
      card.width = static_cast<float>(1.3 * base);
      card.height = static_cast<float>(1.05 * blade_height);
      card.draw_kind = kGrassCard;
      state.output.push_back(card);
    }
  }
}

// Sets props around the vertices whose second class has a row, with a count drawn per vertex and a
// place drawn per prop.
void place_props(CoverGrowState& state, const Tile& tile) {
  const GroundLayers& layers = state.layers;
  const chunk_data::ChunkData& terrain = *layers.chunk;
  const std::uint32_t seed = layers.seed;
  const std::uint32_t p = feature_key(seed, 0x51ED27);
  const std::uint32_t moss_noise = feature_key(seed, 0xCAC);
  for (int vz = tile.z0; vz < tile.z0 + 16; ++vz) {
    for (int vx = tile.x0; vx < tile.x0 + 16; ++vx) {
      const auto vertex = static_cast<std::size_t>(vx + 65 * vz);
      const std::optional<std::uint8_t> b = at(terrain.ground_b, vertex);
      // Besides skipping empty classes, this keeps the table index below within its eight rows.
      if (!b || *b < 1 || *b > 8 || *b == 7) continue;
      const PropRow& row = kPropRows[*b - 1];
      const double wx = layers.origin_x + vx, wz = layers.origin_z + vz;
      const std::uint32_t ix = lattice_i32(wx), iz = lattice_i32(wz);
      double expected = row.density;
      calm::CalmPick pick;
      // The pick is filled for classes 1 to 4 alone, which is why the variant choice further down
      // repeats this condition.
      if (*b <= 4) {
        pick = calm::calm_pick(ground_kind_name(layers.ground_kind[vertex]), wx, wz, seed);
        if (pick.tag > 1) continue;
        expected = row.density * pick.strength;
      } else if (*b == 6) {
        // Noise between 0.52 and 0.72 raises the density from 6 percent to all of 0.45, so these
        // props gather in patches with a few strays between.
        expected = row.density *
                   (0.94 * smooth_clamped((scatter_noise(moss_noise, wx / 11.0, wz / 11.0) - 0.52) / 0.2) + 0.06);
      }
      // The whole part is certain and the rest is a chance: 2.6 gives two props, and a third where
      // the draw is below 0.6.
      const double whole = std::floor(expected);
      const auto count =
          static_cast<std::uint32_t>(whole) + (expected - whole > unit(lattice_key(ix, iz) ^ p) ? 1u : 0u);
      for (std::uint32_t k = 0; k < count; ++k) {
        // Eight key slots per vertex keep the props of neighbouring vertices apart as long as the
        // count does not exceed eight.
        const std::uint32_t q = lattice_key(8u * ix + k, iz);
        const auto x = static_cast<float>(vx + unit(q ^ (p - 1640531535u)) - 0.5);
        const auto z = static_cast<float>(vz + unit(q ^ (p + 1013904226u)) - 0.5);
        // Props are centred on their vertex, so one at vertex 0 can land at -0.5. Anything outside
        // the chunk is dropped before the terrain is looked up.
        if (!(x >= 0.0f && x < 64.0f && z >= 0.0f && z < 64.0f)) continue;
        // Drops about a quarter of the props, so a count of 2.6 on average ends near 1.95 before
        // the ground tests.
        if (unit(q ^ (p - 1879881927u)) >= 0.75) continue;
        const WaterTest water = under_water(terrain, x, z);
        if (water.under) continue;
        if (at(terrain.ground_a, nearest_vertex(x, z).index()) == 7) continue;
        std::uint8_t variant = row.variant;
        if (*b <= 4) {
          // With two species picked, about three props in ten take the second one.
          const bool second = pick.tag == 1 && unit(q ^ (p - 626627309u)) < 0.3;
          variant = species_variant(second ? pick.second_kind : pick.first_kind);
        }
        CoverPlant prop;
        prop.x = x;
        prop.y = static_cast<float>(static_cast<double>(water.height) - 0.03);
        prop.z = z;
        prop.yaw = static_cast<float>(unit(q ^ (p - 1253254618u)) * kTwoPi);
        prop.width = static_cast<float>(unit(q ^ (p + 2027808452u)) * (row.width_max - row.width_min) + row.width_min);
        prop.height =
            static_cast<float>(unit(q ^ (p + 387276917u)) * (row.height_max - row.height_min) + row.height_min);
        prop.shade = static_cast<float>(unit(q ^ (p + 1401181143u)) * 0.26 + 0.82);
        prop.draw_kind = static_cast<std::uint16_t>(kFirstProp + variant);
        prop.variant = variant_byte(unit(q ^ (p - 239350392u)));
        state.output.push_back(prop);
      }
    }
  }
}

}  // namespace tile
}  // namespace ov_world::cover
