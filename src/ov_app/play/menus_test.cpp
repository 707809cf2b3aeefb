#include "ov_app/play/menus.hpp"

#include "ov_app/testing/account_service.hpp"
#include "ov_platform/input/keys.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace ov_app::play::menus {
namespace {

using front_end::FrontScreen;
using ov_platform::net::WebClient;

// The menus over the loopback account service, one frame at a time on a 1280 × 720 window.
struct MenusRun {
  ov_platform::testing::TestCa ca;
  ov_app::testing::AccountService service{ca};
  std::shared_ptr<WebClient> client = std::make_shared<WebClient>(WebClient::start(service.client_settings()));
  Menus menus = start_menus(account::start_account(std::nullopt, std::nullopt,
                                                   account::Api{service.base(), std::nullopt, client}),
                            "https://ombrevel.invalid");
  ov_platform::input::InputFrame input;

  void frame() {
    front_end::SettingsContext settings;
    menus_frame(menus, {input, 1.0f, 0.016f}, {1280, 720}, 1000.0, settings);
    input.keys_pressed.clear();
  }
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

}  // namespace
}  // namespace ov_app::play::menus
