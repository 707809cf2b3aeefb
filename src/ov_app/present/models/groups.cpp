/*
 * Turns the registry's record of chunk model uses into renderer edits: a new instance group once
 * everything a chunk depends on has settled, or just a new offset when the origin has moved since
 * the last stamp. The glow cache is refreshed before the walk over the chunks, because the loop
 * looks up cave glows there by coordinate. Placements go into the instance list first, then cave
 * glowcaps, then grove glowcaps. A cave glowcap's look is drawn from a hash of its position, while
 * a grove glowcap takes its look from its spot.
 */
#include "ov_app/present/models/groups.hpp"

#include "ov_app/present/models/chunks.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_world/cave_light.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_app::models {
namespace {

// Separate salts let one place hash give three draws, so a cap's variant does not fix its yaw or
// height.
constexpr std::uint32_t kVariantSalt = 0xd11bd7d3u;
constexpr std::uint32_t kYawSalt = 0x94ace471u;
constexpr std::uint32_t kHeightSalt = 0x32e45e22u;

// A glowcap standing at chunk-local (x, y, z), turned by `yaw` about the vertical axis.
ov_render::models::ModelInstance glowcap(PartRef part, double yaw, float across, float up,
                                         std::array<float, 3> at) {
  ov_render::models::ModelInstance instance;
  // From the half angle, as the placements' quaternions are.
  const auto y = static_cast<float>(std::sin(yaw / 2.0));
  const auto w = static_cast<float>(std::cos(yaw / 2.0));
  // By the double-angle identities c is cos(yaw) and s is sin(yaw). The entries filled below are
  // the matrix's columns, so a yaw of 90 degrees sends local x to -z.
  const float c = 1.0f - 2.0f * y * y;
  const float s = 2.0f * y * w;
  instance.transform[0] = {c * across, 0.0f, -s * across, 0.0f};
  instance.transform[1] = {0.0f, up, 0.0f, 0.0f};
  instance.transform[2] = {s * across, 0.0f, c * across, 0.0f};
  instance.transform[3] = {at[0], at[1], at[2], 1.0f};
  instance.model_slot = part.slot;
  instance.part = part.part;
  instance.tint = {1.0f, 1.0f, 1.0f};
  instance.kit_surface = 0;
  return instance;
}

bool settled(const ModelRegistry& registry, std::string_view path) {
  const ModelEntry* entry = find_entry(registry, path);
  // A path that was never requested has no entry and is not settled, while a failed load is, so a
  // missing model cannot hold a chunk back for good.
  return entry != nullptr && (std::holds_alternative<Loaded>(entry->load) || failed(entry->load));
}

ov_render::Vec3 chunk_offset(ov_world::ChunkCoord coord, const ov_world::origin::RenderOrigin& origin) {
  // The subtraction comes before the narrowing to float, so large world coordinates cancel first.
  // Chunk (3, -2) with the origin at (128, 0, -64) gives (192 - 128, 0, -128 + 64) = (64, 0, -64).
  return {static_cast<float>(coord.origin_x() - origin.origin[0]), static_cast<float>(-origin.origin[1]),
          static_cast<float>(coord.origin_z() - origin.origin[2])};
}

}  // namespace

CaveGlowcapSize cave_glowcap_size(float w) {
  // The size starts over where the model changes: 1.2 itself is still small, at 1.15, while the
  // tall model begins at 0.5 and reaches its full 0.75 at 1.6.
  if (w > 1.2f) return {kGlowcapTall, 0.5f + 0.25f * std::min(1.0f, (w - 1.2f) / 0.4f)};
  // Strengths of 0.5 and below share the smallest size, 0.7; 0.85 is halfway up the ramp and gives
  // 0.925.
  return {kGlowcapSmall, 0.7f + 0.45f * std::clamp((w - 0.5f) / 0.7f, 0.0f, 1.0f)};
}

std::uint32_t glow_place_hash(float x, float z) {
  const auto tenth = [](float v) {
    // Saturation bounds huge values before the cast, and a negative tenth then wraps to its
    // unsigned form. Both 9.99 and 10.01 round to 100 tenths.
    return static_cast<std::uint32_t>(
        ov_base::saturating_cast<std::int32_t>(ov_base::round_half_away(10.0 * static_cast<double>(v))));
  };
  return (tenth(x) * 0x27d4eb2du) ^ (tenth(z) * 0x165667b1u);
}

double glow_unit(std::uint32_t hash, std::uint32_t salt) {
  return ov_base::fmix32_unit(hash ^ salt);
}

void refresh_glow_cache(ModelRegistry& registry, const ov_world::regions::RegionMapSet& regions) {
  GlowSpotCache& cache = registry.glow_spot_cache;
  // While the record stays the same the filed cells are left as they are, so a repeated call costs
  // only this comparison.
  if (cache.built && cache.source == regions.data) return;
  cache.cells.clear();
  cache.source = regions.data;
  cache.built = true;
  if (const ov_world::regions::RegionMap* map = regions.map()) {
    for (const ov_world::regions::CaveGlow& glow : map->glows) {
      cache.cells[ov_world::ChunkCoord::containing(glow.x, glow.z)].push_back(glow);
    }
  }
}

void append_cave_glowcaps(std::vector<ov_render::models::ModelInstance>& out, const ModelRegistry& registry,
                          std::span<const ov_world::regions::CaveGlow> glows, ov_world::ChunkCoord coord) {
  for (const ov_world::regions::CaveGlow& glow : glows) {
    const CaveGlowcapSize size = cave_glowcap_size(glow.strength);
    const std::uint32_t h = glow_place_hash(glow.x, glow.z);
    // The draw is below 1, so the floor gives 0 to 3; a draw of 0.9368 gives 3.747 and so variant
    // 3.
    const auto variant = static_cast<std::uint64_t>(std::floor(4.0 * glow_unit(h, kVariantSalt)));
    const auto part = model_variant(registry.entries, size.model, variant);
    if (!part) continue;
    const double yaw = 2.0 * std::numbers::pi * glow_unit(h, kYawSalt);
    const auto height = static_cast<float>(0.85 + 0.3 * glow_unit(h, kHeightSalt));
    // The height factor, from 0.85 up to 1.15, stretches only the vertical axis. The cap is sunk
    // 0.02 below the glow's height, and a glow at x = 70 in chunk column 1 stands at local x = 6.
    ov_render::models::ModelInstance instance =
        glowcap(*part, yaw, size.size, size.size * height,
                {static_cast<float>(glow.x - coord.origin_x()), glow.y - 0.02f,
                 static_cast<float>(glow.z - coord.origin_z())});
    instance.outdoor_share = 0.15f;
    instance.cave_glow = -0.75f;
    instance.seed = static_cast<std::uint32_t>(variant);
    instance.flicker_amount = 0.0f;
    out.push_back(instance);
  }
}

void append_grove_glowcaps(std::vector<ov_render::models::ModelInstance>& out, const ModelRegistry& registry,
                           std::span<const places::GroveGlowSpot> spots, ov_world::ChunkCoord coord) {
  for (const places::GroveGlowSpot& spot : spots) {
    const auto part = model_variant(registry.entries, spot.tall ? kGlowcapTall : kGlowcapSmall, spot.variant);
    if (!part) continue;
    ov_render::models::ModelInstance instance =
        glowcap(*part, spot.yaw, spot.horizontal_scale, spot.vertical_scale,
                {static_cast<float>(spot.x - coord.origin_x()), spot.y - 0.02f,
                 static_cast<float>(spot.z - coord.origin_z())});
    instance.outdoor_share = 1.0f;
    instance.cave_glow = 0.0f;
    instance.seed = spot.variant;
    instance.flicker_amount = 0.3125f;
    out.push_back(instance);
  }
}

std::size_t remove_queued_groups(ModelRegistry& registry, ov_render::models::GroupEdits& groups) {
  for (const std::uint64_t key : registry.groups_to_remove) ov_render::models::queue_remove(groups, key);
  const std::size_t removed = registry.groups_to_remove.size();
  // The count is taken before this, and emptying the list keeps a later call from queueing the
  // same removals again.
  registry.groups_to_remove.clear();
  return removed;
}

std::size_t update_chunk_groups(ModelRegistry& registry, const ov_ecs::World& world, const GroupInputs& inputs,
                                ov_render::models::GroupEdits& groups) {
  std::size_t set = 0;
  refresh_glow_cache(registry, inputs.regions);
  const std::uint32_t moves = inputs.origin.moves;
  std::vector<ov_render::models::ModelInstance> instances;
  for (auto& [key, uses] : registry.chunk_uses) {
    const ov_ecs::Entity entity = ov_ecs::Entity::from_bits(key);
    const auto* chunk = world.get<ov_world::streaming::Chunk>(entity);
    const auto* content = world.get<ov_world::chunk_data::ChunkContent>(entity);
    // The use record is left untouched here, so the chunk is tried again on the next call.
    if (chunk == nullptr || content == nullptr) continue;
    const ov_world::ChunkCoord coord = chunk->coord;
    if (uses.group_built != 0) {
      // Only the move counter is compared, not the origin itself, so a changed origin must come
      // with a changed counter or built groups keep their old offset.
      if (uses.stamp == moves) continue;
      // Only a group that is there takes the offset.
      ov_render::models::queue_offset(groups, key, chunk_offset(coord, inputs.origin));
      uses.stamp = moves;
      continue;
    }
    const std::vector<places::GroveGlowSpot>* spots = inputs.places.spots_in(coord);
    const auto cell = registry.glow_spot_cache.cells.find(coord);
    const bool has_cave_glows = cell != registry.glow_spot_cache.cells.end() && !cell->second.empty();
    const std::shared_ptr<const ov_world::chunk_data::ChunkData> data = content->data();
    const bool glowcaps_in = settled(registry, kGlowcapSmall) && settled(registry, kGlowcapTall);
    // Glowcap models are waited for only on account of grove spots, or of cave glows in a chunk
    // with a cave layer. Both sizes must then be settled, even if the chunk uses just one.
    const bool ready =
        std::all_of(uses.paths.begin(), uses.paths.end(), [&](const std::string& p) { return settled(registry, p); }) &&
        inputs.places.loaded() && (spots == nullptr || spots->empty() || glowcaps_in) &&
        (!data->cave || (inputs.regions.loaded && (!has_cave_glows || glowcaps_in)));
    if (!ready) continue;
    std::span<const ov_world::regions::CaveGlow> all_glows;
    if (const ov_world::regions::RegionMap* map = inputs.regions.map()) all_glows = map->glows;
    // The light is given the glows of the whole map, not just those filed under this chunk;
    // without a map the span stays empty.
    const std::optional<ov_world::cave_light::CaveLight> light =
        ov_world::cave_light::CaveLight::build(*data, all_glows, coord.origin_x(), coord.origin_z());
    instances.clear();
    // Placements name their model by index into the chunk's own name list, so the table has to be
    // made from that list.
    const std::vector<TableModel> models = model_table(registry, data->model_names);
    append_placement_instances(instances, data->placements, models, light ? &*light : nullptr);
    if (has_cave_glows) append_cave_glowcaps(instances, registry, cell->second, coord);
    if (spots != nullptr) append_grove_glowcaps(instances, registry, *spots, coord);
    // The set edit already carries the current offset, so the stamp below spares this group an
    // offset edit until the next move.
    ov_render::models::queue_set(groups, key, chunk_offset(coord, inputs.origin), instances, 0);
    ++set;
    uses.group_built = 1;
    uses.stamp = moves;
  }
  return set;
}

}  // namespace ov_app::models
