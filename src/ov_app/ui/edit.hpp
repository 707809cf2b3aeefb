// This file defines what the text field drawing measures of an edited text: the offset of a caret position
// from the text's left end, plain or masked (one "*" per character).
#pragma once

#include "ov_app/ui/tree.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace ov_app::ui::edit {

// The size text fields are set at, before the tree's text scale.
inline constexpr float kFieldTextSize = 18;

// The x offset (layout units) of byte position `pos` in `text` and the number of characters before it. The
// position is cut to the text's length and moved back to the start of the character holding it; masked, the
// offset is that many widths of "*", else the width of the text before it, both at 18 × the text scale in the
// tree's font ("*" too).
std::pair<float, std::size_t> caret_offset(const tree::UiTree& tree, std::string_view text, std::uint64_t pos,
                                           bool masked);

}  // namespace ov_app::ui::edit
