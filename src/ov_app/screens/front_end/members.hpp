// This file defines the members screen of one of the account's worlds (`members_screen`): the players who may
// play in it with their own knights whenever it is open. The owner adds a member by the name of one of that
// player's knights and removes the selected member with a two-press button; the account client sends the
// requests and keeps the list, the screen decides what is shown and when a request goes out.
//
//   front.members = WorldMembersState{world.id, world.name};   // by the play choices, before the push
//   const Nav nav = members_screen(front.members, tree, input, size, account, now_ms);
#pragma once

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/front_end/state.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstddef>

namespace ov_app::ui::screens::front_end {

// The most members a world has; "Add" is off at this count.
inline constexpr std::size_t kMaxMembers = 16;

// One frame of the members screen of `state`'s world; returns `Back` on "Back" or Escape.
Nav members_screen(WorldMembersState& state, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                   account::Account& account, double now_ms);

// What entering the screen does: the message and the requests' last answers go, the typed name stays.
void enter_members(WorldMembersState& state, account::Account& account);

}  // namespace ov_app::ui::screens::front_end
