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

Mat4 world_of(const BeastFit& fit, const BeastBones& bones, Vec3 origin, std::uint8_t b) {
  if (b >= kBeastBones) ov_base::fatal("beast pose: bone {} of a 14-bone beast", b);
  Mat4 m = bones[b];
  m[12] -= origin.x;
  m[13] -= origin.y;
  m[14] -= origin.z;
  return multiply(m, fit.fit[b]);
}

Vec3 column3(const Mat4& m, int c) { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2]}; }

// The half rotation from A to W: A·T(pivot)·R(h)·T(−pivot), h half of the turn from A's axes to W's.
Mat4 half_between(const Mat4& a, const Mat4& w, Vec3 pivot) {
  // The 3 × 3 part of A⁻¹·W with its columns normalised. The beast's matrices are a rotation times a uniform
  // scale, so A's transpose stands in for its inverse: the two differ by a factor the normalising removes.
  const Vec3 ax = column3(a, 0);
  const Vec3 ay = column3(a, 1);
  const Vec3 az = column3(a, 2);
  const auto relative = [&](int c) {
    const Vec3 v = column3(w, c);
    return normalize_or_zero(Vec3{dot(ax, v), dot(ay, v), dot(az, v)});
  };
  Vec3 x = relative(0);
  const Vec3 y = relative(1);
  const Vec3 z = relative(2);
  if (dot(x, cross(y, z)) < 0.0f) x = -x;
  Quat q = quat_from_axes(x, y, z);
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  // slerp(identity, q, 0.5): (q + identity)·sin(θ/2)/sin θ with cos θ = w, which is q + identity normalised.
  const Quat m{q.x, q.y, q.z, q.w + 1.0f};
  const float l = std::sqrt(dot(m, m));
  const Quat h{m.x / l, m.y / l, m.z / l, m.w / l};
  // T(pivot)·R(h)·T(−pivot): the turn with translation pivot − R(h)·pivot.
  const Mat4 turn = rotation_scale_translation(h, 1.0f, pivot - rotate(h, pivot));
  return multiply(a, turn);
}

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
  // then reads; a bone no rigid joint has made yet goes into `spare`.
  std::array<const Mat4*, kBeastBones> made{};
  std::array<Mat4, kBeastBones> spare;
  const auto world_at = [&](std::uint8_t b) -> const Mat4& {
    if (b >= kBeastBones) ov_base::fatal("beast pose: bone {} of a 14-bone beast", b);
    if (made[b] == nullptr) {
      spare[b] = world_of(fit, bones, origin, b);
      made[b] = &spare[b];
    }
    return *made[b];
  };
  for (std::size_t k = 0; k < n; ++k) {
    const JointBinding& binding = fit.bindings[k];
    if (const Rigid* r = std::get_if<Rigid>(&binding)) {
      if (r->bone >= kBeastBones) ov_base::fatal("beast pose: bone {} of a 14-bone beast", r->bone);
      if (made[r->bone] != nullptr) {
        out[k] = *made[r->bone];
      } else {
        out[k] = world_of(fit, bones, origin, r->bone);
        made[r->bone] = &out[k];
      }
    } else {
      const Between& b = std::get<Between>(binding);
      out[k] = half_between(world_at(b.from), world_at(b.to), b.pivot);
    }
  }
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
