// This file defines the GPU half of filling a slot of the model table: the models presenter hands a model
// over as a plain record (`SlotRecord` of `slot_records.hpp`: its packed vertices, indices and mesh ranges, its
// decoded pictures, its surface and the sway boxes of its meshes, with the parsed model for its materials and
// parts) in its step's slot changes, which the prepare step applies in their order (`apply_slot_changes`), and
// `write_slot` makes the "model vertices" and "model indices" buffers, one texture per picture, one "model
// material" per material and one level-of-detail record per part, asks the bake for the impostors, and puts
// the slot into the record's table, all within the call, so the table holds it when the call returns;
// `release_slot` empties one.
//
// Parts whose first mesh sways (a tree's crown) may be drawn far away as impostors: given an `ImpostorBake`,
// `write_slot` hands it each such part with the slot's buffers, materials, textures and the part's first
// mesh, and stores what it answers in the slot.
//
// Main thread only: the table and the record's queue are used from the frame sync.
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/face/models/slot_records.hpp"
#include "ov_render/passes/models/draws.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::models {

// What an impostor bake of one part is given: the device and queue, the slot as far as it is filled (meshes,
// materials, buffers and index format), the model's textures (one per picture, invalid where none), the
// part's index and level-of-detail record, and the positions of its first mesh (model space).
struct BakeRequest {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  const ModelSlot& slot;
  std::span<const ov_gpu::Texture> textures;
  std::size_t part = 0;
  const PartLevels& levels;
  std::span<const ov_assets::model::Vec3> positions;
};
// Bakes one part's impostor, or answers none (the part is then always drawn as meshes).
using ImpostorBake = std::function<std::optional<Impostor>(const BakeRequest&)>;

// The bake the game uploads with: `bake_impostor` with the models' impostor pipelines (which must outlive
// it) over the part's first mesh and its positions.
ImpostorBake impostor_bake(const ImpostorPipelines& pipelines);
// The same with the record's own impostor pipelines.
ImpostorBake impostor_bake(const Models& models);

// Writes `record` into slot `slot` of the table, growing it with empty positions as needed and replacing
// (releasing) what the position held. While no slot is in use the default textures get their texels first
// (white, and the flat normal (128, 128, 255)). The textures are one a picture slot, then invalid ones up to
// the model's pictures; a material's picture index that names none samples the default. The parts are the
// model's own (variants, then named parts, each with the meshes it names that exist, empty ones dropped),
// then one a mesh; only the model's own parts are offered to the bake.
void write_slot(Models& models, std::uint32_t slot, SlotRecord record, const ImpostorBake* bake);

// Empties slot `slot` of the table (`free_slot`); a number past the table is ignored.
void release_slot(Models& models, std::uint32_t slot);
// Applies a step's slot changes in their order (`write_slot` with the bake, or `release_slot`) and empties the
// list.
void apply_slot_changes(Models& models, std::vector<SlotChange>& changes, const ImpostorBake* bake);

}  // namespace ov_render::models
