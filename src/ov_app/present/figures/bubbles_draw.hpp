// This file defines the drawing of the speech bubbles, `draw_bubbles`, the first piece of the HUD's frame
// step: every bubble in use is placed over its speaker's head, faded by the line of sight (kept in the slot's
// `visibility`), by its distance and by its age, stacked clear of nearer bubbles, and appended to the overlay
// as a rounded box with a stepped tail and its centred lines.
//
// The heads come through `SpeakerHeads`, which the frame step answers from the town's figures (a person's
// bubble) and from the knights' figures or the simulation's views (a player's bubble); a test answers with
// fixed points. Lengths are metres, the layout is in HUD units (× `pixel_scale` into pixels).
//
//   bubbles::draw_bubbles(bubbles, {.view = view, .pixel_scale = p, .width = W, .left_out = player}, heads,
//                         world, open_doors, overlay, scratch);
//
// Main thread.
#pragma once

#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_sim/ground.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::bubbles {

inline constexpr double kAnchorRaise = 0.36;  // above the head
inline constexpr double kFarLimit = 36.0;     // no bubble beyond; the distance fade runs over the last 6 m
inline constexpr double kFadeBand = 6.0;
inline constexpr float kSightRate = 1.0f / 0.15f;  // visibility per second
inline constexpr double kClearSight = 0.999;       // the fraction of the sight line that must be clear
inline constexpr float kFadeIn = 0.2f;
inline constexpr float kFadeOut = 0.4f;

// Where a speaker's head is, world metres; none when the speaker is not found.
class SpeakerHeads {
 public:
  virtual ~SpeakerHeads() = default;
  // A person of the town by person index.
  virtual std::optional<std::array<double, 3>> person(std::uint32_t index) const = 0;
  // A being (a knight) by simulation id.
  virtual std::optional<std::array<double, 3>> being(std::uint32_t id) const = 0;
};

struct BubbleFrame {
  ViewFrame view;
  float pixel_scale = 1.0f;   // pixels per HUD unit
  float width = 1280.0f;      // the screen in HUD units
  std::uint32_t left_out = 0;  // the player whose own bubbles are not drawn; 0 for none
};

// One bubble that passed the projection tests, and one laid out.
struct VisibleBubble {
  std::size_t slot = 0;
  double distance = 0.0;            // camera to the raised anchor, metres
  std::array<float, 2> anchor{};    // on the screen, HUD units
};
struct PlacedBubble {
  float left = 0, top = 0, width = 0, height = 0;  // HUD units
};

// The drawing's lists, kept from frame to frame for their storage.
struct BubbleScratch {
  std::vector<VisibleBubble> visible;
  std::vector<PlacedBubble> placed;
  SightScratch sight;
};

// Updates every slot's visibility and appends the bubbles to `overlay`, farthest first.
void draw_bubbles(Bubbles& bubbles, const BubbleFrame& frame, const SpeakerHeads& heads,
                  const ov_sim::ground::WorldAccess& world, const ov_sim::ground::OpenDoors& open_doors,
                  ov_render::overlay::QuadList& overlay, BubbleScratch& scratch);

// The layout of one bubble of `line_count` lines `text_width` wide (at size 1) seen from `distance`, its
// anchor at `anchor`, on a screen `width` units wide, moved up clear of the bubbles already in `placed` (at
// most three moves) and appended to it.
PlacedBubble place_bubble(std::vector<PlacedBubble>& placed, double distance, float text_width,
                          std::uint64_t line_count, std::array<float, 2> anchor, float width);

// The text size of a bubble seen from `distance`: clamp(sqrt(5 / max(distance, 0.1)) × 15, 10, 15).
float bubble_size(double distance);

// The bubble's alpha before the line of sight: the distance fade times the age fade.
float bubble_fade(double distance, float age, float life);

}  // namespace ov_app::bubbles
