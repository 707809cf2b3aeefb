// This file defines the front end's frame, `run`: once a frame while the menus (or the pause or run end over
// a game) are shown, it advances the account session, builds and handles the screen on top of the stack,
// turns Escape into going back where that is allowed, carries out the creator's reset requests, moves along
// the stack and leaves at most one `MenuAction` for the play flow.
//
//   front_end::MenuAction action;
//   front_end::run(action, front, tree, {ui_input, now_ms}, {w, h}, host, local, account, settings_context);
//
// The stack's moves (`apply_nav`) keep each screen's scroll position and focused control: leaving a screen
// for a new one stores them in its entry, and coming back restores them. The screen pushed this frame is told
// it was just entered on the next frame (`FrontEnd::screen_changed`), which is also the frame in which Escape
// does nothing.
#pragma once

#include "ov_app/account/state.hpp"
#include "ov_app/ui/input.hpp"
#include "ov_app/screens/front_end/state.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"

#include <array>

namespace ov_app::ui::screens::front_end {

// The frame's input with the wall clock the texts about deadlines read.
struct FrameInput {
  UiInput ui;
  double now_ms = 0;  // milliseconds since 1970-01-01 UTC
};

// What the settings screen is handed when it is shown.
struct SettingsContext {
  ov_platform::input::InputDevice device = ov_platform::input::InputDevice::KeyboardMouse;
  const settings::SettingsView* view = nullptr;  // none: the settings screen is not offered
  settings::SettingsChanges* changes = nullptr;
};

// What a page drawn through `PageHost` is given and gives back.
struct PageFrame {
  FrontScreen screen;
  bool entered;  // the page was pushed in the previous frame
  tree::UiTree& tree;
  const UiInput& input;
  std::array<float, 2> size;
  const HostFlags& host;
  const LocalProgress& local;
  account::Account& account;
  FrontEnd& front;
  Nav nav{};
  MenuAction action{};
};

// The margin of every screen: 8 up to 480 high, else 8 % of the height within 16 to 80.
float screen_margin(float height);

// Pushes the footer of the screens with a way back: a row "foot" holding the button "back" ("Back"). Returns
// the button's key.
std::uint64_t back_footer(tree::Builder& b);

// Carries out one navigation on the stack and the tree (see the file comment); a change clears the tree's
// interaction state and arms the screen transition. Returns whether the stack changed.
bool apply_nav(FrontEnd& front, tree::UiTree& tree, Nav nav);

// One frame of the front end (see the file comment).
void run(MenuAction& action, FrontEnd& front, tree::UiTree& tree, const FrameInput& input, std::array<float, 2> size,
         const HostFlags& host, const LocalProgress& local, account::Account& account, SettingsContext& settings);

}  // namespace ov_app::ui::screens::front_end
