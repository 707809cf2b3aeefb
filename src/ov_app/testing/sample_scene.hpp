// This file defines what the sample world's picture scenes (`town_scene.hpp`, `meadow_scene.hpp`,
// `horizon_scene.hpp`) share: the typical chunk read back as the chunk loading leaves it, its ground laid into
// the terrain pass, the daylight camera the scenes look through and the frames they draw.
//
//   const auto content = ov_app::testing::typical_content({0, 0});
//   ov_app::testing::lay_chunk_ground(*r, *content.data());
//   ov_app::testing::draw_twice(*r, ov_app::testing::daylight_view(*r, eye, target, 1.0f));
//
// The scenes' render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"

#include <memory>

namespace ov_app::testing {

// The sample world's typical chunk at `coord`, written and read back through the chunk file (a chunk that does
// not read stops the program).
ov_world::chunk_data::ChunkContent typical_content(ov_world::ChunkCoord coord);

// The program's sample world's chunk at `coord` (`ov_world::sample::kProgramSampleWorld`: the pond dug, the
// town's houses drawn), written and read back through the chunk file (a chunk that does not read stops the
// program).
std::shared_ptr<const ov_world::chunk_data::ChunkData> program_chunk_data(ov_world::ChunkCoord coord);

// The chunk's ground height at chunk metres (x, z): the nearest whole metre's sample, held at the grid's edge.
float chunk_height_at(const ov_world::chunk_data::ChunkData& data, float x, float z);

// Lays the chunk's ground, plain grass at `chunk_height_at`, as the terrain pass's only chunk at the world's
// zero (the pass's other chunks are taken out).
void lay_chunk_ground(ov_render::Renderer& renderer, const ov_world::chunk_data::ChunkData& data);

// The light of the scenes that set no air: the sky computation's of calm weather and the default look at
// `time_of_day` (the start-up air's 0.3 unless a scene says otherwise), handed over as the frame sync hands
// the play world's air (`air::air_light`), under a clear sky without clouds.
void plain_daylight(ov_render::FrameInput& input, float time_of_day = 0.3f);

// The frame input of a camera at `eye` looking towards `target` (vertical field of view `fov` radians) over the
// renderer's whole display, under the plain daylight (`plain_daylight`): the sky computation's light at
// `time_of_day`, as the game lights that hour in calm weather.
ov_render::FrameInput daylight_view(const ov_render::Renderer& renderer, const ov_render::Vec3& eye,
                                    const ov_render::Vec3& target, float fov, float time_of_day = 0.3f);

// Draws `input` twice, so that the picture has its own frame as its history, and waits for the GPU.
void draw_twice(ov_render::Renderer& renderer, const ov_render::FrameInput& input);

}  // namespace ov_app::testing
