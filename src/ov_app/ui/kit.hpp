// This file defines the small shared widgets that sit beside the tree's builders: one-line builders the
// screens use across pages (a right-aligned label; the settings screens' card rows are `Builder::entry`).
#pragma once

#include "ov_app/ui/tree.hpp"

#include <string_view>

namespace ov_app::ui::kit {

// A `Label` aligned right, keyed builder-made "label".
void label_end(tree::Builder& b, std::string_view text, float size, std::uint8_t tone);

}  // namespace ov_app::ui::kit
