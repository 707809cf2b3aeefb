/*
 * Keeps one instance group per chunk in step with the chunk's ledge bushes by queuing set and
 * remove edits for the renderer. `sync_cliffs` walks the chunks that have cliff meshes, compares
 * each one's stamp with the one in `LedgeGroups` and queues a set where they differ. A sweep over
 * `sent` then queues a removal for each chunk the walk did not mark. The walk has to come first,
 * because it fills the `seen` set that the sweep reads.
 */
#include "ov_app/present/ground/cliff_ledges.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_assets/paths.hpp"
#include "ov_world/streaming.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace ov_app::cliffs {

std::uint64_t ledge_group_key(std::int32_t i, std::int32_t j) {
  const auto low16 = [](std::int32_t v) {
    // Widened before the addition, which could overflow 32 bits for a large v. −1 gives 32767
    // (0x7FFF); 65536 wraps to 0x8000, the same as 0.
    return static_cast<std::uint64_t>((static_cast<std::int64_t>(v) + 32768) & 0xFFFF);
  };
  return (std::uint64_t{0xF6} << 56) | (low16(j) << 16) | low16(i);
}

void sync_cliffs(ov_ecs::World& play_world, ov_render::models::GroupEdits* edits) {
  if (edits == nullptr) return;
  const ov_world::origin::RenderOrigin origin = game::resource_render_origin(play_world);
  const models::ModelRegistry& registry = play_world.resource<models::ModelRegistry>();
  // Made once: formatted afresh it was an allocation every frame.
  static const std::string& path = *new std::string(ov_assets::baked_model_path(kBushModel).path);
  // Leaves before `seen` is cleared and before the sweep, which would otherwise remove the groups
  // of chunks the walk never reached.
  if (!models::model_part(registry.entries, path, "", 0)) return;
  LedgeGroups& groups = play_world.resource_mut<LedgeGroups>();
  groups.seen.clear();
  std::vector<ov_render::models::ModelInstance> instances;
  sync_scratch::with_held<const ov_world::streaming::Chunk&, const CliffMeshes&>(play_world, [&](const auto& chunks,
                                                                                                 ov_ecs::World&) {
    chunks.each([&](const ov_world::streaming::Chunk& chunk, const CliffMeshes& meshes) {
      // Returns without entering `seen`, so the sweep drops a group sent for this chunk earlier.
      if (!meshes.ledges || meshes.ledges->empty()) return;
      groups.seen.insert(chunk.coord);
      const std::pair<std::uint32_t, std::uint32_t> stamp{meshes.version, origin.moves};
      const auto sent = groups.sent.find(chunk.coord);
      if (sent != groups.sent.end() && sent->second == stamp) return;
      instances.clear();
      for (const LedgeBush& bush : *meshes.ledges) {
        const std::uint32_t seed = ledge_seed(bush.pick);
        const auto part = models::model_part(registry.entries, path, "", seed);
        if (part) instances.push_back(ledge_instance(bush, chunk.coord.i, chunk.coord.j, *part, seed));
      }
      // Subtracted in double and narrowed last: far from the world's zero, two large floats would
      // lose the small difference.
      const ov_render::Vec3 offset{static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin.origin[0]),
                                   static_cast<float>(-origin.origin[1]),
                                   static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin.origin[2])};
      ov_render::models::queue_set(*edits, ledge_group_key(chunk.coord.i, chunk.coord.j), offset, instances, 0);
      groups.sent[chunk.coord] = stamp;
    });
  });
  std::erase_if(groups.sent, [&](const auto& entry) {
    if (groups.seen.contains(entry.first)) return false;
    ov_render::models::queue_remove(*edits, ledge_group_key(entry.first.i, entry.first.j));
    return true;
  });
}

}  // namespace ov_app::cliffs
