#include "ov_app/present/far/mesh.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/record_codecs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_app::far {
namespace {

using ov_world::far::FarTerrain;

constexpr float kSkirtOffset = 0.05f;  // metres a skirt hangs off its grid line
constexpr float kBeyondSkirt = 250.0f;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Rounds half away from zero; in double, so that a float just below a half does not round up when 0.5 is
// added. |c| ≤ 127, so the result needs no further limit; NaN packs as 0.
std::int8_t pack_normal(float n) {
  if (std::isnan(n)) return 0;
  const double c = static_cast<double>(std::clamp(n, -1.0f, 1.0f)) * 127.0;
  // Truncation is symmetric, so adding the half with the value's sign rounds halves away from zero; without
  // a branch on the sign, which the gradients flip at random.
  return static_cast<std::int8_t>(static_cast<int>(c + std::copysign(0.5, c)));
}

// a / b, as a product where b is a power of two (its reciprocal exact, so both give the same float).
struct Divider {
  float b = 1;
  float inverse = 0;  // 0: b is no power of two
  explicit Divider(float divisor) : b(divisor) {
    int e = 0;
    if (divisor > 0 && std::frexp(divisor, &e) == 0.5f && std::isnormal(1.0f / divisor)) inverse = 1.0f / divisor;
  }
  float operator()(float a) const { return inverse != 0 ? a * inverse : a / b; }
  // Writes (plus[k] − minus[k]) / b for each of `count` values: the difference, then the division.
  void apply_difference(float* out, const float* plus, const float* minus, std::size_t count) const {
    if (inverse != 0) {
      for (std::size_t k = 0; k < count; ++k) out[k] = (plus[k] - minus[k]) * inverse;
    } else {
      for (std::size_t k = 0; k < count; ++k) out[k] = (plus[k] - minus[k]) / b;
    }
  }
  // Divides each of `count` values in place.
  void apply(float* values, std::size_t count) const {
    if (inverse != 0) {
      for (std::size_t k = 0; k < count; ++k) values[k] *= inverse;
    } else {
      for (std::size_t k = 0; k < count; ++k) values[k] /= b;
    }
  }
};

// Reads a map's planes by sample; `canopy` adds the canopy plane where it reaches.
struct Sampler {
  const FarTerrain& map;
  bool canopy;
  // The surface heights of a window of the map, read once for a tile: columns c0 … c0 + cw − 1, rows from r0.
  std::vector<float, ov_base::UnwrittenAllocator<float>> cache{};
  std::uint64_t c0 = 0, r0 = 0, cw = 0;

  void fill_cache(std::uint64_t c_first, std::uint64_t c_last, std::uint64_t r_first, std::uint64_t r_last) {
    c0 = c_first;
    r0 = r_first;
    cw = c_last - c_first + 1;
    cache.resize(cw * (r_last - r_first + 1));
    float* out = cache.data();
    // `raw_surface` with the planes held in registers: the stores into the cache could otherwise be the map's
    // own fields, read again for every sample.
    const float* const heights = map.heights.data();
    const float* const quarters = map.quarter_values.data();
    const std::uint64_t quarter_count = canopy ? map.quarter_values.size() : 0;
    for (std::uint64_t r = r_first; r <= r_last; ++r) {
      const std::uint64_t row = r * map.columns;
      // A row the canopy plane covers whole, or not at all, takes no test a sample (and its sums run four at
      // a time); + 0 as for every sample, which makes a height of −0 a +0.
      if (row + c_last < quarter_count) {
        for (std::uint64_t c = c_first; c <= c_last; ++c) *out++ = heights[row + c] + quarters[row + c];
      } else if (row + c_first >= quarter_count) {
        for (std::uint64_t c = c_first; c <= c_last; ++c) *out++ = heights[row + c] + 0.0f;
      } else {
        for (std::uint64_t c = c_first; c <= c_last; ++c) {
          const std::uint64_t i = row + c;
          *out++ = heights[i] + (i < quarter_count ? quarters[i] : 0.0f);
        }
      }
    }
  }

  std::uint64_t width() const { return map.columns; }
  std::uint64_t height() const { return map.rows; }
  float plain(std::uint64_t c, std::uint64_t r) const { return map.heights[r * map.columns + c]; }
  float surface(std::uint64_t c, std::uint64_t r) const {
    if (cw != 0) return cache[(r - r0) * cw + (c - c0)];
    return raw_surface(c, r);
  }
  float raw_surface(std::uint64_t c, std::uint64_t r) const {
    const std::uint64_t i = r * map.columns + c;
    return map.heights[i] + (canopy && i < map.quarter_values.size() ? map.quarter_values[i] : 0.0f);
  }

  // The divisor of a gradient over neighbours `step` samples away on both sides, as the normals use it.
  void set_step(std::uint64_t step) {
    across = Divider(static_cast<float>(2 * step) * static_cast<float>(map.spacing));
    has_water = map.water.size() >= map.columns * map.rows;
    has_snow_line = map.snow_line.size() >= map.columns * map.rows;
  }
  Divider across{1};
  bool has_water = false;
  bool has_snow_line = false;

  float gradient(float rise, std::uint64_t span, std::uint64_t step) const {
    if (span == 2 * step) return across(rise);
    return rise / (static_cast<float>(span) * static_cast<float>(map.spacing));
  }

  // The surface gradients at sample (c, r) from the neighbours `step` samples away (clamped onto the map's
  // edge).
  [[gnu::always_inline]] std::array<float, 2> gradients(std::uint64_t c, std::uint64_t r, std::uint64_t step) const {
    const std::uint64_t left = c >= step ? c - step : 0, right = std::min(c + step, width() - 1);
    const std::uint64_t up = r >= step ? r - step : 0, down = std::min(r + step, height() - 1);
    const float gx = right == left ? 0.0f : gradient(surface(right, r) - surface(left, r), right - left, step);
    const float gz = down == up ? 0.0f : gradient(surface(c, down) - surface(c, up), down - up, step);
    return {gx, gz};
  }

  // Writes the vertex of sample (c, r) at `position` into `v`, with the normal's components `n`. Each field is
  // stored in place: a vertex made on the stack and copied out was read back in wider pieces than it was
  // written, a stall on every vertex.
  [[gnu::always_inline]] void put_vertex(FarVertex& v, std::uint64_t c, std::uint64_t r, float x, float z,
                                         const std::array<float, 3>& n) const {
    const std::uint64_t i = r * map.columns + c;
    v.position[0] = x;
    v.position[1] = surface(c, r);
    v.position[2] = z;
    v.normal[0] = pack_normal(n[0]);
    v.normal[1] = pack_normal(n[1]);
    v.normal[2] = pack_normal(n[2]);
    v.normal[3] = 0;
    v.colour[0] = map.colours[i][0];
    v.colour[1] = map.colours[i][1];
    v.colour[2] = map.colours[i][2];
    v.colour[3] = has_water || i < map.water.size() ? map.water[i] : 0;
    v.snow_line = has_snow_line || i < map.snow_line.size() ? map.snow_line[i] : kNoSnowLine;
  }

  // The vertex of sample (c, r) at `position`, its normal from the neighbours `step` samples away.
  void put_vertex(FarVertex& v, std::uint64_t c, std::uint64_t r, std::uint64_t step, float x, float z) const {
    const auto [gx, gz] = gradients(c, r, step);
    const float len = std::sqrt(gx * gx + 1.0f + gz * gz);
    put_vertex(v, c, r, x, z, {-gx / len, 1.0f / len, -gz / len});
  }
};

// The packed normal of one sample from its gradients: each component the float division of its own, packed
// by `pack_normal`, in the vertex's byte order (x, y, z, then 0).
std::uint32_t normal_word(float gx, float gz) {
  const float len = std::sqrt(gx * gx + 1.0f + gz * gz);
  return static_cast<std::uint8_t>(pack_normal(-gx / len)) |
         std::uint32_t{static_cast<std::uint8_t>(pack_normal(1.0f / len))} << 8 |
         std::uint32_t{static_cast<std::uint8_t>(pack_normal(-gz / len))} << 16;
}

#if defined(__SSE2__)
// A component's byte taken quickly: `q` is 127 × the component, off the exactly rounded 127 n_f by at most
// 4.1 × 2^-24 × 127 (the reciprocal, its product and the scaling each round once, as the quotient does) and
// by 2^-17 more when the half is added. Where the fraction of |q| + 0.5 lies at least 2^-12 from a whole
// number, the truncation is that of the exact value and the byte is `pack_normal`'s; elsewhere (and for NaN)
// `unsure` gets the lane's bits and the caller takes the exact path.
[[gnu::always_inline]] inline __m128i quick_byte(__m128 q, __m128& unsure) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 a = _mm_add_ps(_mm_andnot_ps(sign, q), _mm_set1_ps(0.5f));
  const __m128i t = _mm_cvttps_epi32(a);
  const __m128 fraction = _mm_sub_ps(a, _mm_cvtepi32_ps(t));  // exact: a and its whole part are near
  const __m128 sure = _mm_and_ps(_mm_cmpge_ps(fraction, _mm_set1_ps(0x1p-12f)),
                                 _mm_cmple_ps(fraction, _mm_set1_ps(1.0f - 0x1p-12f)));
  unsure = _mm_or_ps(unsure, _mm_andnot_ps(sure, _mm_castsi128_ps(_mm_set1_epi32(-1))));
  const __m128i negative = _mm_srai_epi32(_mm_castps_si128(q), 31);
  return _mm_and_si128(_mm_sub_epi32(_mm_xor_si128(t, negative), negative), _mm_set1_epi32(0xFF));
}
#endif

#if defined(__x86_64__)
// `quick_byte` on eight lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i quick_byte_eights(__m256 q, __m256& unsure) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 a = _mm256_add_ps(_mm256_andnot_ps(sign, q), _mm256_set1_ps(0.5f));
  const __m256i t = _mm256_cvttps_epi32(a);
  const __m256 fraction = _mm256_sub_ps(a, _mm256_cvtepi32_ps(t));
  const __m256 sure = _mm256_and_ps(_mm256_cmp_ps(fraction, _mm256_set1_ps(0x1p-12f), _CMP_GE_OQ),
                                    _mm256_cmp_ps(fraction, _mm256_set1_ps(1.0f - 0x1p-12f), _CMP_LE_OQ));
  unsure = _mm256_or_ps(unsure, _mm256_andnot_ps(sure, _mm256_castsi256_ps(_mm256_set1_epi32(-1))));
  const __m256i negative = _mm256_srai_epi32(_mm256_castps_si256(q), 31);
  return _mm256_and_si256(_mm256_sub_epi32(_mm256_xor_si256(t, negative), negative), _mm256_set1_epi32(0xFF));
}

// `normal_words`' four-lane steps on eight lanes, for processors with 256-bit integer lanes: the same
// operations lane by lane, so the same bytes. Returns how many samples it packed (a multiple of eight).
__attribute__((target("avx2"))) std::size_t normal_words_eights(const float* gx, const float* gz, std::size_t count,
                                                                std::uint32_t* out) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 scale = _mm256_set1_ps(127.0f);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 x = _mm256_loadu_ps(gx + k);
    const __m256 z = _mm256_loadu_ps(gz + k);
    const __m256 len = _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), one), _mm256_mul_ps(z, z)));
    const __m256 inverse = _mm256_div_ps(one, len);
    __m256 unsure = _mm256_setzero_ps();
    const __m256i bx = quick_byte_eights(_mm256_mul_ps(_mm256_mul_ps(_mm256_xor_ps(x, sign), inverse), scale), unsure);
    const __m256i by = quick_byte_eights(_mm256_mul_ps(inverse, scale), unsure);
    const __m256i bz = quick_byte_eights(_mm256_mul_ps(_mm256_mul_ps(_mm256_xor_ps(z, sign), inverse), scale), unsure);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_or_si256(bx, _mm256_or_si256(_mm256_slli_epi32(by, 8), _mm256_slli_epi32(bz, 16))));
    if (_mm256_movemask_ps(unsure) != 0) {
      for (std::size_t j = k; j < k + 8; ++j) out[j] = normal_word(gx[j], gz[j]);
    }
  }
  return k;
}
#endif

// The packed unit normals (-gx, 1, -gz) / |(gx, 1, gz)| of `count` samples, as `normal_word` gives them.
// Four lanes at a time where the processor has them: one correctly rounded square root and one reciprocal a
// sample (the y component is that reciprocal exactly), x and z as products with it, each byte checked to
// lie clear of its rounding edge; the few lanes that do not are taken again by `normal_word`, so the bytes do
// not depend on the path.
void normal_words(const float* gx, const float* gz, std::size_t count, std::uint32_t* out) {
  std::size_t k = 0;
#if defined(__x86_64__)
  static const bool eights = __builtin_cpu_supports("avx2");
  if (eights) k = normal_words_eights(gx, gz, count, out);
#endif
#if defined(__SSE2__)
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(127.0f);
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (; k + 4 <= count; k += 4) {
    const __m128 x = _mm_loadu_ps(gx + k);
    const __m128 z = _mm_loadu_ps(gz + k);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), one), _mm_mul_ps(z, z)));
    const __m128 inverse = _mm_div_ps(one, len);
    const __m128 scaled = _mm_mul_ps(inverse, scale);
    __m128 unsure = _mm_setzero_ps();
    const __m128i bx = quick_byte(_mm_mul_ps(_mm_mul_ps(_mm_xor_ps(x, sign), inverse), scale), unsure);
    const __m128i by = quick_byte(scaled, unsure);
    const __m128i bz = quick_byte(_mm_mul_ps(_mm_mul_ps(_mm_xor_ps(z, sign), inverse), scale), unsure);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_or_si128(bx, _mm_or_si128(_mm_slli_epi32(by, 8), _mm_slli_epi32(bz, 16))));
    if (_mm_movemask_ps(unsure) != 0) {
      for (std::size_t j = k; j < k + 4; ++j) out[j] = normal_word(gx[j], gz[j]);
    }
  }
#endif
  for (; k < count; ++k) out[k] = normal_word(gx[k], gz[k]);
}

// One grid row's working values: the gradients and the packed normals.
struct RowScratch {
  explicit RowScratch(std::uint32_t n) : floats(2 * std::size_t{n}), normals(n) {
    gx = floats.data();
    gz = gx + n;
  }
  std::vector<float> floats;
  std::vector<std::uint32_t> normals;
  float* gx;
  float* gz;
};

// Four bytes as the little-endian word they make in memory, `a` first.
std::uint32_t byte_word(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return a | std::uint32_t{b} << 8 | std::uint32_t{c} << 16 | std::uint32_t{d} << 24;
}

static_assert(offsetof(FarVertex, normal) == 12 && offsetof(FarVertex, colour) == 16 &&
              offsetof(FarVertex, snow_line) == 20);

// Stores a vertex in two pieces, its position with the normal's bytes (16 bytes) and the colour's bytes with
// the snow line (8). Written a field at a time, each byte store might alias anything and the loop reloads
// what it holds; made apart and copied in, the copy reads back in wider pieces than were written, a stall.
[[gnu::always_inline]] inline void store_vertex(FarVertex& v, float x, float y, float z, std::uint32_t normal,
                                                std::uint32_t colour, float snow) {
  auto* const at = reinterpret_cast<unsigned char*>(&v);
#if defined(__SSE2__)
  _mm_storeu_ps(reinterpret_cast<float*>(at), _mm_setr_ps(x, y, z, std::bit_cast<float>(normal)));
#else
  const std::array<std::uint32_t, 4> head{std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                                          std::bit_cast<std::uint32_t>(z), normal};
  std::memcpy(at, head.data(), 16);
#endif
  const std::uint64_t tail = colour | std::uint64_t{std::bit_cast<std::uint32_t>(snow)} << 32;
  std::memcpy(at + 16, &tail, 8);
}

// Writes a skirt line's two vertices from the grid vertex `from`: on top the same vertex moved by `offset`
// along position axis `across` (0 or 2), below it the moved one at height `y`. In registers: copied in and
// then changed in place, each change waits for its copy's store. Lanes are only moved, never summed, but for
// the one moved, so every other field keeps its bits.
[[gnu::always_inline]] inline void copy_skirt_pair(const FarVertex& from, FarVertex& top, FarVertex& bottom, int across,
                                                   float offset, float y) {
  const auto* const in = reinterpret_cast<const unsigned char*>(&from);
  auto* const upper = reinterpret_cast<unsigned char*>(&top);
  auto* const lower = reinterpret_cast<unsigned char*>(&bottom);
  std::uint64_t tail;
  std::memcpy(&tail, in + 16, 8);
#if defined(__SSE2__)
  const __m128 head = _mm_loadu_ps(reinterpret_cast<const float*>(in));
  const __m128 lane = _mm_castsi128_ps(across == 0 ? _mm_setr_epi32(-1, 0, 0, 0) : _mm_setr_epi32(0, 0, -1, 0));
  const __m128 moved = _mm_or_ps(_mm_and_ps(lane, _mm_add_ps(head, _mm_set1_ps(offset))), _mm_andnot_ps(lane, head));
  _mm_storeu_ps(reinterpret_cast<float*>(upper), moved);
  // (x, y, z, normal) from the moved lanes and the new height.
  const __m128 x_y = _mm_unpacklo_ps(moved, _mm_set_ss(y));  // x, y, old y, 0
  _mm_storeu_ps(reinterpret_cast<float*>(lower), _mm_shuffle_ps(x_y, moved, _MM_SHUFFLE(3, 2, 1, 0)));
#else
  std::array<float, 4> head;
  std::memcpy(head.data(), in, 16);
  head[static_cast<std::size_t>(across)] += offset;
  std::memcpy(upper, head.data(), 16);
  head[1] = y;
  std::memcpy(lower, head.data(), 16);
#endif
  std::memcpy(upper + 16, &tail, 8);
  std::memcpy(lower + 16, &tail, 8);
}

// The running extremes with NaN heights passed over (a NaN compares false). By value, so that the running
// value stays in a register and not in memory that every vertex store might alias.
float take_min(float low, float y) { return y < low ? y : low; }
float take_max(float high, float y) { return high < y ? y : high; }

#if defined(__SSE2__)
// One grid row of `n` vertices whose samples lie one apart, four at a time: x from `xs`, y from `ys`, the
// packed normals, colour bytes three a sample (a fourth readable after the last), water bytes and snow
// lines; `low` and `high` take the row's extremes as `take_min` and `take_max` one after another would.
// Four running extremes, one a lane, choose as those do for every value but zero, where −0 and +0 compare
// equal and the first one met must win: a row whose extreme is a zero takes them again in order.
void put_row_fours(FarVertex* out, std::uint32_t n, const float* xs, const float* ys, float z,
                   const std::uint32_t* normals, const unsigned char* colour_bytes, const std::uint8_t* water,
                   const float* snow, float& low, float& high) {
  const __m128 zs = _mm_set1_ps(z);
  __m128 lows = _mm_set1_ps(std::numeric_limits<float>::infinity());
  __m128 highs = _mm_set1_ps(-std::numeric_limits<float>::infinity());
  auto* const at = reinterpret_cast<unsigned char*>(out);
  std::uint32_t c = 0;
  for (; c + 4 <= n; c += 4) {
    __m128 x = _mm_loadu_ps(xs + c), y = _mm_loadu_ps(ys + c), zz = zs;
    __m128 words = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(normals + c)));
    lows = _mm_min_ps(y, lows);    // y < low ? y : low, lane by lane
    highs = _mm_max_ps(y, highs);  // high < y ? y : high
    _MM_TRANSPOSE4_PS(x, y, zz, words);
    unsigned char* const v = at + std::size_t{c} * sizeof(FarVertex);
    _mm_storeu_ps(reinterpret_cast<float*>(v), x);
    _mm_storeu_ps(reinterpret_cast<float*>(v + 24), y);
    _mm_storeu_ps(reinterpret_cast<float*>(v + 48), zz);
    _mm_storeu_ps(reinterpret_cast<float*>(v + 72), words);
    std::uint32_t colour[4];
    for (std::uint32_t k = 0; k < 4; ++k) {
      std::memcpy(&colour[k], colour_bytes + 3 * (std::size_t{c} + k), 4);
      colour[k] = (colour[k] & 0x00FF'FFFFu) | std::uint32_t{water[c + k]} << 24;
    }
    const __m128i colours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour));
    const __m128i snows = _mm_castps_si128(_mm_loadu_ps(snow + c));
    const __m128i first = _mm_unpacklo_epi32(colours, snows), second = _mm_unpackhi_epi32(colours, snows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 16), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 40), _mm_unpackhi_epi64(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 64), second);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + 88), _mm_unpackhi_epi64(second, second));
  }
  alignas(16) float lane_low[4], lane_high[4];
  _mm_store_ps(lane_low, lows);
  _mm_store_ps(lane_high, highs);
  float row_low = lane_low[0], row_high = lane_high[0];
  for (int k = 1; k < 4; ++k) {
    row_low = take_min(row_low, lane_low[k]);
    row_high = take_max(row_high, lane_high[k]);
  }
  if (row_low == 0.0f || row_high == 0.0f) {
    row_low = std::numeric_limits<float>::infinity();
    row_high = -std::numeric_limits<float>::infinity();
    for (std::uint32_t k = 0; k < c; ++k) {
      row_low = take_min(row_low, ys[k]);
      row_high = take_max(row_high, ys[k]);
    }
  }
  for (; c < n; ++c) {
    std::uint32_t colour;
    std::memcpy(&colour, colour_bytes + 3 * std::size_t{c}, 4);
    store_vertex(out[c], xs[c], ys[c], z, normals[c], (colour & 0x00FF'FFFFu) | std::uint32_t{water[c]} << 24, snow[c]);
    row_low = take_min(row_low, ys[c]);
    row_high = take_max(row_high, ys[c]);
  }
  low = take_min(low, row_low);
  high = take_max(high, row_high);
}
#endif

std::optional<FarMesh> build_tile(const FarMeshRequest& request) {
  const FarTerrain& map = *request.map;
  if (map.spacing == 0 || map.columns == 0 || map.rows == 0) return std::nullopt;
  const std::int64_t s = map.spacing;
  const std::int64_t cx = floor_div(std::int64_t{request.x} - map.origin[0], s);
  const std::int64_t cz = floor_div(std::int64_t{request.z} - map.origin[1], s);
  if (cx < 0 || cz < 0) return std::nullopt;
  constexpr std::uint64_t kWindow = 128;
  const std::uint64_t ux = static_cast<std::uint64_t>(cx), uz = static_cast<std::uint64_t>(cz);
  if (map.columns - 1 < ux + kWindow || map.rows - 1 < uz + kWindow) return std::nullopt;
  // Sample counts past 2^32 a side cannot be held, so the product does not wrap.
  const std::uint64_t samples = map.columns * map.rows;
  if (map.heights.size() < samples || map.colours.size() < samples || map.water.size() < samples) {
    return std::nullopt;
  }

  const LevelShape shape = level_shape(request.level);
  const std::uint32_t n = shape.samples, e = shape.step;
  const std::vector<ov_render::far::SkirtLine> lines =
      ov_render::far::skirt_lines(static_cast<std::uint32_t>(request.level));
  Sampler sampler{map, request.canopy != 0};
  sampler.set_step(e);
  // Every sample the grid and its normals read: the window and one step beyond it where the map reaches.
  sampler.fill_cache(ux >= e ? ux - e : 0, std::min(ux + kWindow + e, map.columns - 1), uz >= e ? uz - e : 0,
                     std::min(uz + kWindow + e, map.rows - 1));
  const float cell = static_cast<float>(e) * static_cast<float>(s);

  FarMesh mesh;
  // Reserved once and appended in layout order (no zero fill to write over): the grid, then per skirt line
  // its surface vertices and the ones hanging below them.
  mesh.vertices.reserve(std::size_t{n} * (n + 2 * lines.size()));
  auto& out = mesh.vertices;
  float low = std::numeric_limits<float>::infinity(), high = -std::numeric_limits<float>::infinity();
  // A row at a time: its gradients, then its normals and their bytes together, then its vertices.
  RowScratch row(n);
  // Each column's x, the same in every row.
  std::vector<float> xs(n);
  for (std::uint32_t c = 0; c < n; ++c) xs[c] = static_cast<float>(c) * cell;
  const std::uint64_t last_column = map.columns - 1, last_row = map.rows - 1;
  const float* const cache = sampler.cache.data();
  // The planes the vertices copy, as plain pointers: held in registers across the vertex stores.
  const std::array<std::uint8_t, 3>* const colours = map.colours.data();
  static_assert(sizeof(std::array<std::uint8_t, 3>) == 3 && std::endian::native == std::endian::little);
  const auto* const colour_bytes = reinterpret_cast<const unsigned char*>(colours);
  const std::uint64_t colour_count = map.colours.size();
  const std::uint8_t* const water = map.water.data();
  const float* const snow_line = map.snow_line.data();
  const std::uint64_t snow_count = map.snow_line.size();
  const bool has_snow_line = sampler.has_snow_line;
  const std::uint64_t cw = sampler.cw;
  // Columns whose neighbours lie `e` samples away on both sides, inside the map: their gradient divides by
  // the full span.
  std::uint32_t inner_first = 0;
  while (inner_first < n && ux + std::uint64_t{inner_first} * e < e) ++inner_first;
  std::uint32_t inner_end = inner_first;
  while (inner_end < n && ux + std::uint64_t{inner_end} * e + e <= last_column) ++inner_end;
  for (std::uint32_t r = 0; r < n; ++r) {
    const std::uint64_t sr = uz + std::uint64_t{r} * e;
    const std::uint64_t up = sr >= e ? sr - e : 0, down = std::min(sr + e, last_row);
    const float* const mid = cache + (sr - sampler.r0) * cw;
    const float* const above = cache + (up - sampler.r0) * cw;
    const float* const below = cache + (down - sampler.r0) * cw;
    const std::uint64_t first = ux - sampler.c0;  // cache column of the window's first sample
    // Samples one apart (the fine and coarse levels): each difference divided as it is taken, four at a time.
    const bool adjacent = e == 1;
    if (adjacent && down - up == 2) {
      sampler.across.apply_difference(row.gz, below + first, above + first, n);
    } else {
      for (std::uint32_t c = 0; c < n; ++c)
        row.gz[c] = below[first + std::uint64_t{c} * e] - above[first + std::uint64_t{c} * e];
      if (down == up) {
        std::fill_n(row.gz, n, 0.0f);
      } else if (down - up == 2 * std::uint64_t{e}) {
        sampler.across.apply(row.gz, n);
      } else {
        const float span = static_cast<float>(down - up) * static_cast<float>(map.spacing);
        for (std::uint32_t c = 0; c < n; ++c) row.gz[c] /= span;
      }
    }
    for (std::uint32_t c = 0; c < inner_first; ++c) row.gx[c] = sampler.gradients(ux + std::uint64_t{c} * e, sr, e)[0];
    if (adjacent) {
      const float* const centre = mid + first + inner_first;
      sampler.across.apply_difference(row.gx + inner_first, centre + 1, centre - 1, inner_end - inner_first);
    } else {
      for (std::uint32_t c = inner_first; c < inner_end; ++c) {
        const std::uint64_t at = first + std::uint64_t{c} * e;
        row.gx[c] = mid[at + e] - mid[at - e];
      }
      sampler.across.apply(row.gx + inner_first, inner_end - inner_first);
    }
    for (std::uint32_t c = inner_end; c < n; ++c) row.gx[c] = sampler.gradients(ux + std::uint64_t{c} * e, sr, e)[0];
    normal_words(row.gx, row.gz, n, row.normals.data());
    const float z = static_cast<float>(r) * cell;
    const std::size_t row_first = out.size();
    out.resize(row_first + n);
    FarVertex* const row_out = out.data() + row_first;
    const std::uint64_t row_index = sr * map.columns + ux;
    const std::uint64_t row_last = row_index + std::uint64_t{n - 1} * e;
    const auto put_row = [&](auto colour_of, auto snow_of) {
      for (std::uint32_t c = 0; c < n; ++c) {
        const std::uint64_t i = row_index + std::uint64_t{c} * e;
        const float y = mid[first + std::uint64_t{c} * e];
        store_vertex(row_out[c], static_cast<float>(c) * cell, y, z, row.normals[c], colour_of(i), snow_of(i));
        low = take_min(low, y);
        high = take_max(high, y);
      }
    };
    // Where the planes reach past the row's last sample, its colour bytes are read as one word (the next
    // sample's first byte masked off) and its snow lines without a test a sample.
    const auto colour_word = [&](std::uint64_t i) {
      std::uint32_t word;
      std::memcpy(&word, colour_bytes + 3 * i, 4);
      return (word & 0x00FF'FFFFu) | std::uint32_t{water[i]} << 24;
    };
    const auto colour_each = [&](std::uint64_t i) {
      return byte_word(colours[i][0], colours[i][1], colours[i][2], water[i]);
    };
    const auto snow_each = [&](std::uint64_t i) { return i < snow_count ? snow_line[i] : kNoSnowLine; };
    if (row_last + 1 < colour_count && (has_snow_line || row_last < snow_count)) {
#if defined(__SSE2__)
      if (e == 1) {
        put_row_fours(row_out, n, xs.data(), mid + first, z, row.normals.data(), colour_bytes + 3 * row_index,
                      water + row_index, snow_line + row_index, low, high);
        continue;
      }
#endif
      put_row(colour_word, [&](std::uint64_t i) { return snow_line[i]; });
    } else {
      put_row(colour_each, snow_each);
    }
  }
  const float* const plain = map.heights.data();
  for (const ov_render::far::SkirtLine& line : lines) {
    const float offset = static_cast<float>(line.facing) * kSkirtOffset;
    // Axis 1 is a row (constant z) walked along x; axis 0 a column walked along z. The grid vertices the line
    // copies lie `stride` apart, the map heights under them `map_stride` apart.
    const bool along_x = line.axis == 1;
    const std::size_t tops = out.size();
    out.resize(tops + 2 * std::size_t{n});
    FarVertex* const top = out.data() + tops;
    FarVertex* const bottom = top + n;
    const FarVertex* const source = out.data() + (along_x ? std::size_t{line.position} * n : line.position);
    const std::size_t stride = along_x ? 1 : n;
    const float* const heights = plain + (along_x ? (uz + std::uint64_t{line.position} * e) * map.columns + ux
                                                  : uz * map.columns + ux + std::uint64_t{line.position} * e);
    const std::uint64_t map_stride = along_x ? e : e * map.columns;
    // The line's lowest first, in a value of the loop's own (the mesh's is kept in memory across the
    // resize's call); the first of equal values wins either way, as in one running minimum.
    float line_low = std::numeric_limits<float>::infinity();
    for (std::uint32_t k = 0; k < n; ++k) {
      const float y = heights[k * map_stride] - shape.skirt_depth;
      copy_skirt_pair(source[k * stride], top[k], bottom[k], along_x ? 2 : 0, offset, y);
      line_low = take_min(line_low, y);
    }
    low = take_min(low, line_low);
  }
  mesh.min_height = low;
  mesh.max_height = high;
  mesh.size_x = mesh.size_z = static_cast<float>(kWindow * s);
  return mesh;
}

std::optional<FarMesh> build_beyond(const FarMeshRequest& request) {
  if (request.index >= request.beyond->size()) return std::nullopt;
  const FarTerrain& map = (*request.beyond)[request.index];
  const std::uint64_t n = map.columns, v = map.rows;
  if (n <= 1 || v <= 1 || map.spacing == 0) return std::nullopt;
  // Index lists are 32-bit: a map whose vertices with skirts pass that has no mesh.
  if (n > (std::uint64_t{1} << 16) || v > (std::uint64_t{1} << 16)) return std::nullopt;
  const std::uint64_t samples = n * v;
  if (samples + 2 * (n + v) > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (map.heights.size() < samples || map.colours.size() < samples) return std::nullopt;

  Sampler sampler{map, false};
  sampler.set_step(1);
  const float s = static_cast<float>(map.spacing);
  FarMesh mesh;
  mesh.vertices.reserve(samples + 2 * (n + v));
  mesh.indices.reserve(6 * ((n - 1) * (v - 1) + 2 * (n - 1) + 2 * (v - 1)));
  float low = std::numeric_limits<float>::infinity(), high = -std::numeric_limits<float>::infinity();
  for (std::uint64_t r = 0; r < v; ++r) {
    for (std::uint64_t c = 0; c < n; ++c) {
      FarVertex& vertex = mesh.vertices.emplace_back();
      sampler.put_vertex(vertex, c, r, 1, static_cast<float>(c) * s, static_cast<float>(r) * s);
      low = take_min(low, vertex.position[1]);
      high = take_max(high, vertex.position[1]);
    }
  }
  for (std::uint64_t r = 0; r + 1 < v; ++r) {
    for (std::uint64_t c = 0; c + 1 < n; ++c) {
      const auto a = static_cast<std::uint32_t>(r * n + c), b = a + 1;
      const auto d = static_cast<std::uint32_t>(a + n), f = d + 1;
      mesh.indices.insert(mesh.indices.end(), {a, d, b, b, d, f});
    }
  }
  const auto skirt = [&](std::uint64_t count, auto edge) {
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::uint64_t k = 0; k < count; ++k) {
      FarVertex copy = mesh.vertices[edge(k)];
      copy.position[1] -= kBeyondSkirt;
      low = take_min(low, copy.position[1]);
      mesh.vertices.push_back(copy);
    }
    for (std::uint64_t k = 1; k < count; ++k) {
      const auto e0 = static_cast<std::uint32_t>(edge(k - 1)), e1 = static_cast<std::uint32_t>(edge(k));
      const auto t0 = static_cast<std::uint32_t>(first + k - 1), t1 = t0 + 1;
      mesh.indices.insert(mesh.indices.end(), {e0, t0, e1, e1, t0, t1});
    }
  };
  skirt(n, [](std::uint64_t c) { return c; });
  skirt(n, [&](std::uint64_t c) { return (v - 1) * n + c; });
  skirt(v, [&](std::uint64_t r) { return r * n; });
  skirt(v, [&](std::uint64_t r) { return r * n + n - 1; });
  mesh.min_height = low;
  mesh.max_height = high;
  mesh.size_x = static_cast<float>(n - 1) * s;
  mesh.size_z = static_cast<float>(v - 1) * s;
  return mesh;
}

}  // namespace

std::string_view level_name(FarLevel level) {
  switch (level) {
    case FarLevel::Fine: return "Fine";
    case FarLevel::FineFar: return "FineFar";
    case FarLevel::Coarse: return "Coarse";
    case FarLevel::Beyond: return "Beyond";
  }
  return "Beyond";
}

LevelShape level_shape(FarLevel level) {
  switch (level) {
    case FarLevel::Fine: return {129, 1, 12.0f};
    case FarLevel::FineFar: return {65, 2, 12.0f};
    case FarLevel::Coarse: return {129, 1, 60.0f};
    case FarLevel::Beyond: return {0, 1, kBeyondSkirt};
  }
  ov_base::fatal("far level {}", static_cast<int>(level));
}

std::optional<FarMesh> build_far_mesh(const FarMeshRequest& request) {
  if (request.beyond) return build_beyond(request);
  if (request.map && request.level != FarLevel::Beyond) return build_tile(request);
  return std::nullopt;
}

std::vector<std::uint8_t> encode_beyond_list(std::span<const FarTerrain> maps) {
  return ov_world::record_codecs::encode_far_tiles_attachment(maps);
}

ov_platform::LaneMessage encode_far_mesh_request(const FarMeshRequest& request) {
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  out.write_u8(request.map ? 1 : 0);
  if (request.map) out.write_u32(message.attach(ov_world::record_codecs::far_tile_attachment(request.map)));
  out.write_u8(request.beyond ? 1 : 0);
  if (request.beyond) out.write_u32(message.attach(ov_world::record_codecs::far_tiles_attachment(request.beyond)));
  out.write_u32(request.index);
  out.write_i32(request.x);
  out.write_i32(request.z);
  out.write_u8(static_cast<std::uint8_t>(request.level));
  out.write_u8(request.canopy);
  message.bytes = out.take();
  return message;
}

std::vector<std::uint8_t> encode_far_mesh(const std::optional<FarMesh>& mesh) {
  ov_platform::wire::Writer out;
  out.write_u8(mesh ? 1 : 0);
  if (!mesh) return out.take();
  out.write_len(mesh->vertices.size());
  out.write_records(std::span(mesh->vertices));
  out.write_f32(mesh->min_height);
  out.write_f32(mesh->max_height);
  out.write_f32(mesh->size_x);
  out.write_f32(mesh->size_z);
  out.write_len(mesh->indices.size());
  out.write_records(std::span(mesh->indices));
  return out.take();
}

std::expected<std::optional<FarMesh>, std::string> decode_far_mesh(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  std::optional<FarMesh> result;
  OV_TRY(const std::uint8_t present, in.read_u8());
  if (present != 0) {
    FarMesh mesh;
    OV_TRY(const std::uint64_t vertices, in.read_len());
    OV_TRY(const std::vector<FarVertex> read, in.read_records<FarVertex>(vertices));
    mesh.vertices.assign(read.begin(), read.end());
    OV_TRY(mesh.min_height, in.read_f32());
    OV_TRY(mesh.max_height, in.read_f32());
    OV_TRY(mesh.size_x, in.read_f32());
    OV_TRY(mesh.size_z, in.read_f32());
    OV_TRY(const std::uint64_t indices, in.read_len());
    OV_TRY(mesh.indices, in.read_u32_array(indices));
    result = std::move(mesh);
  }
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return result;
}

}  // namespace ov_app::far
