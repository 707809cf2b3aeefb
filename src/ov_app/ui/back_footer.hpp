// This file defines `back_footer`, the leaving row at the foot of the front-end pages (the account pages, the
// play panel, the leaderboards): a row "foot" filling its container's width with one plain button "back".
#pragma once

#include "ov_app/ui/tree.hpp"

#include <cstdint>
#include <string_view>

namespace ov_app::ui::screens {

// Adds the footer row to the builder's current container and returns the key of its button labelled `label`;
// an activation of that key means the player chose to leave.
std::uint64_t back_footer(tree::Builder& b, std::string_view label);

}  // namespace ov_app::ui::screens
