/*
 * Puts sample towns together by hand and draws them: chunk entities are spawned as already loaded,
 * and their models are parsed on the spot instead of being waited for. The model registry records
 * uses under the chunk's entity, so a chunk is spawned before its models are registered.
 * `draw_sample_town` takes one chunk through the whole path: ground into the terrain pass, kit,
 * walls and models into a play world, then from that world into the renderer. Scenes of several
 * chunks are built from the separate steps, where the list `lay_program_ground` fills can go on to
 * `spawn_sample_chunks`.
 */
#include "ov_app/testing/town_scene.hpp"

#include "ov_app/game/lights.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/lights/lamps.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/models/chunks.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/loading.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/places/places.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/testing/kit_walls.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/mat4.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/streaming.hpp"

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::testing {

namespace {

constexpr ov_world::ChunkCoord kChunk{0, 0};

// The lamp selection's block at `hour`, over the sample lights file, with the focus amid the houses.
lights::LightBlock town_lights(TownHour hour) {
  // `apply_lights` fills both the light set and the chimneys, but only the set's block is kept.
  // The clock is a fixed number, so the selection gets the same inputs on every run.
  lights::LightSet set;
  smoke::Chimneys chimneys;
  lights::apply_lights(set, chimneys, sample::sample_lights());
  lights::LampInputs in;
  in.time_of_day = town_time_of_day(hour);
  in.focus = {20.0, 22.0, 20.0};
  in.clock = 1.0;
  lights::select_lamps_at(set, in);
  return set.block;
}

}  // namespace

void ready_sample_model(models::ModelRegistry& registry, const std::string& path) {
  models::request_model(registry, path);
  // `at` relies on the request above having made the entry.
  models::ModelEntry& entry = registry.entries.at(path);
  // The count drops 6 characters in front and 4 behind: "baked/oak.glb" has 13, so 3 are taken
  // from position 6, "oak". The form of the path is a precondition, not checked here.
  const std::string name = path.substr(6, path.size() - 10);  // "baked/" ... ".glb"
  models::install_parsed_model(entry, path, ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name)));
  // A model that parsed leaves its entry waiting for textures; any other state counts as a failed
  // parse.
  auto* awaiting = std::get_if<models::AwaitingTextures>(&entry.load);
  if (awaiting == nullptr) ov_base::fatal("sample model " + path + " did not parse");
  // `awaiting` points into `entry.load`, so its textures and model are moved out into the new
  // `Ready` before `make_ready` gets the entry.
  models::make_ready(registry, entry, models::Ready{std::move(awaiting->textures), std::move(awaiting->model)});
}

models::ModelRegistry sample_chunk_registry(const ov_world::chunk_data::ChunkData& data, ov_ecs::Entity chunk,
                                            bool parsed) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  const std::vector<std::string> paths = models::chunk_model_paths(data.model_names);
  for (const std::string& path : paths) {
    if (parsed) {
      ready_sample_model(registry, path);
    } else {
      // Left as requested only, for scenes that need a model which has not arrived yet.
      models::request_model(registry, path);
    }
  }
  registry.chunk_uses[chunk.to_bits()] = {paths, 0, 0};
  return registry;
}

void insert_scene_places(ov_ecs::World& world) {
  world.insert_resource(ov_world::origin::RenderOrigin{});
  places::Places places;
  places.towns_done = true;
  places.glow_done = true;
  world.insert_resource(std::move(places));
  world.insert_resource(ov_world::regions::RegionMapSet{nullptr, true});
}

void lay_program_ground(ov_render::Renderer& renderer, std::span<const ov_world::ChunkCoord> coords,
                        ov_sim::PlainWorld& ground,
                        std::vector<std::shared_ptr<const ov_world::chunk_data::ChunkData>>& chunks, bool stream_beds) {
  for (const ov_world::ChunkCoord& c : coords) {
    // Appends to the caller's list, so `chunks` must come in empty if it is to match `coords` one
    // to one afterwards. The ground shares the same data rather than a copy.
    chunks.push_back(program_chunk_data(c));
    ground.insert_chunk(chunks.back());
  }
  // Ground laid earlier in this renderer goes first. The heights below are sampled from `ground`,
  // so every chunk must be in it by now.
  renderer.world.passes().terrain.chunks.clear();
  ov_render::shots::add_ground(renderer, -64.0f, -64.0f, 3, 2, [&](float x, float z) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    s.height = static_cast<float>(ground.height_at(x, z));
    if (stream_beds) {
      const std::optional<double> water = ground.water_level_at(x, z);
      // No water gives 0, and so does water at or below the ground: over a height of 20.5, a level
      // of 21 marks a bed and a level of 20 does not.
      s.stream_bed = water && *water > s.height ? 1.0f : 0.0f;
    }
    return s;
  });
}

void add_sample_chunk_models(std::optional<models::ModelRegistry>& registry,
                             const ov_world::chunk_data::ChunkData& data, ov_ecs::Entity chunk) {
  if (!registry) {
    registry = sample_chunk_registry(data, chunk, true);
    return;
  }
  // The chunks need not name the same models (those with the town's buildings name their furniture too).
  const std::vector<std::string> paths = models::chunk_model_paths(data.model_names);
  for (const std::string& path : paths) {
    // Looks only at whether the entry exists, not whether it is ready. If the first chunk names A
    // and B and the next B and C, only C is parsed here.
    if (!registry->entries.contains(path)) ready_sample_model(*registry, path);
  }
  registry->chunk_uses[chunk.to_bits()] = {paths, 0, 0};
}

SampleChunks spawn_sample_chunks(ov_ecs::World& world, std::span<const ov_world::ChunkCoord> coords,
                                 std::span<const std::shared_ptr<const ov_world::chunk_data::ChunkData>> chunks) {
  // An empty list is refused too, because the registry is made by the first chunk and is
  // dereferenced at the end.
  if (coords.size() != chunks.size() || chunks.empty()) ov_base::fatal("sample chunks: one coordinate a chunk");
  std::optional<models::ModelRegistry> registry;
  std::vector<ov_ecs::Entity> entities;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    // The entity gets its own copy of the chunk data; the caller's shared data stays as it is.
    const ov_ecs::Entity chunk =
        world.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, coords[k]},
                    ov_world::chunk_data::ChunkContent::make(ov_world::chunk_data::ChunkData(*chunks[k])));
    add_sample_chunk_models(registry, *chunks[k], chunk);
    entities.push_back(chunk);
  }
  return {std::move(*registry), std::move(entities)};
}

// Both the daylight and the lamp selection take their time from here, so they cannot disagree
// about the hour.
double town_time_of_day(TownHour hour) { return hour == TownHour::Day ? 0.3 : 0.49; }

ov_render::FrameInput town_input(ov_render::Renderer& renderer, TownHour hour) {
  // The light of play at the hour: by day the morning sun behind the viewer on the houses' fronts, at dusk
  // the afterglow with the moon low in the east.
  ov_render::FrameInput in = daylight_view(renderer, {20.0f, 24.5f, 1.0f}, {20.0f, 21.0f, 20.0f}, 1.0f,
                                           static_cast<float>(town_time_of_day(hour)));
  // The lamps and windows go into the light that `daylight_view` has already set up, so this step
  // comes second.
  game::hand_light_block(town_lights(hour), in.light);
  return in;
}

ov_render::FrameInput draw_sample_town(ov_render::Renderer& renderer, TownHour hour) {
  ov_render::shots::ensure_world(renderer, ov_render::world::WorldParts{.terrain = true, .walls = true});
  const ov_world::chunk_data::ChunkContent content = typical_content(kChunk);
  // The ground, the chunk entity and the registry all draw on this one content, which keeps them
  // in step.
  const std::shared_ptr<const ov_world::chunk_data::ChunkData> data = content.data();

  // The ground: the chunk's heights at whole metres.
  lay_chunk_ground(renderer, *data);

  // The play world's side: the kit, one chunk entity holding the chunk's content and its built walls, the
  // models ready in the registry, and the resources the models step reads.
  ov_ecs::World world;
  world.insert_resource(loaded_sample_kit());
  const ov_ecs::Entity chunk =
      world.spawn(ov_world::streaming::Chunk{ov_world::streaming::Chunk::Loaded{}, kChunk},
                  content,
                  walls::Walls{sample_walls(), 1});
  // Needs the entity spawned above, as the chunk's uses are stored under its bits.
  world.insert_resource(sample_chunk_registry(*data, chunk, true));
  insert_scene_places(world);
  hand_over_scene_walls(world, renderer);

  ov_render::models::Models& models = ov_render::renderer_models(renderer);
  // A fresh model state, so that a second draw in the same renderer, such as dusk after day, does
  // not keep the models of the first.
  models.state = ov_render::models::model_state();
  ov_render::models::HandOver target;
  // Collects the world's models into `target`, which the next call passes to the renderer; the
  // frame can be drawn only after both.
  models::sync_models(world, target);
  ov_render::prepare_models(renderer, target);

  const ov_render::FrameInput input = town_input(renderer, hour);
  draw_twice(renderer, input);
  // The play world ends here, while the input lets a caller project world points onto the picture
  // or draw the scene again under another light.
  return input;
}

}  // namespace ov_app::testing
