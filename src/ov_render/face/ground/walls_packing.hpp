// This file defines how one walls vertex is packed from its fields: the normal's snorm8 bytes and the
// colour's unorm16 words (`packed_words`), and the store of a whole vertex into a list's memory
// (`store_vertex`). It is inline for packers that walk records of their own and store straight into their
// list, such as the walls presenter with its built settlements; `ov_render::walls::vertices_from` packs the
// presenter's `SourceVertex` lists through the same functions, so both give the same bytes.
#pragma once

#include "ov_render/face/ground/walls_mesh.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_render::walls_packing {

using walls::WallsVertex;

// Both conversions give what clamping, scaling in float, rounding half away from zero and saturating would
// (NaN gives 0), without the general helpers' checks: the scaled value is held below 2^16 and widened to
// double, where adding the half is exact, so truncation rounds it as `round_half_away` does.
inline std::int8_t snorm8(float v) {
  if (!(v == v)) return 0;
  const float c = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  const double scaled = static_cast<double>(c * 127.0f);
  return static_cast<std::int8_t>(static_cast<int>(scaled + std::copysign(0.5, scaled)));
}

inline std::uint16_t unorm16(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 65535;
  return static_cast<std::uint16_t>(static_cast<int>(static_cast<double>(v * 65535.0f) + 0.5));
}

// A vertex's normal bytes (x, y, z, 0) and colour words (r / 4, g / 4, b / 4, (glow + 2) / 4), as `snorm8`
// and `unorm16` give them, in the vertex's byte order.
struct PackedWords {
  std::uint32_t normal = 0;
  std::uint64_t color = 0;
};

#if defined(__SSE2__)
// Rounds each lane of `c` (|c| < 2^31) half away from zero, exactly: the whole part is truncated, and the
// fraction left, which is exact for a float and its whole part, says whether to step away from zero.
inline __m128i round_half_away_lanes(__m128 c) {
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), c);
  const __m128i whole = _mm_cvttps_epi32(magnitude);
  const __m128 fraction = _mm_sub_ps(magnitude, _mm_cvtepi32_ps(whole));
  // The comparison's mask is −1 where the fraction reaches a half.
  const __m128i rounded = _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
  const __m128i negative = _mm_srai_epi32(_mm_castps_si128(c), 31);
  return _mm_sub_epi32(_mm_xor_si128(rounded, negative), negative);
}

// The words of a normal (x, y, z and a lane not read) and a colour (r, g, b, glow); four lanes at once, with
// the same clamps, float products and rounding as the scalar forms, NaN giving 0.
[[gnu::always_inline]] inline PackedWords packed_words(__m128 normal, __m128 color) {
  PackedWords packed;
  // The fourth lane set to 0, which packs as the fourth byte.
  __m128 n = _mm_and_ps(normal, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
  const __m128 number = _mm_cmpord_ps(n, n);
  n = _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(_mm_set1_ps(1.0f), n));
  __m128i bytes = _mm_and_si128(round_half_away_lanes(_mm_mul_ps(n, _mm_set1_ps(127.0f))), _mm_castps_si128(number));
  bytes = _mm_packs_epi32(bytes, bytes);
  packed.normal = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi16(bytes, bytes)));

  // (r, g, b, glow) + (0, 0, 0, 2), then / 4 as a product (exact for a power of two); + 0 changes no result.
  const __m128 v = _mm_mul_ps(_mm_add_ps(color, _mm_setr_ps(0.0f, 0.0f, 0.0f, 2.0f)), _mm_set1_ps(0.25f));
  const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());  // false for NaN
  const __m128 full = _mm_cmpge_ps(v, _mm_set1_ps(1.0f));
  __m128i words = round_half_away_lanes(_mm_min_ps(_mm_mul_ps(v, _mm_set1_ps(65535.0f)), _mm_set1_ps(65535.0f)));
  words = _mm_or_si128(_mm_and_si128(words, _mm_castps_si128(positive)),
                       _mm_and_si128(_mm_castps_si128(full), _mm_set1_epi32(65535)));
  // 0..65535 into u16 lanes with the signed pack: moved down by 2^15 and back.
  words = _mm_sub_epi32(words, _mm_set1_epi32(32768));
  words = _mm_xor_si128(_mm_packs_epi32(words, words), _mm_set1_epi16(static_cast<std::int16_t>(-32768)));
  packed.color = static_cast<std::uint64_t>(_mm_cvtsi128_si64(words));
  return packed;
}

// The same from memory: a normal's three floats, which must be followed by one more readable float, and a
// colour's four.
[[gnu::always_inline]] inline PackedWords packed_words(const float* normal, const float* color) {
  return packed_words(_mm_loadu_ps(normal), _mm_loadu_ps(color));
}

// Stores one vertex at `out` (36 bytes of a list of `WallsVertex`) from registers, its position the first
// three lanes of `position`: three stores (position with the normal's bytes, uv with the colour's words, the
// layer word). Fields written byte by byte might alias the list itself (reloaded after every store), and a
// vertex made on the stack and copied in is read back in wider pieces than it was written, a stall on every
// vertex.
[[gnu::always_inline]] inline void store_vertex(unsigned char* out, __m128 position, const float* uv,
                                                const PackedWords& packed, std::uint32_t layer) {
  static_assert(offsetof(WallsVertex, normal) == 12 && offsetof(WallsVertex, uv) == 16 &&
                offsetof(WallsVertex, color) == 24 && offsetof(WallsVertex, layer) == 32);
  // (x, y, z, normal) by moving lanes only, so that every position keeps its bits.
  const __m128 word = _mm_castsi128_ps(_mm_cvtsi32_si128(static_cast<int>(packed.normal)));
  const __m128 z_word = _mm_shuffle_ps(position, word, _MM_SHUFFLE(0, 0, 2, 2));
  _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_shuffle_ps(position, z_word, _MM_SHUFFLE(2, 0, 1, 0)));
  const __m128i uv_color = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv)),
                                              _mm_cvtsi64_si128(static_cast<long long>(packed.color)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), uv_color);
  std::memcpy(out + 32, &layer, 4);
}

// The same with the position read from memory: three floats, which must be followed by one more readable
// float.
[[gnu::always_inline]] inline void store_vertex(unsigned char* out, const float* position, const float* uv,
                                                const PackedWords& packed, std::uint32_t layer) {
  store_vertex(out, _mm_loadu_ps(position), uv, packed, layer);
}
#else
inline PackedWords packed_words(const float* normal, const float* color) {
  PackedWords packed;
  for (int k = 0; k < 3; ++k) packed.normal |= std::uint32_t{static_cast<std::uint8_t>(snorm8(normal[k]))} << (8 * k);
  const std::uint16_t words[4] = {unorm16(color[0] / 4.0f), unorm16(color[1] / 4.0f), unorm16(color[2] / 4.0f),
                                  unorm16((color[3] + 2.0f) / 4.0f)};
  std::memcpy(&packed.color, words, 8);
  return packed;
}

// Stores one vertex at `out` (36 bytes of a list of `WallsVertex`) a field at a time; the position's three
// floats (followed by one more readable float, as the lane forms read them).
inline void store_vertex(unsigned char* out, const float* position, const float* uv, const PackedWords& packed,
                         std::uint32_t layer) {
  std::memcpy(out + offsetof(WallsVertex, position), position, sizeof(Vec3));
  std::memcpy(out + offsetof(WallsVertex, normal), &packed.normal, 4);
  std::memcpy(out + offsetof(WallsVertex, uv), uv, 8);
  std::memcpy(out + offsetof(WallsVertex, color), &packed.color, 8);
  std::memcpy(out + offsetof(WallsVertex, layer), &layer, 4);
}
#endif

// The layer word of a vertex of kit surface `layer` in building `building`: the surface byte, then the
// building's three hour codes from `hours` (three a building, `hours_count` buildings), or 255s past them.
[[gnu::always_inline]] inline std::uint32_t layer_word(std::uint8_t layer, std::uint32_t building,
                                                       const std::uint8_t* hours, std::size_t hours_count) {
  if (building >= hours_count) return layer | 0xFFFFFF00u;
  const std::size_t at = 3 * static_cast<std::size_t>(building);
  return layer | std::uint32_t{hours[at]} << 8 | std::uint32_t{hours[at + 1]} << 16 |
         std::uint32_t{hours[at + 2]} << 24;
}

}  // namespace ov_render::walls_packing
