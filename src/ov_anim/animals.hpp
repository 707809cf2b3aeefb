// This file holds the deer, the one skinned wild animal: nine rigid parts, each moving one piece of its model,
// and `rest_pose_once`, the inverse of each part's rest model matrix, built on first use (concurrent first
// readers wait for that one build) and shared, never changed, for the rest of the run.
#pragma once

#include "ov_anim/math.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ov_anim::animals {

struct DeerPart {
  std::string_view name;  // also the model's joint name
  std::optional<std::size_t> parent;
  Vec3 offset;     // from the parent's joint, in the parent's frame
  float rotation;  // rest rotation about x (positive turns −z toward +y)
};

inline constexpr std::size_t kDeerParts = 9;
extern const std::array<DeerPart, kDeerParts> DEER_PARTS;

// The rest model matrix of each part, in part order.
std::array<Mat4, kDeerParts> deer_rest_models();
// The inverse of each part's rest model matrix, built once.
const std::array<Mat4, kDeerParts>& rest_pose_once();

}  // namespace ov_anim::animals
