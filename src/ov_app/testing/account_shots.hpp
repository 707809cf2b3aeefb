// This file defines the account screens `tools/ui_shot` photographs: "account-signin" (the sign-in page with
// a message under the address), "account-yours" ("Your account" of a banned, unconfirmed account),
// "account-play" (the play screen with a knight and two worlds) and "account-boards" (the leaderboards with the
// player's part after a gap). Each is built with quiet input, drawn onto a quad list and names the frame's
// fill, its title's text rectangle and the words a reader must find.
#pragma once

#include "ov_app/testing/ui_shots.hpp"

#include <cstdint>
#include <string_view>

namespace ov_app::testing {

// The screen `name` (one of the four above) for a window of `width` × `height`.
UiShot account_shot(std::string_view name, std::uint32_t width, std::uint32_t height);

}  // namespace ov_app::testing
