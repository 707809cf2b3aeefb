// This file defines the first-person view model's state in the figures presenter: what the player sees of their
// own hands and gear when the camera looks through their eyes. Each frame `step_view_model` reads the player's
// view and this frame's events: kicks from the player's own blows, guards, hurts and landings, a recoil from a
// refused cast and a loosed arrow (with a shake), the sprint blend, the camera's root transform, and whether the
// view model is shown at all. `ov_anim::viewmodel` builds the hand and gear parts from it.
//
//   event (kind)            kick
//   swing met a wall (4)    K0..K2 = 0.03 s, 0.04 s, 0.07 s; s = 1.2 with its code set, else 0.8
//   no mana (7)             recoil (0, −0.03, 0.03, 0.45)
//   arrow loosed (14)       shake (0.01, 0.03x + 0.02, 0.01x + 0.006, 0, 0), recoil (−0.04x − 0.03, 0, 0, 0); x its power
//   blocked (16)            K3..K5 = 0.03, 0.025, 0.1
//   parried (17)            K3..K5 = 0.02, 0.03, −0.16
//   guard broken (18)       K3..K5 = 0.054, 0.045, 0.18
//   hurt (19)               K0..K5 = 0.03, −0.05, 0.05, −0.03, −0.05, 0.05
//   landed (28)             K1 and K4 lowered by 0.06 × min(0.125 × speed, 1) each
//
// Kicks decay by e^(−12 dt), the recoil and shake by e^(−10 dt).
//
// `place_view_model` then lays out the pieces the frame sync draws, each a rigid part of one of the six gear
// models in camera space (x right, y up, looking down −z): the sword in the right hand and the shield on the
// left (held code 6), the bow in the left hand with the right at its string (7), or a staff in the right hand
// (0 to 5). The left hand is the right one mirrored. The pieces bob with the walk and take the kicks.
// Main thread.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/viewmodel.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/view/entity_view.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_app::figures {

// The gear models of the view model, by gear index.
inline constexpr std::array<std::string_view, 6> kGearModels{"gear/hand", "gear/sword", "gear/shield",
                                                             "gear/bow",  "gear/arrow", "gear/staff"};

// One rigid piece of the view model: its transform in camera space, the model part it shows (1 << part), its
// tint set and its gear model.
struct ViewPiece {
  ov_anim::Mat4 transform = ov_anim::kIdentityMatrix;
  std::uint8_t part = 0;
  std::uint8_t tint = 0;
  std::uint8_t gear = 0;
};

// The view model's state between frames.
struct ViewModelState {
  ov_anim::viewmodel::ViewModel model;  // the hands' looks and tint sets, built on the first placing
  std::vector<ViewPiece> pieces;        // this frame's, in drawing order
  std::vector<ov_anim::viewmodel::PartInstance> hand_parts;  // scratch
  std::array<float, 6> kicks{};
  std::array<float, 4> recoil{};
  std::array<float, 5> shake{};
  float sprint = 0.0f;  // the sprint blend, 0..1
  float clock = 0.0f;
  ov_anim::Mat4 root = ov_anim::kIdentityMatrix;  // the camera's pose relative to the render origin
  std::uint8_t last_act = 0;
  std::uint8_t shown = 0;
};

// The kicks of this frame's events that name `player`.
void view_model_events(ViewModelState& state, std::span<const ov_sim::events::Event> events, std::uint32_t player);

// Whether the player sprints: gait byte 1 (the sprint flag), no act, faster than 6.0 m/s, and no guard.
bool sprints(const ov_sim::view::EntityView& player);

// What hides the view model this frame.
struct ViewModelFlags {
  bool player_hidden = false;
  std::uint8_t own_figure_mode = 0;  // nonzero: the camera is outside the player
};

// One frame: decay, this frame's events, the sprint blend, the root from the camera (`camera` relative to the
// render origin, `yaw` and `pitch`), and the shown flag (off while hidden, outside the player, or in acts 11 to
// 13).
void step_view_model(ViewModelState& state, const ov_sim::view::EntityView& player,
                     std::span<const ov_sim::events::Event> events, float dt, ov_anim::Vec3 camera, float yaw,
                     float pitch, const ViewModelFlags& flags);

// Lays out this frame's pieces for the held code (as the knight's animation takes it: 0..5 a staff, 6 sword and
// shield, 7 the bow) at walking speed `speed` (m/s); none while the view model is not shown.
void place_view_model(ViewModelState& state, std::uint8_t held, float speed);

}  // namespace ov_app::figures
