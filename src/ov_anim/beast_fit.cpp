#include "ov_anim/beast_fit.hpp"

#include "ov_anim/quadruped_math.hpp"
#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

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

// (bone − origin on its position column)·fit, without making the moved bone first: the origin only meets the
// fit's last row, so each entry is the product's sum with the translation term taken less the origin.
void world_of(const Mat4& bone, const Mat4& fit, Vec3 origin, Mat4& out) {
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
}

// A half-way joint waiting for its matrix: A and W the world matrices of its two bones.
struct HalfWay {
  const Mat4* a = nullptr;
  const Mat4* w = nullptr;
  Vec3 pivot;
  std::size_t joint = 0;
};

// How many half-way joints are worked out side by side.
constexpr std::size_t kHalfWayBatch = 4;

// For each half-way joint, its matrix A·T(pivot)·R(h)·T(−pivot), h half of the turn from A's axes to W's,
// into out[joint]. Each joint's matrix is a long chain of square roots and divisions, each waiting for the
// one before; the joints are taken step by step together, so that their chains run side by side.
void half_between(std::span<const HalfWay> joints, std::span<Mat4> out) {
  const std::size_t n = joints.size();
  // The 3 × 3 part of A⁻¹·W with its columns normalised. The beast's matrices are a rotation times a uniform
  // scale, so A's transpose stands in for its inverse: the two differ by a factor the normalising removes.
  std::array<std::array<Vec3, 3>, kHalfWayBatch> axes;
  for (std::size_t i = 0; i < n; ++i) {
    const Mat4& a = *joints[i].a;
    const Mat4& w = *joints[i].w;
    for (int c = 0; c < 3; ++c) {
      const float vx = w[c * 4], vy = w[c * 4 + 1], vz = w[c * 4 + 2];
      const Vec3 v{a[0] * vx + a[1] * vy + a[2] * vz, a[4] * vx + a[5] * vy + a[6] * vz,
                   a[8] * vx + a[9] * vy + a[10] * vz};
      const float l = length(v);
      axes[i][static_cast<std::size_t>(c)] = l > 0.0f ? v * (1.0f / l) : Vec3{};
    }
  }
  std::array<Quat, kHalfWayBatch> halves;
  for (std::size_t i = 0; i < n; ++i) {
    auto& [x, y, z] = axes[i];
    if (dot(x, cross(y, z)) < 0.0f) x = -x;
    Quat q = quat_from_axes(x, y, z);
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    // slerp(identity, q, 0.5): (q + identity)·sin(θ/2)/sin θ with cos θ = w, which is q + identity normalised.
    halves[i] = {q.x, q.y, q.z, q.w + 1.0f};
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Quat m = halves[i];
    const float inverse = 1.0f / std::sqrt(dot(m, m));
    halves[i] = {m.x * inverse, m.y * inverse, m.z * inverse, m.w * inverse};
  }
  for (std::size_t i = 0; i < n; ++i) {
    // T(pivot)·R(h)·T(−pivot): the turn with translation pivot − R(h)·pivot.
    const Vec3 p = joints[i].pivot;
    Mat4 turn = rotation_scale_translation(halves[i], 1.0f, {});
    turn[12] = p.x - (turn[0] * p.x + turn[4] * p.y + turn[8] * p.z);
    turn[13] = p.y - (turn[1] * p.x + turn[5] * p.y + turn[9] * p.z);
    turn[14] = p.z - (turn[2] * p.x + turn[6] * p.y + turn[10] * p.z);
    out[joints[i].joint] = multiply(*joints[i].a, turn);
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
  // Each bone's world matrix is made once: a rigid joint's straight into its output, which a half-way joint
  // then reads; a bone no rigid joint has made yet goes into `spare`. Half-way joints wait in `waiting` and
  // are made in batches once the rigid joints before them are written (no joint's output is written twice,
  // so the world matrices they point at stay as they were).
  std::array<const Mat4*, kBeastBones> made{};
  std::array<Mat4, kBeastBones> spare;
  const auto world_at = [&](std::uint8_t b) -> const Mat4* {
    if (b >= kBeastBones) past_the_bones(b);
    if (made[b] == nullptr) {
      world_of(bones[b], fit.fit[b], origin, spare[b]);
      made[b] = &spare[b];
    }
    return made[b];
  };
  std::array<HalfWay, kHalfWayBatch> waiting;
  std::size_t waiting_count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const JointBinding& binding = fit.bindings[k];
    if (const Rigid* r = std::get_if<Rigid>(&binding)) {
      const std::uint8_t b = r->bone;
      if (b >= kBeastBones) past_the_bones(b);
      if (made[b] != nullptr) {
        out[k] = *made[b];
      } else {
        world_of(bones[b], fit.fit[b], origin, out[k]);
        made[b] = &out[k];
      }
    } else {
      const Between& between = *std::get_if<Between>(&binding);
      waiting[waiting_count++] = {world_at(between.from), world_at(between.to), between.pivot, k};
      if (waiting_count == kHalfWayBatch) {
        half_between(waiting, out);
        waiting_count = 0;
      }
    }
  }
  half_between(std::span<const HalfWay>(waiting.data(), waiting_count), out);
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
