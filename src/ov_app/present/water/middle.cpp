/*
 * Turns a far terrain tile into a water mesh, from a surface and a ground height for each grid
 * point. A job's message carries the tile as an attachment, and running the job hands the tile to
 * the mesh step. A tile with no wet point gives no mesh.
 */
#include "ov_app/present/water/middle.hpp"

#include "ov_base/fatal.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/record_codecs.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace ov_app::water {

std::optional<ov_render::water::WaterMesh> middle_water_mesh(const ov_world::far::FarTerrain& tile) {
  if (tile.columns <= 1 || tile.rows != tile.columns) return std::nullopt;
  if (std::none_of(tile.water.begin(), tile.water.end(), [](std::uint8_t b) { return (b & kFarWaterBit) != 0; })) {
    return std::nullopt;
  }
  const std::size_t n = std::min(tile.heights.size(), tile.water.size());
  ov_render::water::WaterGridInput in;
  in.side = tile.columns;
  in.step = static_cast<float>(tile.spacing);
  in.surface.resize(n);
  in.ground.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const bool wet = (tile.water[k] & kFarWaterBit) != 0;
    // The tile has one height per point, so the bed is made up: a wet point at 10 gets surface
    // 10.05 and ground 6. A dry point has no surface, marked by NaN.
    in.surface[k] = wet ? tile.heights[k] + 0.05f : std::numeric_limits<float>::quiet_NaN();
    in.ground[k] = wet ? tile.heights[k] - 4.0f : tile.heights[k];
  }
  // A tile whose planes are shorter than its grid is refused by the builder (lists of the wrong length).
  return ov_render::water::build_grid(in);
}

std::optional<ov_render::water::WaterMesh> run_middle_water_job(const MiddleWaterJob& job) {
  return middle_water_mesh(*job.tile);
}

ov_platform::LaneMessage encode_middle_job(const MiddleWaterJob& job) {
  if (!job.tile) ov_base::fatal("middle water job without its tile");
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  out.write_u32(message.attach(ov_world::record_codecs::far_tile_attachment(job.tile)));
  message.bytes = out.take();
  return message;
}

}  // namespace ov_app::water
