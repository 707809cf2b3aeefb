// This file defines the drawing of the map screen onto the overlay's quad list, `draw_map`: the parchment
// background, the map pictures, the fog of war over the unexplored world (or parchment over the whole world
// while no fog picture is shown), the world's frame, and with a realm the search circles of places heard of
// and of postings, the place icons with their rings, the names and spot labels, the sacks, the horse, the
// player's marker (or an arrow at the area's edge pointing to it), the compass and the scale bar. Everything
// is laid out in interface units and handed to the overlay times the pixel scale `s`; drawing only appends
// quads. The one thing it keeps is a memo, per thread, of the texts and rings the last drawings laid out with
// the quads they gave, so that a map drawn again over the same places and scale copies its labels' glyphs and
// its rings' dots; a piece whose inputs differ in any bit is laid out again, so the quads are those a drawing
// afresh would push. The map's header tree is drawn first, under the map, and its side tree last, over
// it, with the marker icon on the side tree's centre button (gold while the view follows the player).
//
// Overlay layers: 1 and 2 the map picture pages (the icon sheet in the first cell of page 1), 3 the fog.
#pragma once

#include "ov_app/screens/map/screen.hpp"
#include "ov_render/face/overlay.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app::ui::screens::map::draw {

namespace overlay = ov_render::overlay;

// Icon n's texture rectangle in the icon sheet (32-pixel cells, 8 a row, in a 1024-pixel page).
std::array<float, 4> icon_rect(std::uint32_t n);
// The icon of a place kind word; none for a word not in the table.
std::optional<std::uint32_t> icon_of(std::string_view kind);
inline constexpr std::uint32_t kSackIcon = 19;
inline constexpr std::uint32_t kHiddenWaystoneIcon = 20;

// Draws the map (nothing unless it is open).
void draw_map(const MapScreen& map, overlay::QuadList& list, float s);
// Forgets the texts and rings this thread's map drawings laid out, so that the next drawing lays out every
// piece afresh. The quads are the same either way; the tests compare the two.
void forget_laid_out_pieces();

// A ring of 88 dots, wobbling by `seed`, of `radius` units around (cx, cy).
void sketch_ring(overlay::QuadList& list, float s, float cx, float cy, float radius, std::uint32_t seed,
                 std::uint32_t colour);

}  // namespace ov_app::ui::screens::map::draw
