/*
 * Turns a model's packed record into a filled table slot and applies queued slot changes.
 * `write_slot` builds the new slot in a local object, in an order where later steps read what
 * earlier ones made: buffers, textures, materials, meshes, parts, then impostors. Only the
 * finished slot is moved into the table.
 */
#include "ov_render/passes/models/slot_upload.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ov_render::models {
namespace {

using ov_assets::model::AlphaMode;

// A buffer made with its contents (at least 4 bytes, so an empty model still binds something); readable as a
// copy source, which the impostor bake and the tests read back.
ov_gpu::Buffer buffer_with(const ov_gpu::Device& device, const char* label, std::span<const std::byte> bytes,
                           ov_gpu::BufferUsage usage) {
  // Rounds the size up to a multiple of 4: 5 bytes give 8, 8 stay 8, and 0 is raised to 4.
  const std::uint64_t size = std::max<std::uint64_t>((bytes.size() + 3) / 4 * 4, 4);
  ov_gpu::Buffer buffer = device.create_buffer({label, size, usage, true});
  std::span<std::byte> mapped = buffer.mapped_range(0, size);
  // Zeroes the whole range first, so the padding after the contents has a defined value.
  std::fill(mapped.begin(), mapped.end(), std::byte{0});
  if (!bytes.empty()) std::memcpy(mapped.data(), bytes.data(), bytes.size());
  buffer.unmap();
  return buffer;
}

// The picture's texture with every level written, or an invalid handle for a picture without levels.
ov_gpu::Texture picture_of(const Models& models, const SlotPicture& picture) {
  if (!picture.levels) return {};
  ov_gpu::Texture texture =
      picture_texture(*models.device, picture.colour ? "model colour" : "model normal", *picture.levels);
  write_texture_levels(*models.queue, texture, 0, *picture.levels);
  return texture;
}

// Gives null for a missing index, one past the list, or a picture without levels, so the caller
// has a single test for using a default. The pointer leads into `list` and lasts only while that
// vector is not resized.
const ov_gpu::Texture* texture_at(const std::vector<ov_gpu::Texture>& list, std::optional<std::uint64_t> index) {
  if (!index || *index >= list.size() || !list[*index].valid()) return nullptr;
  return &list[*index];
}

// Returns one entry per model material in the same order, and one plain white entry for a model
// without materials. The result is thus never empty, which `write_slot` relies on when it takes
// the last index.
std::vector<ModelMaterial> materials_of(const Models& models, const SlotRecord& record,
                                        const std::vector<ov_gpu::Texture>& textures) {
  const ov_assets::model::Model& model = *record.model;
  std::vector<ModelMaterial> out;
  out.reserve(std::max<std::size_t>(model.materials.size(), 1));
  for (const ov_assets::model::ModelMaterial& m : model.materials) {
    const bool tested = m.alpha_mode != AlphaMode::Opaque;
    const ov_gpu::Texture* base = texture_at(textures, m.base_texture);
    const ov_gpu::Texture* normal = texture_at(textures, m.normal_texture);
    MaterialUniform uniform;
    uniform.base_color = {m.base_colour[0], m.base_colour[1], m.base_colour[2], m.base_colour[3]};
    // The cutoff is 0 for opaque materials, and the second value is set only when the material is
    // both tested and double sided. The third tells whether a real normal picture was found.
    uniform.params = {tested ? m.alpha_cutoff : 0.0f, tested && m.double_sided ? 1.0f : 0.0f,
                      normal != nullptr ? 1.0f : 0.0f, record.surface_class};
    // Tested adds 2 and double sided adds 1, so an opaque double-sided material gives 1 and a
    // tested double-sided one gives 3. Any alpha mode but opaque counts as tested.
    const auto mode = static_cast<std::uint8_t>((tested ? 2 : 0) + (m.double_sided ? 1 : 0));
    out.push_back(material(models.materials, *models.device, base != nullptr ? *base : models.white,
                           normal != nullptr ? *normal : models.flat_normal, uniform, mode, record.surface_flag));
  }
  if (out.empty()) {
    MaterialUniform uniform;
    uniform.params = {0.0f, 0.0f, 0.0f, record.surface_class};
    out.push_back(material(models.materials, *models.device, models.white, models.flat_normal, uniform, 0,
                           record.surface_flag));
  }
  return out;
}

// The mesh indices of a part list that name a mesh of the model.
std::vector<std::uint32_t> part_meshes(const std::vector<std::uint64_t>& list, std::size_t meshes) {
  std::vector<std::uint32_t> out;
  out.reserve(list.size());
  for (const std::uint64_t mesh : list) {
    // The comparison is made in 64 bits before narrowing; otherwise an index of 2^32 would turn
    // into mesh 0.
    if (mesh < meshes) out.push_back(static_cast<std::uint32_t>(mesh));
  }
  return out;
}

}  // namespace

ImpostorBake impostor_bake(const ImpostorPipelines& pipelines) {
  // The closure keeps a reference to the pipelines, not a copy.
  return [&pipelines](const BakeRequest& request) -> std::optional<Impostor> {
    if (request.levels.meshes.empty()) return std::nullopt;
    return bake_impostor(request.device, request.queue, pipelines,
                         {.slot = &request.slot, .mesh = request.levels.meshes.front(), .positions = request.positions});
  };
}

ImpostorBake impostor_bake(const Models& models) { return impostor_bake(models.impostors); }

void release_slot(Models& models, std::uint32_t slot) {
  if (slot < models.state.table.size()) free_slot(models.state.table[slot]);
}

void write_slot(Models& models, std::uint32_t slot, SlotRecord given, const ImpostorBake* bake) {
  const ov_assets::model::Model& model = *given.model;
  ModelTable& table = models.state.table;
  // This holds for the first model and again whenever all slots have been released, so the default
  // texels may be written more than once.
  if (std::none_of(table.begin(), table.end(), [](const ModelSlot& s) { return s.filled; })) {
    write_texture_levels(*models.queue, models.white, 0, one_texel(255, 255, 255, 255, true));
    write_texture_levels(*models.queue, models.flat_normal, 0, one_texel(128, 128, 255, 255, false));
  }

  ModelSlot made;
  made.filled = true;
  made.vertices = buffer_with(*models.device, "model vertices", given.vertices,
                              ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopySrc);
  made.indices = buffer_with(*models.device, "model indices", given.indices,
                             ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopySrc);
  made.index_format = given.wide_indices ? ov_gpu::IndexFormat::Uint32 : ov_gpu::IndexFormat::Uint16;

  // A texture's position is its picture index, so pictures without levels still take an invalid
  // entry instead of being skipped.
  std::vector<ov_gpu::Texture> textures;
  textures.reserve(std::max(given.pictures.size(), model.images.size()));
  for (const SlotPicture& picture : given.pictures) textures.push_back(picture_of(models, picture));
  while (textures.size() < model.images.size()) textures.emplace_back();

  made.materials = materials_of(models, given, textures);
  const auto last_material = static_cast<std::uint32_t>(made.materials.size() - 1);
  made.meshes = std::move(given.meshes);
  // Clamps each mesh to an existing material, which keeps `ModelSlot::pipeline_class` from
  // stopping the program: with 3 materials, index 7 becomes 2.
  for (MeshRecord& mesh : made.meshes) mesh.material = std::min(mesh.material, last_material);

  // The model's parts (variants, then its named parts), whose index an instance names; then one part a mesh.
  std::size_t model_parts = 0;
  for (const std::vector<std::uint64_t>& list : model.parts) {
    const std::vector<std::uint32_t> meshes = part_meshes(list, made.meshes.size());
    // A dropped list takes no part index, so the parts after it move down by one.
    if (meshes.empty()) continue;
    made.parts.push_back(part_levels(made.meshes, given.sways, meshes));
    ++model_parts;
  }
  for (std::uint32_t mesh = 0; mesh < made.meshes.size(); ++mesh) {
    const std::uint32_t one[] = {mesh};
    made.parts.push_back(part_levels(made.meshes, given.sways, one));
  }
  made.impostors.assign(made.parts.size(), std::nullopt);
  // An empty `std::function` is tested for as well, since calling one throws.
  if (bake != nullptr && *bake) {
    for (std::size_t part = 0; part < model_parts; ++part) {
      const PartLevels& levels = made.parts[part];
      if (!levels.proxy.present()) continue;
      // The request refers to locals of this call, so a bake must not keep it. The front index was
      // checked against `made.meshes` and is used here on `model.meshes`, so the two lists must
      // match index by index.
      const BakeRequest request{*models.device, *models.queue, made, textures, part, levels,
                                model.meshes[levels.meshes.front()].positions};
      made.impostors[part] = (*bake)(request);
    }
  }

  // Growing may move the table's storage, so pointers from `filled_slot` must not be held across
  // this call. Widening before adding 1 avoids a 32-bit wrap.
  if (table.size() <= slot) table.resize(static_cast<std::size_t>(slot) + 1);
  table[slot] = std::move(made);
}

void apply_slot_changes(Models& models, std::vector<SlotChange>& changes, const ImpostorBake* bake) {
  // Order matters when a slot occurs twice: a release followed by a write leaves it filled, the
  // reverse leaves it empty.
  for (SlotChange& change : changes) {
    if (change.write) {
      write_slot(models, change.slot, std::move(*change.write), bake);
    } else {
      release_slot(models, change.slot);
    }
  }
  changes.clear();
}

}  // namespace ov_render::models
