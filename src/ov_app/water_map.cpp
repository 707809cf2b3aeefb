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

void add_ground(std::vector<ov_render::Vec4>& texels, const ov_world::chunk_data::ChunkData& data, std::int64_t x0,
                std::int64_t z0) {
  if (data.heights.size() != ov_world::chunk_data::kGridCells) return;
  const std::int64_t cx = std::int64_t{data.coord.i} * 64 - x0;
  const std::int64_t cz = std::int64_t{data.coord.j} * 64 - z0;
  for (std::int64_t tz = std::max<std::int64_t>(0, cz); tz < std::min(kSide, cz + 64); ++tz) {
    for (std::int64_t tx = std::max<std::int64_t>(0, cx); tx < std::min(kSide, cx + 64); ++tx) {
      const auto a = static_cast<std::size_t>(tx - cx);
      const auto b = static_cast<std::size_t>(tz - cz);
      const float* h = data.heights.data();
      const float mean = (h[a + 65 * b] + h[a + 1 + 65 * b] + h[a + 65 * (b + 1)] + h[a + 1 + 65 * (b + 1)]) * 0.25f;
      texels[static_cast<std::size_t>(tz * kSide + tx)] = {mean, mean, 0.0f, 0.0f};
    }
  }
}

void add_trees(std::vector<ov_render::Vec4>& texels, std::vector<float>& density,
               const ov_world::chunk_data::ChunkData& data, const TreeModelTable& table, std::int64_t x0,
               std::int64_t z0, std::int64_t gx0, std::int64_t gz0) {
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
    const double base = double{use.shape.crown} * h;
    const double reach = r * r * (1.0 + 1e-9);
    const double lo_x = std::max(0.0, std::floor(x - r - static_cast<double>(x0)));
    const double hi_x = std::min(static_cast<double>(kSide - 1), std::floor(x + r - static_cast<double>(x0)));
    const double lo_z = std::max(0.0, std::floor(z - r - static_cast<double>(z0)));
    const double hi_z = std::min(static_cast<double>(kSide - 1), std::floor(z + r - static_cast<double>(z0)));
    for (double tz = lo_z; tz <= hi_z; tz += 1.0) {
      for (double tx = lo_x; tx <= hi_x; tx += 1.0) {
        const double dx = static_cast<double>(x0) + tx + 0.5 - x;
        const double dz = static_cast<double>(z0) + tz + 0.5 - z;
        const double q = dx * dx + dz * dz;
        // Plainly outside the disc (by far more than the rounding of the test below): no root to take.
        if (q > reach) continue;
        const double d = std::sqrt(q) / r;
        if (!(d <= 1.0)) continue;
        const double rise = use.shape.kind == kBroadleafOrBush ? std::sqrt(1.0 - d * d) : 1.0 - d;
        const double top = y + base + (h - base) * rise;
        ov_render::Vec4& t = texels[static_cast<std::size_t>(tz) * kMapSide + static_cast<std::size_t>(tx)];
        if (top > double{t[1]}) t = {t[0], static_cast<float>(top), use.shape.shape, static_cast<float>(y + 0.9 * base)};
      }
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
  ReflectionMap map{std::vector<ov_render::Vec4>(kMapSide * kMapSide, {kNoGround, kNoGround, 0.0f, 0.0f}), kMapSide,
                    static_cast<double>(x0), static_cast<double>(z0)};
  const auto floor8 = [](std::int64_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); };
  const std::int64_t gx0 = floor8(x0) - 2;
  const std::int64_t gz0 = floor8(z0) - 2;
  static const TreeModelTable& none = *new TreeModelTable();
  const TreeModelTable& table = job.trees ? *job.trees->data<TreeModelTable>() : none;
  for (const auto& slot : job.slots) {
    if (slot) add_ground(map.texels, *slot->data<ov_world::chunk_data::ChunkData>(), x0, z0);
  }
  std::vector<float> density(kCells * kCells, 0.0f);
  for (const auto& slot : job.slots) {
    if (slot) add_trees(map.texels, density, *slot->data<ov_world::chunk_data::ChunkData>(), table, x0, z0, gx0, gz0);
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
  // Along each row the sample mixes two across-interpolated lines of cells, the same for every row of a band
  // of cells: they are made once a band.
  std::vector<float> low_line(kMapSide), high_line(kMapSide);
  std::int64_t band = std::numeric_limits<std::int64_t>::min();
  for (std::int64_t tz = 0; tz < kSide; ++tz) {
    const Tap& v = down[static_cast<std::size_t>(tz)];
    if (v.cell != band) {
      band = v.cell;
      for (std::int64_t tx = 0; tx < kSide; ++tx) {
        const Tap& u = across[static_cast<std::size_t>(tx)];
        low_line[static_cast<std::size_t>(tx)] =
            cell(u.cell, v.cell) + (cell(u.cell + 1, v.cell) - cell(u.cell, v.cell)) * u.fraction;
        high_line[static_cast<std::size_t>(tx)] =
            cell(u.cell, v.cell + 1) + (cell(u.cell + 1, v.cell + 1) - cell(u.cell, v.cell + 1)) * u.fraction;
      }
    }
    ov_render::Vec4* row = map.texels.data() + tz * kSide;
    for (std::size_t tx = 0; tx < kMapSide; ++tx) {
      const float low = low_line[tx], high = high_line[tx];
      row[tx][2] += kDensityShare * (low + (high - low) * v.fraction);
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
