#include "ov_anim/horse_rig.hpp"

#include "ov_anim/quadruped_math.hpp"

#include <cmath>
#include <optional>
#include <string_view>

namespace ov_anim::horse_rig {

namespace {
using std::string_view_literals::operator""sv;
constexpr std::optional<std::string_view> kNone = std::nullopt;
}  // namespace

const std::array<BoneDef, kBones> bone_defs = {{
    {"chest", kNone, {0, 0, 0}},
    {"croup", "chest"sv, {0, 1.36f, 0.28f}},
    {"neck1", "chest"sv, {0, 1.5143f, -0.441f}},
    {"neck2", "neck1"sv, {0, 0.5f, -0.3f}},
    {"head", "neck2"sv, {0, 0.45f, 0.02f}},
    {"earL", "head"sv, {-0.07f, 0.11f, 0.05f}},
    {"earR", "head"sv, {0.07f, 0.11f, 0.05f}},
    {"mane1", "neck1"sv, {0.05f, 0.2f, -0.06f}},
    {"mane2", "neck2"sv, {0.05f, 0.03f, 0.185f}},
    {"mane3", "neck2"sv, {0.05f, 0.3f, 0.15f}},
    {"tail1", "croup"sv, {0, 0.02f, 0.56f}},
    {"tail2", "tail1"sv, {0, -0.3f, 0.03f}},
    {"tail3", "tail2"sv, {0, -0.3f, 0}},
    {"scapL", "chest"sv, {-0.17f, 1.42f, -0.48f}},
    {"humL", "scapL"sv, {0, -0.38f, 0}},
    {"armL", "humL"sv, {0, -0.32f, 0}},
    {"cannonFL", "armL"sv, {0, -0.43f, 0}},
    {"pasternFL", "cannonFL"sv, {0, -0.28f, 0}},
    {"hoofFL", "pasternFL"sv, {0, -0.13f, 0}},
    {"scapR", "chest"sv, {0.17f, 1.42f, -0.48f}},
    {"humR", "scapR"sv, {0, -0.38f, 0}},
    {"armR", "humR"sv, {0, -0.32f, 0}},
    {"cannonFR", "armR"sv, {0, -0.43f, 0}},
    {"pasternFR", "cannonFR"sv, {0, -0.28f, 0}},
    {"hoofFR", "pasternFR"sv, {0, -0.13f, 0}},
    {"femL", "croup"sv, {-0.17f, -0.16f, 0.28f}},
    {"tibL", "femL"sv, {0, -0.36f, 0}},
    {"cannonHL", "tibL"sv, {0, -0.48f, 0}},
    {"pasternHL", "cannonHL"sv, {0, -0.38f, 0}},
    {"hoofHL", "pasternHL"sv, {0, -0.13f, 0}},
    {"femR", "croup"sv, {0.17f, -0.16f, 0.28f}},
    {"tibR", "femR"sv, {0, -0.36f, 0}},
    {"cannonHR", "tibR"sv, {0, -0.48f, 0}},
    {"pasternHR", "cannonHR"sv, {0, -0.38f, 0}},
    {"hoofHR", "pasternHR"sv, {0, -0.13f, 0}},
}};

Rig build_rig() { return Rig(bone_defs); }

Quat rotation_of_triple(Vec3 a) {
  const float sx = sin_f32(0.5f * a.x);
  const float cx = cos_f32(0.5f * a.x);
  const float sy = sin_f32(0.5f * a.y);
  const float cy = cos_f32(0.5f * a.y);
  const float sz = sin_f32(0.5f * a.z);
  const float cz = cos_f32(0.5f * a.z);
  return {cy * cz * sx - sy * sz * cx, sy * cx * cz + cy * sx * sz, cy * sz * cx - sy * cz * sx,
          sy * sx * sz + cy * cx * cz};
}

HorseAnim::HorseAnim(float seed)
    : motion(seed, false), pose(Pose::identity(kBones)), model(ModelPose::with_bones(kBones)) {}

namespace {

void write_pose(Pose& pose, const QuadrupedMotion& motion) {
  for (std::size_t i = 0; i < kBones; ++i) pose.rotations.at(i) = rotation_of_triple(motion.angles[i]);
  pose.offsets.at(0) = motion.angles[35];
}

}  // namespace

HorseRig HorseRig::make() {
  HorseRig out;
  out.rig = build_rig();
  QuadrupedMotion motion(0.0f, true);
  const horse_motion::MotionInput input{};
  for (int i = 0; i < 240; ++i) horse_motion::step(motion, 1.0f / 60.0f, input);
  Pose pose = Pose::identity(kBones);
  write_pose(pose, motion);
  ModelPose model = ModelPose::with_bones(kBones);
  Rig::solve(model, out.rig.bones, pose, 0);
  out.inverse_bind.reserve(kBones);
  for (std::size_t i = 0; i < kBones; ++i) {
    const Mat4 bone = rotation_scale_translation(model.rotations[i], 1.0f, model.positions[i]);
    out.inverse_bind.push_back(multiply(translation(out.rig.rest[i]), quadruped::inverse(bone)));
  }
  return out;
}

void HorseRig::animate(HorseAnim& anim, std::span<const Bone> bones, float dt, const HorseFrame& frame,
                       const GroundQuery* ground) {
  using quadruped::finite_or;
  // One bad frame of a replica must not poison the springs: a position component that is not finite keeps
  // the last finite one, other values that are not finite read as 0.
  anim.position = {finite_or(frame.position.x, anim.position.x), finite_or(frame.position.y, anim.position.y),
                   finite_or(frame.position.z, anim.position.z)};
  anim.heading = finite_or(frame.heading, 0.0f);
  const horse_motion::MotionInput input{ground,
                                        anim.position,
                                        anim.heading,
                                        finite_or(frame.speed, 0.0f),
                                        frame.activity == 1,
                                        frame.on_ground == 0,
                                        frame.swimming != 0};
  horse_motion::step(anim.motion, dt > 0.0f && std::isfinite(dt) ? dt : 0.0f, input);
  write_pose(anim.pose, anim.motion);
  Rig::solve(anim.model, bones, anim.pose, 0);
}

}  // namespace ov_anim::horse_rig
