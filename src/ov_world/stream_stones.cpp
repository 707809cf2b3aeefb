/*
 * Places stones in the shallow, flowing water of one chunk and gives each a weight from the trees
 * around it. `build_stream_stones` runs `find_stones`, which walks a jittered 1.1 m lattice in
 * sixteen 16 m blocks and tests the candidates for depth, slope, a near bank, plant cover and
 * chance, and then `weigh_trees`, which needs the finished blocks. Random values are hashes of
 * world lattice coordinates, the seed and a key, not a running sequence, so rejecting a candidate
 * leaves the draws of the others unchanged.
 */
#include "ov_world/stream_stones.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_world/chunk_queries.hpp"
#include "ov_world/cover/weights.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

namespace ov_world::stream_stones {
namespace {

constexpr std::uint32_t kK1 = 0x27D4EB2Du;
constexpr std::uint32_t kK2 = 0x165667B1u;
constexpr std::uint32_t kPhi = 0x9E3779B1u;

double draw(std::uint32_t v) { return ov_base::fmix32_unit(v); }

double smoothstep(double a, double b, double v) {
  const double t = std::clamp((v - a) / (b - a), 0.0, 1.0);
  // Clamping makes this 0 up to `a` and 1 from `b` on; `a` must be below `b`. With a = 0.52, b =
  // 0.74 and v = 0.63, t is 0.5 and so is the result.
  return t * t * (3.0 - 2.0 * t);
}

double ease(double t) { return t * t * (3.0 - 2.0 * t); }

// A floored lattice coordinate as a saturated i64, of which the hash takes the low 32 bits.
std::uint32_t lattice_bits(double floored) {
  // A direct cast of a negative double to an unsigned type is undefined; through i64, -1 becomes
  // 0xFFFFFFFF, and the next corner, one higher, wraps to 0.
  return static_cast<std::uint32_t>(ov_base::saturating_cast<std::int64_t>(floored));
}

// Value noise of period `period` at (x, z) with a key: lattice values d((X K1) ^ key ^ (Z K2)).
double value_noise(double x, double z, double period, std::uint32_t key) {
  const double u = x / period, v = z / period;
  const double fu = std::floor(u), fv = std::floor(v);
  const std::uint32_t px = lattice_bits(fu), pz = lattice_bits(fv);
  const double su = ease(u - fu), sv = ease(v - fv);
  const auto lattice = [&](std::uint32_t a, std::uint32_t b) {
    return draw(((px + a) * kK1) ^ key ^ ((pz + b) * kK2));
  };
  const double a = std::lerp(lattice(0, 0), lattice(1, 0), su);
  const double b = std::lerp(lattice(0, 1), lattice(1, 1), su);
  return std::lerp(a, b, sv);
}

// Reads the chunks of one build at world points.
struct Sampler {
  const StoneInputs& in;

  const chunk_data::ChunkData* chunk_at(double x, double z, float& lx, float& lz) const {
    const ChunkCoord c = ChunkCoord::containing(x, z);
    const chunk_data::ChunkData* data = nullptr;
    if (c == in.coord) {
      data = in.chunk.get();
    } else if (const auto found = in.neighbours.find(c); found != in.neighbours.end()) {
      data = found->second.get();
    }
    // Subtracting in double first keeps precision far from the origin; the narrowing can still
    // round 63.9999999 up to 64, which `ground` caters for.
    lx = static_cast<float>(x - c.origin_x());
    lz = static_cast<float>(z - c.origin_z());
    return data;
  }

  std::optional<float> water(double x, double z) const {
    float lx = 0.0f, lz = 0.0f;
    const chunk_data::ChunkData* data = chunk_at(x, z, lx, lz);
    // A point in an absent chunk gives none just as a dry one does, so `gradient` refuses it and
    // `bank_near` counts it as bank.
    if (data == nullptr) return std::nullopt;
    return chunk_data::water_at(*data, lx, lz);
  }

  double ground(double x, double z) const {
    float lx = 0.0f, lz = 0.0f;
    const chunk_data::ChunkData* data = chunk_at(x, z, lx, lz);
    // The size test comes before the indexing below, which assumes 65 samples a side; without
    // usable heights the ground is 0.
    if (data == nullptr || data->heights.size() != chunk_data::kGridCells) return 0.0;
    const auto clamp_local = [](float v) { return v != v ? 0.0 : std::clamp(static_cast<double>(v), 0.0, 64.0); };
    const double u = clamp_local(lx), v = clamp_local(lz);
    // Capping the cell at 63 keeps ix + 1 inside the grid: u = 64 becomes cell 63 with tx = 1,
    // which gives the last sample.
    const std::size_t ix = std::min<std::size_t>(static_cast<std::size_t>(u), 63);
    const std::size_t iz = std::min<std::size_t>(static_cast<std::size_t>(v), 63);
    const double tx = u - static_cast<double>(ix), tz = v - static_cast<double>(iz);
    const auto& h = data->heights;
    const auto at = [&](std::size_t c, std::size_t r) { return static_cast<double>(h[r * 65 + c]); };
    const double a = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * tx;
    const double b = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * tx;
    return a + (b - a) * tz;
  }
};

bool has_any_water(const std::vector<float>& water) {
  return std::any_of(water.begin(), water.end(), [](float w) { return w == w; });
}

// The group table of the low-cover share: each kind's factor, or none for a kind the table does not hold.
struct Group {
  std::vector<std::pair<std::size_t, double>> kinds;
  double sum(const std::array<double, cover::kPlantKindCount>& w) const {
    double s = 0.0;
    for (const auto& [k, f] : kinds) s += w[k] * f;
    return s;
  }
};

struct Groups {
  Group moss, berries, heath, litter, tall;
};

Group group_of(std::initializer_list<std::pair<std::string_view, double>> entries) {
  const auto& names = cover::weights::plant_tables().names;
  Group g;
  for (const auto& [name, factor] : entries) {
    const auto found = names.find(name);
    // A name missing from the plant tables is left out without a message, and its factor then adds
    // nothing to the group.
    if (found != names.end()) g.kinds.emplace_back(found->second, factor);
  }
  return g;
}

const Groups& groups() {
  // Built once, on first use, and never destroyed, so the reference stays valid even while the
  // program shuts down.
  static const Groups& g = *new Groups{
      group_of({{"mossCushion", 1.0}, {"mossMound", 0.6}, {"sphagnum", 1.0}, {"woodSorrel", 0.4}}),
      group_of({{"bilberry", 1.0}, {"lingonberry", 0.8}, {"mayLily", 0.3}, {"cloudberry", 0.3}, {"bogMyrtle", 0.3}}),
      group_of({{"reindeerLichen", 1.0}, {"heather", 0.8}, {"heatherFlower", 0.8}, {"crowberry", 0.7}}),
      group_of({{"twigs", 0.4}, {"beechLitter", 1.4}, {"deadBranch", 0.15}}),
      group_of({{"tallGrass", 1.0},
                {"seedGrass", 1.0},
                {"moorGrass", 1.0},
                {"woodAnemone", 0.5},
                {"bracken", 0.3},
                {"ladyFern", 0.2},
                {"sedge", 0.5},
                {"fireweed", 0.4}}),
  };
  return g;
}

// The candidate's surface gradient, or none when the water around it breaks off within 0.4 m.
std::optional<std::pair<double, double>> gradient(const Sampler& s, double x, double z) {
  const auto w0 = s.water(x - 1.0, z), w1 = s.water(x + 1.0, z);
  const auto w2 = s.water(x, z - 1.0), w3 = s.water(x, z + 1.0);
  if (w0 && w1 && w2 && w3) {
    // The samples are 2 m apart, hence the 0.5: levels 10.00 and 10.02 give a slope of 0.01. The
    // fallback spans 0.8 m and divides by that, so both return metres per metre.
    return std::pair{(static_cast<double>(*w1) - *w0) * 0.5, (static_cast<double>(*w3) - *w2) * 0.5};
  }
  const auto n0 = s.water(x - 0.4, z), n1 = s.water(x + 0.4, z);
  const auto n2 = s.water(x, z - 0.4), n3 = s.water(x, z + 0.4);
  if (!(n0 && n1 && n2 && n3)) return std::nullopt;
  return std::pair{(static_cast<double>(*n1) - *n0) / 0.8, (static_cast<double>(*n3) - *n2) / 0.8};
}

// Whether a bank lies within 5 m across the flow: one dry sample at 2.5 m or 5 m on either side.
bool bank_near(const Sampler& s, double x, double z, double ax, double az) {
  // (ax, az) must have length 1 for the distances to be metres; the caller passes the gradient
  // turned by a quarter and divided by its length.
  for (const double t : {2.5, 5.0}) {
    if (!s.water(x + ax * t, z + az * t)) return true;
    if (!s.water(x - ax * t, z - az * t)) return true;
  }
  return false;
}

void find_stones(const StoneInputs& in, const Sampler& sampler, std::uint32_t seed, BuiltStones& out) {
  const chunk_data::ChunkData& chunk = *in.chunk;
  if (chunk.water.size() != chunk_data::kGridCells || !has_any_water(chunk.water)) return;
  // Keys 0 to 6 serve position x and z, acceptance, the noise, size, height and `pick`. Reusing a
  // number would tie two of these together, and renumbering would move or reshape the stones for a
  // given seed.
  const std::uint32_t m = (seed ^ 0x57E0E5u) * kPhi;
  const auto key = [m](std::uint32_t k) { return m + k * kPhi; };
  // Filled by the first candidate that passes the water tests, so a chunk without one skips the
  // ground layers.
  std::optional<CoverShare> share;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const double z0 = (4.0 * in.coord.j + r) * 16.0;
      const double x0 = (4.0 * in.coord.i + c) * 16.0;
      const std::int64_t rz = ov_base::saturating_cast<std::int32_t>(std::floor(z0 / 1.1));
      const std::int64_t rx = ov_base::saturating_cast<std::int32_t>(std::floor(x0 / 1.1));
      auto& list = out.blocks[static_cast<std::size_t>(r * 4 + c)];
      for (std::int64_t fz = rz; fz < rz + 15; ++fz) {
        for (std::int64_t fx = rx; fx < rx + 15; ++fx) {
          const std::uint32_t h = (static_cast<std::uint32_t>(fx) * kK1) ^ (static_cast<std::uint32_t>(fz) * kK2);
          // The jitter stays between 0.15 and 0.85 of a cell, so candidates of adjacent cells keep
          // at least 0.33 m apart.
          const double x = (static_cast<double>(fx) + 0.15 + 0.7 * draw(h ^ key(0))) * 1.1;
          const double z = (static_cast<double>(fz) + 0.15 + 0.7 * draw(h ^ key(1))) * 1.1;
          // A cell on the border can be visited by the blocks on both sides with the same hash;
          // the half-open bounds let one of them at most take its candidate.
          if (!(x >= x0 && x < x0 + 16.0 && z >= z0 && z < z0 + 16.0)) continue;
          const auto level = sampler.water(x, z);
          if (!level) continue;
          const double water = *level;
          const double ground = sampler.ground(x, z);
          const double depth = water - ground;
          // Written as a negated range so that a NaN depth is skipped too; the slope test below
          // does the same and also keeps the division by `slope` away from 0.
          if (!(depth >= 0.04 && depth <= 0.9)) continue;
          const auto g = gradient(sampler, x, z);
          if (!g) continue;
          const auto [gx, gz] = *g;
          const double slope = std::hypot(gx, gz);
          if (!(slope >= 0.004)) continue;
          if (!bank_near(sampler, x, z, -gz / slope, gx / slope)) continue;
          const double flow = flow_factor(slope);
          if (!share) share.emplace(in.coord, cover::ground_layers(in.chunk, in.regions.get()), seed);
          // Without ground layers the cover counts as low, so candidates in slow water, where
          // `flow` is 0, are dropped.
          bool low_cover = true;
          if (share->has_layers()) {
            const double u = x / 8.0, v = z / 8.0;
            const double fu = std::floor(u), fv = std::floor(v);
            const auto ux = ov_base::saturating_cast<std::int32_t>(fu);
            const auto uz = ov_base::saturating_cast<std::int32_t>(fv);
            const double tx = u - static_cast<double>(ux), tz = v - static_cast<double>(uz);
            const double s00 = share->ground_cover_share(ux, uz), s10 = share->ground_cover_share(ux + 1, uz);
            const double s01 = share->ground_cover_share(ux, uz + 1);
            const double s11 = share->ground_cover_share(ux + 1, uz + 1);
            const double a = s00 + (s10 - s00) * tx, b = s01 + (s11 - s01) * tx;
            low_cover = a + (b - a) * tz < 0.2;
          }
          if (flow == 0.0 && low_cover) continue;
          if (depth > 0.6 + 0.3 * flow) continue;
          const double n = value_noise(x, z, 5.5, key(3));
          if (!(draw(h ^ key(2)) <= stone_acceptance(n, flow))) continue;
          const double r2 = draw(h ^ key(4)), r3 = draw(h ^ key(5));
          StoneRecord stone;
          stone.x = x;
          stone.z = z;
          stone.water = water;
          stone.size = (0.16 + 0.38 * std::pow(r2, 1.5)) * (1.0 + 0.6 * flow);
          stone.height = std::min(0.08 + 0.06 * flow + r3 * (0.3 + 0.25 * flow), 0.9 * stone.size);
          stone.ground = ground;
          stone.yaw = std::atan2(-gz, -gx);
          // Taken from the slope itself, not from the local `flow`: it reaches its cap of 1.5 at a
          // slope of 0.0375, where `flow` is still well below 1.
          stone.flow = std::min(40.0 * slope, 1.5);
          stone.pick = draw(h ^ key(6));
          list.push_back(stone);
        }
      }
    }
  }
}

// The trees of the chunk at `c` in the 24 m square [x0, x0 + 24) × [z0, z0 + 24).
std::size_t trees_in(const StoneInputs& in, ChunkCoord c, double x0, double z0) {
  const auto found = in.neighbours.find(c);
  if (found == in.neighbours.end() || found->second == nullptr || in.is_tree == nullptr) return 0;
  const chunk_data::ChunkData& data = *found->second;
  // Asks `is_tree` once per model name rather than once per placement.
  std::vector<std::uint8_t> tree(data.model_names.size());
  for (std::size_t k = 0; k < tree.size(); ++k) tree[k] = in.is_tree(data.model_names[k]) ? 1 : 0;
  std::size_t n = 0;
  for (const chunk_data::Placement& p : data.placements) {
    if (p.model >= tree.size() || tree[p.model] == 0) continue;
    const double x = static_cast<double>(p.position[0]) + c.origin_x();
    const double z = static_cast<double>(p.position[2]) + c.origin_z();
    if (x >= x0 && x < x0 + 24.0 && z >= z0 && z < z0 + 24.0) ++n;
  }
  return n;
}

void weigh_trees(const StoneInputs& in, BuiltStones& out) {
  // Shared by the sixteen blocks, so stones in one 8 m cell get the same weight. It is worked out
  // at the ground height of the cell's first stone in block order, so changing the order can
  // change the weights.
  std::map<std::pair<std::int64_t, std::int64_t>, float> cells;
  for (std::size_t b = 0; b < 16; ++b) {
    auto& weights = out.tree_weights[b];
    weights.clear();
    for (const StoneRecord& stone : out.blocks[b]) {
      if (in.regions == nullptr) {
        weights.push_back(0.0f);
        continue;
      }
      const auto cx = ov_base::saturating_cast<std::int64_t>(std::floor(stone.x / 8.0));
      const auto cz = ov_base::saturating_cast<std::int64_t>(std::floor(stone.z / 8.0));
      const auto [at, fresh] = cells.try_emplace({cx, cz}, 0.0f);
      if (fresh) {
        const double centre_x = (static_cast<double>(cx) + 0.5) * 8.0;
        const double centre_z = (static_cast<double>(cz) + 0.5) * 8.0;
        const float w = in.regions->blend_at(centre_x, stone.ground, centre_z).air.a0;
        if (w > 0.002f) {
          const ChunkCoord home = ChunkCoord::containing(centre_x, centre_z);
          std::size_t n = 0;
          // The 24 m square around the cell can cross chunk borders (for cx = 0 it runs from x =
          // -8 to 16), so the chunks around the home chunk are counted too.
          for (std::int32_t dj = -1; dj <= 1; ++dj) {
            for (std::int32_t di = -1; di <= 1; ++di) {
              n += trees_in(in, {home.i + di, home.j + dj}, 8.0 * static_cast<double>(cx) - 8.0,
                            8.0 * static_cast<double>(cz) - 8.0);
            }
          }
          at->second = tree_weight(w, static_cast<float>(n));
        }
      }
      weights.push_back(at->second);
    }
  }
}

}  // namespace

double flow_factor(double slope) { return smoothstep(0.025, 0.08, slope); }

double stone_acceptance(double n, double flow) {
  // In slow water the chance goes from 0.03 to 0.35 with the noise. At full flow it spreads to
  // 0.018 where n is at most 0.52 and 0.525 from 0.8 on, so stones gather more in clusters.
  return (0.03 + 0.32 * smoothstep(0.52, 0.74, n)) * (1.0 + 0.5 * flow) *
         (1.0 - 0.6 * flow * (1.0 - smoothstep(0.6, 0.8, n)));
}

float tree_weight(float w, float trees) {
  if (!(w > 0.002f)) return 0.0f;
  // Full strength comes at 5.4 trees, so six suffice: w = 0.5 gives 0.175 with no tree and 0.5
  // with six.
  const float t = std::min(std::min(trees / 12.0f, 1.0f) / 0.45f, 1.0f);
  return std::min(w * (0.35f + 0.65f * (t * t * (3.0f - 2.0f * t))), 1.0f);
}

double cover_share_of(const std::array<double, cover::kPlantKindCount>& weights, double c) {
  const Groups& g = groups();
  // `c` shifts the mix: at 0 berries weigh 1.45 and heath 0.2, at 1 they weigh 0.55 and 1.5.
  const double dm = (0.5 * c + 0.75) * g.moss.sum(weights);
  const double db = (1.45 - 0.9 * c) * g.berries.sum(weights);
  const double dh = (0.2 + 1.3 * c) * g.heath.sum(weights);
  const double litter = g.litter.sum(weights), tall = g.tall.sum(weights);
  const double total = dm + db + dh + litter + tall;
  if (!(total > 0.001)) return 0.0;
  return (dm + db + dh + litter) / total;
}

CoverShare::CoverShare(ChunkCoord coord, std::optional<cover::GroundLayers> layers, std::uint32_t seed)
    : origin_x_(coord.origin_x()), origin_z_(coord.origin_z()), layers_(std::move(layers)), seed_(seed) {}

double CoverShare::ground_cover_share(std::int32_t a, std::int32_t b) {
  // Call this only when `has_layers` is true, as a cache miss dereferences `layers_`.
  const auto found = cache_.find({a, b});
  if (found != cache_.end()) return found->second;
  ++computed_;
  const double wx = 8.0 * static_cast<double>(a), wz = 8.0 * static_cast<double>(b);
  const auto grid = [](double v) {
    // Rounds to the nearest of the chunk's 65 samples and clamps, so a corner beyond the chunk
    // takes its border sample.
    return static_cast<std::size_t>(std::clamp(ov_base::round_half_away(v), 0.0, 64.0));
  };
  const std::size_t gx = grid(wx - origin_x_), gz = grid(wz - origin_z_);
  std::array<double, cover::kPlantKindCount> weights{};
  cover::weights::plant_weights_at(cover::layer_sample_at(*layers_, gx + 65 * gz), wx, wz, seed_,
                                   std::span<double, cover::kPlantKindCount>(weights));
  const double coarse = value_noise(wx, wz, 170.0, seed_ * kPhi + 0x768D66A1u);
  const double fine = value_noise(wx, wz, 47.0, seed_ * kPhi + 0x14C4E052u);
  const double share = cover_share_of(weights, 0.7 * coarse + 0.3 * fine);
  cache_.emplace(std::pair{a, b}, share);
  return share;
}

BuiltStones build_stream_stones(const StoneInputs& in) {
  BuiltStones out;
  const std::uint32_t seed = in.regions != nullptr ? in.regions->seed : 0u;
  if (in.chunk != nullptr) find_stones(in, Sampler{in}, seed, out);
  weigh_trees(in, out);
  return out;
}

}  // namespace ov_world::stream_stones
