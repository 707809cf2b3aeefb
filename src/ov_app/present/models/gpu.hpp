// This file defines the models presenter's uploads: a `Ready` static model packed as a plain record
// (`ov_render::models::SlotRecord`: its vertices, indices, mesh ranges, decoded pictures, surface and sway
// boxes) and handed to the renderer's side, which fills its slot of the model table (`write_slot`); the
// freeing of the slots and groups the registry queued; and `sync_models`, the presenter's part of the frame
// sync's step "sync models" (menu/models_hand_over.hpp), which does both and then builds or re-bases the
// chunks' instance groups (`groups.hpp`).
//
//   ModelTarget target{models, renderer_changes};
//   sync_models(play_world, target);   // once a frame, main thread
//
// Parts whose first mesh sways (a tree's crown) may be drawn far away as impostors: when the target names an
// `ImpostorBake` (`ov_render::models::impostor_bake`), the renderer's side bakes them as it fills the slot.
//
// Main thread only: the registry and the model table are used from the frame sync.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/passes/models/hand_over.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::models {

// The renderer's side of the step, borrowed for one call.
struct ModelTarget {
  ov_render::models::Models& models;  // filled and emptied only through `write_slot` and `release_slot`
  ov_render::models::GroupEdits& groups;
  std::uint64_t& changes;             // the renderer's model change count (part of the casters' generation)
  const ov_render::models::ImpostorBake* bake = nullptr;  // none: no part gets an impostor
};

// Packs the model of `path` with its decoded pictures and has the renderer's side write it into slot `slot`
// of the table (`ov_render::models::write_slot`: the table grows with empty positions as needed, what the
// position held is released, and while no slot is in use the default textures get their texels first).
// Raises the change count once.
void upload_static_model(ModelTarget& target, std::string_view path, std::uint32_t slot,
                         const ov_assets::model::Model& model, const TextureSlots& textures);

// Empties the slots the registry queued (numbers past the table are ignored), one change per number, and
// hands the removal of the queued groups over, one change each; both lists are left empty.
void free_queued(ModelRegistry& registry, ModelTarget& target);

// Uploads every `Ready` entry (it becomes `Loaded` first, then its content is taken out and written); an entry
// installed without a parse gets an empty slot. Gives how many were uploaded.
std::size_t upload_ready(ModelRegistry& registry, ModelTarget& target);

// The step "sync models": frees what the registry queued, uploads what is ready, then builds the chunks'
// groups that can be built and re-bases the built ones (as group edits, one change for each group set). Without a registry it does nothing; without the
// render origin, region map or places (a play world not built for the game) it stops after the uploads.
void sync_models(ov_ecs::World& world, ModelTarget& target);

}  // namespace ov_app::models
