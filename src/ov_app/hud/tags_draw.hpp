// This file defines the HUD build's labels over beings: `draw_plates`, the plates over the nearest foes (their
// level, coloured by how far it lies above the player's, and a health bar once hurt), and `draw_tags`, the name
// tags over other knights (title, name with its state, the speaking mark and the revive bar), stacked clear of
// each other. The frame step gives the anchors in pixels; both draw in HUD units (× p).
//
// Main thread.
#pragma once

#include "ov_app/hud/frame.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/hud/tags.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace ov_app::play::hud {

inline constexpr double kPlateReach = 26.0;  // metres
inline constexpr std::size_t kDrawnPlates = 8;

// The plates within 26 m, the eight nearest, nearest drawn last.
void draw_plates(HudCtx& ctx, std::span<const FoePlate> plates, std::uint32_t player_level);

// The last 16 tags in use (the nearest), placed clear of each other, nearer over farther.
void draw_tags(HudCtx& ctx, const tags::NameTags& tags);

// The colour (0xRRGGBB) of a foe's level `level` against the player's.
std::uint32_t plate_level_colour(std::uint32_t level, std::uint32_t player_level);

// The text after a tag's name for its state: "", " · down", " · fallen", " · reconnecting".
std::string_view tag_state_suffix(std::uint8_t state);

}  // namespace ov_app::play::hud
