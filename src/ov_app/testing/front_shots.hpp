// This file defines the front-end screens `tools/ui_shot` photographs that are drawn by the front end's own
// screen functions rather than its frame: "members" (a world's members with one selected and the empty-name
// message), "waves" (the screen that opens a waves game, on its World tab, with two tabs marked changed) "new-world" (the new
// game form with its advanced options open) and "creator" (the knight creator on its Arms step with the colour
// warning). Each is built with quiet input and drawn onto a quad list, with the words a reader must find.
#pragma once

#include "ov_app/testing/ui_shots.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace ov_app::testing {

// The names of these screens.
std::span<const std::string_view> front_shot_names();

// The screen `name` (one of `front_shot_names`) for a window of `width` × `height`.
UiShot front_screen_shot(std::string_view name, std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
