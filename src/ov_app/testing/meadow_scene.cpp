/*
 * Grows the plants of one chunk and puts them in a local ECS world as an already finished cover
 * entity, with the kinds' models marked ready, so a single run of the cover sync can hand them to
 * the renderer without streaming or loading steps. Ground and plants come from the same chunk
 * content, which keeps the plants on the surface drawn. Sample data that fails to parse is
 * reported through `ov_base::fatal` with the parser's error.
 */
#include "ov_app/testing/meadow_scene.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/present/ground/cover.hpp"
#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/ground/sync_cover.hpp"
#include "ov_app/sample/sample_cover.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_app/textures/transcode.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/streaming.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {
namespace {

// Chunks are 64 m wide, so this one spans x and z from 0 to 64. The camera points at the end are
// world positions inside it; another chunk here needs them moved too.
constexpr ov_world::ChunkCoord kMeadowChunk{0, 0};

// The sample regions file joined as the cover inputs join it (no cave glows, wood shade or snow line file).
std::shared_ptr<const ov_platform::LaneAttachment> meadow_regions() {
  auto map = ov_world::regions::RegionMap::parse(ov_world::sample::sample_regions_text());
  if (!map) ov_base::fatal("the sample regions file does not parse: " + map.error());
  return cover::build_region_map_data(std::move(*map), {}, std::nullopt, nullptr);
}

// The kind's model and picture parsed from its sample file, as the kind loading leaves them.
cover::KindModel meadow_kind(std::uint16_t kind) {
  // `kind` indexes the draw kinds table directly, so it must be below the table's size.
  const std::string& name = ov_world::cover::draw_kinds()[kind].model;
  auto model = ov_assets::model::load_model(sample::sample_cover_model(name));
  if (!model) ov_base::fatal("sample cover model " + name + ": " + model.error());
  cover::KindModel out;
  // Only the first material's base texture is taken; a model without one keeps a null picture.
  if (!model->materials.empty() && model->materials[0].base_texture) {
    auto picture = textures::transcode_ktx2(model->images.at(*model->materials[0].base_texture).bytes, 0, 3);
    if (!picture) ov_base::fatal("sample cover picture " + name + ": " + picture.error());
    out.picture = std::make_shared<const textures::TexturePicture>(std::move(*picture));
  }
  // Moved last, because the picture above is read out of the model's own images.
  out.model = std::make_shared<const ov_assets::model::Model>(std::move(*model));
  return out;
}

}  // namespace

ov_render::FrameInput draw_sample_meadow(ov_render::Renderer& renderer, MeadowCounts* counts) {
  ov_render::shots::ensure_world(renderer, ov_render::world::WorldParts{.terrain = true, .cover = true});
  const ov_world::chunk_data::ChunkContent content = typical_content(kMeadowChunk);
  const std::shared_ptr<const ov_world::chunk_data::ChunkData> data = content.data();

  // The ground: the chunk's heights at whole metres.
  ov_render::world::WorldPasses& passes = renderer.world.passes();
  lay_chunk_ground(renderer, *data);

  // The cover presenter's side: the chunk's plants grown at near detail, every kind they name wanted with its
  // model ready, one chunk entity holding them.
  std::vector<cover::CoverPlant> plants = cover::run_cover_grow_job({.content = content.attachment,
                                                                      .inputs = meadow_regions(), .near = 1});
  const std::vector<std::uint16_t> kinds = cover::run_kinds(plants);
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(game::Clock{40.0});
  cover::CoverState state;
  // One slot per draw kind, since both lists are indexed by kind number.
  state.wanted.assign(ov_world::cover::draw_kinds().size(), 0);
  state.last_seen.assign(state.wanted.size(), 0);
  for (const std::uint16_t kind : kinds) {
    // A kind already marked is skipped, so its model is parsed once even if it is listed again.
    if (state.wanted[kind] != 0) continue;
    state.wanted[kind] = 1;
    const std::string path = cover::cover_kind_path(kind);
    state.models[path] = cover::ModelLoad::Ready;
    state.model_data[path] = meadow_kind(kind);
  }
  world.insert_resource(std::move(state));
  // Counted before the spawn below moves the plants away.
  const std::size_t grown = plants.size();
  const ov_ecs::Entity chunk = world.spawn(
      ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, kMeadowChunk},
      cover::CoverChunk{std::make_shared<const std::vector<cover::CoverPlant>>(std::move(plants)),
                        std::make_shared<const std::vector<std::uint16_t>>(kinds), 1, 1});

  // The renderer may still hold chunks of an earlier scene, and as records are keyed by entity
  // bits, one from another world could share this chunk's key. The boxes are marked stale along
  // with the change.
  passes.cover.chunks.clear();
  passes.cover.boxes_stale = true;
  ov_render::prepare_cover(renderer, cover::sync_cover(world, ov_render::cover_hand_over(renderer)));
  if (counts != nullptr) {
    counts->grown = grown;
    counts->drawn = 0;
    // Without a record for the chunk the count stays 0. Runs are half open: 0 to 40 and 40 to 65
    // add up to 65 instances.
    if (const auto record = passes.cover.chunks.find(chunk.to_bits()); record != passes.cover.chunks.end()) {
      for (const ov_render::cover::Run& run : record->second.runs) counts->drawn += run.end - run.first;
    }
  }

  // One height, taken between the eye and the point looked at, serves both. The view runs about 25
  // m across and 3 m down, roughly 7 degrees below level.
  const float ground = chunk_height_at(*data, 50.0f, 45.0f);
  const ov_render::FrameInput input = daylight_view(renderer, {60.0f, ground + 3.0f, 52.0f}, {38.0f, ground, 40.0f}, 1.0f);
  draw_twice(renderer, input);
  return input;
}

}  // namespace ov_app::testing
