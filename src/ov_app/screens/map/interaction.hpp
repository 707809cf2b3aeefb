// This file defines the map screen's frame while it is open, `map_screen`: it builds the screen's two
// interface trees (the header with the title, status, travel row and help line around the map area, and the
// side lists with the zoom tools), reads keys, pointer, wheel, pad and touches, pans and zooms the view
// within its limits, keeps the picked waystone and the focused list entry, lays out the pictures, the fog
// window and the marks, and says what the play flow must do: drop a posting, travel to a waystone, close.
// `reset_for_opening` is what every opening does to the interaction; `cycle_waystone`, `focus_entry` and
// `pick_waystone_at` are the moves of the pad's D-pad, the side lists and a click.
//
//   zoom limits: fit = min(min(area w, area h) × 0.92 / extent, 1.2); every zoom ends in [fit, 1.2]
#pragma once

#include "ov_app/screens/map/screen.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::ui::screens::map {

inline constexpr double kMostZoom = 1.2;  // interface units per metre

// What the play flow hands the map each frame.
struct MapFrame {
  float text_scale = 1;
  std::uint8_t font = 0;
  const ov_platform::input::InputFrame* input = nullptr;  // none reads as no input
  std::string_view map_key_label = "\xE2\x80\x94";  // the key bound to the map, "—" when none
  std::array<float, 2> screen_size{};  // interface units
  float ui_scale = 1;       // pointer pixels per interface unit
  float dt = 0;             // seconds
  float dead_zone = 0.15f;  // the pad sticks'
  float pixel_density = 1;  // device pixels per interface pixel
  std::array<std::uint8_t, 2> map_keys{255, 255};  // the keys bound to the map; 255 none
};

// What the play flow must do after the frame.
struct MapResult {
  std::optional<std::uint32_t> drop;    // the posting to drop
  std::optional<std::uint16_t> travel;  // the waystone to travel to
  bool close = false;
  bool operator==(const MapResult&) const = default;
};

// The least zoom for the area: the whole world over 92 % of its shorter side, at most `kMostZoom`.
double fit_zoom(const MapScreen& map);
// `zoom` kept within [fit, `kMostZoom`].
double clamp_zoom(const MapScreen& map, double zoom);

// What every opening resets: open, the first frame's input skipped, following on, no selection, focus,
// hover or gesture, both trees' interaction cleared, the view on the player; the zoom is kept.
void reset_for_opening(MapScreen& map, std::uint8_t device);

// Rebuilds the waystone hint and whether travel is possible from the selection.
void refresh_hint(MapScreen& map);

// The frame (nothing while closed).
MapResult map_screen(MapScreen& map, const MapFrame& frame);

// Picks the next (+1) or previous (−1) found waystone other than the one the player stands at and centres on it.
void cycle_waystone(MapScreen& map, int step);
// Centres on side-list entry `k` (heard entries first, then work entries) and stops following.
void focus_entry(MapScreen& map, std::size_t k);
// A click or tap at `p` (interface units): the nearest found waystone site within 16 units is picked, a click
// on nothing clears the pick.
void pick_waystone_at(MapScreen& map, std::array<float, 2> p);

// A place's icon position on screen: its screen point rounded, halves away from zero.
std::array<float, 2> icon_position(const MapScreen& map, const math::MapPlace& place);

}  // namespace ov_app::ui::screens::map
