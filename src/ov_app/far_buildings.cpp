/*
 * Turns a tile of packed far-building chunks into one wall mesh. Each chunk's coordinates and
 * colours are decoded into shared scratch buffers, `face_normals` adds the vertices to the output,
 * and those are then moved to the chunk's place in the tile.
 */
#include "ov_app/far_buildings.hpp"

#include "ov_render/walls.hpp"

#include <cmath>
#include <vector>

namespace ov_app::far_buildings {

// The standard sRGB decoding curve, for `c` from 0 to 1.
float srgb_to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

walls::WallMeshes build_far_building_tile(const ov_world::far_buildings::FarBuildingTile& tile) {
  walls::WallMeshes out;
  out.flag = 1;
  std::size_t total = 0;
  // Nine coordinates make a triangle of three vertices, and the integer division drops an
  // incomplete one: 20 coordinates give 6 vertices.
  for (const auto& chunk : tile.chunks) total += chunk.coords.size() / 9 * 3;
  out.chunk_walls.reserve(total);
  std::vector<ov_render::Vec3> positions;
  std::vector<float> colours;
  for (const auto& chunk : tile.chunks) {
    const std::size_t count = chunk.coords.size() / 9 * 3;
    positions.clear();
    colours.clear();
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint16_t* u = chunk.coords.data() + 3 * k;
      // Horizontal values are offset by 16384 and count 256 to the metre, so 16640 is 1 m. Height
      // is summed with `base` in double and narrowed only after the division, to keep its
      // precision.
      positions.push_back({(static_cast<float>(u[0]) - 16384.0f) / 256.0f,
                           static_cast<float>((static_cast<double>(u[1]) + chunk.base) / 256.0),
                           (static_cast<float>(u[2]) - 16384.0f) / 256.0f});
    }
    // Colour values beyond three per vertex are ignored.
    for (std::size_t k = 0; k < chunk.colours.size() && k < 3 * count; ++k) {
      colours.push_back(srgb_to_linear(static_cast<float>(chunk.colours[k]) / 255.0f));
    }
    const std::size_t first = out.chunk_walls.size();
    ov_render::walls::face_normals(positions, count, colours, colours.size(), out.chunk_walls);
    // The chunk's place in its tile, in whole chunks of 64 m; worked in 64 bits, as a chunk filed under a far
    // tile lies within it.
    const auto dx = static_cast<float>(64 * (std::int64_t{chunk.i} - 16 * std::int64_t{tile.x}));
    const auto dz = static_cast<float>(64 * (std::int64_t{chunk.j} - 16 * std::int64_t{tile.z}));
    // Starts at `first` so that chunks placed earlier are not shifted again. In tile 2, chunk 33
    // moves by 64 × (33 - 32) = 64 m.
    for (std::size_t k = first; k < out.chunk_walls.size(); ++k) {
      out.chunk_walls[k].position[0] += dx;
      out.chunk_walls[k].position[2] += dz;
    }
  }
  return out;
}

}  // namespace ov_app::far_buildings
