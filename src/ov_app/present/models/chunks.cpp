/*
 * Keeps the model registry in step with the chunks in the world, and turns a chunk's placements
 * into instances to draw. Each chunk holds one reference per distinct model file, noted in
 * chunk_uses under its entity's bits, and gives them back when it goes or its content is taken
 * anew. Models without references stay for a while and are then evicted, which frees their slots.
 * For drawing, model_table resolves a chunk's names once, and the placements then index that
 * table.
 */
#include "ov_app/present/models/chunks.hpp"

#include "ov_assets/paths.hpp"
#include "ov_base/log.hpp"
#include "ov_render/face/models.hpp"

#include <algorithm>

namespace ov_app::models {
namespace {

// The rotation matrix's axis columns of a unit quaternion (x, y, z, w).
std::array<std::array<float, 3>, 3> quaternion_axes(const std::array<float, 4>& q) {
  // For a quarter turn about +y, y and w are both about 0.7071 and the first column comes out as
  // (0, 0, -1).
  const float x = q[0];
  const float y = q[1];
  const float z = q[2];
  const float w = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
           {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
           {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}}};
}

}  // namespace

// Accepts only relative names with forward slashes that never step upward: no leading '/',
// backslash, NUL, drive letter or ".." segment.
bool is_data_path(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || (name.size() >= 2 && name[1] == ':')) {
    return false;
  }
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t end = std::min(name.find('/', at), name.size());
    // Whole segments are compared, so "a..b/c" passes while "a/.." is refused at its second
    // segment.
    if (name.substr(at, end - at) == "..") return false;
    // Without a further '/', end is the name's size, so this step ends the loop.
    at = end + 1;
  }
  return true;
}

std::vector<std::string> chunk_model_paths(std::span<const std::string> names) {
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) {
    // The text from '#' on names a variant, not a file, so only the part before it is checked.
    const std::string_view stem = std::string_view(name).substr(0, std::min(name.find('#'), name.size()));
    if (!is_data_path(stem)) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "model {}: not a data path", name);
      continue;
    }
    paths.push_back(ov_assets::baked_model_path(name).path);
  }
  std::sort(paths.begin(), paths.end());
  // Names that differ only in their variant share a file. Leaving one path for them makes the
  // chunk take, and later give back, a single reference. Sorting first puts equal paths side by
  // side, as unique needs.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

// A key that is not known does nothing, so this may be called for a chunk seen for the first time.
void release_chunk_models(ModelRegistry& registry, std::uint64_t key) {
  const auto it = registry.chunk_uses.find(key);
  if (it == registry.chunk_uses.end()) return;
  // Moved out first, because erasing the entry destroys what it holds.
  const ChunkModelUses uses = std::move(it->second);
  registry.chunk_uses.erase(it);
  for (const std::string& path : uses.paths) release_named_ref(registry, path);
  if (uses.group_built != 0) registry.groups_to_remove.push_back(key);
}

void evict_unused(ModelRegistry& registry) {
  if (registry.entries.empty()) return;
  // The paths are copied and erased in a second pass, since erasing inside the loop would
  // invalidate its iterator.
  std::vector<std::string> gone;
  for (const auto& [path, entry] : registry.entries) {
    // An entry goes only if it is not kept, has no users and was released more than kEvictAfter
    // frames ago; an age of exactly kEvictAfter still stays.
    if (entry.kept == 0 && entry.uses == 0 && entry.released_at && registry.frame - *entry.released_at > kEvictAfter) {
      gone.push_back(path);
    }
  }
  // In path order, so that the slots to free come in an order that does not hang on the map's.
  std::sort(gone.begin(), gone.end());
  for (const std::string& path : gone) {
    const auto it = registry.entries.find(path);
    // A model evicted while its read is under way takes its ticket along, so no pending read
    // points at a missing entry.
    if (const auto* requested = std::get_if<Requested>(&it->second.load)) {
      registry.pending_reads.erase(requested->ticket);
    }
    registry.slots_to_free.push_back(it->second.slot);
    registry.entries.erase(it);
  }
}

void place_chunk_models(ov_ecs::ResMut<ModelRegistry> registry_param, ChunkContents chunks,
                        ov_ecs::RemovedComponents<ov_world::chunk_data::ChunkContent> removed,
                        ov_ecs::Res<ov_world::regions::RegionMapSet> regions, ov_ecs::Res<places::Places> places) {
  ModelRegistry& registry = *registry_param;
  // Counted up before any release, so that released_at holds this frame's number and the age in
  // evict_unused starts from it.
  ++registry.frame;
  // Tried again in each frame until a map with glows or a place with spots turns up, then done
  // once; nothing here releases these two.
  if (registry.glowcaps_requested == 0) {
    const ov_world::regions::RegionMap* map = regions->map();
    if ((map != nullptr && !map->glows.empty()) || places->has_spots()) {
      registry.glowcaps_requested = 1;
      request_model(registry, kGlowcapSmall);
      request_model(registry, kGlowcapTall);
    }
  }
  for (const ov_ecs::Entity entity : removed.read()) release_chunk_models(registry, entity.to_bits());
  for (const auto& [entity, content] : chunks) {
    const std::uint64_t key = entity.to_bits();
    // The chunk may hold references for its earlier content. A model found in both drops and
    // regains its use here, and survives because eviction runs only after the loop.
    release_chunk_models(registry, key);
    std::vector<std::string> paths = chunk_model_paths(content.data()->model_names);
    for (const std::string& path : paths) request_model(registry, path);
    registry.chunk_uses[key] = ChunkModelUses{std::move(paths), 0, 0};
  }
  evict_unused(registry);
}

// Returns one row per name, in the same order, since placements refer to models by index. The rows
// point into the registry, so a table must not be used after an eviction.
std::vector<TableModel> model_table(const ModelRegistry& registry, std::span<const std::string> names) {
  std::vector<TableModel> table;
  table.reserve(names.size());
  for (const std::string& name : names) {
    ov_assets::BakedModelPath path = ov_assets::baked_model_path(name);
    const ModelEntry* entry = find_entry(registry, path.path);
    // A model that is not loaded keeps its row with a null entry; leaving the row out would shift
    // the indices after it.
    if (entry != nullptr && !std::holds_alternative<Loaded>(entry->load)) entry = nullptr;
    std::optional<ov_render::models::PickedVariant> named;
    // A named variant is the same for each placement that uses the row, so it is looked up once
    // here.
    if (entry != nullptr && path.variant) {
      named = ov_render::models::pick_variant(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(entry->variant_count, 0xFFFF'FFFFu)), entry->part_names,
          std::optional<std::string_view>(*path.variant), 0);
    }
    table.push_back({entry, std::move(path.variant), named});
  }
  return table;
}

void append_placement_instances(std::vector<ov_render::models::ModelInstance>& out,
                                std::span<const ov_world::chunk_data::Placement> placements,
                                std::span<const TableModel> table, const ov_world::cave_light::CaveLight* cave_light) {
  out.reserve(out.size() + placements.size());
  for (const ov_world::chunk_data::Placement& placement : placements) {
    // An index beyond the table, or a model not yet loaded, leaves out that placement and the rest
    // go on.
    if (placement.model >= table.size()) continue;
    const TableModel& model = table[placement.model];
    if (model.entry == nullptr) continue;
    // An empty variant text ("name#") names a part like any other; only a missing "#" picks by the seed.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(model.entry->variant_count, 0xFFFF'FFFFu));
    const ov_render::models::PickedVariant part =
        model.named     ? *model.named
        : model.variant ? ov_render::models::pick_variant(count, model.entry->part_names, *model.variant,
                                                          placement.variation)
                        : ov_render::models::pick_by_seed(count, placement.variation);
    if (!part.fits) continue;
    ov_render::models::ModelInstance instance;
    const auto axes = quaternion_axes(placement.rotation);
    for (std::size_t a = 0; a < 3; ++a) {
      // Each rotated axis is scaled by its own factor; the zero in the fourth place keeps the
      // position from affecting directions.
      instance.transform[a] = {axes[a][0] * placement.scale[a], axes[a][1] * placement.scale[a],
                               axes[a][2] * placement.scale[a], 0.0f};
    }
    instance.transform[3] = {placement.position[0], placement.position[1], placement.position[2], 1.0f};
    const auto& at = placement.position;
    // Without cave light the instance counts as fully outdoors, with share 1 and glow 0.
    const auto [light, glow] =
        cave_light != nullptr ? cave_light->light_at(at[0], at[1], at[2]) : std::pair<float, float>{1.0f, 0.0f};
    instance.outdoor_share = light;
    instance.cave_glow = glow;
    instance.model_slot = model.entry->slot;
    instance.seed = placement.variation;
    instance.tint = placement.tint;
    instance.flicker_amount = 0.0f;
    instance.part = static_cast<std::uint16_t>(part.index);
    instance.kit_surface = placement.flags;
    out.push_back(instance);
  }
}

std::vector<ov_render::models::ModelInstance> placement_instances(
    std::span<const ov_world::chunk_data::Placement> placements, std::span<const TableModel> table,
    const ov_world::cave_light::CaveLight* cave_light) {
  std::vector<ov_render::models::ModelInstance> out;
  out.reserve(placements.size());
  append_placement_instances(out, placements, table, cave_light);
  return out;
}

}  // namespace ov_app::models
