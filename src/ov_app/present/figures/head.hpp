// This file defines where the HUD finds a speaker's or a knight's head: `figure_head` over the knights' figures
// (`FigureHeads`, which the figures presenter keeps beside its figures: its last render origin and, by
// simulation id, each knight's solved pose with its place and heading, or a beast), `posed_head`, which
// `person_head` (people/town_figures.hpp) shares for the town's crowd figures, and `view_head`, the fallback
// from a simulation view (1.55 m above its feet, 0.75 m in a boat). A posed figure's head is bone 5 of its rig
// (the humanoid's "head"), turned by its heading and set at its place relative to the render origin.
//
// `read_figure_heads` fills the heads from the presenter's figures once a frame, after the presenter's step.
//
// Main thread.
#pragma once

#include "ov_anim/math.hpp"
#include "ov_anim/pose.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace ov_app::figures {

struct Figures;

inline constexpr std::size_t kHeadBone = 5;
inline constexpr double kViewHeadHeight = 1.55;    // above a view's position
inline constexpr double kAboardHeadHeight = 0.75;  // instead, while the being sits in a boat

// One drawn knight as the head lookup reads it; `pose` is borrowed from the figure for the frame.
struct KnightHead {
  const ov_anim::ModelPose* pose = nullptr;
  ov_anim::Vec3 position{};  // relative to the figures' render origin
  float heading = 0.0f;      // radians, 0 faces −z
};

// The figures presenter's heads: a knight's pose, or none for a beast with the id.
struct FigureHeads {
  std::optional<std::array<double, 3>> origin;  // none until the figures have seen a render origin
  std::unordered_map<std::uint32_t, std::optional<KnightHead>> by_id;
};

// Refills `heads` from the presenter's `figures`: its render origin, each knight that has been posed (the
// entry borrows the figure's pose until the figures' next step) and each beast as none. A knight not yet posed
// gets no entry, so its head falls back to its view.
void read_figure_heads(const Figures& figures, FigureHeads& heads);

// The head of a posed figure, world metres: bone 5 of `pose` turned about the vertical by `heading`, plus
// `position`, plus `origin`. Fewer than six bones is a broken invariant.
std::array<double, 3> posed_head(const ov_anim::ModelPose& pose, ov_anim::Vec3 position, float heading,
                                 const std::array<double, 3>& origin);

// The head of the knight figure of `id`: none without figures, without the id, for a beast or before the
// figures have a render origin.
std::optional<std::array<double, 3>> figure_head(const FigureHeads* figures, std::uint32_t id);

// A view's head: its position raised by 1.55 m, or 0.75 m aboard.
std::array<double, 3> view_head(const ov_sim::view::EntityView& view);

}  // namespace ov_app::figures
