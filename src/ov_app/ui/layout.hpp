// This file defines the interface layout: `layout_tree` measures every node of a freshly built tree (one pass
// over the flat list in reverse, children before parents) and places it (one recursive pass from the root),
// writing `measured`, `rect` and `clip` and keeping each `Scroll` node's `ScrollState`. It runs twice per
// frame inside the input step (input.hpp): before input, so hit tests see this frame's rectangles, and after.
//
// Text widths are sums of the overlay atlas's glyph advances (`ov_render::overlay::text_width`) at the font
// size times the tree's `text_scale`; heights use the unscaled sizes.
#pragma once

#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace ov_app::ui::layout {

// Measures and places the whole tree: the root at (0, 0) with the tree's `size`, clipped to it.
void layout_tree(tree::UiTree& tree);

// Places the whole tree again from the sizes measured last. The input step's second layout is this: input
// changes offsets, values and selections, none of which any node's measured size depends on.
void place_tree(tree::UiTree& tree);

// Places node `index` at `rect` (x, y, width, height) under `clip` (left, top, right, bottom), and its
// children when it is a container.
void place(tree::UiTree& tree, std::uint32_t index, std::array<float, 4> rect, std::array<float, 4> clip);

// The number of lines (at least 1) `text` takes word-wrapped at `wrap` in `font` at `size` × `text_scale`,
// as a `Para` wraps: breaks at spaces, a word wider than the line on a line of its own.
std::uint32_t wrap_line_count(float text_scale, std::uint8_t font, float size, std::string_view text, float wrap);

// The width of `text` in `font` at `size` × `text_scale`.
float text_width(float text_scale, std::uint8_t font, float size, std::string_view text);

}  // namespace ov_app::ui::layout
