// This file defines the GPU half of the models presenter: a `Ready` static model written into its slot of the
// renderer's model table (the "model vertices" and "model indices" buffers, one texture per decoded picture,
// one "model material" per material, one level-of-detail record per part), the freeing of the slots and
// groups the registry queued, and `sync_models`, the presenter's part of the frame sync's step "sync models"
// (menu/models_hand_over.hpp), which does both and then builds or re-bases the chunks' instance groups
// (`groups.hpp`).
//
//   ModelTarget target{device, queue, models, renderer_changes};
//   sync_models(play_world, target);   // once a frame, main thread
//
// Parts whose first mesh sways (a tree's crown) may be drawn far away as impostors: when the target names an
// `ImpostorBake`, the upload hands it each such part with the slot's buffers, materials, textures and the
// part's first mesh, and stores what it answers in the slot.
//
// Main thread only: the registry, the model table and the device's queue are used from the frame sync.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/passes/models/draws.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_app::models {

// What an impostor bake of one part is given: the device and queue, the slot as far as it is filled (meshes,
// materials, buffers and index format), the model's textures (one per picture, invalid where none), the
// part's index and level-of-detail record, and the positions of its first mesh (model space).
struct BakeRequest {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  const ov_render::models::ModelSlot& slot;
  std::span<const ov_gpu::Texture> textures;
  std::size_t part = 0;
  const ov_render::models::PartLevels& levels;
  std::span<const ov_assets::model::Vec3> positions;
};
// Bakes one part's impostor, or answers none (the part is then always drawn as meshes).
using ImpostorBake = std::function<std::optional<ov_render::models::Impostor>(const BakeRequest&)>;

// The bake the game uploads with: `ov_render::models::bake_impostor` with the models' impostor pipelines (which
// must outlive it) over the part's first mesh and its positions.
ImpostorBake impostor_bake(const ov_render::models::ImpostorPipelines& pipelines);

// The renderer's side of the step, borrowed for one call.
struct ModelTarget {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  ov_render::models::Models& models;
  std::uint64_t& changes;             // the renderer's model change count (part of the casters' generation)
  const ImpostorBake* bake = nullptr;  // none: no part gets an impostor
};

// How many slots of the table are filled.
std::size_t slots_in_use(const ov_render::models::ModelTable& table);

// Writes the model of `path` into slot `slot` of the table, growing it with empty positions as needed and
// replacing (releasing) what the position held. While no slot is in use the default textures get their
// texels first (white, and the flat normal (128, 128, 255)). Raises the change count once.
void upload_static_model(ModelTarget& target, std::string_view path, std::uint32_t slot,
                         const ov_assets::model::Model& model, const TextureSlots& textures);

// Empties the slots the registry queued (numbers past the table are ignored), one change per number, and
// removes the queued groups; both lists are left empty.
void free_queued(ModelRegistry& registry, ModelTarget& target);

// Uploads every `Ready` entry (it becomes `Loaded` first, then its content is taken out and written); an entry
// installed without a parse gets an empty slot. Gives how many were uploaded.
std::size_t upload_ready(ModelRegistry& registry, ModelTarget& target);

// The step "sync models": frees what the registry queued, uploads what is ready, then builds the chunks'
// groups that can be built and re-bases the built ones. Without a registry it does nothing; without the
// render origin, region map or places (a play world not built for the game) it stops after the uploads.
void sync_models(ov_ecs::World& world, ModelTarget& target);

}  // namespace ov_app::models
