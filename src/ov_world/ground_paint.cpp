/*
 * Turns plant weights into ground paint in two stages. paint_point reads one vertex of the ground
 * layers, sums its plant weights by the groups from paint_groups, tilts the balance between them
 * with noise and divides by the total; sample_paint then blends four such records. PaintGrid links
 * the two: sampling asks it for the corners, and it calls the cell function only for slots not yet
 * ready. The groups are shared by the whole program and only read once built, while a grid changes
 * as it is read and has no lock.
 */
#include "ov_world/ground_paint.hpp"

#include "ov_base/fatal.hpp"
#include "ov_world/cover/ground_layers.hpp"
#include "ov_world/cover/noise.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ov_world::ground_paint {
namespace {

// The blend (1 - t) a + t b, which gives a at t = 0 and b at t = 1 exactly, so that lattice points and the
// far chunk edge read their records unchanged.
double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

PaintCell lerp(const PaintCell& a, const PaintCell& b, double t) {
  return {lerp(a.moss, b.moss, t),        lerp(a.berries, b.berries, t),
          lerp(a.heath, b.heath, t),      lerp(a.litter, b.litter, t),
          lerp(a.mound, b.mound, t),      lerp(a.juniper, b.juniper, t),
          lerp(a.campion, b.campion, t),  lerp(a.heath_cover, b.heath_cover, t),
          lerp(a.sphagnum, b.sphagnum, t)};
}

}  // namespace

const PaintCell& PaintGrid::paint_cell(std::uint32_t a, std::uint32_t b) {
  // Both indices need their own test: (9, 0) would otherwise land on slot 9, which belongs to (0,
  // 1).
  if (a > 8 || b > 8) ov_base::fatal("paint cell ({}, {}) outside the 9 x 9 lattice", a, b);
  Slot& slot = slots_[b * 9 + a];
  if (!slot.ready) {
    slot.cell = compute_(a, b);
    // Set after compute_ returns, so a cell function that throws leaves the slot to be computed
    // again.
    slot.ready = true;
  }
  return slot.cell;
}

PaintCell sample_paint(PaintGrid& grid, std::uint32_t x, std::uint32_t z) {
  // Tested before the clamp below, which would turn x = 65 into cell 7 at fraction 1.125 and
  // extrapolate past the edge.
  if (x > 64 || z > 64) ov_base::fatal("paint sample ({}, {}) outside the chunk", x, z);
  // The clamp keeps a + 1 within the lattice: x = 64 becomes cell 7 at fraction 1, and x = 61 is
  // cell 7 at fraction 0.625.
  const std::uint32_t a = std::min(x / 8, 7u);
  const std::uint32_t b = std::min(z / 8, 7u);
  const double fx = x / 8.0 - a;
  const double fz = z / 8.0 - b;
  // All four references can be held at once, since filling one slot of the fixed array never moves
  // another.
  const PaintCell& c00 = grid.paint_cell(a, b);
  const PaintCell& c10 = grid.paint_cell(a + 1, b);
  const PaintCell& c01 = grid.paint_cell(a, b + 1);
  const PaintCell& c11 = grid.paint_cell(a + 1, b + 1);
  return lerp(lerp(c00, c10, fx), lerp(c01, c11, fx), fz);
}

namespace {

constexpr std::array<std::pair<std::string_view, double>, 7> kMossGroup{{{"mossCushion", 2.0},
                                                                         {"mossMound", 1.2},
                                                                         {"haircapMoss", 2.0},
                                                                         {"reindeerLichen", 1.0},
                                                                         {"icelandMoss", 1.0},
                                                                         {"cupLichen", 1.0},
                                                                         {"woodSorrel", 0.4}}};
constexpr std::array<std::pair<std::string_view, double>, 5> kBerryGroup{
    {{"bilberry", 1.0}, {"lingonberry", 0.8}, {"mayLily", 0.3}, {"cloudberry", 0.3}, {"bogMyrtle", 0.3}}};
// reindeerLichen is in the moss group too, so its plant weight enters the paint total twice, each
// time under that group's own noise factor.
constexpr std::array<std::pair<std::string_view, double>, 4> kHeathGroup{
    {{"reindeerLichen", 1.0}, {"heather", 0.8}, {"heatherFlower", 0.8}, {"crowberry", 0.7}}};
constexpr std::array<std::pair<std::string_view, double>, 3> kLitterGroup{
    {{"twigs", 0.4}, {"beechLitter", 1.4}, {"deadBranch", 0.15}}};
// Grasses get no share of their own in PaintCell; they only enlarge the total and so thin out the
// other four shares.
constexpr std::array<std::pair<std::string_view, double>, 8> kGrassGroup{{{"tallGrass", 1.0},
                                                                          {"seedGrass", 1.0},
                                                                          {"moorGrass", 1.0},
                                                                          {"woodAnemone", 0.5},
                                                                          {"bracken", 0.3},
                                                                          {"ladyFern", 0.2},
                                                                          {"sedge", 0.5},
                                                                          {"fireweed", 0.4}}};

// The double one step below 1.8, as the mound share has always been scaled.
constexpr double kMoundScale = 1.7999999999999998;

double paint_hash(std::uint32_t ix, std::uint32_t iz, std::uint32_t seed, std::uint32_t k) {
  // Unsigned products wrap, which is well defined. A different k gives the same seed and lattice
  // point another hash input, so one seed can serve several noise fields.
  return cover::unit((ix * 668265261u) ^ (iz * 374761393u) ^ (seed * 2654435761u + k));
}

// Blends the hashes of the four surrounding lattice points, along x and then z. Rounding down with
// floor keeps the fraction in [0, 1) for negative coordinates as well: x = -0.25 gives lattice
// point -1 and fraction 0.75.
double paint_noise(double x, double z, std::uint32_t seed, std::uint32_t k) {
  const double fx = std::floor(x), fz = std::floor(z);
  const std::uint32_t ix = cover::lattice_i32(fx), iz = cover::lattice_i32(fz);
  const double sx = cover::smooth(x - fx), sz = cover::smooth(z - fz);
  const double h00 = paint_hash(ix, iz, seed, k), h10 = paint_hash(ix + 1, iz, seed, k);
  const double h01 = paint_hash(ix, iz + 1, seed, k), h11 = paint_hash(ix + 1, iz + 1, seed, k);
  const double bottom = h00 + (h10 - h00) * sx;
  const double top = h01 + (h11 - h01) * sx;
  return bottom + (top - bottom) * sz;
}

// Kinds index the weights without a bounds check, so the span must cover every kind in the group.
// An empty group sums to 0.
double group_sum(const std::vector<PaintWeight>& group, std::span<const double> weights) {
  double sum = 0.0;
  for (const PaintWeight& p : group) sum += p.weight * weights[p.kind];
  return sum;
}

}  // namespace

std::vector<PaintWeight> resolve_group(std::span<const std::pair<std::string_view, double>> plants,
                                       const std::unordered_map<std::string_view, std::uint16_t>& names) {
  std::vector<PaintWeight> out;
  for (const auto& [name, weight] : plants) {
    const auto it = names.find(name);
    if (it != names.end()) out.push_back({it->second, weight});
  }
  return out;
}

const PaintGroups& paint_groups() {
  static std::once_flag once;
  // Never destroyed: a ground job on the job pool may still read it while the program's exit handlers run.
  static PaintGroups& groups = *new PaintGroups;
  // Callers that arrive during the first build wait here until it is finished, so none sees
  // half-filled groups.
  std::call_once(once, [] {
    const auto& names = cover::weights::plant_tables().names;
    groups.moss_mound = cover::weights::kind_index("mossMound");
    groups.creeping_juniper = cover::weights::kind_index("creepingJuniper");
    groups.moss_campion = cover::weights::kind_index("mossCampion");
    groups.sphagnum = cover::weights::kind_index("sphagnum");
    groups.moss = resolve_group(kMossGroup, names);
    groups.berries = resolve_group(kBerryGroup, names);
    groups.heath = resolve_group(kHeathGroup, names);
    groups.litter = resolve_group(kLitterGroup, names);
    groups.grasses = resolve_group(kGrassGroup, names);
  });
  return groups;
}

PaintCell paint_point(const cover::GroundLayers& layers, double height, std::uint32_t a, std::uint32_t b) {
  if (a > 8 || b > 8) ov_base::fatal("paint cell ({}, {}) outside the 9 x 9 lattice", a, b);
  const PaintGroups& groups = paint_groups();
  // Vertices lie in rows of 65 along x: point (3, 4) is vertex 32 * 65 + 24 = 2104, and (8, 8) is
  // 4224, the last one.
  cover::LayerSample sample = cover::layer_sample_at(layers, 8 * b * 65 + 8 * a);
  // Must come before base_weights, which takes the height from the sample.
  sample.height = height;
  const double x = layers.origin_x + 8.0 * a, z = layers.origin_z + 8.0 * b;
  std::array<double, cover::kPlantKindCount> w{};
  cover::weights::base_weights(sample, x, z, layers.seed, w);
  const double moss_sum = group_sum(groups.moss, w);
  const double berry_sum = group_sum(groups.berries, w);
  const double heath_sum = group_sum(groups.heath, w);
  const double litter_sum = group_sum(groups.litter, w);
  const double grass_sum = group_sum(groups.grasses, w);
  // The octave weights add up to 1, so n stays in the range of a single octave. Coordinates
  // include the chunk origin, so the pattern does not restart in each chunk.
  const double n = 0.7 * paint_noise(x / 170.0, z / 170.0, layers.seed, 1988978337u) +
                   0.3 * paint_noise(x / 47.0, z / 47.0, layers.seed, 348446802u);
  // Noise trades berries against moss and heath: n = 0 gives factors of 0.75 for moss, 1.45 for
  // berries and 0.2 for heath, while n = 1 gives 1.25, 0.55 and 1.5.
  const double moss = (0.5 * n + 0.75) * moss_sum;
  const double berries = (1.45 - 0.9 * n) * berry_sum;
  const double heath = (1.3 * n + 0.2) * heath_sum;
  const double litter = litter_sum;
  const double total = berries + moss + heath + litter + grass_sum;
  PaintCell cell;
  // On nearly bare ground the shares and the mound keep their default 0 instead of being divided
  // by a tiny total.
  if (total > 0.001) {
    cell.moss = moss / total;
    cell.berries = berries / total;
    cell.heath = heath / total;
    cell.litter = litter / total;
    // Measured against the moss sum before noise. mossMound counts 1.2 in that sum, so moss made
    // of mounds alone would give 1.8 / 1.2 = 1.5, hence the cap.
    cell.mound = moss_sum > 1e-6 ? std::min(w[groups.moss_mound] * kMoundScale / moss_sum, 1.0) : 0.0;
  }
  // The floor lets cover fade out on sparse ground where a share would not: heath of 0.1 growing
  // alone has a share of 1 but a heath_cover of 0.1 / 0.25 = 0.4.
  const double m = std::max(total, 0.25);
  // Juniper, campion and sphagnum are in none of the groups, so these values are not part of the
  // shares. The factor 4 reaches full cover at a quarter of m, the factor 8 at an eighth.
  cell.juniper = std::min(w[groups.creeping_juniper] * 4.0 / m, 1.0);
  cell.campion = std::min(w[groups.moss_campion] * 8.0 / m, 1.0);
  cell.heath_cover = std::min(heath / m, 1.0);
  cell.sphagnum = std::min(w[groups.sphagnum] * 4.0 / m, 1.0);
  return cell;
}

PaintGrid layer_paint_grid(const cover::GroundLayers& layers, double height) {
  return PaintGrid([&layers, height](std::uint32_t a, std::uint32_t b) { return paint_point(layers, height, a, b); });
}

}  // namespace ov_world::ground_paint
