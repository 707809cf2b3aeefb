#include "ov_app/present/water/map.hpp"

#include "ov_assets/paths.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/face/models.hpp"
#include "ov_world/chunk_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ov_app::water {
namespace {

constexpr std::int64_t kSide = static_cast<std::int64_t>(kMapSide);
constexpr std::int64_t kCells = 69;  // the density grid's side, 8 m cells
constexpr float kDensityShare = 0.45f;
// The map is made in bands of rows: a band's texels (128 KiB) stay in the cache while its canopies are drawn.
constexpr std::size_t kBandRows = 16;
constexpr std::size_t kBands = kMapSide / kBandRows;
static_assert(kMapSide % kBandRows == 0);

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// A chunk model's part in the map: its shape, its table entry and whether it is a giant. A model name with
// a variant part picks the same variant for every placement (the seed plays no part), so it is picked once.
struct TreeUse {
  TreeShape shape;
  const TreeModel* model = nullptr;  // none: not a tree here
  std::uint32_t count = 0;           // the model's variant count as the pick takes it
  std::optional<ov_render::models::PickedVariant> named;
  bool giant = false;
};

std::vector<TreeUse> tree_uses(const ov_world::chunk_data::ChunkData& data, const TreeModelTable& table) {
  std::vector<TreeUse> uses(data.model_names.size());
  for (std::size_t m = 0; m < data.model_names.size(); ++m) {
    const std::string& name = data.model_names[m];
    TreeUse& use = uses[m];
    use.shape = tree_shape(name);
    if (use.shape.kind == kNotATree) continue;
    ov_assets::BakedModelPath path = ov_assets::baked_model_path(name);
    const auto found = table.find(path.path);
    if (found == table.end()) continue;
    use.model = &found->second;
    use.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(use.model->variant_count, 0xFFFF'FFFFu));
    if (path.variant) {
      use.named = ov_render::models::pick_variant(use.count, use.model->variant_names, *path.variant, 0);
    }
    use.giant = name.starts_with("giant/");
  }
  return uses;
}

// The chunk whose ground each 64 m square of the map shows: the last slot with a whole height grid at that
// square's coordinate. Squares run from chunk (i0, j0) on, `across` a row.
struct GroundOwners {
  std::int64_t i0 = 0, j0 = 0, across = 0;
  std::vector<const ov_world::chunk_data::ChunkData*> chunks;
};

GroundOwners ground_owners(const ReflectionMapJob& job, std::int64_t x0, std::int64_t z0) {
  const auto floor64 = [](std::int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
  GroundOwners owners;
  owners.i0 = floor64(x0);
  owners.j0 = floor64(z0);
  owners.across = floor64(x0 + kSide - 1) - owners.i0 + 1;
  const std::int64_t down = floor64(z0 + kSide - 1) - owners.j0 + 1;
  owners.chunks.assign(static_cast<std::size_t>(owners.across * down), nullptr);
  for (const auto& slot : job.slots) {
    if (!slot) continue;
    const auto& data = *slot->data<ov_world::chunk_data::ChunkData>();
    if (data.heights.size() != ov_world::chunk_data::kGridCells) continue;
    const std::int64_t u = std::int64_t{data.coord.i} - owners.i0;
    const std::int64_t v = std::int64_t{data.coord.j} - owners.j0;
    if (u < 0 || u >= owners.across || v < 0 || v >= down) continue;
    owners.chunks[static_cast<std::size_t>(v * owners.across + u)] = &data;
  }
  return owners;
}

// One tree's canopy as the map draws it: centred at (x, z) over its base y, radius r, height h, the crown
// beginning `base` over y; the texels of the map it covers are the columns `lo_x` to `hi_x` of the rows
// `lo_z` to `hi_z` (whole numbers, never empty).
struct Canopy {
  double x, z, y, r, h, base;
  double lo_x, hi_x, lo_z, hi_z;
  std::uint8_t kind;
  float shape;
  float bottom;  // the canopy's lower edge, y + 0.9 × base, as the texel holds it
};

// The texels of the map with index t in [max(0, floor(centre − r − origin)), min(511, floor(centre + r −
// origin))] along one axis (empty when the canopy lies off the map along it).
std::pair<double, double> canopy_reach(double centre, double r, std::int64_t origin) {
  return {std::max(0.0, std::floor(centre - r - static_cast<double>(origin))),
          std::min(static_cast<double>(kSide - 1), std::floor(centre + r - static_cast<double>(origin)))};
}

// Gathers the trees of a chunk into `canopies` (those covering texels of the map at (x0, z0)) and counts
// them into the 8 m density cells; `uses` are the chunk's models.
[[gnu::always_inline]] inline void gather_trees_body(std::vector<Canopy>& canopies, std::vector<float>& density,
                                                     const ov_world::chunk_data::ChunkData& data,
                                                     const std::vector<TreeUse>& uses, std::int64_t x0, std::int64_t z0,
                                                     std::int64_t gx0, std::int64_t gz0) {
  for (const ov_world::chunk_data::Placement& p : data.placements) {
    if (p.model >= uses.size() || uses[p.model].model == nullptr) continue;
    const TreeUse& use = uses[p.model];
    const TreeModel& model = *use.model;
    const ov_render::models::PickedVariant picked =
        use.named ? *use.named : ov_render::models::pick_by_seed(use.count, p.variation);
    if (!picked.fits || picked.index >= model.bounds.size()) continue;
    const models::PartBounds& box = model.bounds[picked.index];
    const double h = std::abs(double{p.scale[1]}) * box.max_y;
    const double e = std::max({std::abs(box.min_x), std::abs(box.max_x), std::abs(box.min_z), std::abs(box.max_z)});
    const double r = e * (std::abs(double{p.scale[0]}) + std::abs(double{p.scale[2]})) * 0.5 * 0.85;
    if (!(h >= 0.3 && r >= 0.3)) continue;
    const double x = double{p.position[0]} + static_cast<double>(data.coord.i) * 64.0;
    const double z = double{p.position[2]} + static_cast<double>(data.coord.j) * 64.0;
    const double y = p.position[1];
    if (use.shape.crown > 0.0f) {
      const double gx = std::floor(x / 8.0) - static_cast<double>(gx0);
      const double gz = std::floor(z / 8.0) - static_cast<double>(gz0);
      if (gx >= 0.0 && gx < kCells && gz >= 0.0 && gz < kCells) {
        density[static_cast<std::size_t>(gz) * kCells + static_cast<std::size_t>(gx)] += use.giant ? 4.0f : 1.0f;
      }
    }
    const auto [lo_x, hi_x] = canopy_reach(x, r, x0);
    const auto [lo_z, hi_z] = canopy_reach(z, r, z0);
    if (!(lo_x <= hi_x && lo_z <= hi_z)) continue;
    const double base = double{use.shape.crown} * h;
    canopies.push_back({x, z, y, r, h, base, lo_x, hi_x, lo_z, hi_z, use.shape.kind, use.shape.shape,
                        static_cast<float>(y + 0.9 * base)});
  }
}

void gather_trees_plain(std::vector<Canopy>& canopies, std::vector<float>& density,
                        const ov_world::chunk_data::ChunkData& data, const std::vector<TreeUse>& uses, std::int64_t x0,
                        std::int64_t z0, std::int64_t gx0, std::int64_t gz0) {
  gather_trees_body(canopies, density, data, uses, x0, z0, gx0, gz0);
}

#if defined(__x86_64__)
// The same steps where the processor rounds down in one instruction (the same bits).
__attribute__((target("avx"))) void gather_trees_wide(std::vector<Canopy>& canopies, std::vector<float>& density,
                                                      const ov_world::chunk_data::ChunkData& data,
                                                      const std::vector<TreeUse>& uses, std::int64_t x0,
                                                      std::int64_t z0, std::int64_t gx0, std::int64_t gz0) {
  gather_trees_body(canopies, density, data, uses, x0, z0, gx0, gz0);
}
#endif

void gather_trees(std::vector<Canopy>& canopies, std::vector<float>& density,
                  const ov_world::chunk_data::ChunkData& data, const TreeModelTable& table, std::int64_t x0,
                  std::int64_t z0, std::int64_t gx0, std::int64_t gz0, [[maybe_unused]] bool wide) {
  const std::vector<TreeUse> uses = tree_uses(data, table);
#if defined(__x86_64__)
  if (wide) {
    gather_trees_wide(canopies, density, data, uses, x0, z0, gx0, gz0);
    return;
  }
#endif
  gather_trees_plain(canopies, density, data, uses, x0, z0, gx0, gz0);
}

// A texel under a canopy whose top there is `top` (NaN off its disc): the canopy takes it when it stands higher
// than what the texel holds.
inline void top_texel(ov_render::Vec4& t, double top, const Canopy& c, float shade) {
  if (top > double{t[1]}) t = {t[0], static_cast<float>(top), c.shape + shade, c.bottom};
}

// The canopy's top over a texel `dx` across and `dz2` (the square of the distance down) from its centre, or
// NaN off its disc: a dome for a broadleaf or bush, a cone for a conifer.
inline double canopy_top(const Canopy& c, double dx, double dz2) {
  const double d = std::sqrt(dx * dx + dz2) / c.r;
  if (!(d <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
  const double rise = c.kind == kBroadleafOrBush ? std::sqrt(1.0 - d * d) : 1.0 - d;
  return c.y + c.base + (c.h - c.base) * rise;
}

// The texels of one row of a canopy, lo to hi: only those of the disc's chord on this row can be on the
// disc, so a texel more off it, widened by one for the rounding, is not looked at. (Past `reach`, a hair
// wider than the radius, d is surely above 1.) None when hi < lo.
struct ChordSpan {
  double lo = 0.0, hi = -1.0;
};

[[gnu::always_inline]] inline ChordSpan chord_span(const Canopy& c, double reach, double lo_x, double hi_x, double x0,
                                                   double dz2) {
  const double chord = std::sqrt(std::max(reach - dz2, 0.0));
  return {std::max(lo_x, std::floor(c.x - chord - x0 - 0.5) - 1.0),
          std::min(hi_x, std::floor(c.x + chord - x0 - 0.5) + 1.0)};
}

// The texels a canopy covers within the rows `from` to `to` (see `Canopy`), and the square of its reach.
struct CanopyBox {
  double reach, lo_x, hi_x, lo_z, hi_z;
};

[[gnu::always_inline]] inline CanopyBox canopy_box(const Canopy& c, double from, double to) {
  return {c.r * c.r * (1.0 + 1e-9), c.lo_x, c.hi_x, std::max(c.lo_z, from), std::min(c.hi_z, to)};
}

#if defined(__x86_64__)
// `draw_canopy` on processors with AVX2: each row of the canopy's box is taken four texels at a
// time, their square roots and divisions side by side. Each lane takes `canopy_top`'s steps in the same
// order (square roots and divisions are exact in every width), so a texel gets the same bits as alone; lanes
// off the box or off the disc change nothing. The loops run over the box alone, so that no branch waits on
// a square root. A four is read and written back whole as two pairs of texels, its heights and the values
// it takes picked out of them and into them with permutations.
__attribute__((target("avx2"))) void draw_canopy_fours(ov_render::Vec4* texels, const Canopy& c, std::int64_t x0,
                                                       std::int64_t z0, double from, double to, const float* shades) {
  const CanopyBox box = canopy_box(c, from, to);
  const auto fours = static_cast<std::size_t>(box.hi_x - box.lo_x) / 4 + 1;
  const __m256d origin = _mm256_set1_pd(static_cast<double>(x0));
  const __m256d steps = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d centre = _mm256_set1_pd(c.x);
  const __m256d radius = _mm256_set1_pd(c.r);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d start = _mm256_set1_pd(c.y + c.base);
  const __m256d span = _mm256_set1_pd(c.h - c.base);
  const __m256d last = _mm256_set1_pd(box.hi_x);
  const __m128 shape = _mm_set1_ps(c.shape);
  const __m256 bottom = _mm256_set1_ps(c.bottom);
  const __m256 ground = _mm256_setzero_ps();  // no lane of a mask takes a texel's ground
  const __m256i heights = _mm256_setr_epi32(0, 4, 2, 6, 0, 4, 2, 6);
  const __m256i first_values = _mm256_setr_epi32(0, 0, 4, 0, 1, 1, 5, 1);
  const __m256i second_values = _mm256_setr_epi32(2, 2, 6, 2, 3, 3, 7, 3);
  const __m256i first_lanes = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
  const __m256i second_lanes = _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6);
  const bool dome = c.kind == kBroadleafOrBush;
  // The last four of a row that lie wholly in it: a box reaching the row's end is finished from there.
  constexpr double kLastFour = static_cast<double>(kSide - 4);
  for (double tz = box.lo_z; tz <= box.hi_z; tz += 1.0) {
    const double dz = static_cast<double>(z0) + tz + 0.5 - c.z;
    const __m256d down = _mm256_set1_pd(dz * dz);
    const auto uz = static_cast<std::size_t>(tz);
    ov_render::Vec4* const row = texels + uz * kMapSide;
    const float* const shade = shades + (uz - static_cast<std::size_t>(from)) * kMapSide;
    double s = box.lo_x;
    for (std::size_t f = 0; f < fours; ++f, s += 4.0) {
      const double at = std::min(s, kLastFour);
      const __m256d tx = _mm256_add_pd(_mm256_set1_pd(at), steps);
      const __m256d dx = _mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(origin, tx), half), centre);
      const __m256d d = _mm256_div_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), down)), radius);
      // Off the disc 1 − d² is negative and its root NaN; such lanes are masked off below.
      const __m256d rise = dome ? _mm256_sqrt_pd(_mm256_sub_pd(one, _mm256_mul_pd(d, d))) : _mm256_sub_pd(one, d);
      const __m256d top = _mm256_add_pd(start, _mm256_mul_pd(span, rise));
      const __m256d on = _mm256_and_pd(
          _mm256_and_pd(_mm256_cmp_pd(d, one, _CMP_LE_OQ), _mm256_cmp_pd(tx, _mm256_set1_pd(s), _CMP_GE_OQ)),
          _mm256_cmp_pd(tx, last, _CMP_LE_OQ));
      // The four texels as two pairs: r g b a of the first, then of the second.
      ov_render::Vec4* const four = row + static_cast<std::size_t>(at);
      const __m256 first = _mm256_loadu_ps(four[0].data());
      const __m256 second = _mm256_loadu_ps(four[2].data());
      // g0 g0 g2 g2 g1 g1 g3 g3, then in lane order.
      const __m256 g = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(1, 1, 1, 1)), heights);
      // Where the canopy stands higher than the texel holds (false for a NaN top): two floats a lane.
      const __m256 higher = _mm256_castpd_ps(
          _mm256_and_pd(on, _mm256_cmp_pd(top, _mm256_cvtps_pd(_mm256_castps256_ps128(g)), _CMP_GT_OQ)));
      // A taken texel keeps its ground and gets the top, the class over its shade and the canopy's bottom.
      const __m256 taken = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(top)),
                                                _mm_add_ps(shape, _mm_loadu_ps(shade + static_cast<std::size_t>(at))),
                                                1);  // tops, then classes
      const __m256 first_taken = _mm256_blend_ps(_mm256_permutevar8x32_ps(taken, first_values), bottom, 0x88);
      const __m256 second_taken = _mm256_blend_ps(_mm256_permutevar8x32_ps(taken, second_values), bottom, 0x88);
      const __m256 first_mask = _mm256_blend_ps(_mm256_permutevar8x32_ps(higher, first_lanes), ground, 0x11);
      const __m256 second_mask = _mm256_blend_ps(_mm256_permutevar8x32_ps(higher, second_lanes), ground, 0x11);
      _mm256_storeu_ps(four[0].data(), _mm256_blendv_ps(first, first_taken, first_mask));
      _mm256_storeu_ps(four[2].data(), _mm256_blendv_ps(second, second_taken, second_mask));
    }
  }
}
#endif

// Draws a canopy over the texels it covers in the rows `from` to `to` where it stands higher than what they
// hold; `shades` holds those rows' density shares (row tz − from at [(tz − from) × kMapSide]), which raise
// a texel's class.
void draw_canopy(ov_render::Vec4* texels, const Canopy& c, std::int64_t x0, std::int64_t z0, double from, double to,
                 const float* shades, [[maybe_unused]] bool wide) {
#if defined(__x86_64__)
  if (wide) {
    draw_canopy_fours(texels, c, x0, z0, from, to, shades);
    return;
  }
#endif
  const CanopyBox box = canopy_box(c, from, to);
  for (double tz = box.lo_z; tz <= box.hi_z; tz += 1.0) {
    const double dz = static_cast<double>(z0) + tz + 0.5 - c.z;
    const double dz2 = dz * dz;
    const ChordSpan chord = chord_span(c, box.reach, box.lo_x, box.hi_x, static_cast<double>(x0), dz2);
    if (!(chord.lo <= chord.hi)) continue;
    const auto uz = static_cast<std::size_t>(tz);
    ov_render::Vec4* const row = texels + uz * kMapSide;
    const float* shade = shades + (uz - static_cast<std::size_t>(from)) * kMapSide;
    for (auto tx = static_cast<std::int64_t>(chord.lo); tx <= static_cast<std::int64_t>(chord.hi); ++tx) {
      const double dx = static_cast<double>(x0) + static_cast<double>(tx) + 0.5 - c.x;
      const auto ux = static_cast<std::size_t>(tx);
      top_texel(row[ux], canopy_top(c, dx, dz2), c, shade[ux]);
    }
  }
}

#if defined(__SSE2__)
// Four texels of ground from four means and the row's density shares: mean, mean, 0 + share, 0 each (the
// sum as in one texel at a time, which makes a share of −0 a +0).
inline void put_ground_four(ov_render::Vec4* out, __m128 mean, const float* shares) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 share = _mm_add_ps(zero, _mm_loadu_ps(shares));
  const __m128 means_low = _mm_unpacklo_ps(mean, mean);     // m0 m0 m1 m1
  const __m128 means_high = _mm_unpackhi_ps(mean, mean);    // m2 m2 m3 m3
  const __m128 shares_low = _mm_unpacklo_ps(share, zero);   // s0 0 s1 0
  const __m128 shares_high = _mm_unpackhi_ps(share, zero);  // s2 0 s3 0
  _mm_storeu_ps(out[0].data(), _mm_movelh_ps(means_low, shares_low));
  _mm_storeu_ps(out[1].data(), _mm_movehl_ps(shares_low, means_low));
  _mm_storeu_ps(out[2].data(), _mm_movelh_ps(means_high, shares_high));
  _mm_storeu_ps(out[3].data(), _mm_movehl_ps(shares_high, means_high));
}
#endif

// The chunks of one map row: `across` owners of 64 m squares (null: no ground), the first one's west edge
// `west` texels from the map's (at most 0), and the grid row `b` of the row's square metres in them.
struct GroundRow {
  const ov_world::chunk_data::ChunkData* const* chunks;
  std::int64_t across, west, b;
};

// Writes one row of texels: its square metres' mean ground (or none) and the density shares, `kDensityShare`
// × the mix of the two lines of cells at `fraction`, which go into `shades` too.
void put_row_plain(ov_render::Vec4* row, float* shades, const float* lows, const float* highs, float fraction,
                   const GroundRow& ground) {
  for (std::size_t x = 0; x < kMapSide; ++x) shades[x] = kDensityShare * (lows[x] + (highs[x] - lows[x]) * fraction);
  std::size_t tx = 0;
  for (std::int64_t u = 0; u < ground.across; ++u) {
    const std::int64_t cx = ground.west + u * 64;
    const auto end = static_cast<std::size_t>(std::min(kSide, cx + 64));
    const ov_world::chunk_data::ChunkData* chunk = ground.chunks[u];
    if (chunk == nullptr) {
#if defined(__SSE2__)
      for (; tx + 4 <= end; tx += 4) put_ground_four(row + tx, _mm_set1_ps(kNoGround), shades + tx);
#endif
      for (; tx < end; ++tx) row[tx] = {kNoGround, kNoGround, 0.0f + shades[tx], 0.0f};
      continue;
    }
    // The square metre at column a of the chunk has its corners at a, a + 1 and the same a grid row on.
    const float* h = chunk->heights.data() + 65 * ground.b;
#if defined(__SSE2__)
    const __m128 quarter = _mm_set1_ps(0.25f);
    for (; tx + 4 <= end; tx += 4) {
      const float* corner = h + static_cast<std::size_t>(static_cast<std::int64_t>(tx) - cx);
      const __m128 sum =
          _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_loadu_ps(corner), _mm_loadu_ps(corner + 1)), _mm_loadu_ps(corner + 65)),
                     _mm_loadu_ps(corner + 66));
      put_ground_four(row + tx, _mm_mul_ps(sum, quarter), shades + tx);
    }
#endif
    for (; tx < end; ++tx) {
      const float* corner = h + static_cast<std::size_t>(static_cast<std::int64_t>(tx) - cx);
      const float mean = (corner[0] + corner[1] + corner[65] + corner[66]) * 0.25f;
      row[tx] = {mean, mean, 0.0f + shades[tx], 0.0f};
    }
  }
}

#if defined(__x86_64__)
// Eight texels of ground from eight means and the row's density shares, as `put_ground_four` gives them:
// each pair of texels is picked from the means and shares of its half with one permutation.
__attribute__((target("avx2"))) inline void put_ground_eight(ov_render::Vec4* out, __m256 mean, const float* shares) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 share = _mm256_add_ps(zero, _mm256_loadu_ps(shares));
  const __m256 low = _mm256_permute2f128_ps(mean, share, 0x20);   // m0 m1 m2 m3 s0 s1 s2 s3
  const __m256 high = _mm256_permute2f128_ps(mean, share, 0x31);  // m4 m5 m6 m7 s4 s5 s6 s7
  const __m256i first = _mm256_setr_epi32(0, 0, 4, 4, 1, 1, 5, 5);
  const __m256i second = _mm256_setr_epi32(2, 2, 6, 6, 3, 3, 7, 7);
  constexpr int kLast = 0x88;  // the fourth value of each texel: 0
  _mm256_storeu_ps(out[0].data(), _mm256_blend_ps(_mm256_permutevar8x32_ps(low, first), zero, kLast));
  _mm256_storeu_ps(out[2].data(), _mm256_blend_ps(_mm256_permutevar8x32_ps(low, second), zero, kLast));
  _mm256_storeu_ps(out[4].data(), _mm256_blend_ps(_mm256_permutevar8x32_ps(high, first), zero, kLast));
  _mm256_storeu_ps(out[6].data(), _mm256_blend_ps(_mm256_permutevar8x32_ps(high, second), zero, kLast));
}

// `put_row_plain` with 256-bit lanes: eight texels at a time, the rest of each chunk's stretch as there
// (the shares: the same operations, lane by lane, so the same bits).
__attribute__((target("avx2"))) void put_row_wide(ov_render::Vec4* row, float* shades, const float* lows,
                                                  const float* highs, float fraction, const GroundRow& ground) {
  for (std::size_t x = 0; x < kMapSide; ++x) shades[x] = kDensityShare * (lows[x] + (highs[x] - lows[x]) * fraction);
  std::size_t tx = 0;
  for (std::int64_t u = 0; u < ground.across; ++u) {
    const std::int64_t cx = ground.west + u * 64;
    const auto end = static_cast<std::size_t>(std::min(kSide, cx + 64));
    const ov_world::chunk_data::ChunkData* chunk = ground.chunks[u];
    if (chunk == nullptr) {
      for (; tx + 8 <= end; tx += 8) put_ground_eight(row + tx, _mm256_set1_ps(kNoGround), shades + tx);
      for (; tx + 4 <= end; tx += 4) put_ground_four(row + tx, _mm_set1_ps(kNoGround), shades + tx);
      for (; tx < end; ++tx) row[tx] = {kNoGround, kNoGround, 0.0f + shades[tx], 0.0f};
      continue;
    }
    const float* h = chunk->heights.data() + 65 * ground.b;
    const __m256 quarter = _mm256_set1_ps(0.25f);
    for (; tx + 8 <= end; tx += 8) {
      const float* corner = h + static_cast<std::size_t>(static_cast<std::int64_t>(tx) - cx);
      const __m256 sum =
          _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_loadu_ps(corner), _mm256_loadu_ps(corner + 1)),
                                      _mm256_loadu_ps(corner + 65)),
                        _mm256_loadu_ps(corner + 66));
      put_ground_eight(row + tx, _mm256_mul_ps(sum, quarter), shades + tx);
    }
    for (; tx + 4 <= end; tx += 4) {
      const float* corner = h + static_cast<std::size_t>(static_cast<std::int64_t>(tx) - cx);
      const __m128 sum =
          _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_loadu_ps(corner), _mm_loadu_ps(corner + 1)), _mm_loadu_ps(corner + 65)),
                     _mm_loadu_ps(corner + 66));
      put_ground_four(row + tx, _mm_mul_ps(sum, _mm_set1_ps(0.25f)), shades + tx);
    }
    for (; tx < end; ++tx) {
      const float* corner = h + static_cast<std::size_t>(static_cast<std::int64_t>(tx) - cx);
      const float mean = (corner[0] + corner[1] + corner[65] + corner[66]) * 0.25f;
      row[tx] = {mean, mean, 0.0f + shades[tx], 0.0f};
    }
  }
}
#endif

void put_row(ov_render::Vec4* row, float* shades, const float* lows, const float* highs, float fraction,
             const GroundRow& ground, [[maybe_unused]] bool wide) {
#if defined(__x86_64__)
  if (wide) {
    put_row_wide(row, shades, lows, highs, fraction, ground);
    return;
  }
#endif
  put_row_plain(row, shades, lows, highs, fraction, ground);
}

// The 3 × 3 sums over 12 of the inner cells, at most 1; the border stays 0.
std::vector<float> blurred(const std::vector<float>& cells) {
  std::vector<float> out(cells.size(), 0.0f);
  for (std::int64_t v = 1; v < kCells - 1; ++v) {
    for (std::int64_t u = 1; u < kCells - 1; ++u) {
      float sum = 0.0f;
      for (std::int64_t dv = -1; dv <= 1; ++dv) {
        for (std::int64_t du = -1; du <= 1; ++du) sum += cells[static_cast<std::size_t>((v + dv) * kCells + u + du)];
      }
      out[static_cast<std::size_t>(v * kCells + u)] = std::min(sum / 12.0f, 1.0f);
    }
  }
  return out;
}

}  // namespace

TreeShape tree_shape(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('#'));
  const std::size_t slash = stem.find('/');
  const std::string_view prefix = stem.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : stem.substr(slash + 1);
  if (one_of(prefix, {"spruce", "juniper", "scotsPine", "deadConifer", "umbrellaPine", "flaggedConifer"}) ||
      (prefix == "giant" && rest == "pine")) {
    return {1.0f, kConifer, 0.16f};
  }
  if (prefix == "shrubs" || (prefix == "meadow" && rest == "bush")) return {2.0f, kBroadleafOrBush, 0.0f};
  if ((rest == "tree" && one_of(prefix, {"oak", "alder", "aspen", "beech", "birch", "rowan", "willow", "orchard",
                                         "birdCherry", "deadBroadleaf"})) ||
      (prefix == "giant" && rest == "oak")) {
    return {2.0f, kBroadleafOrBush, 0.38f};
  }
  return {0.0f, kNotATree, 0.0f};
}

TreeModelTable tree_model_table(const models::ModelRegistry& registry) {
  TreeModelTable table;
  for (const auto& [path, entry] : registry.entries) {
    if (entry.part_bounds.empty() || path.size() < 10 || !path.starts_with("baked/") || !path.ends_with(".glb")) {
      continue;
    }
    const std::string_view name = std::string_view(path).substr(6, path.size() - 10);
    if (tree_shape(name).kind == kNotATree) continue;
    table.emplace(path, TreeModel{entry.part_names, entry.part_bounds, entry.variant_count});
  }
  return table;
}

ReflectionMap build_reflection_map(const ReflectionMapJob& job) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
#else
  constexpr bool wide = false;
#endif
  return build_reflection_map_using(job, wide ? MapLanes::kWide : MapLanes::kPlain);
}

ReflectionMap build_reflection_map_using(const ReflectionMapJob& job, MapLanes lanes) {
  const bool wide = lanes == MapLanes::kWide;
  const auto x0 = static_cast<std::int64_t>(std::floor(job.centre_x - 256.0));
  const auto z0 = static_cast<std::int64_t>(std::floor(job.centre_z - 256.0));
  const auto floor8 = [](std::int64_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); };
  const std::int64_t gx0 = floor8(x0) - 2;
  const std::int64_t gz0 = floor8(z0) - 2;
  static const TreeModelTable& none = *new TreeModelTable();
  const TreeModelTable& table = job.trees ? *job.trees->data<TreeModelTable>() : none;
  // The trees first: their density shades every texel, and their canopies are drawn over the ground.
  std::vector<Canopy> canopies;
  std::size_t placements = 0;
  for (const auto& slot : job.slots) {
    if (slot) placements += slot->data<ov_world::chunk_data::ChunkData>()->placements.size();
  }
  canopies.reserve(placements);
  std::vector<float> density(kCells * kCells, 0.0f);
  for (const auto& slot : job.slots) {
    if (slot)
      gather_trees(canopies, density, *slot->data<ov_world::chunk_data::ChunkData>(), table, x0, z0, gx0, gz0, wide);
  }
  const std::vector<float> shelter = blurred(density);
  // The sample's cells and weights depend on the row or the column alone.
  struct Tap {
    std::int64_t cell = 0;
    float fraction = 0.0f;
  };
  const auto taps = [](std::int64_t origin, std::int64_t grid0) {
    std::vector<Tap> out(kMapSide);
    for (std::int64_t t = 0; t < kSide; ++t) {
      const double u = (static_cast<double>(origin + t) + 0.5) / 8.0 - 0.5 - static_cast<double>(grid0);
      const double f = std::floor(u);
      out[static_cast<std::size_t>(t)] = {static_cast<std::int64_t>(f), static_cast<float>(u - f)};
    }
    return out;
  };
  const std::vector<Tap> across = taps(x0, gx0);
  const std::vector<Tap> down = taps(z0, gz0);
  // The density mixed across at each column from cell row v (clamped onto the grid), written into `line`:
  // each column's two cells (clamped likewise) are found once for every row.
  std::vector<std::array<std::size_t, 2>> tap_cells(kMapSide);
  const auto clamped = [](std::int64_t u) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(u, 0, kCells - 1));
  };
  for (std::size_t tx = 0; tx < kMapSide; ++tx)
    tap_cells[tx] = {clamped(across[tx].cell), clamped(across[tx].cell + 1)};
  const auto mix_line = [&](std::int64_t v, float* line) {
    const float* const cells = shelter.data() + clamped(v) * kCells;
    for (std::size_t tx = 0; tx < kMapSide; ++tx) {
      const float a = cells[tap_cells[tx][0]];
      line[tx] = a + (cells[tap_cells[tx][1]] - a) * across[tx].fraction;
    }
  };

  // The canopies go over the ground a band of rows at a time, while the band's texels are still in the
  // cache (drawn over the finished 4 MiB map, nearly every texel they read came from memory). Each band lists
  // the canopies reaching into it in their own order, so that every texel meets the same canopies in the
  // same order as over the finished map: where two stand equally high, the one drawn first stays.
  std::vector<std::uint32_t> band_first(kBands + 1, 0);
  std::vector<std::uint32_t> band_canopies;
  {
    const auto band_span = [&](const Canopy& c) -> std::pair<std::size_t, std::size_t> {
      return {static_cast<std::size_t>(c.lo_z) / kBandRows, static_cast<std::size_t>(c.hi_z) / kBandRows};
    };
    for (const Canopy& c : canopies) {
      const auto [first, last] = band_span(c);
      for (std::size_t k = first; k <= last; ++k) ++band_first[k + 1];
    }
    for (std::size_t k = 0; k < kBands; ++k) band_first[k + 1] += band_first[k];
    band_canopies.resize(band_first[kBands]);
    std::vector<std::uint32_t> filled(band_first.begin(), band_first.end() - 1);
    for (std::size_t n = 0; n < canopies.size(); ++n) {
      const auto [first, last] = band_span(canopies[n]);
      for (std::size_t k = first; k <= last; ++k) band_canopies[filled[k]++] = static_cast<std::uint32_t>(n);
    }
  }

  // Every texel is written once, row by row: its square metre's mean ground (or none) and its shade. Along
  // each row the shade mixes two across-interpolated lines of cells, the same for every row of a band of
  // cells: they are made once a band.
  const GroundOwners owners = ground_owners(job, x0, z0);
  ReflectionMap map{{}, kMapSide, static_cast<double>(x0), static_cast<double>(z0)};
  MapTexels& texels = map.texels;
  texels.reserve(kMapSide * kMapSide);
  std::vector<float> low_line(kMapSide), high_line(kMapSide);
  // The density shares of the band's rows, as the ground wrote them: the canopies raise their class by them.
  std::vector<float> band_shades(kBandRows * kMapSide);
  std::int64_t band = 0;
  bool band_lines = false;
  for (std::int64_t tz = 0; tz < kSide; ++tz) {
    const Tap& v = down[static_cast<std::size_t>(tz)];
    if (v.cell != band) {
      // The next band of cells begins with the last one's high line.
      if (band_lines && v.cell - 1 == band) {
        std::swap(low_line, high_line);
      } else {
        mix_line(v.cell, low_line.data());
      }
      mix_line(v.cell + 1, high_line.data());
      band = v.cell;
      band_lines = true;
    }
    // The row is grown in place (left unwritten: every texel is written by `put_row`).
    texels.resize(texels.size() + kMapSide);
    float* const shades = band_shades.data() + (static_cast<std::size_t>(tz) % kBandRows) * kMapSide;
    const std::int64_t row_j = (z0 + tz - owners.j0 * 64) / 64;  // the owners' row, from 0
    const GroundRow ground{owners.chunks.data() + row_j * owners.across, owners.across, owners.i0 * 64 - x0,
                           z0 + tz - (owners.j0 + row_j) * 64};
    put_row(texels.data() + static_cast<std::size_t>(tz) * kMapSide, shades, low_line.data(), high_line.data(),
            v.fraction, ground, wide);
    const auto band_of_rows = static_cast<std::size_t>(tz) / kBandRows;
    if (static_cast<std::size_t>(tz) % kBandRows == kBandRows - 1) {
      const auto from = static_cast<double>(band_of_rows * kBandRows);
      const double to = from + static_cast<double>(kBandRows - 1);
      for (std::uint32_t k = band_first[band_of_rows]; k < band_first[band_of_rows + 1]; ++k) {
        draw_canopy(texels.data(), canopies[band_canopies[k]], x0, z0, from, to, band_shades.data(), wide);
      }
    }
  }
  return map;
}

ov_platform::LaneMessage encode_map_job(const ReflectionMapJob& job) {
  if (!job.trees) ov_base::fatal("reflection map job without its tree table");
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  out.write_f64(job.centre_x);
  out.write_f64(job.centre_z);
  out.write_u64(job.slots.size());
  for (const auto& slot : job.slots) {
    out.write_u8(slot ? 1 : 0);
    if (slot) out.write_u32(message.attach(slot));
  }
  out.write_u32(message.attach(job.trees));
  message.bytes = out.take();
  return message;
}

std::vector<std::uint8_t> encode_reflection_map(const ReflectionMap& map) {
  ov_platform::wire::Writer out;
  out.write_u64(map.size);
  out.write_f64(map.origin_x);
  out.write_f64(map.origin_z);
  out.write_counted_records(std::span(map.texels));
  return out.take();
}

std::expected<ReflectionMap, std::string> decode_reflection_map(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  ReflectionMap map;
  OV_TRY(map.size, in.read_u64());
  OV_TRY(map.origin_x, in.read_f64());
  OV_TRY(map.origin_z, in.read_f64());
  // The count alone first, so that one whose bytes overflow 64 bits is "too long", as in the mesh decoder.
  OV_TRY(const std::uint64_t count, in.read_u64());
  OV_TRY(const std::vector<ov_render::Vec4> texels, in.read_records<ov_render::Vec4>(count));
  map.texels.assign(texels.begin(), texels.end());
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return map;
}

std::vector<std::uint8_t> write_tree_models(const TreeModelTable& table) {
  ov_platform::wire::Writer out;
  out.write_u64(table.size());
  for (const auto& [path, model] : table) {
    out.write_string(path);
    out.write_u64(model.variant_count);
    out.write_u64(model.variant_names.size());
    for (const std::string& name : model.variant_names) out.write_string(name);
    out.write_u64(model.bounds.size());
    for (const models::PartBounds& b : model.bounds) {
      for (const float v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}) out.write_f32(v);
    }
  }
  return out.take();
}

}  // namespace ov_app::water
