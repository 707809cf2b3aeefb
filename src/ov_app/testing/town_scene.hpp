// This file defines the sample town scene for picture tests and `tools/render_shots` ("town" by day, "dusk"
// at dusk): the sample world's typical chunk at (0, 0) as the game shows it, drawn by whole frames: its
// ground from the chunk's heights, its walls built by the walls job and handed over by the frame sync's
// walls step with the loaded sample kit (`kit_walls.hpp`), and its placed models (the kit pieces and the
// oaks, parsed from the sample model files) uploaded and grouped by the models presenter's step
// (`models::sync_models`). The lamps and the windows are the lamp selection's for the hour, over the sample
// lights file, handed to the frame as the frame sync hands them.
//
//   auto r = ov_render::testing::offscreen_renderer(256, 256);
//   ov_app::testing::draw_sample_town(*r, ov_app::testing::TownHour::Dusk);
//   // r->hdr_scene holds the picture
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_app::testing {

// Requests the sample model at baked `path` ("baked/{name}.glb") in `registry` and makes it ready to upload,
// parsed from its sample file (a file that does not parse stops the program).
void ready_sample_model(models::ModelRegistry& registry, const std::string& path);

// The model registry of a play world holding the chunk `data` as entity `chunk`: every model the chunk names
// requested and the chunk's uses recorded; with `parsed`, each parsed from the sample model files and ready
// to upload, as the loading systems leave it (a file that does not parse stops the program).
models::ModelRegistry sample_chunk_registry(const ov_world::chunk_data::ChunkData& data, ov_ecs::Entity chunk,
                                            bool parsed);

// Adds the chunk `data`, spawned as entity `chunk`, to the registry of a scene's chunks: the first chunk makes it
// (`sample_chunk_registry`'s, parsed); a later one has every model it names that the registry lacks made ready
// and its uses recorded.
void add_sample_chunk_models(std::optional<models::ModelRegistry>& registry,
                             const ov_world::chunk_data::ChunkData& data, ov_ecs::Entity chunk);

// Spawns a loaded chunk entity for each of `chunks` (at `coords`, in the same order) with its content, and
// gives the registry of them all (`sample_chunk_registry`'s, parsed, with every model any of them names and
// every chunk's uses) and the entities in order.
struct SampleChunks {
  models::ModelRegistry registry;
  std::vector<ov_ecs::Entity> entities;
};
SampleChunks spawn_sample_chunks(ov_ecs::World& world, std::span<const ov_world::ChunkCoord> coords,
                                 std::span<const std::shared_ptr<const ov_world::chunk_data::ChunkData>> chunks);

// The resources a scene's play world needs beside its chunks: the render origin at the world's zero, places
// whose towns and groves are done (there are none) and no region map.
void insert_scene_places(ov_ecs::World& world);

// Reads the program's chunks at `coords` into `chunks`, inserts them into the simulation's `ground` and lays
// the terrain pass's ground from it over the 3 × 2 chunks from (−64, −64): plain grass at the ground's height,
// with a stream bed where `stream_beds` is set and water stands over the ground.
void lay_program_ground(ov_render::Renderer& renderer, std::span<const ov_world::ChunkCoord> coords,
                        ov_sim::PlainWorld& ground,
                        std::vector<std::shared_ptr<const ov_world::chunk_data::ChunkData>>& chunks, bool stream_beds);

enum class TownHour {
  Day,   // mid-morning: a high sun, no lamp but the open flame lit, dark windows
  Dusk,  // just after sunset (time of day 0.49): a low red sun, the lamps and the windows lit
};

// The time of day of each hour.
double town_time_of_day(TownHour hour);

// The scene's frame input at the renderer's size for `hour` (camera, light, lamps and windows).
ov_render::FrameInput town_input(ov_render::Renderer& renderer, TownHour hour);

// Builds the scene in `renderer` (the terrain and walls passes installed when no world passes are, its terrain
// chunks and model table replaced) and draws two frames, the second with the first one's shadow plan settled.
// Waits for the GPU. Gives the frame's input.
ov_render::FrameInput draw_sample_town(ov_render::Renderer& renderer, TownHour hour);

}  // namespace ov_app::testing
