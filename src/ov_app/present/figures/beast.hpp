// This file defines the binding of a skinned four-legged model to the 14 parts of the beast rig
// (`ov_anim::beast`): `bind_beast_rig` turns the model's skin joint names and the kind's 14 rest transforms into
// a `BeastBinding` (per skin joint the part it follows rigidly, or, for "neckBase" and "headBase", the two parts
// whose bend it half follows about its rest point; and each part's inverse rest transform). The binding is made
// once per model and creature; each frame `ov_anim::beast::pose` turns it and the beast's part transforms into
// the model's palette. The wolves and bears of the figures presenter use it, as will the carts' ox and the farm
// animals. Pure; main thread.
#pragma once

#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::figures {

// The binding: `fit` holds each part's inverse rest transform, `bindings` one joint per skin joint in skin
// order (`Rigid`: a part; `Between`: a half-way joint at its rest point, on part `from`, half following `to`).
using BeastBinding = ov_anim::beast::BeastFit;
using BeastJoint = ov_anim::beast::JointBinding;

// One skin joint name: a part name of `ov_anim::beast::BONE_NAMES`, "neckBase" (at the neck's rest point,
// trunk to neck) or "headBase" (at the head's, neck to head); any other name, compared whole and
// case-sensitively, gives "joint {name} is not a beast part".
std::expected<BeastJoint, std::string> beast_joint(std::string_view name, const ov_anim::beast::BeastBones& rest);

// Every name in order, then the 14 inverses; the first name that is not a beast part is the error.
std::expected<BeastBinding, std::string> bind_beast_rig(std::span<const std::string> joint_names,
                                                        const ov_anim::beast::BeastBones& rest);

}  // namespace ov_app::figures
