#include "ov_app/present/models/gpu.hpp"

#include "ov_app/present/models/groups.hpp"
#include "ov_app/present/models/upload.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"

#include <optional>
#include <span>
#include <utility>

namespace ov_app::models {

namespace rm = ov_render::models;

void upload_static_model(ModelTarget& target, std::string_view path, std::uint32_t slot,
                         const ov_assets::model::Model& model, const TextureSlots& pictures) {
  const Surface surface = surface_of(path);
  ++target.changes;
  ModelBuffers buffers = model_buffers(model);
  rm::SlotRecord record;
  record.model = &model;
  record.vertices = std::as_bytes(std::span(buffers.vertices));
  record.indices = std::as_bytes(std::span(buffers.index_bytes));
  record.wide_indices = buffers.wide_indices;
  record.meshes = std::move(buffers.meshes);
  record.pictures.reserve(pictures.size());
  for (const std::optional<textures::TexturePicture>& picture : pictures) {
    record.pictures.push_back({picture ? textures::picture_levels(*picture) : std::nullopt, picture && picture->flag});
  }
  record.sways.reserve(model.meshes.size());
  for (const ov_assets::model::ModelMesh& mesh : model.meshes) record.sways.push_back(sway_box(mesh));
  record.surface_class = surface.surface_class;
  record.surface_flag = surface.flag;
  rm::write_slot(target.models, slot, std::move(record), target.bake);
}

void free_queued(ModelRegistry& registry, ModelTarget& target) {
  std::vector<std::uint32_t> slots = std::exchange(registry.slots_to_free, {});
  for (const std::uint32_t slot : slots) {
    ++target.changes;
    rm::release_slot(target.models, slot);
  }
  target.changes += remove_queued_groups(registry, target.groups);
}

std::size_t upload_ready(ModelRegistry& registry, ModelTarget& target) {
  // Asked every frame of a registry of hundreds of entries, nearly always with none ready: none was made ready
  // since the last walk, so none is.
  if (registry.readied == registry.readied_at_upload) return 0;
  registry.readied_at_upload = registry.readied;
  std::size_t uploaded = 0;
  for (auto& [path, entry] : registry.entries) {
    Ready* ready = std::get_if<Ready>(&entry.load);
    if (ready == nullptr) continue;
    Ready taken = std::move(*ready);
    entry.load = Loaded{};
    if (taken.model) {
      upload_static_model(target, path, entry.slot, *taken.model, taken.textures);
      // A presenter's model stays in memory for its figure sheet.
      if (entry.wanted != 0) entry.load = Loaded{std::move(taken.model)};
    } else {
      upload_static_model(target, path, entry.slot, ov_assets::model::Model{}, taken.textures);
    }
    ++uploaded;
  }
  return uploaded;
}

void sync_models(ov_ecs::World& world, ModelTarget& target) {
  ModelRegistry* registry = world.get_resource_mut<ModelRegistry>();
  if (registry == nullptr) return;
  const auto* origin = world.get_resource<ov_world::origin::RenderOrigin>();
  const auto* regions = world.get_resource<ov_world::regions::RegionMapSet>();
  const auto* places = world.get_resource<places::Places>();
  free_queued(*registry, target);
  upload_ready(*registry, target);
  if (origin == nullptr || regions == nullptr || places == nullptr) return;
  target.changes += update_chunk_groups(*registry, world, {*origin, *regions, *places}, target.groups);
}

}  // namespace ov_app::models
