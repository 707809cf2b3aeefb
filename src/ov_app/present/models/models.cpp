/*
 * Keeps the table from asset path to model entry and moves an entry through its load states, while
 * presenters count uses and ask which slot and part to draw. A request creates the entry and files
 * a read ticket; later a loader hands its result back with the path and slot it started from, and
 * a mismatch drops it. Name-based lookups first turn the name into a path, then check the load
 * state or the wanted flag. Lookups answer with an empty result until the state they need is
 * reached, so callers can ask again on a later frame.
 */
#include "ov_app/present/models/models.hpp"

#include "ov_assets/paths.hpp"
#include "ov_base/log.hpp"
#include "ov_render/face/models.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace ov_app::models {
namespace {

// The pointer stays good while other entries are added, since an unordered_map does not move its
// elements on a rehash; erasing this entry ends it.
ModelEntry* find_mut(ModelRegistry& registry, std::string_view path) {
  const auto it = registry.entries.find(path);
  return it == registry.entries.end() ? nullptr : &it->second;
}

// The entry of `path` while it still has `slot`: a late result for an entry evicted and asked for again
// finds another slot and is dropped.
ModelEntry* entry_with_slot(ModelRegistry& registry, std::string_view path, std::uint32_t slot) {
  ModelEntry* entry = find_mut(registry, path);
  return entry != nullptr && entry->slot == slot ? entry : nullptr;
}

const ModelEntry* loaded_entry(const ModelEntries& entries, std::string_view path) {
  const auto it = entries.find(path);
  return it != entries.end() && std::holds_alternative<Loaded>(it->second.load) ? &it->second : nullptr;
}

}  // namespace

// `AwaitingTextures` does not count, although its parse already exists: its pictures are still
// being decoded.
bool finished(const ModelLoad& load) {
  return std::holds_alternative<Ready>(load) || std::holds_alternative<Loaded>(load);
}

bool failed(const ModelLoad& load) { return std::holds_alternative<Failed>(load); }

ModelRegistry new_registry(std::optional<ov_platform::assets::Assets> reader) {
  return ModelRegistry(std::move(reader));
}

void request_model(ModelRegistry& registry, std::string_view path) {
  if (ModelEntry* entry = find_mut(registry, path)) {
    ++entry->uses;
    entry->released_at.reset();
    return;
  }
  ModelEntry entry;
  // Shares the counter with `reserve_slot`, so the two can never hand out the same slot.
  entry.slot = registry.next_slot++;
  entry.uses = 1;
  // Without a reader (tests of the bookkeeping alone) the read is never answered: the entry stays requested.
  const std::uint64_t ticket = registry.reader ? registry.reader->request(path) : 0;
  // Files the path under the ticket, so that the read's answer, known by its number, can be led
  // back to this entry.
  if (registry.reader) registry.pending_reads.emplace(ticket, std::string(path));
  entry.load = Requested{ticket};
  registry.entries.emplace(std::string(path), std::move(entry));
}

// The name's "#" text is cut before the lookup, so wanting "people/man#far" and then "people/man"
// counts one use. An entry that others requested earlier gains one use here: 2 uses become 3.
void want_model(ModelRegistry& registry, std::string_view name) {
  const std::string path = ov_assets::baked_model_path(name).path;
  if (const ModelEntry* entry = find_entry(registry, path); entry != nullptr && entry->wanted != 0) return;
  request_model(registry, path);
  // Cannot be null: `request_model` has either found the entry or just added it.
  ModelEntry& entry = *find_mut(registry, path);
  entry.kept = 1;
  entry.wanted = 1;
}

std::uint32_t reserve_slot(ModelRegistry& registry) { return registry.next_slot++; }

// Releasing at 0 leaves the count at 0 but moves the stamp to the current frame, which makes the
// entry look more recently used.
void release_named_ref(ModelRegistry& registry, std::string_view path) {
  if (registry.entries.empty()) return;
  ModelEntry* entry = find_mut(registry, path);
  if (entry == nullptr) return;
  if (entry->uses > 0) --entry->uses;
  if (entry->uses == 0) entry->released_at = registry.frame;
}

const ModelEntry* find_entry(const ModelRegistry& registry, std::string_view path) {
  const auto it = registry.entries.find(path);
  return it == registry.entries.end() ? nullptr : &it->second;
}

std::optional<std::uint16_t> pick_variant(std::uint64_t count, const std::vector<std::string>& names,
                                          std::string_view name, std::uint32_t seed) {
  const ov_render::models::PickedVariant picked = ov_render::models::pick_variant(
      static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max())), names,
      name.empty() ? std::nullopt : std::optional<std::string_view>(name), seed);
  if (!picked.fits) return std::nullopt;
  return static_cast<std::uint16_t>(picked.index);
}

// The slot comes from the entry and the part index from the name or seed. With 2 variants and the
// names "v9", "v10", "body", asking for "v10" gives part 2 + 1 = 3.
std::optional<PartRef> model_part(const ModelEntries& entries, std::string_view path, std::string_view name,
                                  std::uint32_t seed) {
  const ModelEntry* entry = loaded_entry(entries, path);
  if (entry == nullptr) return std::nullopt;
  const auto part = pick_variant(entry->variant_count, entry->part_names, name, seed);
  if (!part) return std::nullopt;
  return PartRef{entry->slot, *part};
}

std::optional<PartRef> model_variant(const ModelEntries& entries, std::string_view path, std::uint64_t index) {
  const ModelEntry* entry = loaded_entry(entries, path);
  if (entry == nullptr) return std::nullopt;
  if (index < entry->variant_count) {
    // Without this check the cast would wrap, and index 65536 would show variant 0.
    if (index > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return PartRef{entry->slot, static_cast<std::uint16_t>(index)};
  }
  // "v" and at most 20 digits: formatted on the stack, as this runs for every drawn record.
  std::array<char, 24> name{'v'};
  const auto [end, error] = std::to_chars(name.data() + 1, name.data() + name.size(), index);
  if (error != std::errc{}) return std::nullopt;
  // The name is never empty here, so the seed of 0 plays no part. With 2 variants, index 9 becomes
  // "v9" and is looked up among the part names; index 2 gives none unless a part is called "v2".
  return model_part(entries, path, std::string_view(name.data(), static_cast<std::size_t>(end - name.data())), 0);
}

std::optional<ModelBounds> model_bounds(const ModelRegistry& registry, std::string_view path, std::uint64_t index) {
  const ModelEntry* entry = loaded_entry(registry.entries, path);
  if (entry == nullptr || index >= entry->part_bounds.size()) return std::nullopt;
  return ModelBounds{entry->variant_count, entry->part_bounds[index]};
}

std::shared_ptr<const ov_assets::trunk::TrunkOutline> model_trunk(const ModelRegistry& registry, std::string_view name,
                                                                  std::uint32_t seed) {
  const ov_assets::BakedModelPath baked = ov_assets::baked_model_path(name);
  const ModelEntry* entry = find_entry(registry, baked.path);
  // The load state is not checked. Before a parse is installed the variant count is 0 and the
  // names are empty, so the pick below finds nothing.
  if (entry == nullptr) return nullptr;
  // "#" with nothing after it names no part: it picks by the seed, as no "#" does.
  const auto part = pick_variant(entry->variant_count, entry->part_names, baked.variant.value_or(std::string()), seed);
  // The list holds one outline per variant, so a named part's index lies past its end, and an
  // empty list answers null for every part.
  if (!part || *part >= entry->trunks.size()) return nullptr;
  return entry->trunks[*part];
}

std::optional<SlotJoints> model_slot_of(const ModelRegistry& registry, std::string_view name) {
  const ModelEntry* entry = find_entry(registry, ov_assets::baked_model_path(name).path);
  if (entry == nullptr || entry->wanted == 0 || !std::holds_alternative<Loaded>(entry->load)) return std::nullopt;
  // The joint names are lent, not copied: the pointer leads into the entry and dies with it.
  return SlotJoints{entry->slot, &entry->joint_names};
}

std::shared_ptr<const ov_assets::model::Model> loaded_model(const ModelRegistry& registry, std::string_view name) {
  const ModelEntry* entry = find_entry(registry, ov_assets::baked_model_path(name).path);
  if (entry == nullptr || entry->wanted == 0) return nullptr;
  const auto* loaded = std::get_if<Loaded>(&entry->load);
  // Can be null for a loaded entry too: `mark_loaded` stores a `Loaded` without a parse.
  return loaded != nullptr ? loaded->model : nullptr;
}

std::span<const std::optional<ov_render::PictureLevels>> loaded_pictures(const ModelRegistry& registry,
                                                                          std::string_view name) {
  const ModelEntry* entry = find_entry(registry, ov_assets::baked_model_path(name).path);
  if (entry == nullptr || entry->wanted == 0) return {};
  const auto* loaded = std::get_if<Loaded>(&entry->load);
  return loaded != nullptr ? std::span(loaded->pictures) : std::span<const std::optional<ov_render::PictureLevels>>();
}

const std::vector<std::string>* model_joint_names(const ModelRegistry& registry, std::string_view name) {
  const ModelEntry* entry = find_entry(registry, ov_assets::baked_model_path(name).path);
  return entry != nullptr && finished(entry->load) ? &entry->joint_names : nullptr;
}

const std::vector<std::array<float, 3>>* model_joint_points(const ModelRegistry& registry, std::string_view name) {
  const ModelEntry* entry = find_entry(registry, ov_assets::baked_model_path(name).path);
  return entry != nullptr && finished(entry->load) ? &entry->joint_positions : nullptr;
}

bool install_model(ModelRegistry& registry, std::string_view path, std::uint32_t slot, ModelContents contents) {
  ModelEntry* entry = entry_with_slot(registry, path, slot);
  // Installing needs `Requested`, so a second result for the same slot, or one after a failure,
  // changes nothing.
  if (entry == nullptr || !std::holds_alternative<Requested>(entry->load)) return false;
  entry->part_names = std::move(contents.part_names);
  entry->part_bounds = std::move(contents.part_bounds);
  entry->joint_names = std::move(contents.joint_names);
  entry->joint_positions = std::move(contents.joint_positions);
  entry->variant_count = contents.variant_count;
  // Comes after the facts are stored, so an entry counted as ready already has its names, bounds
  // and joints.
  make_ready(registry, *entry, Ready{});
  return true;
}

bool fail_model(ModelRegistry& registry, std::string_view path, std::uint32_t slot, std::string_view error) {
  ModelEntry* entry = entry_with_slot(registry, path, slot);
  // A repeated failure returns before the log call, which keeps the warning to one per entry.
  if (entry == nullptr || failed(entry->load)) return false;
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "model {}: {}", path, error);
  entry->load = Failed{};
  return true;
}

void make_ready(ModelRegistry& registry, ModelEntry& entry, Ready ready) {
  entry.load = std::move(ready);
  ++registry.readied;
}

bool mark_loaded(ModelRegistry& registry, std::string_view path, std::uint32_t slot) {
  ModelEntry* entry = entry_with_slot(registry, path, slot);
  if (entry == nullptr || !std::holds_alternative<Ready>(entry->load)) return false;
  // Replacing the state destroys the `Ready` value, and with it the entry's hold on its textures
  // and model.
  entry->load = Loaded{};
  return true;
}

}  // namespace ov_app::models
