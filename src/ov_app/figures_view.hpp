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
// Kicks decay by e^(−12 dt), the recoil and shake by e^(−10 dt). Main thread.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/view/entity_view.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_app::figures {

// The view model's state between frames.
struct ViewModelState {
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

}  // namespace ov_app::figures
