/*
 * Packs wall geometry into the vertices a chunk holds, and its placement into 32 bytes. One path
 * packs ready vertices and adds the hours of their building; the other takes bare triangle corners
 * and works out one flat normal per face. Both append to the caller's vector and keep what it
 * already holds. Both store colours divided by 4, so a stored 1 means 4.
 */
#include "ov_render/face/ground/walls_mesh.hpp"

#include "ov_render/face/ground/walls_packing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ov_render::walls {

namespace {

using walls_packing::snorm8;
using walls_packing::unorm16;

// The packer reads the position and the normal with a float after each, and the colour's four floats.
static_assert(offsetof(SourceVertex, position) + 16 <= sizeof(SourceVertex) &&
              offsetof(SourceVertex, normal) + 16 <= sizeof(SourceVertex) &&
              offsetof(SourceVertex, color) + 16 <= sizeof(SourceVertex));

constexpr float kFlatGrey = 0.15f;  // colour of a flat vertex without one, stored ÷ 4 like every other colour

}  // namespace

// Both counts are upper limits, cut to what the spans hold. hours_count is in buildings of three
// bytes each, so 7 bytes serve at most 2.
void vertices_from(std::span<const SourceVertex> source, std::size_t count, std::span<const std::uint8_t> hours,
                   std::size_t hours_count, std::vector<WallsVertex>& target) {
  count = std::min(count, source.size());
  hours_count = std::min(hours_count, hours.size() / 3);
  const std::size_t first = target.size();
  target.reserve(first + count);
  target.resize(first + count);
  // Taken after the resize, which may move the storage.
  auto* out = reinterpret_cast<unsigned char*>(target.data() + first);
  for (std::size_t i = 0; i < count; ++i, out += sizeof(WallsVertex)) {
    const SourceVertex& s = source[i];
    walls_packing::store_vertex(out, s.position.data(), s.uv.data(),
                                walls_packing::packed_words(s.normal.data(), s.color.data()),
                                walls_packing::layer_word(s.layer, s.building, hours.data(), hours_count));
  }
}

// count is in vertices but colour_count in single floats: vertex k has a colour only if 3k + 3
// floats exist. Corners past the last whole triangle are dropped.
void face_normals(std::span<const Vec3> positions, std::size_t count, std::span<const float> colours,
                  std::size_t colour_count, std::vector<WallsVertex>& target) {
  count = std::min(count, positions.size());
  colour_count = std::min(colour_count, colours.size());
  for (std::size_t t = 0; t + 3 <= count; t += 3) {
    const Vec3& p0 = positions[t];
    const Vec3& p1 = positions[t + 1];
    const Vec3& p2 = positions[t + 2];
    const Vec3 a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const Vec3 b{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    Vec3 n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Equal or collinear corners give length 0, NaN or overflow a length that is not finite.
    // Neither leaves a usable direction, so the face points up.
    if (length == 0.0f || !std::isfinite(length)) {
      n = {0.0f, 1.0f, 0.0f};
    } else {
      for (float& c : n) c /= length;
    }
    for (std::size_t k = t; k < t + 3; ++k) {
      WallsVertex v;
      v.position = positions[k];
      v.normal = {snorm8(n[0]), snorm8(n[1]), snorm8(n[2]), 0};
      v.uv = {0.0f, 0.0f};
      Vec3 stored{kFlatGrey / 4.0f, kFlatGrey / 4.0f, kFlatGrey / 4.0f};
      if (3 * k + 3 <= colour_count) {
        stored = {colours[3 * k] / 4.0f, colours[3 * k + 1] / 4.0f, colours[3 * k + 2] / 4.0f};
      }
      // 0x8000 is what a fourth colour value of 0 packs to: (0 + 2) ÷ 4 = 0.5, times 65535,
      // rounded up.
      v.color = {unorm16(stored[0]), unorm16(stored[1]), unorm16(stored[2]), 0x8000};
      v.layer = {255, 0, 0, 0};
      target.push_back(v);
    }
  }
}

// Floats 3, 5 and 7 stay 0, which puts the corner's two values at bytes 16 and 24.
std::array<std::byte, 32> place_bytes(Vec3 offset, std::array<float, 2> corner) {
  const std::array<float, 8> floats = {offset[0], offset[1], offset[2], 0.0f, corner[0], 0.0f, corner[1], 0.0f};
  std::array<std::byte, 32> bytes{};
  std::memcpy(bytes.data(), floats.data(), bytes.size());
  return bytes;
}

}  // namespace ov_render::walls
