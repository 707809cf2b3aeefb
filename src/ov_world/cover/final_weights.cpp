// The final plant weights: the base weights reshaped by litter, grass and mushroom terms, the calm
// patches, heath patches and the gates (declared in weights.hpp).
#include "ov_base/numeric.hpp"
#include "ov_world/cover/calm.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>

namespace ov_world::cover::weights {
namespace {

// "To raise k to y" of the final weights: w[k] = y when w[k] < y (a NaN on either side leaves it).
void lift(std::span<double, kPlantKindCount> w, std::uint16_t k, double y) {
  if (w[k] < y) w[k] = y;
}

// A kind listed twice counts twice, and the kinds must be valid indices into w.
double sum_of(std::span<const double, kPlantKindCount> w, const std::vector<std::uint16_t>& kinds) {
  double sum = 0.0;
  for (std::uint16_t k : kinds) sum += w[k];
  return sum;
}

// The litter cover terms of a point.
struct Cover {
  double a;      // how much litter covers the ground
  double open;   // 1 − a
  double broad;  // broadleaf litter cover
  double e;      // open or broadleaf ground
  double r;      // broadleaf share of the litter
};

// The noise at period P of the final weights.
double noise_at(std::uint32_t key, double x, double z, double period) {
  return value_noise(key, x / period, z / period);
}

// Replaces the weights of the calm species by at most two picked ones, weakened by the
// surroundings.
void calm_patches(const LayerSample& s, double x, double z, std::uint32_t seed, const Cover& c,
                  std::span<double, kPlantKindCount> w) {
  // Read before the reset below, so that the sum sees the weights as they came in.
  const double heath = 0.6 * w[kind_of("crowberry")] + w[kind_of("heather")] + w[kind_of("heatherFlower")];
  const calm::CalmTable& table = calm::calm_table();
  // The reset comes before the early return, so a point without a pick ends up with none of these
  // species.
  for (const KindWeight& species : table.species) w[species.kind] = 0.0;
  const calm::CalmPick pick = calm::calm_pick(s.ground_kind, x, z, seed);
  if (pick.tag > 1) return;
  // The factors multiply, so several mild conditions add up: full deep wood leaves 0.2 and full
  // shade 0.4, together 0.08.
  const double damping = (1.0 - 0.8 * c.open * smooth(linstep(0.5, 0.95, heath))) * (1.0 - 0.8 * s.deep_wood) *
                         (1.0 - 0.6 * s.shade) * (0.3 + 0.7 * c.e) * (1.0 - 0.7 * c.a * (1.0 - c.r)) *
                         (1.0 - 0.8 * sstep(0.82, 1.02, s.altitude));
  w[pick.first_kind] = pick.first_weight * pick.strength * damping;
  if (pick.tag == 1) {
    const double t = linstep(0.35, 0.7, noise_at(feature_key(seed, 0xCAA), x, z, 4.5));
    w[pick.second_kind] = damping * (0.4 + 0.6 * smooth(t)) * pick.strength * 0.5 * pick.second_weight;
  }
}

void heath_patches(double x, double z, std::uint32_t seed, const Cover& c, std::span<double, kPlantKindCount> w) {
  const double hv =
      c.open * sstep(0.5, 0.95, 0.6 * w[kind_of("crowberry")] + w[kind_of("heather")] + w[kind_of("heatherFlower")]);
  // Written as a negated comparison so that a NaN also leaves the weights alone.
  if (!(hv > 0.05)) return;
  w[kind_of("lushGrass")] *= 1.0 - 0.55 * hv;
  const double mixed = 0.65 * noise_at(additive_key(seed, 0xB7083D60), x, z, 19.0) +
                       0.35 * noise_at(additive_key(seed, 0x553FB711), x, z, 6.0);
  // One noise value trades the two heathers against each other. With hv = 1, s = 1 raises the
  // flowering kind to 1.0 and s = 0 raises it to 0.55 and plain heather to 0.45.
  const double s = sstep(0.3, 0.6, mixed);
  lift(w, kind_of("heatherFlower"), hv * (0.55 + 0.45 * s));
  lift(w, kind_of("heather"), 0.45 * hv * (1.0 - s));
  lift(w, kind_of("bilberry"), 0.5 * hv * sstep(0.4, 0.7, noise_at(additive_key(seed, 0xF37730C2), x, z, 11.0)));
  lift(w, kind_of("moorGrass"), 0.5 * hv * (0.5 + 0.5 * noise_at(additive_key(seed, 0x91AEAA73), x, z, 8.0)));
  lift(w, kind_of("fireweed"),
       0.42 * hv * (0.4 + 0.6 * s) * sstep(0.6, 0.8, noise_at(additive_key(seed, 0x2FE62424), x, z, 9.0)));
}

// Runs after the lifts in plant_weights_at, so weights raised there are gated too.
void gates(const LayerSample& s, double x, double z, std::uint32_t seed, std::span<double, kPlantKindCount> w) {
  const calm::CalmTable& table = calm::calm_table();
  // The product peaks at half shade: shade 0.5 gives 1, while full light and full shade both give
  // 0. Wetness or stone shade can open the gate instead, as the largest of the three counts.
  double g = sstep(0.35, 0.9, 4.0 * s.shade * (1.0 - s.shade));
  g = ov_base::max_num(g, sstep(0.08, 0.4, s.wetness));
  g = ov_base::max_num(g, s.stone_shade);
  if (g > 0.0) {
    g *= 0.35 + 0.65 * sstep(0.3, 0.7, noise_at(feature_key(seed, 0xCAB), x, z, 6.0));
  } else {
    // A negative or NaN gate becomes a plain 0 before it is multiplied in.
    g = 0.0;
  }
  for (std::uint16_t k : table.tall_grasses) w[k] *= g;
  const bool any_fern =
      std::any_of(table.ferns.begin(), table.ferns.end(), [&](std::uint16_t k) { return w[k] > 0.0; });
  if (any_fern) {
    const double t = sstep(0.52, 0.72, noise_at(feature_key(seed, 0xCAC), x, z, 11.0));
    for (std::uint16_t k : table.ferns) w[k] *= 0.06 + 0.94 * t;
  }
}

}  // namespace

// Clears w, fills it with the base weights and reshapes it in place. The steps read each other's
// results, so their order is part of the outcome.
void plant_weights_at(const LayerSample& s, double x, double z, std::uint32_t seed,
                      std::span<double, kPlantKindCount> w) {
  std::fill(w.begin(), w.end(), 0.0);
  base_weights(s, x, z, seed, w);
  // Nearly bare points stop here with their small base weights unchanged, so none of the lifts
  // below can put plants on them.
  if (std::all_of(w.begin(), w.end(), [](double v) { return v <= 0.01; })) return;
  const PlantTables& t = plant_tables();

  // The litter sums are taken before the canopy noise scales any weights, so the cover terms do
  // not follow that noise.
  const double sb = sum_of(w, t.broadleaf_litter);
  const double sc = sum_of(w, t.conifer_litter);
  const double litter = sb + sc;
  // The threshold avoids dividing by almost nothing. With sb = 0.3 and sc = 0.1, r is 0.75, a
  // 0.64, open 0.36, broad 0.48 and e 0.768.
  const double r = litter > 0.02 ? sb / litter : 0.5;
  const double canopy = linstep(0.55, 0.78, noise_at(additive_key(seed, 0x7214B1), x, z, 23.0));
  for (std::uint16_t k : t.canopy_litter) w[k] *= 0.2 + 0.8 * smooth(canopy);
  Cover c{};
  c.a = std::min(1.0, 1.6 * litter);
  c.open = 1.0 - c.a;
  c.broad = c.a * r;
  c.e = std::min(1.0, 0.8 * c.open + c.broad);
  c.r = r;

  lift(w, kind_of("lushGrass"), c.e * (0.45 + 0.4 * noise_at(additive_key(seed, 0x9EA98E62), x, z, 9.0)));
  lift(w, kind_of("tallGrass"), 0.18 * c.e * (noise_at(additive_key(seed, 0x3CE10813), x, z, 14.0) + 0.5));
  if (c.broad > 0.3) lift(w, kind_of("woodMelick"), 0.3 * c.broad);
  // Has to precede the lifts that follow, since it sets the calm species to fixed values whatever
  // they held.
  calm_patches(s, x, z, seed, c, w);
  lift(
      w, kind_of("greatWoodrush"),
      0.55 * std::max(c.broad, 0.3 * c.open) * sstep(0.45, 0.75, noise_at(additive_key(seed, 0xD390A250), x, z, 15.0)));
  lift(w, kind_of("groundIvy"), 0.5 * c.broad * sstep(0.5, 0.78, noise_at(additive_key(seed, 0x71C81C01), x, z, 13.0)));
  lift(w, kind_of("agaricLarge"), 0.7 * c.a * sstep(0.6, 0.8, noise_at(additive_key(seed, 0x0FFF95B2), x, z, 10.0)));
  lift(w, kind_of("agaricGiant"),
       0.6 * c.broad * sstep(0.68, 0.85, noise_at(additive_key(seed, 0xAE370F63), x, z, 12.0)));
  heath_patches(x, z, seed, c, w);
  gates(s, x, z, seed, w);
  w[kind_of("raspberry")] *= 0.3;
  w[kind_of("wildStrawberry")] *= 0.45;
  for (std::uint16_t k : t.damped) w[k] *= 1.0 - 0.5 * c.e;
}

}  // namespace ov_world::cover::weights
