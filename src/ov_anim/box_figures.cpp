#include "ov_anim/box_figures.hpp"

#include "ov_anim/look.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_anim/pose.hpp"
#include "ov_anim/track.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::box_figures {

namespace {

using ov_assets::model::Mat4;

Vec3 normalised(Vec3 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0.0f ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0.0f, 1.0f, 0.0f};
}

struct Builder {
  ov_assets::model::ModelMesh mesh;
  std::vector<float> parts;

  // A box of half widths `across` and `deep` from `a` to `b`, driven by `bone`.
  void box(Vec3 a, Vec3 b, float across, float deep, std::uint16_t bone, std::uint32_t part) {
    const Vec3 d = normalised(b - a);
    const Vec3 up = std::fabs(d.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    const Vec3 u = normalised(cross(d, up));
    const Vec3 v = cross(u, d);
    const Vec3 centre = (a + b) * 0.5f;
    std::array<Vec3, 8> c;
    for (int k = 0; k < 8; ++k) {
      const Vec3 end = (k & 4) != 0 ? b : a;
      c[k] = end + u * ((k & 1) != 0 ? across : -across) + v * ((k & 2) != 0 ? deep : -deep);
    }
    const std::array<std::array<int, 4>, 6> faces{{{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                   {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}}};
    for (const auto& f : faces) {
      std::array<Vec3, 4> q{c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
      const Vec3 n = cross(q[1] - q[0], q[2] - q[0]);
      const Vec3 mid = (q[0] + q[2]) * 0.5f - centre;
      if (n.x * mid.x + n.y * mid.y + n.z * mid.z < 0.0f) std::swap(q[1], q[3]);
      const auto base = static_cast<std::uint32_t>(mesh.positions.size());
      for (const Vec3& p : q) {
        mesh.positions.push_back({p.x, p.y, p.z});
        mesh.normals.push_back({0.0f, 1.0f, 0.0f});
        mesh.uvs.push_back({0.0f, 0.0f});
        mesh.joints->push_back({bone, 0, 0, 0});
        mesh.weights->push_back({1.0f, 0.0f, 0.0f, 0.0f});
        parts.push_back(static_cast<float>(part));
      }
      for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
    }
  }
};

// The builder's mesh as a one-part model, skinned with one joint per rig bone at its rest place.
ov_assets::model::Model finish_model(Builder b, const Rig& rig) {
  b.mesh.attributes.push_back({"_PART", std::move(b.parts), 1});
  ov_assets::model::ModelMesh& mesh = b.mesh;
  mesh.bounds_min = mesh.positions[0];
  mesh.bounds_max = mesh.positions[0];
  for (const auto& p : mesh.positions) {
    for (std::size_t k = 0; k < 3; ++k) {
      mesh.bounds_min[k] = std::min(mesh.bounds_min[k], p[k]);
      mesh.bounds_max[k] = std::max(mesh.bounds_max[k], p[k]);
    }
  }
  ov_assets::model::Model model;
  model.meshes.push_back(std::move(mesh));
  model.parts = {{0}};
  ov_assets::model::ModelSkin skin;
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    const Bone& bone = rig.bones[i];
    Mat4 local = kIdentityMatrix;
    local[12] = bone.offset.x;
    local[13] = bone.offset.y;
    local[14] = bone.offset.z;
    Mat4 inverse = kIdentityMatrix;
    inverse[12] = -rig.rest[i].x;
    inverse[13] = -rig.rest[i].y;
    inverse[14] = -rig.rest[i].z;
    skin.joints.push_back({bone.parent ? std::optional<std::uint32_t>(*bone.parent) : std::nullopt, local, bone.name});
    skin.inverse_bind.push_back(inverse);
    skin.parent_space.push_back(kIdentityMatrix);
    skin.order.push_back(static_cast<std::uint32_t>(i));
  }
  model.skin = std::move(skin);
  return model;
}

}  // namespace

ov_assets::model::Model mannequin_model(const Rig& rig) {
  Builder b;
  b.mesh.joints.emplace();
  b.mesh.weights.emplace();
  const auto at = [&](std::string_view name) { return *rig.find(name); };
  const auto rest = [&](std::string_view name) { return rig.rest[at(name)]; };
  const auto segment = [&](std::string_view from, std::string_view to, float across, float deep, std::uint32_t part) {
    b.box(rest(from), rest(to), across, deep, at(from), part);
  };
  segment("hips", "spine", 0.16f, 0.1f, kTrousers);
  segment("spine", "chest", 0.16f, 0.1f, kShirt);
  segment("chest", "neck", 0.19f, 0.11f, kShirt);
  segment("neck", "head", 0.05f, 0.05f, kSkin);
  b.box(rest("head"), rest("head") + Vec3{0.0f, 0.22f, 0.0f}, 0.085f, 0.1f, at("head"), kSkin);
  for (const char* side : {"L", "R"}) {
    const std::string s(side);
    segment("shoulder" + s, "elbow" + s, 0.05f, 0.05f, kShirt);
    segment("elbow" + s, "hand" + s, 0.043f, 0.043f, kShirt);
    b.box(rest("hand" + s), rest("hand" + s) + Vec3{0.0f, -0.09f, 0.0f}, 0.035f, 0.02f, at("hand" + s), kSkin);
    segment("thigh" + s, "knee" + s, 0.07f, 0.07f, kTrousers);
    segment("knee" + s, "foot" + s, 0.055f, 0.055f, kTrousers);
    const Vec3 foot = rest("foot" + s);
    b.box(foot + Vec3{0.0f, -0.04f, 0.05f}, foot + Vec3{0.0f, -0.04f, -0.17f}, 0.045f, 0.04f, at("foot" + s), kShoes);
  }
  // The chest box spans the shoulders.
  b.box(rest("shoulderL"), rest("shoulderR"), 0.06f, 0.1f, at("chest"), kShirt);
  return finish_model(std::move(b), rig);
}

ov_assets::model::Model stick_model(const Rig& rig, float across) {
  Builder b;
  b.mesh.joints.emplace();
  b.mesh.weights.emplace();
  // A root at the ground point (a horse's "chest" is its ground point), more than half a metre below each of
  // its children, is no segment of the body: a box from it would rise from the ground. Its children are joined
  // one to the next instead, in rig order, by boxes twice as wide that it drives: the back and the shoulders.
  std::vector<std::uint8_t> grounded(rig.bones.size(), 0);
  for (std::size_t r = 0; r < rig.bones.size(); ++r) {
    if (rig.bones[r].parent) continue;
    bool any = false, all_above = true;
    for (std::size_t c = 0; c < rig.bones.size(); ++c) {
      if (rig.bones[c].parent != r) continue;
      any = true;
      all_above = all_above && rig.rest[c].y - rig.rest[r].y > 0.5f;
    }
    if (!any || !all_above) continue;
    grounded[r] = 1;
    std::optional<std::size_t> last;
    for (std::size_t c = 0; c < rig.bones.size(); ++c) {
      if (rig.bones[c].parent != r) continue;
      if (last) b.box(rig.rest[*last], rig.rest[c], 2.0f * across, 2.0f * across, static_cast<std::uint16_t>(r), kShirt);
      last = c;
    }
  }
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    const Bone& bone = rig.bones[i];
    if (!bone.parent || grounded[*bone.parent] != 0) continue;
    const Vec3 from = rig.rest[*bone.parent], to = rig.rest[i];
    const Vec3 d = to - from;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f) continue;
    b.box(from, to, across, across, *bone.parent, kShirt);
  }
  // A bone no other bone hangs from (a hoof, a beast's lower leg, a tail's end) has no child to reach: it gets a
  // box of its own, driven by itself, as long as its parent's and in the same direction, so that legs reach the
  // ground rather than stopping at the last joint.
  std::vector<std::uint8_t> has_child(rig.bones.size(), 0);
  for (const Bone& bone : rig.bones) {
    if (bone.parent) has_child[*bone.parent] = 1;
  }
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    const Bone& bone = rig.bones[i];
    if (!bone.parent || has_child[i] != 0) continue;
    const Vec3 from = rig.rest[i];
    const Vec3 d = from - rig.rest[*bone.parent];
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f) continue;
    b.box(from, from + d, across, across, static_cast<std::uint16_t>(i), kShirt);
  }
  return finish_model(std::move(b), rig);
}

ov_assets::model::Model box_model(const Rig& rig, std::span<const PartBox> boxes) {
  Builder b;
  b.mesh.joints.emplace();
  b.mesh.weights.emplace();
  for (const PartBox& box : boxes) b.box(box.from, box.to, box.across, box.deep, box.bone, box.part);
  return finish_model(std::move(b), rig);
}

palette::SkinModel mannequin_skin(const Rig& rig) {
  palette::SkinModel skin;
  skin.joints.resize(rig.bones.size());
  std::iota(skin.joints.begin(), skin.joints.end(), std::uint16_t{0});
  skin.hands.sides[0].state = palette::kSideAbsent;
  skin.hands.sides[1].state = palette::kSideAbsent;
  return skin;
}

}  // namespace ov_anim::box_figures
