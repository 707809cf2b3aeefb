/*
 * Matches a model's joint names to the parts of the beast rig and inverts the rig's rest pose, so
 * that a pose solved for the parts can be carried over to the joints.
 */
#include "ov_app/present/figures/beast.hpp"

#include "ov_anim/quadruped_math.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_app::figures {

namespace {

// The matrix's translation: the part's origin in the rest pose.
ov_anim::Vec3 rest_point(const ov_anim::Mat4& m) { return {m[12], m[13], m[14]}; }

}  // namespace

std::expected<BeastJoint, std::string> beast_joint(std::string_view name, const ov_anim::beast::BeastBones& rest) {
  const auto& names = ov_anim::beast::BONE_NAMES;
  if (const auto it = std::find(names.begin(), names.end(), name); it != names.end()) {
    return ov_anim::beast::Rigid{static_cast<std::uint8_t>(it - names.begin())};
  }
  // An in-between joint sits at the rest origin of the later part of its pair: neckBase at part
  // 1's, between parts 0 and 1.
  if (name == "neckBase") return ov_anim::beast::Between{rest_point(rest[1]), 0, 1};
  if (name == "headBase") return ov_anim::beast::Between{rest_point(rest[2]), 1, 2};
  return std::unexpected(fmt::format("joint {} is not a beast part", name));
}

std::expected<BeastBinding, std::string> bind_beast_rig(std::span<const std::string> joint_names,
                                                        const ov_anim::beast::BeastBones& rest) {
  BeastBinding out;
  out.bindings.reserve(std::max<std::size_t>(joint_names.size(), 4));
  for (const std::string& name : joint_names) {
    std::expected<BeastJoint, std::string> joint = beast_joint(name, rest);
    // One unknown name fails the whole binding; no partial result is returned.
    if (!joint) return std::unexpected(std::move(joint.error()));
    // Entry k belongs to joint k.
    out.bindings.push_back(*joint);
  }
  // Filled for every part, even those no joint names.
  for (std::size_t k = 0; k < ov_anim::beast::kBeastBones; ++k) out.fit[k] = ov_anim::quadruped::inverse(rest[k]);
  return out;
}

}  // namespace ov_app::figures
