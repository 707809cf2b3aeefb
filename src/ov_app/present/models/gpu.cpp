/*
 * Turns ready models into plain records for the renderer and brings the chunks' instance groups up
 * to date, without touching a renderer object itself. `sync_models` drives it once a frame: queued
 * slots and groups are freed, ready entries are packed, then the groups are built or moved.
 * Everything goes into one `HandOver`, whose change count rises with each edit. The registry
 * carries the state between frames: its queues are emptied here and its entries go from `Ready` to
 * `Loaded`.
 */
#include "ov_app/present/models/gpu.hpp"

#include "ov_app/present/models/groups.hpp"
#include "ov_app/present/models/upload.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"

#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace ov_app::models {

namespace rm = ov_render::models;

void upload_static_model(rm::HandOver& handed, std::string_view path, std::uint32_t slot,
                         std::shared_ptr<const ov_assets::model::Model> model, const TextureSlots& pictures) {
  const Surface surface = surface_of(path);
  ++handed.instance_changes;
  ModelBuffers buffers = model_buffers(*model);
  rm::SlotRecord record;
  const std::span<const std::byte> vertices = std::as_bytes(std::span(buffers.vertices));
  const std::span<const std::byte> indices = std::as_bytes(std::span(buffers.index_bytes));
  // Copied as bytes because `buffers` ends with this call while the record travels on in `handed`.
  record.vertices.assign(vertices.begin(), vertices.end());
  record.indices.assign(indices.begin(), indices.end());
  record.wide_indices = buffers.wide_indices;
  record.meshes = std::move(buffers.meshes);
  record.pictures.reserve(pictures.size());
  // A picture that was not decoded still takes its place, so positions keep matching the file's
  // image indices.
  for (const std::optional<textures::TexturePicture>& picture : pictures) {
    record.pictures.push_back({picture ? textures::picture_levels(*picture) : std::nullopt, picture && picture->flag});
  }
  record.sways.reserve(model->meshes.size());
  for (const ov_assets::model::ModelMesh& mesh : model->meshes) record.sways.push_back(sway_box(mesh));
  record.surface_class = surface.surface_class;
  record.surface_flag = surface.flag;
  // Moved last: the buffers and sway boxes above are read through this pointer, which is null
  // afterwards.
  record.model = std::move(model);
  handed.slots.push_back({.slot = slot, .write = std::move(record)});
}

void free_queued(ModelRegistry& registry, rm::HandOver& handed) {
  // Takes the list and leaves it empty, so no number is freed again next frame. Repeats are kept:
  // {0, 0, 99} gives three slot changes.
  std::vector<std::uint32_t> slots = std::exchange(registry.slots_to_free, {});
  for (const std::uint32_t slot : slots) {
    ++handed.instance_changes;
    handed.slots.push_back({.slot = slot, .write = std::nullopt});
  }
  handed.instance_changes += remove_queued_groups(registry, handed.groups);
}

std::vector<std::optional<ov_render::PictureLevels>> figure_pictures(const TextureSlots& textures) {
  std::vector<std::optional<ov_render::PictureLevels>> out;
  out.reserve(textures.size());
  for (const std::optional<textures::TexturePicture>& picture : textures) {
    out.push_back(picture ? textures::picture_levels(*picture) : std::nullopt);
  }
  return out;
}

std::size_t upload_ready(ModelRegistry& registry, rm::HandOver& handed) {
  // Asked every frame of a registry of hundreds of entries, nearly always with none ready: none was made ready
  // since the last walk, so none is.
  if (registry.readied == registry.readied_at_upload) return 0;
  registry.readied_at_upload = registry.readied;
  std::size_t uploaded = 0;
  for (auto& [path, entry] : registry.entries) {
    Ready* ready = std::get_if<Ready>(&entry.load);
    if (ready == nullptr) continue;
    // The content is moved out first, because assigning `Loaded` destroys the `Ready` that `ready`
    // points to.
    Ready taken = std::move(*ready);
    entry.load = Loaded{};
    if (taken.model) {
      std::shared_ptr<const ov_assets::model::Model> model = std::move(taken.model);
      // A presenter's model stays in memory for its figure sheet, with the pictures that texture it.
      if (entry.wanted != 0) entry.load = Loaded{model, figure_pictures(taken.textures)};
      upload_static_model(handed, path, entry.slot, std::move(model), taken.textures);
    } else {
      // Without a parse an empty model is passed, since the packing dereferences its pointer.
      upload_static_model(handed, path, entry.slot, std::make_shared<const ov_assets::model::Model>(), taken.textures);
    }
    ++uploaded;
  }
  return uploaded;
}

void sync_models(ov_ecs::World& world, rm::HandOver& handed) {
  ModelRegistry* registry = world.get_resource_mut<ModelRegistry>();
  if (registry == nullptr) return;
  const auto* origin = world.get_resource<ov_world::origin::RenderOrigin>();
  const auto* regions = world.get_resource<ov_world::regions::RegionMapSet>();
  const auto* places = world.get_resource<places::Places>();
  // Slot changes are applied in list order, so with the frees ahead of the writes a slot named by
  // both would end up filled.
  free_queued(*registry, handed);
  upload_ready(*registry, handed);
  if (origin == nullptr || regions == nullptr || places == nullptr) return;
  // Runs after the uploads, so a chunk whose last awaited model was packed just now gets its group
  // in the same step.
  handed.instance_changes += update_chunk_groups(*registry, world, {*origin, *regions, *places}, handed.groups);
}

}  // namespace ov_app::models
