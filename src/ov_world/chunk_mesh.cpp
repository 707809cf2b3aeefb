#include "ov_world/chunk_mesh.hpp"

#include "ov_base/math.hpp"
#include "ov_base/try.hpp"
#include "ov_world/internal/fixed_point.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace ov_world::chunk_data {

namespace {

// The power is `ov_base`'s in 64 bits, rounded to 32: glibc's `powf` picks its code by the processor. For
// all 256 bytes it gives the same bits as `powf` with and without FMA.
float srgb_formula(std::uint8_t byte) {
  const float c = static_cast<float>(byte) / 255.0f;
  if (c <= 0.04045f) return c / 12.92f;
  const float base = (c + 0.055f) / 1.055f;
  return static_cast<float>(ov_base::pow(static_cast<double>(base), static_cast<double>(2.4f)));
}

// A byte has 256 values: a mesh's colours read from a table made once by the formula itself, so every entry
// has the formula's bits, rather than calling powf three times a vertex.
const std::array<float, 256>& srgb_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) t[b] = srgb_formula(static_cast<std::uint8_t>(b));
    return t;
  }();
  return table;
}

}  // namespace

float srgb_to_linear(std::uint8_t byte) { return srgb_table()[byte]; }

std::expected<ChunkMesh, std::string> read_chunk_mesh(chunk_file::ChunkCursor& cursor) {
  OV_TRY(const std::uint64_t triangles, cursor.varint());
  // Every triangle takes at least nine bytes (three vertices of three one-byte deltas).
  if (triangles > cursor.remaining() / 9) {
    return std::unexpected(fmt::format("{} triangles: more than the section holds", triangles));
  }
  const std::size_t vertices = static_cast<std::size_t>(triangles) * 3;
  ChunkMesh mesh;
  // Sized once from the checked count and written in place: a push per vertex costs a capacity test each time.
  mesh.positions.resize(vertices);
  // The deltas are read a block of vertices at a time, as one run when they all take the cursor's fast paths
  // (most take two bytes, so the run does not try eight one-byte values at once).
  constexpr std::size_t kBlock = 32;
  std::array<std::int32_t, 3 * kBlock> deltas;
  std::int32_t sum[3] = {0, 0, 0};
  for (std::size_t first = 0; first < vertices; first += kBlock) {
    const std::size_t count = std::min(kBlock, vertices - first);
    if (!cursor.zigzag_i32_run<false>(deltas.data(), 3 * count)) [[unlikely]] {
      for (std::size_t k = 0; k < 3 * count; ++k) {
        OV_TRY(deltas[k], cursor.zigzag_i32());
      }
    }
    for (std::size_t v = 0; v < count; ++v) {
      std::array<float, 3>& p = mesh.positions[first + v];
      for (std::size_t a = 0; a < 3; ++a) {
        // Running sums wrap like the exporter's 32-bit integers.
        sum[a] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum[a]) +
                                           static_cast<std::uint32_t>(deltas[3 * v + a]));
        p[a] = internal::from_256ths_f(static_cast<float>(sum[a]));
      }
    }
  }

  OV_TRY(const std::uint8_t has_bytes, cursor.u8());
  if (has_bytes != 0) {
    OV_TRY(const auto run, cursor.bytes(triangles));
    mesh.triangle_bytes.assign(run.begin(), run.end());
  }
  OV_TRY(const std::uint8_t has_values, cursor.u8());
  if (has_values != 0) {
    OV_TRY(const auto run, cursor.bytes(vertices));
    mesh.vertex_values.resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
      mesh.vertex_values[v] = static_cast<float>(static_cast<std::int8_t>(run[v])) / 64.0f;
    }
  }
  OV_TRY(const std::uint8_t has_colours, cursor.u8());
  if (has_colours != 0) {
    OV_TRY(const auto run, cursor.bytes(static_cast<std::uint64_t>(vertices) * 3));
    const std::array<float, 256>& linear = srgb_table();
    mesh.vertex_colours.resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
      mesh.vertex_colours[v] = {linear[run[3 * v]], linear[run[3 * v + 1]], linear[run[3 * v + 2]]};
    }
  }
  return mesh;
}

}  // namespace ov_world::chunk_data
