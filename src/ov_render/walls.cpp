#include "ov_render/walls.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/timing.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_render::walls {

namespace {

// Both conversions give what clamping, scaling in float, rounding half away from zero and saturating would
// (NaN gives 0), without the general helpers' checks: the scaled value is held below 2^16 and widened to
// double, where adding the half is exact, so truncation rounds it as `round_half_away` does.
std::int8_t snorm8(float v) {
  if (!(v == v)) return 0;
  const float c = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  const double scaled = static_cast<double>(c * 127.0f);
  return static_cast<std::int8_t>(static_cast<int>(scaled + std::copysign(0.5, scaled)));
}

std::uint16_t unorm16(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 65535;
  return static_cast<std::uint16_t>(static_cast<int>(static_cast<double>(v * 65535.0f) + 0.5));
}

// A source vertex's normal bytes (x, y, z, 0) and colour words (r / 4, g / 4, b / 4, (glow + 2) / 4), as
// `snorm8` and `unorm16` give them, in the vertex's byte order.
struct PackedWords {
  std::uint32_t normal = 0;
  std::uint64_t color = 0;
};

static_assert(offsetof(SourceVertex, normal) + 16 <= sizeof(SourceVertex) && offsetof(SourceVertex, color) + 16 <= sizeof(SourceVertex));

#if defined(__SSE2__)
// Rounds each lane of `c` (|c| < 2^31) half away from zero, exactly: the whole part is truncated, and the
// fraction left, which is exact for a float and its whole part, says whether to step away from zero.
__m128i round_half_away_lanes(__m128 c) {
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), c);
  const __m128i whole = _mm_cvttps_epi32(magnitude);
  const __m128 fraction = _mm_sub_ps(magnitude, _mm_cvtepi32_ps(whole));
  // The comparison's mask is −1 where the fraction reaches a half.
  const __m128i rounded = _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
  const __m128i negative = _mm_srai_epi32(_mm_castps_si128(c), 31);
  return _mm_sub_epi32(_mm_xor_si128(rounded, negative), negative);
}

// Four lanes at once; the same clamps, float products and rounding as the scalar forms, NaN giving 0.
PackedWords pack_words(const SourceVertex& s) {
  PackedWords packed;
  // The normal's three floats and the colour's first, that lane set to 0 (which packs as the fourth byte).
  __m128 n = _mm_and_ps(_mm_loadu_ps(s.normal.data()), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
  const __m128 number = _mm_cmpord_ps(n, n);
  n = _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(_mm_set1_ps(1.0f), n));
  __m128i bytes = _mm_and_si128(round_half_away_lanes(_mm_mul_ps(n, _mm_set1_ps(127.0f))), _mm_castps_si128(number));
  bytes = _mm_packs_epi32(bytes, bytes);
  packed.normal = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi16(bytes, bytes)));

  // (r, g, b, glow) + (0, 0, 0, 2), then / 4 as a product (exact for a power of two); + 0 changes no result.
  const __m128 v = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(s.color.data()), _mm_setr_ps(0.0f, 0.0f, 0.0f, 2.0f)),
                              _mm_set1_ps(0.25f));
  const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());  // false for NaN
  const __m128 full = _mm_cmpge_ps(v, _mm_set1_ps(1.0f));
  __m128i words = round_half_away_lanes(_mm_min_ps(_mm_mul_ps(v, _mm_set1_ps(65535.0f)), _mm_set1_ps(65535.0f)));
  words = _mm_or_si128(_mm_and_si128(words, _mm_castps_si128(positive)), _mm_and_si128(_mm_castps_si128(full), _mm_set1_epi32(65535)));
  // 0..65535 into u16 lanes with the signed pack: moved down by 2^15 and back.
  words = _mm_sub_epi32(words, _mm_set1_epi32(32768));
  words = _mm_xor_si128(_mm_packs_epi32(words, words), _mm_set1_epi16(static_cast<std::int16_t>(-32768)));
  packed.color = static_cast<std::uint64_t>(_mm_cvtsi128_si64(words));
  return packed;
}
#else
PackedWords pack_words(const SourceVertex& s) {
  PackedWords packed;
  for (int k = 0; k < 3; ++k) packed.normal |= std::uint32_t{static_cast<std::uint8_t>(snorm8(s.normal[k]))} << (8 * k);
  const std::array<std::uint16_t, 4> color{unorm16(s.color[0] / 4.0f), unorm16(s.color[1] / 4.0f),
                                           unorm16(s.color[2] / 4.0f), unorm16((s.color[3] + 2.0f) / 4.0f)};
  std::memcpy(&packed.color, color.data(), 8);
  return packed;
}
#endif

constexpr float kFlatGrey = 0.15f;  // stored colour of a flat vertex without one: 0.6 grey once × 4

ov_gpu::Buffer vertex_buffer(const ov_gpu::Device& device, std::span<const WallsVertex> vertices) {
  const std::uint64_t size = vertices.size_bytes();
  ov_gpu::Buffer buffer = device.create_buffer(
      {"walls chunk", size, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopySrc, true});
  std::memcpy(buffer.mapped_range(0, size).data(), vertices.data(), size);
  buffer.unmap();
  return buffer;
}

void widen(const std::vector<WallsVertex>& list, bool& any, Vec3& lo, Vec3& hi) {
  for (const WallsVertex& v : list) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = any ? ov_base::min_num(lo[k], v.position[k]) : v.position[k];
      hi[k] = any ? ov_base::max_num(hi[k], v.position[k]) : v.position[k];
    }
    any = true;
  }
}

}  // namespace

void vertices_from(std::span<const SourceVertex> source, std::size_t count, std::span<const std::uint8_t> hours,
                   std::size_t hours_count, std::vector<WallsVertex>& target) {
  count = std::min(count, source.size());
  hours_count = std::min(hours_count, hours.size() / 3);
  const std::size_t first = target.size();
  target.reserve(first + count);
  target.resize(first + count);
  // Each vertex is stored a word at a time from registers: fields written byte by byte might alias the list
  // itself (reloaded after every store), and a vertex made on the stack and copied in was read back in wider
  // pieces than it was written, a stall on every vertex.
  auto* out = reinterpret_cast<unsigned char*>(target.data() + first);
  for (std::size_t i = 0; i < count; ++i, out += sizeof(WallsVertex)) {
    const SourceVertex& s = source[i];
    std::uint32_t layer = s.layer | 0xFFFFFF00u;
    if (s.building < hours_count) {
      const std::size_t at = 3 * static_cast<std::size_t>(s.building);
      layer = s.layer | std::uint32_t{hours[at]} << 8 | std::uint32_t{hours[at + 1]} << 16 |
              std::uint32_t{hours[at + 2]} << 24;
    }
    const PackedWords packed = pack_words(s);
    std::memcpy(out + offsetof(WallsVertex, position), s.position.data(), sizeof(Vec3));
    std::memcpy(out + offsetof(WallsVertex, normal), &packed.normal, 4);
    std::memcpy(out + offsetof(WallsVertex, uv), s.uv.data(), 8);
    std::memcpy(out + offsetof(WallsVertex, color), &packed.color, 8);
    std::memcpy(out + offsetof(WallsVertex, layer), &layer, 4);
  }
}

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
      Vec3 stored{kFlatGrey, kFlatGrey, kFlatGrey};
      if (3 * k + 3 <= colour_count) {
        stored = {colours[3 * k] / 4.0f, colours[3 * k + 1] / 4.0f, colours[3 * k + 2] / 4.0f};
      }
      v.color = {unorm16(stored[0]), unorm16(stored[1]), unorm16(stored[2]), 0x8000};
      v.layer = {255, 0, 0, 0};
      target.push_back(v);
    }
  }
}

WallsState walls_state(const ov_gpu::Device& device) {
  WallsState state;
  ov_gpu::BindGroupLayoutDescriptor layout{"walls chunk", {}};
  layout.entries.push_back(
      {.binding = 0, .visibility = ov_gpu::ShaderStage::Vertex, .type = ov_gpu::BindingType::UniformBuffer});
  state.chunk_layout = device.create_bind_group_layout(layout);
  return state;
}

std::array<std::byte, 32> place_bytes(Vec3 offset, std::array<float, 2> corner) {
  const std::array<float, 8> floats = {offset[0], offset[1], offset[2], 0.0f, corner[0], 0.0f, corner[1], 0.0f};
  std::array<std::byte, 32> bytes{};
  std::memcpy(bytes.data(), floats.data(), bytes.size());
  return bytes;
}

void set_chunk(WallsState& state, const ov_gpu::Device& device, std::uint64_t key, std::int32_t version,
               const WallsMesh& mesh, Vec3 offset, std::array<float, 2> corner) {
  ++state.changes;
  if (mesh.walls.empty() && mesh.flat.empty() && mesh.glass.empty()) {
    state.chunks.erase(key);
    return;
  }
  WallsChunk chunk;
  chunk.version = version;
  chunk.flag = mesh.flag;
  chunk.offset = offset;
  bool any = false;
  widen(mesh.walls, any, chunk.bounds_min, chunk.bounds_max);
  widen(mesh.flat, any, chunk.bounds_min, chunk.bounds_max);
  widen(mesh.glass, any, chunk.bounds_min, chunk.bounds_max);

  chunk.place = device.create_buffer({"walls chunk place", 32,
                                      ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst |
                                          ov_gpu::BufferUsage::CopySrc,
                                      true});
  const auto place = place_bytes(offset, corner);
  std::memcpy(chunk.place.mapped_range(0, 32).data(), place.data(), place.size());
  chunk.place.unmap();
  chunk.group = device.create_bind_group({"walls chunk", state.chunk_layout, {{.binding = 0, .buffer = chunk.place}}});

  const auto walls = static_cast<std::uint32_t>(mesh.walls.size());
  const auto glass = static_cast<std::uint32_t>(mesh.glass.size());
  const auto pieces = static_cast<std::uint32_t>(mesh.pieces.size());
  chunk.wall_range = {0, walls};
  chunk.glass_range = {walls, walls + glass};
  chunk.piece_range = {walls + glass, walls + glass + pieces};
  if (glass != 0 || pieces != 0) {
    std::vector<WallsVertex> joined;
    joined.reserve(static_cast<std::size_t>(walls) + glass + pieces);
    joined.insert(joined.end(), mesh.walls.begin(), mesh.walls.end());
    joined.insert(joined.end(), mesh.glass.begin(), mesh.glass.end());
    joined.insert(joined.end(), mesh.pieces.begin(), mesh.pieces.end());
    chunk.main = vertex_buffer(device, joined);
    chunk.main_count = static_cast<std::uint32_t>(joined.size());
  } else if (walls != 0) {
    chunk.main = vertex_buffer(device, mesh.walls);
    chunk.main_count = walls;
  }
  if (!mesh.flat.empty()) {
    chunk.flat = vertex_buffer(device, mesh.flat);
    chunk.flat_count = static_cast<std::uint32_t>(mesh.flat.size());
  }
  chunk.pieces.reserve(mesh.piece_ranges.size());
  for (const Piece& piece : mesh.piece_ranges) {
    chunk.pieces.push_back({piece.tag, piece.first + walls + glass, piece.end + walls + glass});
  }
  state.chunks.insert_or_assign(key, std::move(chunk));
}

void place_chunk(WallsState& state, const ov_gpu::Queue& queue, std::uint64_t key, Vec3 offset,
                 std::array<float, 2> corner) {
  const auto found = state.chunks.find(key);
  if (found == state.chunks.end() || found->second.offset == offset) return;
  found->second.offset = offset;
  timing::write_buffer(queue, found->second.place, 0, place_bytes(offset, corner));
}

}  // namespace ov_render::walls
