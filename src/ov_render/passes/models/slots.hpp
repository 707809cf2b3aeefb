// This file defines the renderer's model table as culling, batching and drawing read it: `ModelSlot` (one
// uploaded model: meshes, materials, the level-of-detail record of each part, optional impostors, GPU data)
// and `part_levels`, which builds a part's level-of-detail record when the models presenter fills a slot.
// The "model material" bind groups a slot's materials hold are made in `material.hpp`.
//
// The folders of `ov_render::models` build bottom-up in this order, no include running back up:
// slot_records, slots (this file), material, instances, group_edits, groups, prepare, pipelines, impostors,
// draws, slot_upload.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/face/models/slot_records.hpp"
#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::models {

// The level-of-detail record of one part.
struct PartLevels {
  ProxyBox proxy;
  std::vector<std::uint32_t> meshes;  // finest to coarsest, at least one
  std::vector<float> thresholds;      // meshes.size() - 1 switch distances, ascending (metres at scale 1)
  float far_distance = 0.0f;          // beyond it times the instance scale a part without impostor is not drawn
};

// How a material is drawn. The class selects the pipeline together with an instance's mirrored byte:
// pipeline index = mirrored × 4 + class; its bits are the model pipelines' variant bits.
enum class PipelineClass : std::uint8_t { Opaque = 0, DoubleSided = 1, AlphaTested = 2, Blended = 3 };

// A "model material": its bind group (group 1 of the model pipelines), the pipeline class and the variant
// byte passed through from the models presenter (1 when the material takes part in the depth prepass).
struct ModelMaterial {
  ov_gpu::BindGroup bind_group{};
  ov_gpu::Buffer uniform{};  // "model material", kept for read-back; the bind group holds it too
  std::uint8_t pipeline_class = 0;
  std::uint8_t variant = 0;
};

// An impostor of a part: the baked card set drawn in place of distant instances. What the bake holds is the
// impostor pass's; culling only needs to know that one exists.
struct Impostor {
  ov_gpu::BindGroup cards{};  // "impostor": group 1 of the card pipelines
  bool baked = false;  // cards are drawn and culled only once the atlas is baked
  // The atlas ("impostor colour", "impostor normal", "impostor rest") and its "impostor measure" uniform.
  ov_gpu::Texture colour{}, normal{}, rest{};
  ov_gpu::Buffer measure{};
  // The measure the cards are culled with: the model's horizontal radius and its height range.
  float radius = 0.0f, bottom = 0.0f, top = 0.0f;
};

// One entry of the model table. An empty slot keeps its index free (`filled` false).
struct ModelSlot {
  bool filled = false;
  std::vector<MeshRecord> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<PartLevels> parts;                 // indexed by an instance's part
  std::vector<std::optional<Impostor>> impostors;  // per part, none for parts without one
  ov_gpu::Buffer vertices;
  ov_gpu::Buffer indices;
  ov_gpu::IndexFormat index_format = ov_gpu::IndexFormat::Uint32;

  bool has_impostor(std::size_t part) const { return part < impostors.size() && impostors[part].has_value(); }
  // The class byte of mesh `mesh`'s material; a mesh naming a missing material is a broken invariant.
  std::uint8_t pipeline_class(std::uint32_t mesh) const;
};

using ModelTable = std::vector<ModelSlot>;

// The slot of `index` when it is in the table and filled, else null.
const ModelSlot* filled_slot(const ModelTable& table, std::uint32_t index);

// Releases a slot's meshes, materials, parts, impostors and GPU objects and marks it empty.
void free_slot(ModelSlot& slot);

// The level-of-detail record of a part made of `part_meshes` (indices into `meshes`, finest first; at least
// one), with the proxy record of its first mesh taken from `proxies` (one per mesh of the model; a missing
// entry means no proxy). R, the farthest point of the finest mesh from the model origin, sets the switch
// distances b × 2.5^i with b = max(clamp(4.5 R, 10, 31), 31 R / 11) and the far distance max(80 R, 30).
PartLevels part_levels(std::span<const MeshRecord> meshes, std::span<const ProxyBox> proxies,
                       std::span<const std::uint32_t> part_meshes);

}  // namespace ov_render::models
