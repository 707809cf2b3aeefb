#include "ov_anim/beast_fit.hpp"

#include "ov_anim/quadruped_math.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_anim::beast {

const std::array<std::string_view, kBeastBones> BONE_NAMES = {
    "trunk",   "neck",    "head",    "earL",    "earR",    "tail",    "upperFL",
    "upperFR", "upperHL", "upperHR", "lowerFL", "lowerFR", "lowerHL", "lowerHR"};

const std::array<std::array<float, 9>, 7> FOE_VARIANTS = {{
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0.6f, 0.58f, 0.58f, 0.95f, 0.92f, 0.88f, 0.5f, 0.5f, 0.52f},
    {1.3f, 1.27f, 1.22f, 1.12f, 1.12f, 1.1f, 1.6f, 1.55f, 1.5f},
    {1.12f, 0.98f, 0.8f, 1.08f, 1.02f, 0.92f, 1.0f, 0.92f, 0.84f},
    {1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0.62f, 0.6f, 0.6f, 0.85f, 0.82f, 0.8f, 0.62f, 0.6f, 0.6f},
    {1.35f, 1.08f, 0.8f, 1.2f, 1.1f, 0.95f, 1.3f, 1.02f, 0.78f},
}};

namespace {

template <typename Name>
std::expected<BeastFit, std::string> fit_names(std::uint8_t kind, std::span<const Name> names) {
  BeastFit out;
  const BeastBones rest = Beast::rest_pose(kind);
  for (std::size_t b = 0; b < kBeastBones; ++b) out.fit[b] = quadruped::inverse(rest[b]);
  out.bindings.reserve(names.size());
  const auto joint_of = [&rest](std::size_t b) { return Vec3{rest[b][12], rest[b][13], rest[b][14]}; };
  for (const Name& n : names) {
    const std::string_view name = n;
    if (name == "neckBase") {
      out.bindings.emplace_back(Between{joint_of(1), 0, 1});
      continue;
    }
    if (name == "headBase") {
      out.bindings.emplace_back(Between{joint_of(2), 1, 2});
      continue;
    }
    const auto it = std::find(BONE_NAMES.begin(), BONE_NAMES.end(), name);
    if (it == BONE_NAMES.end()) return std::unexpected(fmt::format("beast model: no bone for joint {}", name));
    out.bindings.emplace_back(Rigid{static_cast<std::uint8_t>(it - BONE_NAMES.begin())});
  }
  return out;
}

#if defined(__SSE2__)
// Column c of a·b, from the columns a0 … a3 of a and column c of b: each lane is the scalar product's row,
// its four terms multiplied and added in the same order, so the lanes hold the same bits as `multiply`.
// The column is loaded once and each entry spread over the lanes from the register.
[[gnu::always_inline]] inline __m128 product_column(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const float* b) {
  const __m128i c = _mm_castps_si128(_mm_loadu_ps(b));
  const __m128 b0 = _mm_castsi128_ps(_mm_shuffle_epi32(c, 0x00));
  const __m128 b1 = _mm_castsi128_ps(_mm_shuffle_epi32(c, 0x55));
  const __m128 b2 = _mm_castsi128_ps(_mm_shuffle_epi32(c, 0xAA));
  const __m128 b3 = _mm_castsi128_ps(_mm_shuffle_epi32(c, 0xFF));
  const __m128 two = _mm_add_ps(_mm_mul_ps(a0, b0), _mm_mul_ps(a1, b1));
  return _mm_add_ps(_mm_add_ps(two, _mm_mul_ps(a2, b2)), _mm_mul_ps(a3, b3));
}

#if defined(__x86_64__)
// a·b into out two columns at a time, on processors with 256-bit lanes: each half of the lanes is one column of
// the product, every entry the same sum in the same order as `product_column` (no fused multiply-adds), so
// the bits are the same. Written out: a lambda here would not take the function's target.
__attribute__((target("avx"))) void wide_product_into(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const Mat4& b,
                                                      Mat4& out) {
  const __m256 w0 = _mm256_set_m128(a0, a0), w1 = _mm256_set_m128(a1, a1);
  const __m256 w2 = _mm256_set_m128(a2, a2), w3 = _mm256_set_m128(a3, a3);
  const __m256 p = _mm256_loadu_ps(&b[0]);  // columns 0 and 1
  const __m256 q = _mm256_loadu_ps(&b[8]);  // columns 2 and 3
  const __m256 lo = _mm256_add_ps(
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, _mm256_shuffle_ps(p, p, 0x00)),
                                  _mm256_mul_ps(w1, _mm256_shuffle_ps(p, p, 0x55))),
                    _mm256_mul_ps(w2, _mm256_shuffle_ps(p, p, 0xAA))),
      _mm256_mul_ps(w3, _mm256_shuffle_ps(p, p, 0xFF)));
  const __m256 hi = _mm256_add_ps(
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, _mm256_shuffle_ps(q, q, 0x00)),
                                  _mm256_mul_ps(w1, _mm256_shuffle_ps(q, q, 0x55))),
                    _mm256_mul_ps(w2, _mm256_shuffle_ps(q, q, 0xAA))),
      _mm256_mul_ps(w3, _mm256_shuffle_ps(q, q, 0xFF)));
  _mm256_storeu_ps(&out[0], lo);
  _mm256_storeu_ps(&out[8], hi);
}
#endif

// a·b into out, a given by its columns; every column is made before any is stored.
[[gnu::always_inline]] inline void product_into(__m128 a0, __m128 a1, __m128 a2, __m128 a3, const Mat4& b, Mat4& out) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) {
    wide_product_into(a0, a1, a2, a3, b, out);
    return;
  }
#endif
  const __m128 c0 = product_column(a0, a1, a2, a3, &b[0]);
  const __m128 c1 = product_column(a0, a1, a2, a3, &b[4]);
  const __m128 c2 = product_column(a0, a1, a2, a3, &b[8]);
  const __m128 c3 = product_column(a0, a1, a2, a3, &b[12]);
  _mm_storeu_ps(&out[0], c0);
  _mm_storeu_ps(&out[4], c1);
  _mm_storeu_ps(&out[8], c2);
  _mm_storeu_ps(&out[12], c3);
}
#endif

// (bone − origin on its position column)·fit, without making the moved bone first: the origin only meets the
// fit's last row, so each entry is the product's sum with the translation term taken less the origin.
[[gnu::always_inline]] inline void world_of(const Mat4& bone, const Mat4& fit, Vec3 origin, Mat4& out) {
#if defined(__SSE2__)
  // The last lane takes 0 off bone[15], which leaves every value as it was (−0 and NaN included).
  const __m128 t = _mm_sub_ps(_mm_loadu_ps(&bone[12]), _mm_setr_ps(origin.x, origin.y, origin.z, 0.0f));
  product_into(_mm_loadu_ps(&bone[0]), _mm_loadu_ps(&bone[4]), _mm_loadu_ps(&bone[8]), t, fit, out);
#else
  const float t[4] = {bone[12] - origin.x, bone[13] - origin.y, bone[14] - origin.z, bone[15]};
  // Made in a local and stored whole: written entry by entry, each store could change the bone or the fit,
  // which would then be read again for every entry.
  Mat4 m;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      m[c * 4 + r] =
          bone[r] * fit[c * 4] + bone[4 + r] * fit[c * 4 + 1] + bone[8 + r] * fit[c * 4 + 2] + t[r] * fit[c * 4 + 3];
    }
  }
  out = m;
#endif
}

// The columns of the 3 × 3 part of Aᵀ·W, each divided by its length (zero when that is not above 0), as
// lanes: the columns' x in axes[0 … 2], their y in axes[4 … 6], their z in axes[8 … 10] (3, 7 and 11 unused).
void turn_axes(const Mat4& a, const Mat4& w, float* axes) {
#if defined(__SSE2__)
  // Lane c works on column c of W: the rows of W side by side give every column's x, y and z at once, and
  // each lane adds its three terms in the scalar order below.
  __m128 r0 = _mm_loadu_ps(&w[0]), r1 = _mm_loadu_ps(&w[4]), r2 = _mm_loadu_ps(&w[8]), r3 = _mm_loadu_ps(&w[12]);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  const auto row = [&](int k) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[k]), r0), _mm_mul_ps(_mm_set1_ps(a[k + 1]), r1)),
                      _mm_mul_ps(_mm_set1_ps(a[k + 2]), r2));
  };
  const __m128 x = row(0), y = row(4), z = row(8);
  const __m128 l = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
  const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), l);
  const __m128 kept = _mm_cmpgt_ps(l, _mm_setzero_ps());
  _mm_storeu_ps(axes, _mm_and_ps(kept, _mm_mul_ps(x, inverse)));
  _mm_storeu_ps(axes + 4, _mm_and_ps(kept, _mm_mul_ps(y, inverse)));
  _mm_storeu_ps(axes + 8, _mm_and_ps(kept, _mm_mul_ps(z, inverse)));
#else
  for (int c = 0; c < 3; ++c) {
    const float vx = w[c * 4], vy = w[c * 4 + 1], vz = w[c * 4 + 2];
    const Vec3 v{a[0] * vx + a[1] * vy + a[2] * vz, a[4] * vx + a[5] * vy + a[6] * vz,
                 a[8] * vx + a[9] * vy + a[10] * vz};
    const float l = length(v);
    const Vec3 unit = l > 0.0f ? v * (1.0f / l) : Vec3{};
    axes[c] = unit.x;
    axes[4 + c] = unit.y;
    axes[8 + c] = unit.z;
  }
#endif
}

// A half-way joint waiting for its matrix: A and W the world matrices of its two bones.
// Only pointers and an index, left unset until used: the batch is filled afresh by every call.
struct HalfWay {
  const Mat4* a;
  const Mat4* w;
  const Vec3* pivot;
  std::size_t joint;
};

// How many half-way joints are worked out side by side.
constexpr std::size_t kHalfWayBatch = 4;

// For each half-way joint, its matrix A·T(pivot)·R(h)·T(−pivot), h half of the turn from A's axes to W's,
// into out[joint]. Each joint's matrix is a long chain of square roots and divisions, each waiting for the
// one before; the joints are taken step by step together, so that their chains run side by side, and
// `other_work` (work that reads none of it) is called between the steps, so that the processor has
// something to do while a step's square roots and divisions are under way.
template <typename Work>
void half_between(std::span<const HalfWay> joints, std::span<Mat4> out, Work&& other_work) {
  const std::size_t n = joints.size();
  // The 3 × 3 part of A⁻¹·W with its columns normalised. The beast's matrices are a rotation times a uniform
  // scale, so A's transpose stands in for its inverse: the two differ by a factor the normalising removes.
  // Plain floats, not `Vec3` and `Quat`, whose member defaults would clear the arrays at every call.
  float axes[kHalfWayBatch][12];
  for (std::size_t i = 0; i < n; ++i) turn_axes(*joints[i].a, *joints[i].w, axes[i]);
  other_work();
  float halves[kHalfWayBatch][4];
  for (std::size_t i = 0; i < n; ++i) {
    const float* c = axes[i];
    Vec3 x{c[0], c[4], c[8]};
    const Vec3 y{c[1], c[5], c[9]}, z{c[2], c[6], c[10]};
    if (dot(x, cross(y, z)) < 0.0f) x = -x;
    Quat q = quat_from_axes(x, y, z);
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    // slerp(identity, q, 0.5): (q + identity)·sin(θ/2)/sin θ with cos θ = w, which is q + identity normalised.
    float* h = halves[i];
    h[0] = q.x;
    h[1] = q.y;
    h[2] = q.z;
    h[3] = q.w + 1.0f;
  }
  other_work();
  for (std::size_t i = 0; i < n; ++i) {
    float* h = halves[i];
    const Quat m{h[0], h[1], h[2], h[3]};
    const float inverse = 1.0f / std::sqrt(dot(m, m));
    for (int k = 0; k < 4; ++k) h[k] *= inverse;
  }
  other_work();
  for (std::size_t i = 0; i < n; ++i) {
    // T(pivot)·R(h)·T(−pivot): the turn with translation pivot − R(h)·pivot.
    const Vec3 p = *joints[i].pivot;
    const float* h = halves[i];
    Mat4 turn = rotation_scale_translation({h[0], h[1], h[2], h[3]}, 1.0f, {});
    turn[12] = p.x - (turn[0] * p.x + turn[4] * p.y + turn[8] * p.z);
    turn[13] = p.y - (turn[1] * p.x + turn[5] * p.y + turn[9] * p.z);
    turn[14] = p.z - (turn[2] * p.x + turn[6] * p.y + turn[10] * p.z);
#if defined(__SSE2__)
    const Mat4& a = *joints[i].a;
    product_into(_mm_loadu_ps(&a[0]), _mm_loadu_ps(&a[4]), _mm_loadu_ps(&a[8]), _mm_loadu_ps(&a[12]), turn,
                 out[joints[i].joint]);
#else
    out[joints[i].joint] = multiply(*joints[i].a, turn);
#endif
  }
}

[[noreturn]] void past_the_bones(unsigned bone) { ov_base::fatal("beast pose: bone {} of a 14-bone beast", bone); }

}  // namespace

std::expected<BeastFit, std::string> fit_for(std::uint8_t kind, std::span<const std::string_view> joint_names) {
  return fit_names(kind, joint_names);
}
std::expected<BeastFit, std::string> fit_for(std::uint8_t kind, std::span<const std::string> joint_names) {
  return fit_names(kind, joint_names);
}

void pose(const BeastFit& fit, const BeastBones& bones, Vec3 origin, std::span<Mat4> out, std::size_t count) {
  const std::size_t n = std::min({count, fit.bindings.size(), out.size()});
  // Each bone's world matrix is made once. The half-way joints are gathered in batches, the bones they read
  // made into `spare`; the rigid joints' products, which read nothing a half-way joint writes, fill the gaps
  // between the steps of each batch's chains. A rigid joint copies a bone made already, else makes it
  // straight into its output, where a later joint of the same bone copies it from. No output is written
  // twice, so the world matrices a batch points at stay as they were.
  // made[b] is set where bit b of `have` is: a mask rather than a cleared array, which the compiler clears
  // with a string store whose start-up alone costs more than the rest of a rigid joint.
  std::array<const Mat4*, kBeastBones> made;
  std::uint32_t have = 0;
  std::array<Mat4, kBeastBones> spare;
  const auto world_at = [&](std::uint8_t b) -> const Mat4* {
    if (b >= kBeastBones) past_the_bones(b);
    if ((have >> b & 1u) == 0) {
      world_of(bones[b], fit.fit[b], origin, spare[b]);
      made[b] = &spare[b];
      have |= 1u << b;
    }
    return made[b];
  };
  std::size_t next_rigid = 0;
  const auto rigid_joints = [&](std::size_t joints) {
    for (; next_rigid < n && joints > 0; ++next_rigid) {
      const Rigid* r = std::get_if<Rigid>(&fit.bindings[next_rigid]);
      if (r == nullptr) continue;
      const std::uint8_t b = r->bone;
      if (b >= kBeastBones) past_the_bones(b);
      if ((have >> b & 1u) != 0) {
        out[next_rigid] = *made[b];
      } else {
        world_of(bones[b], fit.fit[b], origin, out[next_rigid]);
        made[b] = &out[next_rigid];
        have |= 1u << b;
      }
      --joints;
    }
  };
  // Four products between two steps of a batch keep the processor busy for about as long as the step takes.
  const auto a_few_rigid_joints = [&] { rigid_joints(4); };
  std::array<HalfWay, kHalfWayBatch> waiting;
  std::size_t waiting_count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Between* between = std::get_if<Between>(&fit.bindings[k]);
    if (between == nullptr) continue;
    waiting[waiting_count++] = {world_at(between->from), world_at(between->to), &between->pivot, k};
    if (waiting_count == kHalfWayBatch) {
      half_between(waiting, out, a_few_rigid_joints);
      waiting_count = 0;
    }
  }
  if (waiting_count > 0) half_between(std::span<const HalfWay>(waiting.data(), waiting_count), out, a_few_rigid_joints);
  rigid_joints(n);
}

float foe_phase(std::uint32_t id) {
  const std::uint32_t mixed = id * 0x9E3779B1u;
  return static_cast<float>(mixed >> 8) / 16777216.0f;
}

void foe_beast_pose(FoeBeast& out, std::uint8_t species, std::uint32_t id, float phase) {
  const auto kind = static_cast<std::uint8_t>(std::min(15 + static_cast<int>(species), 255));
  const double golden = static_cast<double>(id) * 0.618034;
  const auto u = static_cast<float>(golden - std::floor(golden));
  const float size = static_cast<float>(std::round((0.94 + 0.12 * static_cast<double>(u)) * 50.0) / 50.0);
  out = FoeBeast{};
  out.pose.fill(kIdentityMatrix);
  out.proportions = proportions(kind);
  out.timer = 10.0f * phase;
  out.timer2 = 10.0f * phase;
  out.species = species;
  out.beast = Beast(kind, 1.0f, u);
  const std::size_t variant = species == 0 ? id % 4 : 4 + id % 3;
  for (std::size_t i = 0; i < 9; ++i) out.tints[i] = FOE_VARIANTS[variant][i] * size;
}

}  // namespace ov_anim::beast
