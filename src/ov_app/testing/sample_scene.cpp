/*
 * Prepares what a picture scene needs and draws it: chunk data, ground, light and camera. Sample
 * chunks are encoded to file bytes and decoded again, so a scene works on what the reader yields,
 * not on the generator's own values. The ground is then sampled from that data, and a frame input
 * is filled with camera and light before the frames are drawn. Nothing is kept here between calls;
 * the ground laid stays in the renderer's terrain pass until it is laid again.
 */
#include "ov_app/testing/sample_scene.hpp"

#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/air/air_light.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

namespace ov_app::testing {

ov_world::chunk_data::ChunkContent typical_content(ov_world::ChunkCoord coord) {
  ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
      ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(coord)), coord);
  // Checked before the data is moved out, so a failed read never becomes content.
  if (read.problem) ov_base::fatal("the sample chunk does not read: " + *read.problem);
  return ov_world::chunk_data::ChunkContent::make(std::move(read.data));
}

std::shared_ptr<const ov_world::chunk_data::ChunkData> program_chunk_data(ov_world::ChunkCoord coord) {
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                coord, ov_world::sample::kProgramSampleWorld)),
                                            coord);
  if (read.problem) ov_base::fatal("the sample chunk does not read: " + *read.problem);
  return std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data));
}

float chunk_height_at(const ov_world::chunk_data::ChunkData& data, float x, float z) {
  const auto at = [](float v) {
    // Clamped while still signed: -0.6 rounds to -1 and is held at 0, where a direct cast to an
    // unsigned index would wrap to a huge one.
    return static_cast<std::size_t>(std::clamp(std::lround(v), 0L, static_cast<long>(ov_world::chunk_data::kGridSide - 1)));
  };
  // Rows run along z: x 3, z 2 reads index 2 * kGridSide + 3.
  return data.heights[at(z) * ov_world::chunk_data::kGridSide + at(x)];
}

void lay_chunk_ground(ov_render::Renderer& renderer, const ov_world::chunk_data::ChunkData& data) {
  renderer.world.passes().terrain.chunks.clear();
  ov_render::shots::add_ground(renderer, 0.0f, 0.0f, 1, 1, [&](float x, float z) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    s.height = chunk_height_at(data, x, z);
    return s;
  });
}

void plain_daylight(ov_render::FrameInput& input, float time_of_day) {
  ov_render::sky::SkyInput sky = ov_render::sky::default_input();
  sky.time_of_day = time_of_day;
  air::air_light(input, ov_render::sky::compute(sky));
  // Comes last, so that nothing the air hands over can put clouds back.
  game::without_clouds(input);
}

ov_render::FrameInput daylight_view(const ov_render::Renderer& renderer, const ov_render::Vec3& eye,
                                    const ov_render::Vec3& target, float fov, float time_of_day) {
  const auto [width, height] = renderer.display_size();
  ov_render::FrameInput in;
  in.camera.width = width;
  in.camera.height = height;
  in.camera.eye = eye;
  // Both sizes are cast before dividing, as whole numbers would cut 640 / 200 from 3.2 to 3.
  in.camera.view_proj = ov_render::shots::look_at_perspective(eye, target, fov,
                                                              static_cast<float>(width) / static_cast<float>(height));
  in.camera.projection = in.camera.view_proj;
  // A fixed clock keeps whatever moves with time the same from run to run.
  in.camera.clock = 1.0f;
  plain_daylight(in, time_of_day);
  return in;
}

void draw_twice(ov_render::Renderer& renderer, const ov_render::FrameInput& input) {
  ov_render::frame(renderer, input);
  ov_render::frame(renderer, input);
  renderer.device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_app::testing
