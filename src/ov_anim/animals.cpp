/*
 * Computes the deer's rest pose as one model matrix per part, chained parent to child, and keeps
 * the inverses of those matrices in one shared array.
 */
#include "ov_anim/animals.hpp"

#include "ov_anim/quadruped_math.hpp"

namespace ov_anim::animals {

const std::array<DeerPart, kDeerParts> DEER_PARTS = {{
    {"body", std::nullopt, {0, 0.86f, 0}, 0.0f},
    {"neck", 0, {0, 0.12f, -0.42f}, -0.5f},
    {"head", 1, {0, 0.63f, 0}, 0.45f},
    {"antlers", 2, {0, 0.09f, 0}, 0.0f},
    {"legFL", 0, {-0.11f, -0.12f, -0.36f}, 0.0f},
    {"legFR", 0, {0.11f, -0.12f, -0.36f}, 0.0f},
    {"legHL", 0, {-0.11f, -0.1f, 0.36f}, 0.0f},
    {"legHR", 0, {0.11f, -0.1f, 0.36f}, 0.0f},
    {"tail", 0, {0, 0.12f, 0.52f}, 0.0f},
}};

std::array<Mat4, kDeerParts> deer_rest_models() {
  std::array<Mat4, kDeerParts> models{};
  for (std::size_t i = 0; i < kDeerParts; ++i) {
    const DeerPart& p = DEER_PARTS[i];
    const float a = p.rotation;
    const Quat q{sin_f32(0.5f * a), 0.0f, 0.0f, cos_f32(0.5f * a)};
    const Mat4 local = rotation_scale_translation(q, 1.0f, p.offset);
    // A part reads its parent's finished matrix, so a parent must stand before its children in
    // `DEER_PARTS`. The antlers chain body, neck and head: the neck joint lies at y 0.98, its −0.5
    // rad tilt puts the head near (0, 1.53, −0.72), and the antlers end near y 1.62.
    models[i] = p.parent ? multiply(models[*p.parent], local) : local;
  }
  return models;
}

const std::array<Mat4, kDeerParts>& rest_pose_once() {
  // A function-local static: the first caller builds it, concurrent first callers wait. Never destroyed, so a
  // job still reading it at exit finds it whole.
  static const std::array<Mat4, kDeerParts>& rest = *[] {
    auto* out = new std::array<Mat4, kDeerParts>();
    const std::array<Mat4, kDeerParts> models = deer_rest_models();
    for (std::size_t i = 0; i < kDeerParts; ++i) (*out)[i] = quadruped::inverse(models[i]);
    return out;
  }();
  return rest;
}

}  // namespace ov_anim::animals
