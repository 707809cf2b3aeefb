// This file defines the program's front-end menus: `Menus`, the record the play flow keeps while the title,
// the account pages, the play screen and the settings are shown, and `Pages`, the page host that draws the
// screens the front end leaves to others: the account pages, the play screen, the knight creator and the
// new-world form.
//
//   Menus menus = start_menus(account, "https://ombrevel.invalid");
//   const MenuFrame out = menus_frame(menus, {input, scale, dt}, {w, h}, now_ms, settings_context);
//   if (out.start) ...;  // "Play" chose the knight and world in `menus.pages->choice`
//
// The knight creator makes a knight or keeps a knight's looks; the world form asks for a name, a difficulty and,
// on request, the world's rules. Both send one request at a time and word a refusal under
// their field.
#pragma once

#include "ov_app/account/pages.hpp"
#include "ov_app/account/play.hpp"
#include "ov_app/account/play_new_world.hpp"
#include "ov_app/online/pass.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_app/screens/boards/screen.hpp"
#include "ov_app/screens/creator/creator.hpp"
#include "ov_app/screens/front_end/front_end.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::play::menus {

namespace front_end = ui::screens::front_end;

// The pages the front end leaves to its host, with their own states kept between frames: the account pages,
// the play screen, the leaderboards, the knight creator and the world form; the rest say they are not in this
// build.
class Pages final : public front_end::PageHost {
 public:
  void page(front_end::PageFrame& frame) override;

  account::AccountScreen account;
  account::PlayScreen play;
  account::GameChoice choice;  // the knight and world chosen on the play screen
  account::MembersPage members;
  ui::screens::boards::BoardsScreen boards;
  account::PortraitLookup portraits;  // empty: no portraits
  ui::portrait::PortraitState* portrait_cache = nullptr;  // the play world's, set by the play flow; none: no pictures
  account::LocalSaves local;
  account::SiteLinks links;
  ui::screens::creator::CreatorState creator;  // the knight creator (new knight, or a knight's looks)
  account::NewWorldForm world = account::fresh_new_world_form();
  std::optional<front_end::FrontScreen> last;  // the page drawn in the previous frame
  bool touch = false;        // the player's input method is touch
  bool start = false;        // "Play" asked for the game of `choice` this frame
};

struct Menus {
  front_end::FrontEnd front;
  ui::tree::UiTree tree;
  account::Account account;
  std::shared_ptr<Pages> pages;
  front_end::HostFlags host;
  front_end::LocalProgress local;
  bool drawn = false;  // the tree holds this frame's screen
  std::optional<front_end::FrontScreen> logged;  // the screen last named in the log
  std::string logged_words;  // its headings and buttons as logged
};

// The environment variable naming the game service's web API the join screens ask (the local stand-in's);
// without it the play flow gives the built-in game service's.
inline constexpr const char* kGamesUrlVariable = "OV_GAMES_URL";

// The target of the menus' log lines.
inline constexpr std::string_view kLogTarget = "ov_app::play::menus";

// The menus over `account`, with the title at the bottom of the stack; `site` is the maker's site the
// account pages link to.
Menus start_menus(account::Account account, std::string site);

// The game service's web API the join screens ask, and how their worker is started (the program's trust
// settings); the lookups' base is left alone when `base` is empty.
void set_game_lookups(Menus& menus, std::string base,
                      std::function<std::shared_ptr<ov_platform::net::WebSender>()> start_worker);

// With `OpenWaves`: the Waves game to open on the game host, with the knight chosen on the play screen.
struct WavesRequest {
  std::string knight_id;
  online::game::target::Waves target;
};

// What one frame of the menus hands the play flow.
struct MenuFrame {
  front_end::MenuAction action;
  bool start = false;  // play the game of `pages->choice`
  std::optional<front_end::JoinRequest> join;  // with `JoinGame`: the game found by its code and the knight
  std::optional<WavesRequest> waves;           // with `OpenWaves`; the set-up screen's fields start afresh
};

// One frame of the menus: the front end's frame with the account poll, the page drawn by the host.
MenuFrame menus_frame(Menus& menus, const ui::UiInput& input, std::array<float, 2> size, double now_ms,
                      front_end::SettingsContext& settings);

// The stack's screen on top, or none.
std::optional<front_end::FrontScreen> top_screen(const Menus& menus);

}  // namespace ov_app::play::menus
