// The in-game menu through the play flow's frame: what each press in play shows, with the front end's pages
// drawn into the menus' tree.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/frame/pacing.hpp"
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/loading.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/screens/panels.hpp"
#include "ov_app/sim_link/feed_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/ring.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::flow {
namespace {

using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;

// The sample world's view world, in play with the pointer captured, and the menus over an account.
class InGameMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ov_world::sample::write_sample_world(data_->path()); }
  static void TearDownTestSuite() { data_.reset(); }

  void SetUp() override {
    ov_app::testing::enter_play(*game_, data_->path());
    game_->menus = std::make_shared<menus::Menus>(menus::start_menus(account::Account{}, "https://ombrevel.invalid"));
    game_->menus->front.stack.clear();
  }

  // One frame with the pointer `grabbed` (as the shell leaves it) and `down` pressed this frame.
  FrameOutcome frame(bool grabbed, std::vector<Key> down = {}) {
    ov_platform::input::InputFrame& in = game_->input;
    in.grabbed = grabbed;
    in.keys_pressed.clear();
    for (const Key k : down) in.keys_pressed.push_back(code(k));
    in.keys_held = in.keys_pressed;
    return run(*game_, 1.0 / 60.0, &in, 1280.0f, 720.0f);
  }

  // One frame as the shell gives it: the pointer captured or free as the game last asked, and Escape, while
  // it is captured, only freeing it (the game never sees that press).
  FrameOutcome shell_frame(std::vector<Key> down = {}) {
    if (shell_grabbed_ && std::erase(down, Key::Escape) > 0) shell_grabbed_ = false;
    const FrameOutcome out = frame(shell_grabbed_, std::move(down));
    if (out.capture != 2) shell_grabbed_ = out.capture == 1;
    return out;
  }

  std::optional<MenuPage> top() const {
    return game_->play.pages.empty() ? std::nullopt : std::optional(game_->play.pages.back());
  }
  ui::screens::panels::PanelState& panels() { return game_->play.hud.panels; }
  ov_ecs::World& sim() { return game_->play_world.resource_mut<sim_host::SimHost>().sim.world; }
  std::uint32_t player() { return game_->play_world.resource<sim_host::SimHost>().player; }
  // The travelling trader at his stall 1 m from the knight, open.
  void trader_beside() {
    const ov_sim::components::Body body = *ov_sim::find_entity(sim(), player())->get<ov_sim::components::Body>();
    ov_sim::systems::trader::TraderRecord record;
    record.wares = {ov_rules::items::kHealthPotion};
    record.x = body.x + 1.0;
    record.z = body.z;
    record.open = true;
    sim().resource_mut<ov_sim::systems::trader::Trader>().trader = record;
  }
  // The knight reads the notice board he stands at (a new visit), or has left it.
  void at_board(bool at) {
    auto& postings = sim().resource_mut<ov_sim::systems::postings::Postings>();
    if (!at) {
      postings.board_visits.erase(player());
      return;
    }
    const ov_sim::components::Body body = *ov_sim::find_entity(sim(), player())->get<ov_sim::components::Body>();
    postings.visit_stamp += 1;
    postings.board_visits.insert_or_assign(
        player(), ov_sim::systems::postings::BoardVisit{.x = body.x, .z = body.z, .place = 0,
                                                        .stamp = postings.visit_stamp});
  }
  const ov_sim::fighting::Combat& combat() {
    return *ov_sim::find_entity(sim(), player())->get<ov_sim::fighting::Combat>();
  }
  // The shown screen's headings and buttons.
  std::vector<std::string> words() const {
    std::vector<std::string> out;
    const ui::tree::UiTree& t = game_->menus->tree;
    for (const ui::tree::UiNode& n : t.nodes) {
      if (n.kind == ui::tree::NodeKind::Heading) out.emplace_back(t.text_of(n.as<ui::tree::HeadingData>().text));
      if (n.kind == ui::tree::NodeKind::Button) out.emplace_back(t.text_of(n.as<ui::tree::ButtonData>().text));
    }
    return out;
  }
  // Focuses the shown screen's button reading `text`, as the keys would.
  void focus_button(std::string_view text) {
    ui::tree::UiTree& t = game_->menus->tree;
    for (const ui::tree::UiNode& n : t.nodes) {
      if (n.kind == ui::tree::NodeKind::Button && t.text_of(n.as<ui::tree::ButtonData>().text) == text) {
        t.focus = n.key;
        return;
      }
    }
    ADD_FAILURE() << "no button " << text;
  }
  bool shows(std::string_view word) const {
    const std::vector<std::string> all = words();
    return std::ranges::find(all, word) != all.end();
  }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> data_ = std::make_unique<ov_platform::testing::ScratchDir>();
  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
  bool shell_grabbed_ = true;
};

// A keyboard player: Escape frees the captured pointer (the shell keeps the key), the pause page opens and gives
// the pointer up, a second Escape (now reaching the game) goes back to the game and asks for the pointer again.
TEST_F(InGameMenu, EscapeOpensThePausePageAndASecondEscapeResumes) {
  ov_platform::testing::CapturingLogger logger(ov_base::LogLevelFilter::Info);
  struct Step {
    const char* what;
    bool grabbed;
    std::vector<Key> down;
    std::optional<MenuPage> shown;
    std::uint8_t capture;  // the frame's pointer request
  };
  const std::vector<Step> steps = {
      {"playing", true, {}, std::nullopt, 2},
      {"Escape frees the pointer", false, {}, MenuPage::Pause, 0},
      {"the page stays", false, {}, MenuPage::Pause, 2},
      {"Escape on the page", false, {Key::Escape}, std::nullopt, 1},
      {"the pointer captured again", true, {}, std::nullopt, 2},
  };
  frame(true);
  for (const Step& s : steps) {
    const FrameOutcome out = frame(s.grabbed, s.down);
    EXPECT_EQ(top(), s.shown) << s.what;
    EXPECT_EQ(out.capture, s.capture) << s.what;
    EXPECT_EQ(game_->play.menu_shown, s.shown.has_value()) << s.what;
    if (s.shown == MenuPage::Pause) {
      EXPECT_TRUE(shows("Menu") && shows("Back to game") && shows("Settings") && shows("Main menu")) << s.what;
    }
  }
  const std::vector<std::string> lines = logger.records();
  const auto logged = [&](std::string_view line) {
    return std::ranges::count_if(lines, [&](const std::string& l) { return l.find(line) != std::string::npos; });
  };
  EXPECT_EQ(logged("screen: Play Some(Pause)"), 1) << "logged once, on the change";
  EXPECT_GE(logged("screen: Play None"), 1);
  EXPECT_EQ(logged("menu screen: Pause: Menu | Back to game | Settings | Main menu | Quit"), 1);
}

// The Escape that reaches the game (its pointer was not captured) opens the page, and is not taken again by
// the page it opened; the pad's menu button opens and closes it.
TEST_F(InGameMenu, TheOpeningEscapeIsDroppedAndThePadsMenuButtonOpensAndCloses) {
  game_->play.resume_pending = true;  // a pad player: the controls hold without the pointer
  frame(false);
  ASSERT_FALSE(top());
  frame(false, {Key::Escape});
  EXPECT_EQ(top(), MenuPage::Pause);
  frame(false);
  EXPECT_EQ(top(), MenuPage::Pause) << "the opening Escape did not close it";

  game_->play.resume_pending = true;
  frame(false);
  ASSERT_FALSE(top());
  ov_platform::input::pads_native::PadState pad;
  pad.pressed = 1u << 9;
  game_->input.pad_state = pad;
  frame(false);
  game_->input.pad_state->pressed = 0;
  frame(false);
  EXPECT_EQ(top(), MenuPage::Pause) << "the menu button gave the controls up";
  game_->input.pad_state->pressed = 1u << 9;
  frame(false);
  game_->input.pad_state->pressed = 0;
  frame(false);
  EXPECT_FALSE(top()) << "and took them back";
}

// From the pause page the settings open over it and Escape returns to it; the pause key holds the world still
// with the pause page on top, not from the settings.
TEST_F(InGameMenu, TheSettingsOpenFromThePauseAndThePauseKeyHoldsTheWorld) {
  ov_platform::testing::CapturingLogger logger(ov_base::LogLevelFilter::Info);
  frame(true);
  frame(false);
  ASSERT_EQ(top(), MenuPage::Pause);
  focus_button("Settings");
  frame(false, {Key::Enter});
  frame(false);
  EXPECT_EQ(game_->play.pages, (std::vector<MenuPage>{MenuPage::Pause, MenuPage::Settings}));
  EXPECT_TRUE(shows("Back") && !shows("Back to game")) << "the settings screen, with its way back";
  frame(false, {Key::Pause});
  EXPECT_FALSE(game_->play.local_pause) << "not with the settings on top";
  frame(false, {Key::Escape});
  frame(false);
  EXPECT_EQ(top(), MenuPage::Pause);
  frame(false, {Key::Pause});
  EXPECT_TRUE(game_->play.local_pause);
  EXPECT_TRUE(game_->play.held_world) << "held in the same frame";
  frame(false);
  EXPECT_TRUE(shows("Resume the world"));
  frame(false, {Key::Pause});
  EXPECT_FALSE(game_->play.local_pause);
  const std::vector<std::string> lines = logger.records();
  EXPECT_NE(std::ranges::find_if(lines, [](const std::string& l) { return l.find("screen: Play Some(Settings)") != l.npos; }),
            lines.end());
}

// Keys typed on a menu page are the page's alone: N typed four times on the title's sign-in page with no field
// focused, and once on the pause page over play, leave the sound on and the feed without a word of it; back in
// play the same key mutes at once.
TEST_F(InGameMenu, KeysTypedOnAMenuPageReachThePageAlone) {
  const auto sound_lines = [&] {
    return std::ranges::count_if(game_->play.hud.feed.lines, [](const auto& l) {
      return l.text.starts_with("Sound");
    });
  };
  game_->play.mode = AppMode::Menu;
  game_->menus->front.stack = {{.screen = menus::front_end::FrontScreen::SignIn}};
  for (int i = 0; i < 4; ++i) {
    frame(false, {Key::KeyN});
    frame(false);
  }
  ASSERT_EQ(top(), MenuPage::SignIn);
  EXPECT_FALSE(game_->menus->tree.editing.has_value()) << "no field takes the keys";
  EXPECT_FALSE(game_->sound.settings.muted);
  EXPECT_EQ(sound_lines(), 0);

  game_->menus->front.stack.clear();
  game_->play.mode = AppMode::Play;
  frame(true);
  frame(false);
  ASSERT_EQ(top(), MenuPage::Pause);
  frame(false, {Key::KeyN});
  EXPECT_EQ(top(), MenuPage::Pause);
  EXPECT_FALSE(game_->sound.settings.muted) << "not from the pause page";
  EXPECT_EQ(sound_lines(), 0);

  frame(false, {Key::Escape});
  frame(true);
  ASSERT_FALSE(top());
  frame(true, {Key::KeyN});
  EXPECT_TRUE(game_->sound.settings.muted) << "in play the key mutes";
  ASSERT_FALSE(game_->play.hud.feed.lines.empty());
  EXPECT_EQ(game_->play.hud.feed.lines.back().text, "Sound off (N to turn it back on)");
  EXPECT_EQ(sound_lines(), 1);
}

// Alone, the pause page says what the pause does to the world: it goes on behind the menu until the pause key
// holds it, and then waits for the player.
TEST_F(InGameMenu, ThePausePageSaysWhatThePauseDoesToTheWorldWhenAlone) {
  const auto lines = [&] {
    std::vector<std::string> out;
    const ui::tree::UiTree& t = game_->menus->tree;
    for (const ui::tree::UiNode& n : t.nodes) {
      if (n.kind == ui::tree::NodeKind::Para) out.emplace_back(t.text_of(n.as<ui::tree::ParaData>().text));
    }
    return out;
  };
  frame(true);
  frame(false);
  ASSERT_EQ(top(), MenuPage::Pause);
  EXPECT_EQ(game_->play.hud.pause_line, "The world goes on behind this menu.");
  EXPECT_EQ(lines(), std::vector<std::string>{"The world goes on behind this menu."});
  frame(false, {Key::Pause});
  frame(false);
  EXPECT_EQ(lines(), std::vector<std::string>{"The world waits for you."});
  EXPECT_FALSE(game_->play.hud.other_paused);
}

// The world is heard muffled (the mixer's 650 Hz cut-off) behind the pause page and while the pause key holds
// the game, and clear again once the knight is played.
TEST_F(InGameMenu, TheWorldSoundsMuffledBehindThePausePageAndWhileHeld) {
  const auto shared = std::make_shared<ov_audio::mixer::MixerShared>();
  game_->sound.sender.emplace(std::make_shared<ov_audio::ring::CommandRing>(), shared);
  struct Step {
    const char* what;
    bool grabbed;
    std::vector<Key> down;
    std::uint8_t muffled;
  };
  const std::vector<Step> steps = {
      {"playing", true, {}, 0},
      {"Escape frees the pointer: the pause page", false, {}, 1},
      {"Escape on the page: left after this frame's controls", false, {Key::Escape}, 1},
      {"the pointer captured again", true, {}, 0},
      {"the pause key holds the game", true, {Key::Pause}, 1},
      {"still held", true, {}, 1},
      {"the pause key lets it go", true, {Key::Pause}, 0},
  };
  frame(true);
  for (const Step& s : steps) {
    frame(s.grabbed, s.down);
    EXPECT_EQ(shared->muffled.load(), s.muffled) << s.what;
  }
}

// The settings' microphone test lasts only while the Settings page is on top: the first menu frame with the
// pause page back on top ends it, and so does closing the menu from the pause page.
TEST_F(InGameMenu, TheMicrophoneTestEndsOnceTheSettingsAreLeft) {
  frame(true);
  frame(false);
  ASSERT_EQ(top(), MenuPage::Pause);
  focus_button("Settings");
  frame(false, {Key::Enter});
  frame(false);
  ASSERT_EQ(top(), MenuPage::Settings);
  frame(false, {Key::Escape});
  ASSERT_EQ(top(), MenuPage::Pause);
  game_->online.voice.mic_test = true;  // as a test started on the page would leave it
  frame(false);
  EXPECT_FALSE(game_->online.voice.mic_test) << "the pause page on top";

  game_->online.voice.mic_test = true;
  close_menu(*game_);
  EXPECT_FALSE(game_->online.voice.mic_test) << "the menu closed";
}

// The inventory key opens the items screen over the game: its tree is built in the same frame and the
// pointer is let go; Escape closes it without opening the pause page, and the key opens it again and, pressed
// once more, closes it.
TEST_F(InGameMenu, TheInventoryKeyOpensTheItemsScreenAndEscapeClosesIt) {
  frame(true);
  const FrameOutcome opened = frame(true, {Key::Tab});
  ASSERT_TRUE(game_->screens.items.open);
  EXPECT_EQ(opened.capture, 0) << "the pointer is let go while the screen is open";
  const ui::tree::UiTree& t = game_->screens.items.view.tree;
  const bool titled = std::ranges::any_of(t.nodes, [&](const ui::tree::UiNode& n) {
    return n.kind == ui::tree::NodeKind::Heading && t.text_of(n.as<ui::tree::HeadingData>().text) == "Inventory";
  });
  EXPECT_TRUE(titled);
  EXPECT_FALSE(game_->screens.items.view.slot_keys.empty());
  frame(false);
  const FrameOutcome closed = frame(false, {Key::Escape});
  EXPECT_FALSE(game_->screens.items.open);
  EXPECT_EQ(closed.capture, 1) << "the pointer is asked for again";
  frame(true);
  EXPECT_FALSE(top()) << "the Escape that closed the screen opens no pause page";
  frame(true, {Key::Tab});
  EXPECT_TRUE(game_->screens.items.open);
  frame(false);
  const FrameOutcome by_key = frame(false, {Key::Tab});
  EXPECT_FALSE(game_->screens.items.open) << "the key that opened the screen closes it";
  EXPECT_EQ(by_key.capture, 1) << "the pointer is asked for again";
}

// The screen over play goes to the log once each time it changes: opened by its key, closed by Escape (seen on
// the next frame, as the screen closes itself late in its frame), then the sheet and the inventory again.
TEST_F(InGameMenu, TheScreenOverPlayIsLoggedOnceEachTimeItChanges) {
  ov_platform::testing::CapturingLogger logger(ov_base::LogLevelFilter::Info);
  frame(true);
  frame(true, {Key::Tab});
  frame(false);
  frame(false, {Key::Escape});
  frame(true);
  frame(true, {Key::KeyK});
  frame(false);
  frame(false, {Key::KeyK});
  frame(true);
  frame(true, {Key::KeyI});
  frame(false);
  std::vector<std::string> lines;
  for (const std::string& l : logger.records()) {
    if (const std::size_t at = l.find("play screen: "); at != std::string::npos) lines.push_back(l.substr(at));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"play screen: Inventory", "play screen: None", "play screen: Sheet",
                                             "play screen: None", "play screen: Inventory"}));
}

// The sheet of a local game names the knight it was started with.
TEST_F(InGameMenu, TheSheetNamesTheKnightOfTheGame) {
  game_->play_world.resource_mut<feed::FeedState>().knight_name = "Kay";
  frame(true);
  frame(true, {Key::KeyK});
  ASSERT_TRUE(game_->screens.sheet.open);
  const ui::tree::UiTree& t = game_->screens.sheet.tree;
  EXPECT_TRUE(std::ranges::any_of(t.nodes, [&](const ui::tree::UiNode& n) {
    return n.kind == ui::tree::NodeKind::Label && t.text_of(n.as<ui::tree::LabelData>().text) == "Kay";
  }));
}

// The sheet key opens the character sheet over the game with the knight's own rows, built in the same frame,
// and lets the pointer go; Escape closes it without a pause page and asks for the pointer again; the key
// opens it again and, pressed once more, closes it.
TEST_F(InGameMenu, TheSheetKeyOpensTheCharacterSheetAndEscapeClosesIt) {
  frame(true);
  const FrameOutcome opened = frame(true, {Key::KeyK});
  ASSERT_TRUE(game_->screens.sheet.open);
  EXPECT_EQ(opened.capture, 0) << "the pointer is let go while the sheet is open";
  const ui::tree::UiTree& t = game_->screens.sheet.tree;
  const auto has = [&](std::string_view word) {
    return std::ranges::any_of(t.nodes, [&](const ui::tree::UiNode& n) {
      if (n.kind == ui::tree::NodeKind::Heading) return t.text_of(n.as<ui::tree::HeadingData>().text) == word;
      if (n.kind == ui::tree::NodeKind::Label) return t.text_of(n.as<ui::tree::LabelData>().text) == word;
      return false;
    });
  };
  EXPECT_TRUE(has("Character"));
  EXPECT_TRUE(has("Melee"));
  EXPECT_TRUE(game_->screens.sheet.texts.seen) << "the texts come from the knight's gear";
  EXPECT_TRUE(has(game_->screens.sheet.texts.skill_rows[0].amount_text));
  frame(false);
  const FrameOutcome closed = frame(false, {Key::Escape});
  EXPECT_FALSE(game_->screens.sheet.open);
  EXPECT_EQ(closed.capture, 1) << "the pointer is asked for again";
  frame(true);
  EXPECT_FALSE(top()) << "the Escape that closed the sheet opens no pause page";
  frame(true, {Key::KeyK});
  EXPECT_TRUE(game_->screens.sheet.open);
  frame(false);
  const FrameOutcome by_key = frame(false, {Key::KeyK});
  EXPECT_FALSE(game_->screens.sheet.open);
  EXPECT_EQ(by_key.capture, 1) << "the pointer is asked for again";
  frame(true);
  EXPECT_FALSE(top());
}

// A talk or trade panel over the game lets the pointer go, so that its rows can be clicked and Escape reaches
// it; closed by its own keys (Escape, or the use key on a talk), the game takes the pointer back at once, as
// after the items screen, and no pause page opens after it.
TEST_F(InGameMenu, APanelClosedByItsKeysGivesThePointerBackAndOpensNoPausePage) {
  namespace panels_ns = ui::screens::panels;
  struct Case {
    const char* what;
    panels_ns::PanelKind panel;
    Key close;
  };
  const Case cases[] = {
      {"a talk closed by Escape", panels_ns::kTalk, Key::Escape},
      {"a talk closed by the use key", panels_ns::kTalk, Key::KeyE},
      {"the trader's panel closed by Escape", panels_ns::kTrader, Key::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell_frame();
    ASSERT_TRUE(shell_grabbed_) << "playing, the pointer captured";
    if (c.panel == panels_ns::kTrader) {
      trader_beside();
      shell_frame({Key::KeyE});
    } else {
      panels_ns::open(panels(), c.panel);  // as the talk's first line opens it
      shell_frame();
    }
    ASSERT_EQ(panels().top(), c.panel);
    shell_frame();
    EXPECT_FALSE(shell_grabbed_) << "the pointer is let go while the panel is open";
    EXPECT_FALSE(top()) << "no pause page over the panel";
    // The player presses the key until the panel goes: once, as it reaches the panel straight away.
    int presses = 0;
    for (; presses < 3 && panels().top(); ++presses) shell_frame({c.close});
    ASSERT_FALSE(panels().top().has_value());
    EXPECT_EQ(presses, 1) << "the first press reached the panel";
    for (int i = 0; i < 30; ++i) {
      shell_frame();
      ASSERT_FALSE(top()) << "frame " << i << " after the close shows the pause page";
    }
    EXPECT_TRUE(shell_grabbed_) << "the pointer is captured again";
    EXPECT_TRUE(game_->play.last_controls) << "the keys drive the knight again";
    sim().resource_mut<ov_sim::systems::trader::Trader>().trader.reset();
  }
}

// The keys a panel takes are its own: Enter on the notice board (which takes a letter there, or buys in a shop)
// does not also open the chat, and a digit on a talk (which picks a reply) does not also draw another weapon.
// Once the panel is closed, Enter opens the chat again.
TEST_F(InGameMenu, TheKeysAPanelTakesAreNeitherTheChatsNorTheKnights) {
  namespace panels_ns = ui::screens::panels;
  sim().resource_mut<ov_sim::WorldOptions>().chat = true;  // typed chat allowed
  shell_frame();
  at_board(true);
  shell_frame();
  ASSERT_EQ(panels().top(), panels_ns::kWatch) << "the board's panel opened";
  shell_frame();
  const std::size_t lines = game_->controls.chat.log.size();
  shell_frame({Key::Enter});  // on this empty board it presses the panel's focused button, which leaves it
  EXPECT_FALSE(game_->controls.chat.open) << "Enter on the board";
  EXPECT_EQ(game_->controls.chat.log.size(), lines) << "nor any chat line for it";
  at_board(false);
  shell_frame();
  ASSERT_FALSE(panels().top().has_value()) << "the board is left";

  const std::uint8_t weapon = combat().weapon;
  ASSERT_NE(weapon, ov_sim::fighting::kWeaponBow);
  panels_ns::open(panels(), panels_ns::kTalk);
  shell_frame();
  shell_frame({Key::Digit2});
  for (int i = 0; i < 40; ++i) shell_frame();
  EXPECT_EQ(combat().weapon, weapon) << "the digit picked no weapon";
  EXPECT_EQ(combat().next_weapon, weapon);
  shell_frame({Key::Escape});
  ASSERT_FALSE(panels().top().has_value());
  shell_frame();
  shell_frame({Key::Enter});
  EXPECT_TRUE(game_->controls.chat.open) << "with no panel open, Enter is the chat's";
}

// The chat is typed into with the pointer free, as it closes on a press outside its box: Enter opens it and
// lets the pointer go in the same frame, and the Enter that closes it (an empty line) asks for it again.
TEST_F(InGameMenu, TheOpenChatLetsThePointerGo) {
  sim().resource_mut<ov_sim::WorldOptions>().chat = true;  // typed chat allowed
  shell_frame();
  ASSERT_TRUE(shell_grabbed_) << "playing, the pointer captured";
  const FrameOutcome opened = shell_frame({Key::Enter});
  ASSERT_TRUE(game_->controls.chat.open);
  EXPECT_EQ(opened.capture, 0) << "the pointer is let go while the chat is open";
  shell_frame();
  EXPECT_FALSE(shell_grabbed_) << "and stays free while it is open";
  shell_frame({Key::Enter});
  ASSERT_FALSE(game_->controls.chat.open);
  shell_frame();
  EXPECT_TRUE(shell_grabbed_) << "the pointer is asked for again once the chat is closed";
  EXPECT_FALSE(top()) << "no pause page came over the game";
}

// "Main menu" leaves the game: a fresh view world is asked for, which loads and then shows the title.
TEST_F(InGameMenu, MainMenuLeavesTheGameForTheTitle) {
  FrameOutcome outcome;
  run_menu_action(*game_, {.tag = 2}, outcome, false);
  EXPECT_TRUE(game_->set_up_requested);
  EXPECT_FALSE(top());
  game::set_up_game(*game_);
  EXPECT_EQ(game_->play.mode, AppMode::Loading);
  game_->loading.flags.loading_shown = false;
  EXPECT_TRUE(game_->loading.flags.near_watch);
  frame(false);
  EXPECT_EQ(game_->play.mode, AppMode::Menu);
  EXPECT_FALSE(game_->loading.flags.near_watch);
  EXPECT_EQ(top(), MenuPage::Main);
  ASSERT_EQ(game_->menus->front.stack.size(), 1u);
  EXPECT_EQ(game_->menus->front.stack[0].screen, menus::front_end::FrontScreen::Main);
}

// What the shell reads of each frame: in play the run state caps the frames at 30 only while a menu page shows
// (or the window is not focused), and the pause menu's flag, which the online pause wish carries, holds while
// the pause page is in the stack, the settings over it or not; the title's menus are always capped, the
// loading screen never.
TEST_F(InGameMenu, EachFrameLeavesTheShellTheRunStateAndTheMenuFlags) {
  struct Step {
    const char* what;
    bool grabbed;
    std::vector<Key> down;
    const char* button;  // pressed with Enter, the next frame showing its screen; none
    std::vector<MenuPage> pages;
    bool pause_menu;
    double cap;  // the background cap of a focused, shown window
  };
  const std::vector<Step> steps = {
      {"playing", true, {}, nullptr, {}, false, 0.0},
      {"Escape frees the pointer", false, {}, nullptr, {MenuPage::Pause}, true, 30.0},
      {"the settings over the pause page", false, {}, "Settings", {MenuPage::Pause, MenuPage::Settings}, true, 30.0},
      {"back on the pause page", false, {Key::Escape}, nullptr, {MenuPage::Pause}, true, 30.0},
      {"Escape on the page", false, {Key::Escape}, nullptr, {}, false, 0.0},
      {"the pointer captured again", true, {}, nullptr, {}, false, 0.0},
  };
  frame(true);
  for (const Step& s : steps) {
    if (s.button != nullptr) {
      focus_button(s.button);
      frame(s.grabbed, {Key::Enter});
    }
    frame(s.grabbed, s.down);
    EXPECT_EQ(game_->play.pages, s.pages) << s.what;
    EXPECT_EQ(game_->run_state, RunState::Play) << s.what;
    EXPECT_EQ(game_->menu_open, !s.pages.empty()) << s.what;
    EXPECT_EQ(game_->pause_menu, s.pause_menu) << s.what;
    EXPECT_EQ(background_cap(false, game_->run_state, game_->menu_open, true), s.cap) << s.what;
    EXPECT_EQ(background_cap(false, game_->run_state, game_->menu_open, false), 30.0) << s.what << ", unfocused";
  }

  // The run ended: its page is a menu, not the pause menu.
  auto& host = game_->play_world.resource_mut<sim_host::SimHost>();
  ov_sim::run::Run ended;
  ended.outcome = ov_sim::run::Outcome::Defeat;
  host.sim.world.insert_resource(ended);
  frame(true);
  ASSERT_EQ(top(), MenuPage::RunEnd);
  EXPECT_TRUE(game_->menu_open);
  EXPECT_FALSE(game_->pause_menu);
  EXPECT_EQ(background_cap(false, game_->run_state, game_->menu_open, true), 30.0);
  host.sim.world.remove_resource<ov_sim::run::Run>();

  // "Main menu": the loading screen, then the title.
  FrameOutcome outcome;
  run_menu_action(*game_, {.tag = 2}, outcome, false);
  game::set_up_game(*game_);
  game_->loading.flags.loading_shown = true;
  frame(false);
  ASSERT_EQ(game_->play.mode, AppMode::Loading);
  EXPECT_EQ(game_->run_state, RunState::Free);
  EXPECT_FALSE(game_->menu_open);
  EXPECT_FALSE(game_->pause_menu);
  EXPECT_EQ(background_cap(false, game_->run_state, game_->menu_open, false), 0.0) << "loading is never capped";
  game_->loading.flags.loading_shown = false;
  frame(false);
  ASSERT_EQ(game_->play.mode, AppMode::Menu);
  EXPECT_EQ(game_->run_state, RunState::Capped);
  EXPECT_TRUE(game_->menu_open) << "the title's page";
  EXPECT_FALSE(game_->pause_menu);
  EXPECT_EQ(background_cap(false, game_->run_state, game_->menu_open, true), 30.0);
}

// An online game's loading stages are followed while it is entered, not while it is played: its world transfer
// stage reads as waiting for good, and the stage log's "still at" line came every ten seconds of play.
TEST_F(InGameMenu, AGameEnteredFromItsLoadingScreenIsNoLongerFollowedByTheLoadingStages) {
  game_->play.mode = AppMode::Loading;
  game_->play.play_after_loading = true;
  game_->loading.flags.near_watch = true;
  game_->loading.flags.local_set_up = false;
  game_->loading.flags.loading_shown = false;
  frame(false);
  EXPECT_EQ(game_->play.mode, AppMode::Play);
  EXPECT_FALSE(game_->loading.flags.near_watch);
  ov_app::testing::RecordedLog log(ov_base::LogLevel::Info);
  for (int frame = 0; frame < 4; ++frame) game::loading::update_loading(*game_, 11.0);
  EXPECT_EQ(log.count_containing("loading: still at"), 0u);
  EXPECT_EQ(game_->loading.hud_loading, 0u);
}

}  // namespace
}  // namespace ov_app::play::flow
