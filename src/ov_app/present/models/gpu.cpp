#include "ov_app/present/models/gpu.hpp"

#include "ov_app/present/models/groups.hpp"
#include "ov_app/present/models/upload.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/models/impostors.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <utility>

namespace ov_app::models {
namespace {

namespace rm = ov_render::models;
using ov_assets::model::AlphaMode;

// A buffer made with its contents (at least 4 bytes, so an empty model still binds something); readable as a
// copy source, which the impostor bake and the tests read back.
ov_gpu::Buffer buffer_with(const ov_gpu::Device& device, const char* label, std::span<const std::byte> bytes,
                           ov_gpu::BufferUsage usage) {
  const std::uint64_t size = std::max<std::uint64_t>((bytes.size() + 3) / 4 * 4, 4);
  ov_gpu::Buffer buffer = device.create_buffer({label, size, usage, true});
  std::span<std::byte> mapped = buffer.mapped_range(0, size);
  std::fill(mapped.begin(), mapped.end(), std::byte{0});
  if (!bytes.empty()) std::memcpy(mapped.data(), bytes.data(), bytes.size());
  buffer.unmap();
  return buffer;
}

// The picture's texture with every level written, or an invalid handle for a picture without levels or of a
// format past the list.
ov_gpu::Texture picture_of(const ModelTarget& target, const std::optional<textures::TexturePicture>& picture) {
  const std::optional<ov_render::PictureLevels> levels = picture ? textures::picture_levels(*picture) : std::nullopt;
  if (!levels) return {};
  ov_gpu::Texture texture =
      ov_render::picture_texture(target.device, picture->flag ? "model colour" : "model normal", *levels);
  ov_render::write_texture_levels(target.queue, texture, 0, *levels);
  return texture;
}

const ov_gpu::Texture* texture_at(const std::vector<ov_gpu::Texture>& list, std::optional<std::uint64_t> index) {
  if (!index || *index >= list.size() || !list[*index].valid()) return nullptr;
  return &list[*index];
}

std::vector<rm::ModelMaterial> materials_of(const ModelTarget& target, const ov_assets::model::Model& model,
                                            const std::vector<ov_gpu::Texture>& textures, Surface surface) {
  const rm::Models& models = target.models;
  std::vector<rm::ModelMaterial> out;
  out.reserve(std::max<std::size_t>(model.materials.size(), 1));
  for (const ov_assets::model::ModelMaterial& m : model.materials) {
    const bool tested = m.alpha_mode != AlphaMode::Opaque;
    const ov_gpu::Texture* base = texture_at(textures, m.base_texture);
    const ov_gpu::Texture* normal = texture_at(textures, m.normal_texture);
    rm::MaterialUniform uniform;
    uniform.base_color = {m.base_colour[0], m.base_colour[1], m.base_colour[2], m.base_colour[3]};
    uniform.params = {tested ? m.alpha_cutoff : 0.0f, tested && m.double_sided ? 1.0f : 0.0f,
                      normal != nullptr ? 1.0f : 0.0f, surface.surface_class};
    const auto mode = static_cast<std::uint8_t>((tested ? 2 : 0) + (m.double_sided ? 1 : 0));
    out.push_back(rm::material(models.materials, target.device, base != nullptr ? *base : models.white,
                               normal != nullptr ? *normal : models.flat_normal, uniform, mode, surface.flag));
  }
  if (out.empty()) {
    rm::MaterialUniform uniform;
    uniform.params = {0.0f, 0.0f, 0.0f, surface.surface_class};
    out.push_back(rm::material(models.materials, target.device, models.white, models.flat_normal, uniform, 0,
                               surface.flag));
  }
  return out;
}

// The mesh indices of a part list that name a mesh of the model.
std::vector<std::uint32_t> part_meshes(const std::vector<std::uint64_t>& list, std::size_t meshes) {
  std::vector<std::uint32_t> out;
  out.reserve(list.size());
  for (const std::uint64_t mesh : list) {
    if (mesh < meshes) out.push_back(static_cast<std::uint32_t>(mesh));
  }
  return out;
}

}  // namespace

std::size_t slots_in_use(const rm::ModelTable& table) {
  return static_cast<std::size_t>(std::count_if(table.begin(), table.end(), [](const rm::ModelSlot& s) { return s.filled; }));
}

void upload_static_model(ModelTarget& target, std::string_view path, std::uint32_t slot,
                         const ov_assets::model::Model& model, const TextureSlots& pictures) {
  rm::Models& models = target.models;
  const Surface surface = surface_of(path);
  ++target.changes;
  if (slots_in_use(models.state.table) == 0) {
    ov_render::write_texture_levels(target.queue, models.white, 0, ov_render::one_texel(255, 255, 255, 255, true));
    ov_render::write_texture_levels(target.queue, models.flat_normal, 0,
                                    ov_render::one_texel(128, 128, 255, 255, false));
  }

  ModelBuffers buffers = model_buffers(model);
  rm::ModelSlot made;
  made.filled = true;
  made.vertices = buffer_with(target.device, "model vertices", std::as_bytes(std::span(buffers.vertices)),
                              ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopySrc);
  made.indices = buffer_with(target.device, "model indices", std::as_bytes(std::span(buffers.index_bytes)),
                             ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopySrc);
  made.index_format = buffers.wide_indices ? ov_gpu::IndexFormat::Uint32 : ov_gpu::IndexFormat::Uint16;

  std::vector<ov_gpu::Texture> textures;
  textures.reserve(std::max(pictures.size(), model.images.size()));
  for (const auto& picture : pictures) textures.push_back(picture_of(target, picture));
  while (textures.size() < model.images.size()) textures.emplace_back();

  made.materials = materials_of(target, model, textures, surface);
  const auto last_material = static_cast<std::uint32_t>(made.materials.size() - 1);
  for (rm::MeshRecord& mesh : buffers.meshes) mesh.material = std::min(mesh.material, last_material);
  made.meshes = std::move(buffers.meshes);

  std::vector<rm::ProxyBox> sways;
  sways.reserve(model.meshes.size());
  for (const ov_assets::model::ModelMesh& mesh : model.meshes) sways.push_back(sway_box(mesh));
  // The model's parts (variants, then its named parts), whose index an instance names; then one part a mesh.
  std::size_t model_parts = 0;
  for (const std::vector<std::uint64_t>& list : model.parts) {
    const std::vector<std::uint32_t> meshes = part_meshes(list, made.meshes.size());
    if (meshes.empty()) continue;
    made.parts.push_back(rm::part_levels(made.meshes, sways, meshes));
    ++model_parts;
  }
  for (std::uint32_t mesh = 0; mesh < made.meshes.size(); ++mesh) {
    const std::uint32_t one[] = {mesh};
    made.parts.push_back(rm::part_levels(made.meshes, sways, one));
  }
  made.impostors.assign(made.parts.size(), std::nullopt);
  if (target.bake != nullptr && *target.bake) {
    for (std::size_t part = 0; part < model_parts; ++part) {
      const rm::PartLevels& levels = made.parts[part];
      if (!levels.proxy.present()) continue;
      const BakeRequest request{target.device, target.queue, made, textures, part, levels,
                                model.meshes[levels.meshes.front()].positions};
      made.impostors[part] = (*target.bake)(request);
    }
  }

  rm::ModelTable& table = models.state.table;
  if (table.size() <= slot) table.resize(static_cast<std::size_t>(slot) + 1);
  table[slot] = std::move(made);
}

ImpostorBake impostor_bake(const rm::ImpostorPipelines& pipelines) {
  return [&pipelines](const BakeRequest& request) -> std::optional<rm::Impostor> {
    if (request.levels.meshes.empty()) return std::nullopt;
    return rm::bake_impostor(request.device, request.queue, pipelines,
                             {.slot = &request.slot, .mesh = request.levels.meshes.front(), .positions = request.positions});
  };
}

void free_queued(ModelRegistry& registry, ModelTarget& target) {
  rm::ModelTable& table = target.models.state.table;
  std::vector<std::uint32_t> slots = std::exchange(registry.slots_to_free, {});
  for (const std::uint32_t slot : slots) {
    ++target.changes;
    if (slot < table.size()) rm::free_slot(table[slot]);
  }
  const std::uint64_t before = target.models.state.groups.changes;
  remove_queued_groups(registry, target.models.state.groups);
  target.changes += target.models.state.groups.changes - before;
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
  rm::Groups& groups = target.models.state.groups;
  const std::uint64_t before = groups.changes;
  update_chunk_groups(*registry, world, {*origin, *regions, *places}, groups, target.models.state.table);
  target.changes += groups.changes - before;
}

}  // namespace ov_app::models
