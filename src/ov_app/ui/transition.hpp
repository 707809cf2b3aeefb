// This file defines the cross-fade between two screens and the normal entry for drawing a tree. A screen
// change arms the tree's `UiTransition` (`arm`); for the next 0.22 s the outgoing screen, kept as a snapshot
// of the quads it drew in the arming frame, fades out by 0.7 of that time while the new one fades in, and the
// full-screen backdrop (dim box and vignette) is blended from the old root's style to the new one's. Without a
// running transition `draw_transition` draws the root with its own backdrop and the tooltip.
#pragma once

#include "ov_app/ui/tree.hpp"
#include "ov_render/face/overlay.hpp"

#include <cstdint>

namespace ov_app::ui::transition {

inline constexpr float kDuration = 0.22f;
// The outgoing screen is gone after this share of the duration.
inline constexpr float kOutgoingShare = 0.7f;

// Starts a transition at the tree's current `clock`; the next drawing captures the outgoing screen.
void arm(tree::UiTree& tree);

// The backdrop style of the tree's root: node 0's when it is a `Box`, else 0.
std::uint8_t root_backdrop_style(const tree::UiTree& tree);

// Draws the tree for this frame, with the transition while one runs.
void draw_transition(tree::UiTree& tree, ov_render::overlay::QuadList& list, float pixel_scale);

}  // namespace ov_app::ui::transition
