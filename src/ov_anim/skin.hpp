// This file defines figure skinning: `palette::SkinModel`, the skinning data of one figure model (which rig
// bone drives each joint, the lean joints, the two hands' curl frames), `palette::skin`, which turns a solved
// humanoid skeleton into that model's palette with the fingers curled by each hand's grip and the lean joints
// bent by the figure's motion lean, and `palette::check_skin_model`, which a presenter runs once on a model it
// loaded: skin models come from model files, and a bad file must be refused, not stop the game.
//
// `skin` runs for every drawn figure every frame; it writes the palette in place and allocates nothing. It
// checks its index ranges once per call and stops the program on a model that `check_skin_model` refuses.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/pose.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_anim::palette {

// One lean joint of a skin model.
struct LeanJoint {
  std::uint16_t joint = 0;  // palette entry
  std::uint8_t kind = 1;    // 1, 2 or 3: the lean's share 0.3, 0.65, 1.0 (0 reads as 1, above 3 as 3)
};

// The skinning data of one figure model.
struct SkinModel {
  std::vector<std::uint16_t> joints;  // for each joint of the model (palette entry), the rig bone driving it
  std::vector<LeanJoint> leans;
  // The two hands, left then right. Side state 1 curls; 2 the model has no such hand; other values a hand
  // present but not computed, which does not curl. The four side bones are the curl joints (palette entries),
  // whose rig rest positions are the pivots; the directions are the curl axes of joints 0 and 1 (a) and 2 and 3
  // (b); with the presence bit set the surface point is the grip point, where a held item's grip sits.
  SideFrames hands;
};

// Refuses a skin model whose indices run past the rig of `rig_bones` bones or past its own palette: a joint
// naming a bone the rig lacks, a lean naming a joint the model lacks, a curling hand whose curl joint lies past
// the palette or whose bone lies past the rig. The error is one line of text naming the entry.
std::expected<void, std::string> check_skin_model(const SkinModel& skin, std::size_t rig_bones);

// Fills `palette` (one entry per joint of `skin`): the plain palette of `matrices` (with `fit` as its extra
// matrices), then each hand of state 1 curled by its grip (grips[0] left, grips[1] right; 0 to 1): joints 0 and
// 1 turn by 1.3·g and 1.3·g + 1.55·g about axis a, joints 2 and 3 by 0.52·g and 0.52·g + 0.7·g about axis b,
// each about its pivot; then each lean joint rebuilt from the model pose with the lean Rz(roll·w) ⊗
// Rx(−pitch·w) turned in the bone's frame (w the kind's share), dropping any curl. Grips (0, 0) with pitch and
// roll 0 give exactly the palette of `matrices`.
void skin(std::span<const Vec3> rest, const ModelPose& model, std::optional<std::span<const Mat4>> fit,
          const SkinModel& skin, float pitch, float roll, std::array<float, 2> grips, std::span<Mat4> palette);

// Fills `palette` (one entry per joint of `clip_on`), the palette of a model carried on a figure's skeleton:
// the plain palette of `matrices` with the clip-on's own `fit`, nothing curled or leaned. When the figure's
// `body` has a right hand (state not 2) with its grip point, that point, carried through the body's fit of
// bone 14 (`handR`) when there is one, gives the offset right_grip × (point − rest of bone 15), and every joint
// driven by bone 15 (`propR`) becomes [R·s | p − R·s·rest₁₅ + R·s·offset] of that bone's model pose (times the
// clip-on's fit of bone 15): the held item's grip comes into the palm as the hand closes. Lists too short for
// bones 14 and 15 are a broken invariant.
void clip_on_palette(std::span<const Vec3> rest, const ModelPose& model,
                     std::optional<std::span<const Mat4>> body_fit, const SkinModel& body,
                     std::optional<std::span<const Mat4>> fit, const SkinModel& clip_on, float right_grip,
                     std::span<Mat4> palette);

}  // namespace ov_anim::palette
