// This file defines how every skinned human figure is assembled: the body of a looks record
// (`figure_params_from_looks`: the body measures the humanoid and gear rigs are built from, the fit scales
// against the two reference bodies, the kin's motion factors), the binding of a model's skin joints to the bones
// of the rig that animates it (`build_figure`), the fit palettes that carry a model made for a reference body
// (`ov_anim::bodies`) onto this body (`fit_to_reference`, `dress_figure`), the skin tone and hair colour tables,
// and the knight kit's weapon group (`sword_group`).
//
// A presenter calls, in order: `figure_params_from_looks`; `ov_anim::gear_stow_rig` (or `humanoid_rig`) of the
// body; the fits; per model, once it is loaded, `ov_app::models::model_joint_names` and `build_figure`; then
// every frame it solves the rig and skins each model through its binding (`ov_anim::palette::skin`). All of it is
// pure except `sword_group`, which is found once per run. Main thread.
#pragma once

#include "ov_anim/humanoid.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/rig.hpp"
#include "ov_anim/skin.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::figures {

// The body's twenty measures, in metres, in the humanoid rig's order.
using BodyShape = ov_anim::BodyProportions;
// Length scale, head scale, limb girth and body girth against a reference body.
using FitScales = ov_anim::palette::FitScales;
// The kin's four motion factors, handed unchanged to the knight's animation.
using KinMotion = std::array<float, 4>;

// The looks bytes figure assembly reads: flag (unread), kin, form, build and height step.
using BodyLooks = std::array<std::uint8_t, 5>;

// What a looks record makes of a body.
struct FigureParams {
  BodyShape shape;
  FitScales broader;        // against the broader reference body
  KinMotion motion{};
  FitScales slighter;       // against the slighter reference body (the broader length scale when not slighter)
  std::uint8_t slighter_flag = 0;  // form 1
};

// The body of looks bytes 0 to 4: kin above 2 reads as 2, build above 3 as 3, height step above 7 as 7; form 1
// is the slighter body, any other non-zero form takes the slighter form row but the broader body.
FigureParams figure_params_from_looks(BodyLooks looks);

// The cache key of a body: kin | form << 4 | build << 8 | height step << 12, the bytes as they are.
std::uint32_t body_key(BodyLooks looks);

// Packed 0xRRGGBB colours by looks byte 5 (above 11 reads as 11) and looks byte 10 (above 13 as 13).
std::uint32_t skin_tone(std::uint8_t index);
std::uint32_t hair_colour(std::uint8_t index);

// One hair joint: its skin joint index and variant 1, 2 or 3.
struct HairJoint {
  std::uint16_t joint = 0;
  std::uint8_t variant = 0;
  friend bool operator==(const HairJoint&, const HairJoint&) = default;
};

// A model bound to a rig. `skin.joints` is the rig bone of each skin joint, in joint order; `skin.hands`
// holds the left hand, then the right: state 0 with its four joints (fingers, fingers2, thumb, thumb2) when all
// four were found, the grip not yet computed (`ov_anim::palette::side_frames` computes it), else state 2, which
// the skinning skips.
struct FigureBinding {
  ov_anim::palette::SkinModel skin;
  std::vector<HairJoint> hair;
};

// Binds each of `joint_names` to a bone of `bones` (the rig's names in rig order): a finger stem with its side
// letter ("fingersL") to "handL" or "handR", "hair1" to "hair3" to "head", any other name to the bone of exactly
// that name, always the first such bone. The first name that finds no bone ends the walk with "the rig has no
// {hand bone} for {name}", "the rig has no head for {name}" or "the rig has no bone {name}".
std::expected<FigureBinding, std::string> build_figure(std::span<const std::string_view> bones,
                                                       std::span<const std::string> joint_names);
// The same over a built rig's bones.
std::expected<FigureBinding, std::string> build_figure(const ov_anim::Rig& rig, std::span<const std::string> joint_names);

// The fit palette (one matrix per bone of `rig`, a gear rig of the figure's own body) of a model made on the
// broader reference body, with the broader fit scales.
std::vector<ov_anim::Mat4> fit_to_reference(const ov_anim::Rig& rig, const FigureParams& params);
// The fit of the body model the figure wears: the slighter reference body and scales for a slighter figure,
// else exactly `fit_to_reference`.
std::vector<ov_anim::Mat4> dress_figure(const ov_anim::Rig& rig, const FigureParams& params);

// The knight kit's weapon group: the group of its part "swordBlade", found once per run (a kit without one
// stops the program with "the knight has a sword").
std::uint32_t sword_group();

// The knight kit's sheet parts (one a group of its part table) drawn over the dressed body: its clothes, plate
// and helmets (groups 2 to 4) and its weapon group. The face and hair (groups 0 and 1) are the body's. The
// kit's paint chooses among the parts of these groups (its shown parts: the armour of the gear's tier, the
// helmet when the looks show it), so drawing the weapon group alone would leave every knight unarmoured.
std::uint64_t worn_kit_parts();

}  // namespace ov_app::figures
