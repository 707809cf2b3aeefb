#include "ov_app/water_map.hpp"

#include "ov_assets/paths.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/models/instances.hpp"
#include "ov_world/chunk_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace ov_app::water {
namespace {

constexpr std::int64_t kSide = static_cast<std::int64_t>(kMapSide);
constexpr std::int64_t kCells = 69;  // the density grid's side, 8 m cells
constexpr float kDensityShare = 0.45f;

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// A chunk model's part in the map: its shape, its table entry and whether it is a giant.
struct TreeUse {
  TreeShape shape;
  const TreeModel* model = nullptr;  // none: not a tree here
  std::optional<std::string> variant;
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
    use.variant = std::move(path.variant);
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
// beginning `base` over y.
struct Canopy {
  double x, z, y, r, h, base;
  std::uint8_t kind;
  float shape;
};

// Gathers the trees of a chunk into `canopies` and counts them into the 8 m density cells.
void gather_trees(std::vector<Canopy>& canopies, std::vector<float>& density,
                  const ov_world::chunk_data::ChunkData& data, const TreeModelTable& table, std::int64_t gx0,
                  std::int64_t gz0) {
  const std::vector<TreeUse> uses = tree_uses(data, table);
  for (const ov_world::chunk_data::Placement& p : data.placements) {
    if (p.model >= uses.size() || uses[p.model].model == nullptr) continue;
    const TreeUse& use = uses[p.model];
    const TreeModel& model = *use.model;
    const ov_render::models::PickedVariant picked = ov_render::models::pick_variant(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(model.variant_count, 0xFFFF'FFFFu)), model.variant_names,
        use.variant ? std::optional<std::string_view>(*use.variant) : std::nullopt, p.variation);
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
    canopies.push_back({x, z, y, r, h, double{use.shape.crown} * h, use.shape.kind, use.shape.shape});
  }
}

// Draws a canopy over the texels it covers where it stands higher than what they hold; `shade(tx, tz)` is
// the density share a texel's class is raised by.
template <typename Shade>
void draw_canopy(std::vector<ov_render::Vec4>& texels, const Canopy& c, std::int64_t x0, std::int64_t z0,
                 const Shade& shade) {
  const double reach = c.r * c.r * (1.0 + 1e-9);
  const double lo_x = std::max(0.0, std::floor(c.x - c.r - static_cast<double>(x0)));
  const double hi_x = std::min(static_cast<double>(kSide - 1), std::floor(c.x + c.r - static_cast<double>(x0)));
  const double lo_z = std::max(0.0, std::floor(c.z - c.r - static_cast<double>(z0)));
  const double hi_z = std::min(static_cast<double>(kSide - 1), std::floor(c.z + c.r - static_cast<double>(z0)));
  for (double tz = lo_z; tz <= hi_z; tz += 1.0) {
    for (double tx = lo_x; tx <= hi_x; tx += 1.0) {
      const double dx = static_cast<double>(x0) + tx + 0.5 - c.x;
      const double dz = static_cast<double>(z0) + tz + 0.5 - c.z;
      const double q = dx * dx + dz * dz;
      // Plainly outside the disc (by far more than the rounding of the test below): no root to take.
      if (q > reach) continue;
      const double d = std::sqrt(q) / c.r;
      if (!(d <= 1.0)) continue;
      const double rise = c.kind == kBroadleafOrBush ? std::sqrt(1.0 - d * d) : 1.0 - d;
      const double top = c.y + c.base + (c.h - c.base) * rise;
      const auto ux = static_cast<std::size_t>(tx);
      const auto uz = static_cast<std::size_t>(tz);
      ov_render::Vec4& t = texels[uz * kMapSide + ux];
      if (top > double{t[1]}) t = {t[0], static_cast<float>(top), c.shape + shade(ux, uz), static_cast<float>(c.y + 0.9 * c.base)};
    }
  }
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
  const auto x0 = static_cast<std::int64_t>(std::floor(job.centre_x - 256.0));
  const auto z0 = static_cast<std::int64_t>(std::floor(job.centre_z - 256.0));
  const auto floor8 = [](std::int64_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); };
  const std::int64_t gx0 = floor8(x0) - 2;
  const std::int64_t gz0 = floor8(z0) - 2;
  static const TreeModelTable& none = *new TreeModelTable();
  const TreeModelTable& table = job.trees ? *job.trees->data<TreeModelTable>() : none;
  // The trees first: their density shades every texel, and their canopies are drawn over the finished ground.
  std::vector<Canopy> canopies;
  std::vector<float> density(kCells * kCells, 0.0f);
  for (const auto& slot : job.slots) {
    if (slot) gather_trees(canopies, density, *slot->data<ov_world::chunk_data::ChunkData>(), table, gx0, gz0);
  }
  const std::vector<float> shelter = blurred(density);
  const auto cell = [&](std::int64_t u, std::int64_t v) {
    return shelter[static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, kCells - 1) * kCells +
                                            std::clamp<std::int64_t>(u, 0, kCells - 1))];
  };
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
  // The density mixed across at a column between the cell rows v and v + 1.
  const auto line_at = [&](const Tap& u, std::int64_t v) {
    return cell(u.cell, v) + (cell(u.cell + 1, v) - cell(u.cell, v)) * u.fraction;
  };
  const auto shade = [&](std::size_t tx, std::size_t tz) {
    const Tap& u = across[tx];
    const Tap& v = down[tz];
    const float low = line_at(u, v.cell), high = line_at(u, v.cell + 1);
    return kDensityShare * (low + (high - low) * v.fraction);
  };

  // Every texel is written once, row by row: its square metre's mean ground (or none) and its shade. Along
  // each row the shade mixes two across-interpolated lines of cells, the same for every row of a band of
  // cells: they are made once a band.
  const GroundOwners owners = ground_owners(job, x0, z0);
  ReflectionMap map{{}, kMapSide, static_cast<double>(x0), static_cast<double>(z0)};
  std::vector<ov_render::Vec4>& texels = map.texels;
  texels.reserve(kMapSide * kMapSide);
  std::vector<float> low_line(kMapSide), high_line(kMapSide);
  std::int64_t band = std::numeric_limits<std::int64_t>::min();
  for (std::int64_t tz = 0; tz < kSide; ++tz) {
    const Tap& v = down[static_cast<std::size_t>(tz)];
    if (v.cell != band) {
      band = v.cell;
      for (std::size_t tx = 0; tx < kMapSide; ++tx) {
        low_line[tx] = line_at(across[tx], v.cell);
        high_line[tx] = line_at(across[tx], v.cell + 1);
      }
    }
    const std::int64_t row_j = (z0 + tz - owners.j0 * 64) / 64;  // the owners' row, from 0
    const std::int64_t b = z0 + tz - (owners.j0 + row_j) * 64;
    std::size_t tx = 0;
    for (std::int64_t u = 0; u < owners.across; ++u) {
      const std::int64_t cx = (owners.i0 + u) * 64 - x0;
      const auto end = static_cast<std::size_t>(std::min(kSide, cx + 64));
      const ov_world::chunk_data::ChunkData* chunk = owners.chunks[static_cast<std::size_t>(row_j * owners.across + u)];
      if (chunk == nullptr) {
        for (; tx < end; ++tx) {
          const float low = low_line[tx], high = high_line[tx];
          texels.push_back({kNoGround, kNoGround, 0.0f + kDensityShare * (low + (high - low) * v.fraction), 0.0f});
        }
        continue;
      }
      const float* h = chunk->heights.data() + 65 * b;
      for (; tx < end; ++tx) {
        const auto a = static_cast<std::size_t>(static_cast<std::int64_t>(tx) - cx);
        const float mean = (h[a] + h[a + 1] + h[a + 65] + h[a + 1 + 65]) * 0.25f;
        const float low = low_line[tx], high = high_line[tx];
        texels.push_back({mean, mean, 0.0f + kDensityShare * (low + (high - low) * v.fraction), 0.0f});
      }
    }
  }
  for (const Canopy& c : canopies) draw_canopy(texels, c, x0, z0, shade);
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
  OV_TRY(map.texels, in.read_records<ov_render::Vec4>(count));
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
