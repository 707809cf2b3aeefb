// This file defines the models presenter's uploads: a `Ready` static model packed as a plain record
// (`ov_render::models::SlotRecord`: its vertices, indices, mesh ranges, decoded pictures, surface and sway
// boxes, holding the parsed model) and handed to the renderer's side in the step's record (`HandOver`), whose
// prepare step fills its slot of the model table; the freeing of the slots and groups the registry queued; and
// `sync_models`, the presenter's part of the frame sync's step "sync models" (menu/models_hand_over.hpp), which
// does both and then builds or re-bases the chunks' instance groups (`groups.hpp`).
//
//   ov_render::models::HandOver handed;
//   sync_models(play_world, handed);               // once a frame, main thread
//   ov_render::prepare_models(renderer, handed);   // the renderer's side, right after
//
// Parts whose first mesh sways (a tree's crown) may be drawn far away as impostors: when the record asks for
// them (`bake_impostors`), the renderer's side bakes them as it fills the slot.
//
// Main thread only: the registry is used from the frame sync.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/models.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app::models {

// Packs the model of `path` with its decoded pictures into the step's slot changes, for the renderer's side to
// write into slot `slot` of the table (`ov_render::models::write_slot`: the table grows with empty positions as
// needed, what the position held is released, and while no slot is in use the default textures get their texels
// first). Raises the change count once.
void upload_static_model(ov_render::models::HandOver& handed, std::string_view path, std::uint32_t slot,
                         std::shared_ptr<const ov_assets::model::Model> model, const TextureSlots& textures);

// A model's decoded pictures as a figure sheet takes them (`ov_render::figures::SheetImages`), by image index:
// the same pictures the model's slot is textured with, none where a picture is not decoded.
std::vector<std::optional<ov_render::PictureLevels>> figure_pictures(const TextureSlots& textures);

// Empties the slots the registry queued (numbers past the table are ignored), one change per number, and
// hands the removal of the queued groups over, one change each; both lists are left empty.
void free_queued(ModelRegistry& registry, ov_render::models::HandOver& handed);

// Uploads every `Ready` entry (it becomes `Loaded` first, then its content is taken out and written); an entry
// installed without a parse gets an empty slot. Gives how many were uploaded.
std::size_t upload_ready(ModelRegistry& registry, ov_render::models::HandOver& handed);

// The step "sync models": frees what the registry queued, uploads what is ready, then builds the chunks'
// groups that can be built and re-bases the built ones (as group edits, one change for each group set). Without a registry it does nothing; without the
// render origin, region map or places (a play world not built for the game) it stops after the uploads.
void sync_models(ov_ecs::World& world, ov_render::models::HandOver& handed);

}  // namespace ov_app::models
