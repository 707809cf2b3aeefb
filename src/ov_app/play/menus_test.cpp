/*
 * These tests drive the front-end menus one frame at a time against a loopback account and game
 * service, and read the results from the drawn node tree, the screen stack and the returned frame.
 * `MenusRun` owns the service, the client and the menus. A test writes account or stack state by
 * hand, puts a key or the pointer into `input`, then runs frames. The link test needs no service:
 * it changes PATH so that a script of its own answers as the desktop's page opener.
 */
#include "ov_app/play/menus.hpp"

#include "ov_devices/input/keys.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ov_app::play::menus {
namespace {

using front_end::FrontScreen;
using ov_platform::net::WebClient;

// The menus over the loopback account service, one frame at a time on a 1280 × 720 window.
struct MenusRun {
  // Members are built in this order, each from those above it: the service from `ca`, the client
  // from the service's settings, the menus from the service's base and the client. Moving one up
  // would read a member that is not built yet.
  ov_host::serve::TestCa ca;
  ov_host::account::AccountService service{ca};
  std::shared_ptr<WebClient> client = std::make_shared<WebClient>(WebClient::start(service.client_settings()));
  Menus menus = start_menus(account::start_account(std::nullopt, std::nullopt,
                                                   account::Api{service.base(), std::nullopt, client}),
                            "https://ombrevel.invalid");
  ov_platform::input::InputFrame input;

  // Keys last for one frame, but pointer and buttons stay as set, so a test that presses a button
  // must release it itself.
  void frame() {
    front_end::SettingsContext settings;
    menus_frame(menus, {input, 1.0f, 0.016f}, {1280, 720}, 1000.0, settings);
    input.keys_pressed.clear();
  }
  // Matches the whole text of a heading or a label; a button's or a row's words do not count as
  // shown.
  bool shows(std::string_view text) const {
    for (const ui::tree::UiNode& n : menus.tree.nodes) {
      if (n.kind == ui::tree::NodeKind::Heading && menus.tree.text_of(n.as<ui::tree::HeadingData>().text) == text) {
        return true;
      }
      if (n.kind == ui::tree::NodeKind::Label && menus.tree.text_of(n.as<ui::tree::LabelData>().text) == text) {
        return true;
      }
    }
    return false;
  }
};

TEST(MenusTest, TheLeaderboardsArePagesOfTheirOwnAndEscapeGoesBackToTheTitle) {
  MenusRun r;
  r.menus.account.offered_read.reset();
  r.frame();  // the title offers the sign-in page by itself once
  // The stack is cut back to the title alone, so one Escape from the pushed page must land there.
  r.menus.front.stack.assign(1, front_end::ScreenEntry{FrontScreen::Main});
  front_end::apply_nav(r.menus.front, r.menus.tree, front_end::Nav::push(FrontScreen::Boards));
  r.frame();
  ASSERT_EQ(top_screen(r.menus), FrontScreen::Boards);
  EXPECT_TRUE(r.shows("Leaderboards"));
  EXPECT_FALSE(r.shows("Not available in this build"));
  r.frame();
  r.input.keys_pressed.push_back(ov_platform::input::keys::code(ov_platform::input::keys::Key::Escape));
  r.frame();
  EXPECT_EQ(top_screen(r.menus), FrontScreen::Main);
}

// The public list and a picked game against the loopback game service, through to the request "Join" hands
// the play flow.
TEST(MenusTest, APublicGamePickedAndJoinedLeavesItsCodeAndTheKnightForThePlayFlow) {
  MenusRun r;
  r.service.add_game("KQ7M2X", R"({"code":"KQ7M2X","name":"The Long Watch","players":3,"maxPlayers":8,)"
                               R"("summary":"Hold the wall.","joinable":"open","owner":"Ann","levels":[1,9]})");
  set_game_lookups(r.menus, r.service.games_base(), [&r] { return r.client; });
  r.menus.account.offered_read.reset();
  r.frame();
  // The signed-in state is written straight into the account, so the join page has a knight to
  // offer without a sign-in through the service.
  r.menus.account.phase = account::AccountPhase::SignedIn;
  r.menus.account.account.emplace();
  r.menus.account.account->id = "u1";
  account::KnightRecord kay;
  kay.id = "knight-9";
  kay.name = "Kay";
  kay.level = 4;
  r.menus.account.knights = std::vector<account::KnightRecord>{kay};
  r.menus.front.stack.assign(1, front_end::ScreenEntry{FrontScreen::Main});
  account::list_public_games(r.menus.front.join);
  front_end::apply_nav(r.menus.front, r.menus.tree, front_end::Nav::push(FrontScreen::Games));
  // Runs up to 400 frames with 5 ms between them, about two seconds at least, since answers arrive
  // while frames go on. The last call of `done` counts a success reached on the final frame.
  const auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      r.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  // Looked up afresh on each call, because a frame may rebuild the nodes and leave an older
  // pointer dangling.
  const auto row = [&]() -> const ui::tree::UiNode* {
    for (const ui::tree::UiNode& n : r.menus.tree.nodes) {
      if (n.kind == ui::tree::NodeKind::Row) return &n;
    }
    return nullptr;
  };
  ASSERT_TRUE(until([&] { return row() != nullptr; }));
  EXPECT_EQ(r.menus.tree.text_of(row()->as<ui::tree::RowData>().value), "3/8 players · Ann’s");
  MenuFrame out;
  // Presses at the middle of the node and releases a frame later: a rect of {100, 200, 80, 40} is
  // clicked at (140, 220). The rect is copied before the first frame can replace the node, and
  // `out` keeps the release frame's result.
  const auto click = [&](const ui::tree::UiNode* n) {
    const auto rect = n->rect;
    r.input.pointer = std::array<float, 2>{rect[0] + rect[2] / 2, rect[1] + rect[3] / 2};
    r.input.buttons_pressed = ov_platform::input::kLeftButton;
    r.input.buttons_held = ov_platform::input::kLeftButton;
    r.frame();
    r.input.buttons_pressed = 0;
    r.input.buttons_held = 0;
    front_end::SettingsContext settings;
    out = menus_frame(r.menus, {r.input, 1.0f, 0.016f}, {1280, 720}, 1000.0, settings);
  };
  click(row());
  ASSERT_TRUE(until([&] { return r.shows("The Long Watch") && r.shows("Kay · level 4"); }));
  EXPECT_EQ(top_screen(r.menus), FrontScreen::Game);
  // The range comes from the game's "levels":[1,9]; Kay's level 4 lies inside it.
  EXPECT_TRUE(r.shows("Knights of level 1 to 9."));
  const ui::tree::UiNode* join = nullptr;
  for (const ui::tree::UiNode& n : r.menus.tree.nodes) {
    if (n.kind == ui::tree::NodeKind::Button && r.menus.tree.text_of(n.as<ui::tree::ButtonData>().text) == "Join") {
      join = &n;
    }
  }
  ASSERT_NE(join, nullptr);
  click(join);
  EXPECT_EQ(out.action.tag, front_end::MenuTag::JoinGame);
  ASSERT_TRUE(out.join.has_value());
  EXPECT_EQ(*out.join, (front_end::JoinRequest{"KQ7M2X", "knight-9", "The Long Watch"}));
  // The request has moved out to the play flow, so a later frame cannot hand over the same join
  // again.
  EXPECT_FALSE(r.menus.front.join_request.has_value());
}

// The sign-up page's links go to the desktop's page opener; an address it refuses, or a desktop without one,
// leaves the page as it was and logs nothing.
TEST(MenusTest, TheLinksOpenThroughTheDesktopsPageOpenerAndDropItsFailures) {
  const Menus m = start_menus(account::Account{}, "https://ombrevel.invalid");
  ASSERT_TRUE(m.pages->links.open);
  const ov_platform::testing::ScratchDir scratch;
  // Copied into a string, because the pointer from getenv may not outlive the setenv below.
  const std::string keep_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const auto opener = scratch.path() / "xdg-open";
  // The script writes its first argument to "opened" beside itself, so that file's presence shows
  // the opener ran.
  ov_platform::testing::write_text(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
  ::chmod(opener.c_str(), 0755);
  testing::RecordedLog log(ov_base::LogLevel::Debug);
  ::setenv("PATH", (scratch.path().string() + ":/usr/bin:/bin").c_str(), 1);
  m.pages->links.open("https://ombrevel.invalid/terms");
  EXPECT_TRUE(ov_platform::testing::eventually([&] { return std::filesystem::exists(scratch.path() / "opened"); }));
  m.pages->links.open("file:///etc/passwd");
  ::setenv("PATH", (scratch.path() / "none").c_str(), 1);
  m.pages->links.open("https://ombrevel.invalid/privacy");
  ::setenv("PATH", keep_path.c_str(), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace ov_app::play::menus
