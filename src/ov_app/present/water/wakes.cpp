#include "ov_app/present/water/wakes.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_app::wakes {
namespace {

constexpr float kTwoPiF = 6.28318530717958647692f;
constexpr std::uint8_t kHorseKind = 3;

float smooth(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v * v * (3.0f - 2.0f * v);
}

std::int64_t floor_div64(std::int64_t a) { return a >= 0 ? a / 64 : -((-(a + 1)) / 64) - 1; }

// The choice of the nearest splats. A source's key is the bits of its square distance to the focus: a square
// is never below zero, so its bits order as the distance does, and one made of a NaN goes last, as +inf. Its
// band is a coarse cut of the key that keeps its order: the key's exponent and three bits below it, eight
// bands to each doubling of the square distance, from 1/16 m² (band 0 holds all nearer) to 2^16 m² (band 159
// all farther); a source whose disc does not reach into the window is in band 160. Counting bands finds the
// band of the 64th nearest without comparing keys, so nothing is sorted but the few sources up to it.
constexpr int kBandShift = 49;
constexpr std::uint64_t kBandBase = std::bit_cast<std::uint64_t>(0.0625) >> kBandShift;
constexpr std::size_t kBands = 160;
constexpr std::uint8_t kOutside = kBands;
constexpr std::uint64_t kNoDistance = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
// Up to twice the splats sent, the sources up to the cut are sorted by insertion; up to a quarter of them,
// straight from list order, else laid out by band first.
constexpr std::size_t kSortedByInsertion = 2 * kMostSplats;
constexpr std::size_t kSortedAsTaken = kMostSplats / 4;
static_assert(kBands <= 0xFF, "bands are bytes, 0xFF the padding");

struct Keyed {
  std::uint64_t key;
  std::uint64_t index;
};

// One thread's lists for the choice, kept between frames (resized, never freed), so that a frame allocates
// nothing once they have grown.
struct NearestScratch {
  std::vector<std::uint64_t> keys;   // a key per source
  std::vector<std::uint8_t> bands;   // a band per source, then 0xFF up to a multiple of 16
  std::vector<std::uint32_t> taken;  // the sources up to the cut band, in list order
  std::vector<Keyed> slots;          // the same, band by band, then sorted
};

std::uint8_t band_of(std::uint64_t key, bool inside) {
  const std::uint64_t top = key >> kBandShift;
  const std::uint64_t band = std::min<std::uint64_t>(top > kBandBase ? top - kBandBase : 0, kBands - 1);
  return inside ? static_cast<std::uint8_t>(band) : kOutside;
}

// Every source's key and band, in one flat pass: no branch on the window, which guesses wrong as often as a
// list mixes near and far sources. Four sources a step where SSE2 is at hand, with the same operations as the
// scalar step below, which takes the last one to three.
void key_sources(std::span<const WakeSource> sources, const Window& window, std::array<double, 2> focus,
                 NearestScratch& scratch) {
  const std::size_t count = sources.size();
  const std::size_t padded = (count + 15) & ~std::size_t{15};
  scratch.keys.resize(count);
  scratch.bands.resize(padded);
  std::uint64_t* const keys = scratch.keys.data();
  std::uint8_t* const bands = scratch.bands.data();
  std::fill(bands + count, bands + padded, std::uint8_t{0xFF});
  const double ox = static_cast<double>(window.ox), oz = static_cast<double>(window.oz);
  const double w = window.size;
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128d vox = _mm_set1_pd(ox), voz = _mm_set1_pd(oz), vw = _mm_set1_pd(w);
  const __m128d fx = _mm_set1_pd(focus[0]), fz = _mm_set1_pd(focus[1]);
  const __m128d zero = _mm_setzero_pd();
  const __m128i none = _mm_set1_epi64x(static_cast<long long>(kNoDistance));
  const __m128i base = _mm_set1_epi16(static_cast<short>(kBandBase));
  const __m128i last_band = _mm_set1_epi16(kBands - 1), outside = _mm_set1_epi16(kOutside);
  // Two sources' keys, and their window masks, as 64-bit lanes.
  const auto pair = [&](const WakeSource& s0, const WakeSource& s1, __m128i& key, __m128i& in) {
    const __m128d a = _mm_loadu_pd(&s0.x), b = _mm_loadu_pd(&s1.x);  // x then z
    const __m128d x = _mm_unpacklo_pd(a, b), z = _mm_unpackhi_pd(a, b);
    const __m128d r = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(&s0.radius), _mm_load_ss(&s1.radius)));
    const __m128d rx = _mm_sub_pd(x, vox), rz = _mm_sub_pd(z, voz);
    const __m128d below = _mm_sub_pd(zero, r), above = _mm_add_pd(r, vw);
    in = _mm_castpd_si128(_mm_and_pd(_mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(r, zero), _mm_cmpgt_pd(rx, below)),
                                                _mm_and_pd(_mm_cmpgt_pd(rz, below), _mm_cmplt_pd(rx, above))),
                                     _mm_cmplt_pd(rz, above)));
    const __m128d dx = _mm_sub_pd(x, fx), dz = _mm_sub_pd(z, fz);
    const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dz, dz));
    const __m128i nan = _mm_castpd_si128(_mm_cmpunord_pd(d2, d2));
    key = _mm_or_si128(_mm_and_si128(nan, none), _mm_andnot_si128(nan, _mm_castpd_si128(d2)));
  };
  // The low 32 bits of each 64-bit lane of a and b, in that order.
  const auto low_words = [](__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  for (; k + 4 <= count; k += 4) {
    __m128i key0, in0, key1, in1;
    pair(sources[k], sources[k + 1], key0, in0);
    pair(sources[k + 2], sources[k + 3], key1, in1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + k), key0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + k + 2), key1);
    // The four bands as 16-bit words: a key's top bits are at most those of +inf, 0x3FF8, so they and the
    // window masks pack without saturating.
    const __m128i top = low_words(_mm_srli_epi64(key0, kBandShift), _mm_srli_epi64(key1, kBandShift));
    const __m128i mask = low_words(in0, in1);
    const __m128i top16 = _mm_packs_epi32(top, top), mask16 = _mm_packs_epi32(mask, mask);
    const __m128i band = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(top16, base), _mm_setzero_si128()), last_band);
    // A source outside takes band 160, above every band inside.
    const __m128i chosen = _mm_max_epi16(band, _mm_andnot_si128(mask16, outside));
    const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(chosen, chosen)));
    std::memcpy(bands + k, &four, sizeof four);
  }
#endif
  for (; k < count; ++k) {
    const WakeSource& s = sources[k];
    const double r = s.radius;
    const double rx = s.x - ox, rz = s.z - oz;
    const bool in = (r > 0.0) & (rx > -r) & (rz > -r) & (rx < r + w) & (rz < r + w);
    const double dx = s.x - focus[0], dz = s.z - focus[1];
    const double d2 = dx * dx + dz * dz;
    keys[k] = std::isnan(d2) ? kNoDistance : std::bit_cast<std::uint64_t>(d2);
    bands[k] = band_of(keys[k], in);
  }
}

// How many sources lie in bands up to `band` (at most 159); `bands` is padded to a multiple of 16.
std::size_t count_up_to(std::span<const std::uint8_t> bands, std::size_t band) {
  std::size_t count = 0;
#if defined(__SSE2__)
  const __m128i cut = _mm_set1_epi8(static_cast<char>(band));
  const __m128i one = _mm_set1_epi8(1);
  __m128i sums = _mm_setzero_si128();
  for (std::size_t p = 0; p < bands.size(); p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bands.data() + p));
    const __m128i up_to = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, cut), v), one);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(up_to, _mm_setzero_si128()));
  }
  count = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
          static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#else
  for (const std::uint8_t b : bands) count += b <= band;
#endif
  return count;
}

// Lists the sources in bands up to `cut`, in list order; returns how many.
std::size_t take_up_to(std::span<const std::uint8_t> bands, std::size_t cut, std::uint32_t count,
                       std::vector<std::uint32_t>& taken) {
  taken.resize(count);
  std::size_t m = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(static_cast<char>(cut));
  for (std::size_t p = 0; p < bands.size(); p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bands.data() + p));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    for (; bits != 0; bits &= bits - 1) {
      taken[m++] = static_cast<std::uint32_t>(p + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
#else
  for (std::uint32_t k = 0; k < count; ++k) {
    if (bands[k] <= cut) taken[m++] = k;
  }
#endif
  return m;
}

// The taken sources with their keys, laid out band by band (a counting sort over the bands they span). They
// are counted in two tables by turns, each band holding those of the first table and then those of the
// second: neighbours in a list are often in one band, and with one table each count would wait for the one
// before.
void lay_out_by_band(std::span<const std::uint8_t> bands, std::span<const std::uint64_t> keys,
                     std::span<const std::uint32_t> taken, Keyed* slots) {
  std::size_t lo = kBands, hi = 0;
  for (const std::uint32_t k : taken) {
    lo = std::min<std::size_t>(lo, bands[k]);
    hi = std::max<std::size_t>(hi, bands[k]);
  }
  std::array<std::array<std::uint32_t, kBands>, 2> start;
  std::fill(start[0].begin() + lo, start[0].begin() + hi + 1, 0u);
  std::fill(start[1].begin() + lo, start[1].begin() + hi + 1, 0u);
  for (std::size_t t = 0; t < taken.size(); ++t) ++start[t & 1][bands[taken[t]]];
  std::uint32_t sum = 0;
  for (std::size_t b = lo; b <= hi; ++b) {
    sum += std::exchange(start[0][b], sum);
    sum += std::exchange(start[1][b], sum);
  }
  for (std::size_t t = 0; t < taken.size(); ++t) {
    const std::uint32_t k = taken[t];
    slots[start[t & 1][bands[k]]++] = {keys[k], k};
  }
}

// A source as the renderer reads it, relative to the window origin.
void write_splat(const WakeSource& s, double ox, double oz, Splat& out) {
#if defined(__SSE2__)
  // Two 16-byte stores: the place with radius and press, then the velocity with drag and foam.
  static_assert(offsetof(WakeSource, z) == 8 && offsetof(WakeSource, vel) == 16 && offsetof(WakeSource, press) == 28 &&
                offsetof(WakeSource, foam) == 36);
  static_assert(offsetof(Splat, press) == 12 && offsetof(Splat, vel) == 16 && offsetof(Splat, foam) == 28);
  const __m128 pos = _mm_cvtpd_ps(_mm_sub_pd(_mm_loadu_pd(&s.x), _mm_setr_pd(ox, oz)));
  const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&s.radius));
  const __m128i vel = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.vel.data()));
  const __m128i drag = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&s.drag));
  _mm_storeu_ps(out.pos.data(), _mm_movelh_ps(pos, _mm_castsi128_ps(pair)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.vel.data()), _mm_unpacklo_epi64(vel, drag));
#else
  out = {.pos = {static_cast<float>(s.x - ox), static_cast<float>(s.z - oz)},
         .radius = s.radius,
         .press = s.press,
         .vel = s.vel,
         .drag = s.drag,
         .foam = s.foam};
#endif
}

}  // namespace

void body_wake(const ov_sim::view::EntityView& view, double time, std::vector<WakeSource>& out) {
  const double depth = view.footing_value;
  if (!(depth >= 0.03)) return;
  bool horse = false;
  if (view.partner != 0) {
    if (view.kind != kHorseKind || view.aboard != 0) return;
    horse = true;
  } else {
    if (view.aboard != 0) return;
    horse = view.kind == kHorseKind;
  }
  const float vx = static_cast<float>(view.vel[0]);
  const float vz = static_cast<float>(view.vel[2]);
  const float speed = std::sqrt(vx * vx + vz * vz);
  const float r = static_cast<float>(std::max(view.radius, 0.3));
  const float t = static_cast<float>(time);
  if (view.footing_b2 != 0) {
    const float bob = std::sin(kTwoPiF * 0.8f * t);
    const float w = 0.75f + 0.5f * bob * bob;
    out.push_back({.x = view.pos[0],
                   .z = view.pos[2],
                   .vel = {vx, vz},
                   .radius = 1.6f * r,
                   .press = 0.045f * w,
                   .drag = 3.0f,
                   .foam = 0.15f * smooth((speed - 0.2f) / 0.6f) + 0.6f * smooth((speed - 1.2f) / 1.8f)});
    return;
  }
  struct Leg {
    float offset, phase;
  };
  static constexpr std::array<Leg, 2> kHorseLegs{{{0.75f, 0.0f}, {-0.75f, kTwoPiF / 4.0f}}};
  static constexpr std::array<Leg, 1> kOneLeg{{{0.0f, 0.0f}}};
  const std::span<const Leg> legs = horse ? std::span<const Leg>(kHorseLegs) : std::span<const Leg>(kOneLeg);
  const std::array<float, 2> dir = speed * speed > 0.01f ? std::array<float, 2>{vx / speed, vz / speed}
                                                         : std::array<float, 2>{0.0f, 0.0f};
  const float d = static_cast<float>(std::min(depth / 0.6, 1.0));
  const float dmin = std::max(d, 0.3f);
  const float base = 0.75f * smooth((speed - 0.05f) / 0.35f);
  const float g = kTwoPiF * t * (0.6f + 0.35f * speed);
  const float gait = horse ? 1.6f * smooth((speed - 1.0f) / 2.5f) : smooth((speed - 0.7f) / 2.8f);
  const float k = horse ? 0.06f : 0.04f;
  for (const Leg& leg : legs) {
    const float s = std::sin(leg.phase + g);
    out.push_back({.x = view.pos[0] + static_cast<double>(leg.offset * dir[0]),
                   .z = view.pos[2] + static_cast<double>(leg.offset * dir[1]),
                   .vel = {vx, vz},
                   .radius = horse ? 0.55f : r,
                   .press = (0.25f + (0.4f + 0.6f * s * s) * base) * k * d,
                   .drag = 2.5f * d,
                   .foam = (0.5f + 0.8f * s * s) * gait * dmin});
  }
}

void boat_wake(const BoatWakeInput& boat, std::vector<WakeSource>& out) {
  const float vx = static_cast<float>(boat.velocity[0]);
  const float vz = static_cast<float>(boat.velocity[2]);
  const float speed = std::sqrt(vx * vx + vz * vz);
  const float strength = 1.2f * smooth((speed - 0.8f) / 2.2f);
  const float radius = static_cast<float>(0.55 * boat.width);
  const double reach = 0.35 * boat.length;
  // Bow, middle and stern alike: the whole hull churns the water as it goes.
  for (const double along : {reach, 0.0, -reach}) {
    out.push_back({.x = boat.position[0] + along * boat.forward[0],
                   .z = boat.position[2] + along * boat.forward[1],
                   .vel = {vx, vz},
                   .radius = radius,
                   .press = 0.06f,
                   .drag = 3.0f,
                   .foam = strength});
  }
  for (const Oar& oar : boat.oars) {
    if (oar.present != 1) continue;
    const float bx = static_cast<float>(oar.velocity[0]);
    const float bz = static_cast<float>(oar.velocity[2]);
    const float blade = std::sqrt(bx * bx + bz * bz);
    out.push_back({.x = oar.position[0],
                   .z = oar.position[2],
                   .vel = {bx, bz},
                   .radius = 0.22f,
                   .press = 0.04f,
                   .drag = 12.0f,
                   .foam = 2.0f * smooth((blade - 0.5f) / 1.5f)});
  }
}

void age_splashes(std::vector<Splash>& splashes, double dt) {
  if (!(dt > 0.0)) return;
  for (Splash& s : splashes) s.age += dt;
  std::erase_if(splashes, [](const Splash& s) { return !(s.age < kSplashLife); });
}

WakeSource splash_source(const Splash& splash) {
  const auto s = static_cast<float>(std::clamp(splash.strength, 0.0, 1.0));
  const auto fade = static_cast<float>(1.0 - 2.0 * splash.age);
  return {.x = splash.at[0],
          .z = splash.at[2],
          .vel = {},
          .radius = 0.4f * s + 0.3f,
          .press = 0.4f * s * fade,
          .drag = 0.0f,
          .foam = 1.2f * s * fade};
}

WakeSteps wake_steps(double accumulator, double dt) {
  const double owed = accumulator + dt;
  const double whole = owed / kWakeStep;
  WakeSteps steps;
  // Below five steps owed the count is the quotient's integer part (its floor, zero for one below zero), and
  // from five on it is four with the backlog dropped: the same answers as the clamped floor below, without
  // its long chain of roundings and compares on every frame. A quotient that is not a number goes that way.
  if (whole < 5.0) {
    steps.count = whole > 0.0 ? static_cast<std::uint32_t>(whole) : 0u;
    steps.accumulator = owed - steps.count * kWakeStep;
    return steps;
  }
  if (whole >= 5.0) {
    steps.count = 4;
    return steps;
  }
  const double n = std::clamp(std::floor((accumulator + dt) / kWakeStep), 0.0, 4294967295.0);
  steps.count = static_cast<std::uint32_t>(std::min(n, 4.0));
  steps.accumulator = n > 4.0 ? 0.0 : accumulator + dt - steps.count * kWakeStep;
  return steps;
}

std::size_t nearest_splats(std::span<const WakeSource> sources, const Window& window, std::array<double, 2> focus,
                           std::array<Splat, kMostSplats>& out) {
  static thread_local NearestScratch scratch;
  const std::uint32_t count = ov_base::narrow<std::uint32_t>(sources.size());
  key_sources(sources, window, focus, scratch);
  const std::span<const std::uint8_t> bands = scratch.bands;
  const std::size_t inside = count_up_to(bands, kBands - 1);
  const std::size_t n = std::min(inside, kMostSplats);
  if (n == 0) return 0;
  // The first band whose count up to it reaches n: every source in a lower band is sent, none in a higher.
  std::size_t cut = kBands - 1;
  if (n < inside) {
    for (std::size_t lo = 0; lo < cut;) {
      const std::size_t mid = (lo + cut) / 2;
      if (count_up_to(bands, mid) >= n) {
        cut = mid;
      } else {
        lo = mid + 1;
      }
    }
  }
  // The sources up to the cut, in list order: a few are sorted as they are, more laid out band by band first.
  const std::size_t m = take_up_to(bands, cut, count, scratch.taken);
  scratch.slots.resize(m);
  Keyed* const slots = scratch.slots.data();
  const std::uint32_t* const taken = scratch.taken.data();
  if (m <= kSortedAsTaken) {
    for (std::size_t t = 0; t < m; ++t) slots[t] = {scratch.keys[taken[t]], taken[t]};
  } else {
    lay_out_by_band(bands, scratch.keys, std::span(taken, m), slots);
  }
  // Then sorted in full order, key and then list place: by insertion when the bands leave it little to do,
  // else (a crowded band: many sources at nearly one distance) with the standard algorithms.
  const auto in_full_order = [](const Keyed& a, const Keyed& b) {
    return a.key < b.key || (a.key == b.key && a.index < b.index);
  };
  if (m <= kSortedByInsertion) {
    for (std::size_t i = 1; i < m; ++i) {
      const Keyed e = slots[i];
      std::size_t j = i;
      for (; j > 0 && in_full_order(e, slots[j - 1]); --j) slots[j] = slots[j - 1];
      slots[j] = e;
    }
  } else {
    std::nth_element(slots, slots + n - 1, slots + m, in_full_order);
    std::sort(slots, slots + n, in_full_order);
  }
  const double ox = static_cast<double>(window.ox), oz = static_cast<double>(window.oz);
  for (std::size_t k = 0; k < n; ++k) write_splat(sources[slots[k].index], ox, oz, out[k]);
  return n;
}

std::array<std::int64_t, 2> place_window(std::optional<std::array<std::int64_t, 2>> current, double fx, double fz,
                                         float size) {
  const double w = size;
  const double half = 0.5 * w;
  if (current) {
    const double cx = static_cast<double>((*current)[0]) + half;
    const double cz = static_cast<double>((*current)[1]) + half;
    if (std::abs(fx - cx) < 0.25 * w && std::abs(fz - cz) < 0.25 * w) return *current;
  }
  const double step = 0.125 * w;
  return {ov_base::saturating_cast<std::int64_t>(std::floor((fx - half) / step) * step),
          ov_base::saturating_cast<std::int64_t>(std::floor((fz - half) / step) * step)};
}

std::uint64_t chunk_mask(std::int64_t ox, std::int64_t oz, float size, const GridsOf& grids) {
  const std::int64_t wi = ov_base::saturating_cast<std::int64_t>(size);
  std::uint64_t mask = 0;
  std::uint32_t k = 0;
  for (std::int64_t j = floor_div64(oz); j <= floor_div64(oz + wi) && k < 64; ++j) {
    for (std::int64_t i = floor_div64(ox); i <= floor_div64(ox + wi) && k < 64; ++i, ++k) {
      const auto ci = ov_base::clamp<std::int64_t>(i, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
      const auto cj = ov_base::clamp<std::int64_t>(j, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
      if (grids(static_cast<std::int32_t>(ci), static_cast<std::int32_t>(cj))) mask |= std::uint64_t{1} << k;
    }
  }
  return mask;
}

std::vector<GroundSample> window_ground(std::int64_t ox, std::int64_t oz, std::uint32_t n, const GridsOf& grids) {
  struct CellHash {
    std::size_t operator()(std::int64_t key) const { return std::hash<std::int64_t>{}(key); }
  };
  std::unordered_map<std::int64_t, std::optional<ChunkGrids>, CellHash> cache;
  const std::size_t side = n;
  std::vector<GroundSample> grid(side * side);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t r = 0; r < side; ++r) {
    const std::int64_t z = oz + static_cast<std::int64_t>(r);
    const std::int64_t j = floor_div64(z);
    for (std::size_t c = 0; c < side; ++c) {
      const std::int64_t x = ox + static_cast<std::int64_t>(c);
      const std::int64_t i = floor_div64(x);
      const std::int64_t key = (i << 32) ^ (j & 0xFFFFFFFF);
      auto found = cache.find(key);
      if (found == cache.end()) {
        found = cache.emplace(key, grids(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j))).first;
      }
      GroundSample& s = grid[r * side + c];
      if (!found->second) {
        s = {kNoGround, kNoWater};
        continue;
      }
      const std::size_t k = static_cast<std::size_t>(x - 64 * i) + 65 * static_cast<std::size_t>(z - 64 * j);
      s = {found->second->heights[k], found->second->water[k]};
      if (!(s.water == s.water)) s.water = nan;
    }
  }
  std::vector<float> copy(grid.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t k = 0; k < grid.size(); ++k) copy[k] = grid[k].water;
    for (std::size_t r = 0; r < side; ++r) {
      for (std::size_t c = 0; c < side; ++c) {
        GroundSample& s = grid[r * side + c];
        if (!std::isnan(copy[r * side + c]) || !(s.ground <= 1000.0f)) continue;
        float best = nan;
        for (int dr = -1; dr <= 1; ++dr) {
          for (int dc = -1; dc <= 1; ++dc) {
            if (dr == 0 && dc == 0) continue;
            const auto rr = static_cast<std::ptrdiff_t>(r) + dr, cc = static_cast<std::ptrdiff_t>(c) + dc;
            if (rr < 0 || cc < 0 || rr >= static_cast<std::ptrdiff_t>(side) || cc >= static_cast<std::ptrdiff_t>(side)) {
              continue;
            }
            const float v = copy[static_cast<std::size_t>(rr) * side + static_cast<std::size_t>(cc)];
            if (!std::isnan(v) && (std::isnan(best) || v > best)) best = v;
          }
        }
        s.water = best;
      }
    }
  }
  for (GroundSample& s : grid) {
    if (std::isnan(s.water)) s.water = kNoWater;
  }
  return grid;
}

}  // namespace ov_app::wakes
