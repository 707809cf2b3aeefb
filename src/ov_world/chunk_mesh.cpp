#include "ov_world/chunk_mesh.hpp"

#include "ov_base/try.hpp"
#include "ov_world/internal/fixed_point.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_world::chunk_data {

float srgb_to_linear(std::uint8_t byte) {
  const float c = static_cast<float>(byte) / 255.0f;
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::expected<ChunkMesh, std::string> read_chunk_mesh(chunk_file::ChunkCursor& cursor) {
  OV_TRY(const std::uint64_t triangles, cursor.varint());
  // Every triangle takes at least nine bytes (three vertices of three one-byte deltas).
  if (triangles > cursor.remaining() / 9) {
    return std::unexpected(fmt::format("{} triangles: more than the section holds", triangles));
  }
  const std::size_t vertices = static_cast<std::size_t>(triangles) * 3;
  ChunkMesh mesh;
  mesh.positions.reserve(vertices);
  std::int32_t sum[3] = {0, 0, 0};
  for (std::size_t v = 0; v < vertices; ++v) {
    std::array<float, 3> p;
    for (int a = 0; a < 3; ++a) {
      OV_TRY(const std::int32_t d, cursor.zigzag_i32());
      // Running sums wrap like the exporter's 32-bit integers.
      sum[a] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum[a]) + static_cast<std::uint32_t>(d));
      p[a] = internal::from_256ths_f(static_cast<float>(sum[a]));
    }
    mesh.positions.push_back(p);
  }

  OV_TRY(const std::uint8_t has_bytes, cursor.u8());
  if (has_bytes != 0) {
    OV_TRY(const auto run, cursor.bytes(triangles));
    mesh.triangle_bytes.assign(run.begin(), run.end());
  }
  OV_TRY(const std::uint8_t has_values, cursor.u8());
  if (has_values != 0) {
    OV_TRY(const auto run, cursor.bytes(vertices));
    mesh.vertex_values.reserve(vertices);
    for (const std::uint8_t b : run)
      mesh.vertex_values.push_back(static_cast<float>(static_cast<std::int8_t>(b)) / 64.0f);
  }
  OV_TRY(const std::uint8_t has_colours, cursor.u8());
  if (has_colours != 0) {
    OV_TRY(const auto run, cursor.bytes(static_cast<std::uint64_t>(vertices) * 3));
    mesh.vertex_colours.reserve(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
      mesh.vertex_colours.push_back(
          {srgb_to_linear(run[3 * v]), srgb_to_linear(run[3 * v + 1]), srgb_to_linear(run[3 * v + 2])});
    }
  }
  return mesh;
}

}  // namespace ov_world::chunk_data
