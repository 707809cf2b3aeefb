// This file defines the name tags over other knights, `gather_tags`: once a frame, after the speech bubbles,
// the HUD's frame step rebuilds the list of `NameTag`s the HUD draws: every knight of the simulation's views
// but the player, placed over its head on the screen, with its party name (else "Knight"), its title, its
// revive progress, its state (well, down, fallen, reconnecting) and how well it is seen from its distance.
// Sorted farthest first, so that drawing the list in order lays nearer tags over farther ones.
//
// The tag records keep their storage from frame to frame; `count` says how many are in use. Main thread.
#pragma once

#include "ov_app/sim_link/party.hpp"
#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_app/present/figures/head.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::hud::tags {

// A tagged knight's state.
inline constexpr std::uint8_t kWell = 0, kDown = 1, kFallen = 2, kReconnecting = 3;

inline constexpr double kTagRaise = 0.42;     // above the head
inline constexpr double kReach = 45.0;        // metres a tag is seen from
inline constexpr double kDownReach = 90.0;    // the same for a knight down or fallen
inline constexpr double kFadePerMetre = 0.125;  // full visibility from 8 m inside the reach
inline constexpr float kReconnectingDim = 0.6f;
inline constexpr std::size_t kDrawnTags = 16;   // the HUD draws the nearest this many
inline constexpr std::string_view kDefaultName = "Knight";

struct NameTag {
  std::string name;
  float x = 0.0f, y = 0.0f;   // the anchor on the screen, pixels from the top left
  double distance = 0.0;      // camera to the anchor, metres
  std::optional<std::string_view> title;  // static text
  std::uint32_t id = 0;
  float progress = 0.0f;    // revive progress, 0 to 1
  float visibility = 0.0f;  // 0 to 1
  std::uint8_t speaking = 0;
  std::uint8_t state = kWell;
};

struct NameTags {
  std::vector<NameTag> list;  // never shrunk
  std::size_t count = 0;      // records in use this frame, farthest first
};

// What the tags read of the simulation: its current views, the player's id and the world for the knights'
// combat, revive and gear records.
struct TagInputs {
  std::span<const ov_sim::view::EntityView> views;
  std::uint32_t player = 0;
  const ov_ecs::World& sim;
};

// Rebuilds `tags` for this frame.
void gather_tags(NameTags& tags, const TagInputs& inputs, const ov_app::party::Party& party,
                 const figures::FigureHeads* figures, const bubbles::ViewFrame& view);

}  // namespace ov_app::play::hud::tags
