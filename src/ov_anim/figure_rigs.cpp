#include "ov_anim/figure_rigs.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_anim::figure_rigs {

const Rig& skeleton_rig() {
  static constexpr std::array<BoneDef, 13> kBones{{
      {"body", std::nullopt, {0.0f, 0.0f, 0.0f}, 0},
      {"hips", "body", {0.0f, 0.95f, 0.0f}, 0},
      {"spine", "hips", {0.0f, 0.04f, 0.0f}, 0},
      {"head", "spine", {0.0f, 0.62f, 0.0f}, 0},
      {"jaw", "head", {0.0f, 0.06f, 0.02f}, 0},
      {"shoulderL", "spine", {-0.23f, 0.55f, 0.02f}, 0},
      {"shoulderR", "spine", {0.23f, 0.55f, 0.02f}, 0},
      {"elbowL", "shoulderL", {0.0f, -0.3f, 0.0f}, 0},
      {"elbowR", "shoulderR", {0.0f, -0.3f, 0.0f}, 0},
      {"thighL", "hips", {-0.11f, -0.04f, 0.0f}, 0},
      {"thighR", "hips", {0.11f, -0.04f, 0.0f}, 0},
      {"kneeL", "thighL", {0.0f, -0.42f, 0.0f}, 0},
      {"kneeR", "thighR", {0.0f, -0.42f, 0.0f}, 0},
  }};
  static const Rig& rig = *new Rig(kBones);
  return rig;
}

Rig beast_stand_in_rig(std::uint8_t kind) {
  const beast::BeastBones rest = beast::Beast::rest_pose(kind);
  // Trunk, neck, head, ears, tail, upper legs, lower legs: each part's parent.
  constexpr std::array<int, 14> kParents{-1, 0, 1, 2, 2, 0, 0, 0, 0, 0, 6, 7, 8, 9};
  std::vector<BoneDef> defs;
  for (std::size_t k = 0; k < kParents.size(); ++k) {
    const Vec3 at{rest[k][12], rest[k][13], rest[k][14]};
    Vec3 offset = at;
    std::optional<std::string_view> parent;
    if (kParents[k] >= 0) {
      const auto& p = rest[static_cast<std::size_t>(kParents[k])];
      // Rest positions share one origin, so subtracting the parent's leaves the offset: a part at
      // y 0.9 on a parent at 0.6 gets 0.3. Only positions are used; the parent's rotation is not
      // undone.
      offset = {at.x - p[12], at.y - p[13], at.z - p[14]};
      parent = beast::BONE_NAMES[static_cast<std::size_t>(kParents[k])];
    }
    defs.push_back({beast::BONE_NAMES[k], parent, offset, 0});
  }
  return Rig(defs);
}

Rig wild_stand_in_rig(std::uint8_t kind) {
  const std::span<const animal_kinds::PartSlot> layout = animal_kinds::wild_layout(kind);
  std::vector<BoneDef> defs;
  for (const animal_kinds::PartSlot& slot : layout) {
    std::optional<std::string_view> parent;
    // The parent is an index into the same layout, and the test only asks whether there is one, so
    // slot 0 counts as a parent.
    if (slot.parent) parent = layout[*slot.parent].name;
    defs.push_back({slot.name, parent, slot.pivot, 0});
  }
  return Rig(defs);
}

}  // namespace ov_anim::figure_rigs
