// This file defines the title screen, the bottom of the front end's stack: the game's name, the main menu (by
// whether the player is signed in), the title notice and the account's status line, the request for consent
// to send the last crash's report, and the corner line with the account, the build's date and the update or
// download offer. Before building it opens the sign-in page the first time it finds the player signed out,
// and hands a game code that waited for the sign-in to the join screen.
#pragma once

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/front_end/state.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::ui::screens::front_end {

// The build's date, "6 Dec 2026": the commit's date fixed when the build was configured.
std::string_view build_date();

// The title's type size for a viewport: 9 % of the width within 48 to 120; on a viewport at most 480 high
// no more than 12 % of the height, but not below 36.
float title_size(std::array<float, 2> size);

// The status line under the menu, if any, for the account's state (see the file comment of title.cpp).
std::optional<std::string> title_status(const account::Account& account, const FrontEnd& front, double now_ms);

struct TitleResult {
  Nav nav{};
  MenuAction action{};
};

// One frame of the title screen.
TitleResult title_screen(FrontEnd& front, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                         const HostFlags& host, const LocalProgress& local, account::Account& account, double now_ms);

}  // namespace ov_app::ui::screens::front_end
