// This file defines the held gear of a knight drawn in the world (`push_held_gear`): the bow in the left hand,
// with an arrow on its string while it is drawn, and the staff in the right, each hung from a hand bone of the
// knight's figure pushed this frame and appended as rigid figures of its gear model. With s = sqrt(height /
// 1.8) and g the grip offset (present/figures/presenter.hpp's `HeldGear`), an item is placed by
//
//   M = the hand bone's world frame × translation (0, o − g, −0.02 s) × rotation about x × scale k
//
//   item   when             hand bone    o          rotation about x   k
//   bow    bow state not 0  11 (handL)   −0.02 s    −90°               1.3 s
//   staff  staff flag 1     14 (handR)   −0.01 s    −0.6 rad           s
//
// The bow's seven parts (`ov_anim::viewmodel::matrices`) bend by the draw with the string held at the grip:
// while the bow is drawn (draw above 0) the right hand's grip, the point (0, −g, 0) of bone 14 carried into
// the bow's space by M's inverse, else the string's rest point (0, 0.075, 0.18758). The arrow lies on the
// string at the grip only while the bow is being drawn (state 1, draw above 0), its origin at the grip and
// turned about the bow's y by θ = atan2(0.03, grip z). The staff is two parts, the second 0.865 up the first's
// y axis. The bow and the arrow wear the knight's bow look (the string halves, part 5, none); the staff none.
//
// An item whose hand bone the figure lacks, or whose bone has no world frame, is left out, and so is a record
// whose model is not loaded (its sheet none). Every record takes the figure's motion key and shadow-only byte.
// Main thread.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_render/face/figures.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_app::figures::held_gear {

inline constexpr std::uint16_t kBowHand = 11;                      // handL of the knight's rig
inline constexpr std::uint16_t kStaffHand = 14;                    // handR
inline constexpr ov_anim::Vec3 kRestGrip{0.0f, 0.075f, 0.18758f};  // the string at rest, in the bow's space
inline constexpr float kStaffTop = 0.865f;      // the staff's second part up the first's y axis, in its space
inline constexpr std::uint8_t kStringPart = 5;  // the bow part drawn without a look

// The sheets of the held gear models this frame (the registry's slots); none: not loaded.
struct GearSheets {
  std::optional<std::uint32_t> bow;
  std::optional<std::uint32_t> arrow;
  std::optional<std::uint32_t> staff;
};

// The knight's figure the gear hangs from: its index in this frame's figures, the rig bone each of its bone
// rows drives (a hand bone's row is its position in the list), its motion key and its shadow-only byte.
struct Holder {
  std::uint32_t figure = 0;
  std::span<const std::uint16_t> bone_ids;
  std::uint32_t key = 0;
  std::uint8_t shadow_only = 0;
};

// An animation matrix as a figure's four columns (both column-major), and back.
ov_render::figures::Columns columns_of(const ov_anim::Mat4& m);
ov_anim::Mat4 mat_of(const ov_render::figures::Columns& c);

// The world frame of rig bone `bone` of the holder's figure, none when its list lacks the bone or the frame
// has no matrix for it.
std::optional<ov_anim::Mat4> hand_frame(const ov_render::figures::FigureFrame& frame, const Holder& holder,
                                        std::uint16_t bone);

// Appends the held gear's records after the holder's figure; returns how many. `bow_look` is the bow's and
// the arrow's look (none: no look rows).
std::size_t push_held_gear(ov_render::figures::FigureFrame& frame, const figures::HeldGear& held, const Holder& holder,
                           const GearSheets& sheets, const ov_render::figures::FigureLook* bow_look);

}  // namespace ov_app::figures::held_gear
