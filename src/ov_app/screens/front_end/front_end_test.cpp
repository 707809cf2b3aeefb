/*
 * Drives the front end frame by frame through `run`, with an account whose requests are held, and
 * compares the screen stack, the focus and the resulting action. `FrontRun` owns the state a frame
 * needs; its helpers feed input and run frames, so a test usually sets up `front`, steps once to
 * lay the tree out, then clicks nodes by key. The table of stack moves calls `apply_nav` directly
 * on a bare stack and tree. `PauseRun` adds a party of four, and its tests read control keys that
 * the panel holds once the page has been built. The last tests measure the layout at several
 * window sizes.
 */
#include "ov_app/screens/front_end/front_end.hpp"

#include "ov_app/testing/account_service_held.hpp"
#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ov_app::ui::screens::front_end {
namespace {

using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;
using tree::named_key;

// The front end with an account past its start-up (no credential store, so signed out at once) and an owner
// that carries out nothing but keeps the frame's action.
struct FrontRun {
  std::shared_ptr<testing::HeldSender> sender = std::make_shared<testing::HeldSender>();
  account::Account account =
      account::start_account(std::nullopt, std::nullopt, account::Api{"https://s.test/api/player", std::nullopt, sender});
  FrontEnd front;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  HostFlags host;
  LocalProgress local;
  SettingsContext settings;
  std::array<float, 2> size{1280, 720};
  MenuAction last;

  // Runs one frame. `run` writes the frame's action into `last` in place of the one before, so a
  // test has to read it before stepping again. Key and button presses are cleared here, or a
  // single Escape would count again in the next frame; `buttons_held` and the pointer stay until
  // the test changes them.
  void step() {
    run(last, front, tree, FrameInput{UiInput{frame, 1.0f, 0.016f}, 0}, size, host, local, account, settings);
    frame.keys_pressed.clear();
    frame.buttons_pressed = 0;
  }
  void escape() {
    frame.keys_pressed.push_back(code(Key::Escape));
    step();
  }
  // Presses and releases the left button at the centre of a node, over two frames. It reads the
  // rectangle an earlier frame laid out, so a `step` has to come first, and `value()` throws when
  // the key is not in the tree. A button's action belongs to the release frame, the second one,
  // which is why `last` can be compared straight after a click.
  void click(std::uint64_t key) {
    // A reference into the tree's nodes, so it is used only before `step` builds them anew.
    const auto& r = tree.node(tree.find(key).value()).rect;
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    frame.buttons_held = 0;
    step();
  }
  std::vector<FrontScreen> screens() const {
    std::vector<FrontScreen> out;
    for (const ScreenEntry& e : front.stack) out.push_back(e.screen);
    return out;
  }
};

// Applies one `Nav` without running a frame. Entering a screen must clear focus and scrolls,
// returning to one must restore what its entry remembered, and a `Nav` that moves nothing must
// report false.
TEST(FrontEndStackTest, MovesAlongTheStackAndRestoresWhatWasLeft) {
  using enum FrontScreen;
  struct Case {
    const char* name;
    std::vector<FrontScreen> start;
    Nav nav;
    std::vector<FrontScreen> end;
    bool changed;   // the stack moved
    bool entered;   // the next frame is told the screen was entered
  };
  // Going back on an empty stack and a kind outside the enum both change nothing, while going back
  // twice from a single screen still counts as a change and leaves the stack empty. Only push and
  // replace expect `entered`; a screen reached by going back is not new.
  const Case cases[] = {
      {"back", {Main, Settings}, Nav::back(), {Main}, true, false},
      {"back on empty", {}, Nav::back(), {}, false, false},
      {"push", {Main}, Nav::push(Games), {Main, Games}, true, true},
      {"replace", {Main, Play}, Nav::replace(NewKnight), {Main, NewKnight}, true, true},
      {"back twice", {Main, Play, NewWorld}, Nav::back_twice(), {Main}, true, false},
      {"back twice from one", {Pause}, Nav::back_twice(), {}, true, false},
      {"none", {Main}, Nav{}, {Main}, false, false},
      {"unknown kind", {Main}, Nav{static_cast<NavKind>(9), Games}, {Main}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontEnd front;
    tree::UiTree tree;
    for (FrontScreen s : c.start) front.stack.push_back(ScreenEntry{s, 0, 0, 0});
    // What the screens below remembered when they were left.
    for (std::size_t i = 0; i < front.stack.size(); ++i) {
      // The values differ by position, so a restore from the wrong entry shows up. After "back
      // twice" from {Main, Play, NewWorld} entry 0 is on top, which must give focus 1000, scroll
      // key 100 and offset 10; entry 1 would give 1001, 101 and 20.
      front.stack[i].scroll = 10.0 * static_cast<double>(i + 1);
      front.stack[i].scroll_key = 100 + i;
      front.stack[i].focus = 1000 + i;
    }
    // Leftovers of the screen being left. A move must drop hover and press, whose keys belong to
    // the old screen, and must clear focus 7 or replace it with the remembered one.
    tree.focus = 7;
    tree.hover = 8;
    tree.press = 9;
    EXPECT_EQ(apply_nav(front, tree, c.nav), c.changed);
    std::vector<FrontScreen> got;
    for (const ScreenEntry& e : front.stack) got.push_back(e.screen);
    EXPECT_EQ(got, c.end);
    EXPECT_EQ(front.screen_changed, c.entered);
    // When nothing moved, the state planted in the tree is not examined further.
    if (!c.changed) continue;
    EXPECT_FALSE(tree.hover);
    EXPECT_FALSE(tree.press);
    if (c.entered) {
      EXPECT_FALSE(tree.focus);
      EXPECT_TRUE(tree.scrolls.empty());
      // A new entry has no remembered focus yet, which is stored as 0.
      EXPECT_EQ(front.stack.back().focus, 0u);
    } else if (!front.stack.empty()) {
      const std::size_t top = front.stack.size() - 1;
      EXPECT_EQ(tree.focus, std::optional<std::uint64_t>(1000 + top));
      ASSERT_EQ(tree.scrolls.size(), 1u);
      EXPECT_EQ(tree.scrolls[0].key, 100 + top);
      EXPECT_FLOAT_EQ(tree.scrolls[0].offset, 10.0f * static_cast<float>(top + 1));
    } else {
      // The last screen was popped, so there is no entry to restore from and focus 7 must not
      // survive.
      EXPECT_FALSE(tree.focus);
      EXPECT_TRUE(tree.scrolls.empty());
    }
  }
}

TEST(FrontEndStackTest, APushSavesTheScreensFocusAndGoingBackBringsItBack) {
  FrontRun r;
  r.front.stack.push_back(ScreenEntry{FrontScreen::Main});
  // Otherwise the signed-out title would open the sign-in page by itself and the click below would
  // meet another screen.
  r.front.sign_in_offered = true;
  r.step();
  const std::uint64_t menu = named_key(tree::kRootKey, "menu");
  const std::uint64_t settings_key = named_key(menu, "settings");
  r.click(settings_key);
  ASSERT_EQ(r.screens(), (std::vector{FrontScreen::Main, FrontScreen::Settings}));
  // The push writes the focus into the entry being left, so Main now holds the key of the button
  // that was clicked.
  EXPECT_EQ(r.front.stack.front().focus, settings_key);
  // Uses up the frame in which Settings counts as just entered, because an Escape in that frame is
  // ignored.
  r.step();
  r.escape();
  ASSERT_EQ(r.screens(), std::vector{FrontScreen::Main});
  EXPECT_EQ(r.tree.focus, std::optional<std::uint64_t>(settings_key));
}

// Escape on Pause gives `Resume` but leaves the stack as it is, whereas Games, Settings and RunEnd
// simply pop and give no action. In the frame that enters a screen Escape does nothing, so a press
// that belongs to opening the screen cannot close it as well.
TEST(FrontEndRunTest, EscapeGoesBackExceptOnTheTitleAndRightAfterAPush) {
  using enum FrontScreen;
  struct Case {
    const char* name;
    std::vector<FrontScreen> start;
    bool just_entered;
    std::vector<FrontScreen> end;
    MenuTag tag;
  };
  const Case cases[] = {
      {"title", {Main}, false, {Main}, MenuTag::Nothing},
      {"games", {Main, Games}, false, {Main}, MenuTag::Nothing},
      {"games just pushed", {Main, Games}, true, {Main, Games}, MenuTag::Nothing},
      {"settings", {Main, Settings}, false, {Main}, MenuTag::Nothing},
      {"pause", {Pause}, false, {Pause}, MenuTag::Resume},
      {"pause just opened", {Pause}, true, {Pause}, MenuTag::Nothing},
      {"run end", {RunEnd}, false, {}, MenuTag::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrontRun r;
    r.front.sign_in_offered = true;
    r.front.run = RunSummary{true, 3, 20, 61};
    for (FrontScreen s : c.start) r.front.stack.push_back(ScreenEntry{s});
    // Imitates a push made in the previous frame: with this flag set, `run` treats the coming
    // frame as the one that enters the screen.
    r.front.screen_changed = c.just_entered;
    r.escape();
    EXPECT_EQ(r.screens(), c.end);
    EXPECT_EQ(r.last.tag, c.tag);
  }
}

// Going back does not mark the uncovered screen as entered, so Escapes in two successive frames
// pop Boards and then Games. If it were marked, the second Escape would be swallowed.
TEST(FrontEndRunTest, AfterGoingBackEscapeWorksAtOnce) {
  FrontRun r;
  r.front.sign_in_offered = true;
  r.front.stack = {ScreenEntry{FrontScreen::Main}, ScreenEntry{FrontScreen::Games},
                   ScreenEntry{FrontScreen::Boards}};
  r.escape();
  EXPECT_EQ(r.screens(), (std::vector{FrontScreen::Main, FrontScreen::Games}));
  r.escape();
  EXPECT_EQ(r.screens(), std::vector{FrontScreen::Main});
}

TEST(FrontEndRunTest, AnEmptyStackShowsNothingAndGivesNothing) {
  FrontRun r;
  // A pending reset makes the case stricter: even with it and an Escape, a frame without screens
  // must give no action and build no nodes.
  r.front.creator_reset_request = true;
  r.escape();
  EXPECT_TRUE(r.front.stack.empty());
  EXPECT_EQ(r.last.tag, MenuTag::Nothing);
  EXPECT_TRUE(r.tree.nodes.empty());
}

// The request is used up inside the frame: the flag is cleared, `last_reset_new` is set, and the
// owner sees no action for it.
TEST(FrontEndRunTest, TheCreatorResetsNeverLeaveTheFrontEnd) {
  FrontRun r;
  r.front.sign_in_offered = true;
  r.front.stack.push_back(ScreenEntry{FrontScreen::Main});
  r.front.creator_reset_request = true;
  r.step();
  EXPECT_EQ(r.last.tag, MenuTag::Nothing);
  EXPECT_FALSE(r.front.creator_reset_request);
  EXPECT_TRUE(r.front.last_reset_new);
}

// Takes five frames. Main pushes SignIn in the first; SignIn is entered in the second and replaces
// itself in the third; SignUp is entered in the fourth and asks for a new game in the fifth. The
// host is told the screen and whether it was just entered, and the `nav` and `action` it leaves in
// the frame are carried out like those of a built-in screen.
TEST(FrontEndRunTest, ThePagesOfOtherAreasGoThroughTheirHost) {
  struct Pages final : PageHost {
    std::vector<std::pair<FrontScreen, bool>> seen;
    void page(PageFrame& f) override {
      seen.emplace_back(f.screen, f.entered);
      f.tree.begin(f.size, tree::UiStyle{});
      // Acting only when `entered` is false leaves the entering frame quiet, so `seen` records
      // SignIn once with true and once with false before the replacement.
      if (f.screen == FrontScreen::SignIn && !f.entered) f.nav = Nav::replace(FrontScreen::SignUp);
      if (f.screen == FrontScreen::SignUp && !f.entered) f.action = action(MenuTag::NewGame);
    }
  };
  FrontRun r;
  auto pages = std::make_shared<Pages>();
  r.front.pages = pages;
  r.front.stack.push_back(ScreenEntry{FrontScreen::Main});
  r.step();  // signed out: the title offers the sign-in page
  r.step();
  r.step();
  r.step();
  EXPECT_EQ(r.screens(), (std::vector{FrontScreen::Main, FrontScreen::SignUp}));
  EXPECT_EQ(pages->seen, (std::vector<std::pair<FrontScreen, bool>>{
                             {FrontScreen::SignIn, true}, {FrontScreen::SignIn, false}, {FrontScreen::SignUp, true}}));
  EXPECT_EQ(r.last.tag, MenuTag::Nothing);
  r.step();
  EXPECT_EQ(r.last.tag, MenuTag::NewGame);
}

// Equality looks at the tag and then at the fields that tag uses: volume tells two VoiceVolume
// actions apart and flag two votes, but a stray `player` on Quit is ignored. The pause tests rely
// on this when they compare whole actions.
TEST(FrontEndRunTest, ActionsCompareByTagAndTheirOwnPayload) {
  MenuAction a = action(MenuTag::VoiceVolume);
  a.player = 4;
  a.volume = 150;
  MenuAction b = a;
  EXPECT_EQ(a, b);
  b.volume = 5;
  EXPECT_NE(a, b);
  MenuAction quit = action(MenuTag::Quit);
  MenuAction quit_with_junk = quit;
  quit_with_junk.player = 9;
  EXPECT_EQ(quit, quit_with_junk);
  MenuAction yes = action(MenuTag::Vote);
  yes.flag = 1;
  EXPECT_NE(yes, action(MenuTag::Vote));
}

}  // namespace
}  // namespace ov_app::ui::screens::front_end

namespace ov_app::ui::screens::front_end {
namespace {

// The pause screen over a game of four: the local player, a guest and two more.
struct PauseRun : FrontRun {
  // Player i gets the id 10 + i, so an action can be traced back to its row: id 13 is P3 at index
  // 3. Index 0 is the local player, and Pause is the only screen on the stack.
  PauseRun() {
    front.stack.push_back(ScreenEntry{FrontScreen::Pause});
    front.pause.players = {pause::PausePlayer{}, pause::PausePlayer{}, pause::PausePlayer{}, pause::PausePlayer{}};
    for (std::uint32_t i = 0; i < 4; ++i) {
      front.pause.players[i].name = "P" + std::to_string(i);
      front.pause.players[i].id = 10 + i;
    }
    front.pause.players[0].you = true;
    front.pause.invite_code = "ABCDEF";
    front.pause.vote_question = "Vote P3 out?";
    front.pause.may_vote = true;
  }
  std::uint64_t pause_key() const { return named_key(tree::kRootKey, "pause"); }
};

// Each case steps once, so that the page is laid out and the panel holds its keys, then clicks one
// control and compares the action with its payload.
TEST(FrontEndPauseTest, PressesBecomeActionsForThePlayFlow) {
  struct Case {
    const char* name;
    bool host;
    bool world_paused;
    // A function rather than a stored key, because the panel's keys can be read only after the
    // first step. It gets the panel and the key of the pause root.
    std::function<std::uint64_t(const pause::PausePanel&, std::uint64_t)> key;
    MenuAction want;
  };
  const auto with_player = [](MenuTag tag, std::uint32_t id) {
    MenuAction a = action(tag);
    a.player = id;
    return a;
  };
  MenuAction yes = action(MenuTag::Vote);
  yes.flag = 1;
  MenuAction listed = action(MenuTag::SetListed);
  listed.flag = 1;
  // Captures the view by value; the names passed are string literals, so the text outlives the
  // table.
  const auto in_buttons = [](std::string_view name) {
    return [name](const pause::PausePanel&, std::uint64_t root) { return named_key(root, name); };
  };
  // The index picks the control and the action carries the player's id: `mute_keys[2]` gives 12
  // and `voice_keys[1].silence` gives 11. The same `kick_keys[3]` button means Kick for the host
  // and VoteOut for a guest.
  const Case cases[] = {
      {"mute", false, false, [](const pause::PausePanel& p, std::uint64_t) { return p.mute_keys[2].key; },
       with_player(MenuTag::ToggleChat, 12)},
      {"silence", false, false, [](const pause::PausePanel& p, std::uint64_t) { return p.voice_keys[1].silence; },
       with_player(MenuTag::ToggleVoice, 11)},
      {"kick as host", true, false, [](const pause::PausePanel& p, std::uint64_t) { return p.kick_keys[3].key; },
       with_player(MenuTag::Kick, 13)},
      {"vote out as guest", false, false,
       [](const pause::PausePanel& p, std::uint64_t) { return p.kick_keys[3].key; }, with_player(MenuTag::VoteOut, 13)},
      {"copy", false, false, [](const pause::PausePanel& p, std::uint64_t) { return p.copy.key; },
       action(MenuTag::CopyLink)},
      {"listed", true, false, [](const pause::PausePanel& p, std::uint64_t) { return p.listed.key; }, listed},
      {"vote yes", false, false, [](const pause::PausePanel& p, std::uint64_t) { return p.yes.key; }, yes},
      {"resume world", false, true, in_buttons("resume world"), action(MenuTag::ResumeWorld)},
      {"back to game", false, false, in_buttons("resume"), action(MenuTag::Resume)},
      {"main menu", false, false, in_buttons("main menu"), action(MenuTag::LeaveGame)},
      {"quit", false, false, in_buttons("quit"), action(MenuTag::Quit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PauseRun r;
    r.front.pause.is_host = c.host;
    // Set for the host too, which shows that being host wins: the button still gives Kick there.
    r.front.pause.vote_out_allowed = true;
    r.front.pause_view.world_paused = c.world_paused;
    r.size = {1280, 900};
    r.step();
    const std::uint64_t key = c.key(r.front.pause, r.pause_key());
    // Fails with the case's name; `click` would throw on a missing key instead.
    ASSERT_TRUE(r.tree.find(key).has_value());
    r.click(key);
    EXPECT_EQ(r.last, c.want);
  }
}

// Settings is pushed over Pause rather than replacing it, so going back leads to the pause again.
// The second run presses the volume slider of player 1, whose id is 11, one pixel inside its right
// end, which must give 150.
TEST(FrontEndPauseTest, SettingsOpenOverThePauseAndAVolumeDragIsSent) {
  PauseRun r;
  r.step();
  r.click(named_key(r.pause_key(), "settings"));
  EXPECT_EQ(r.screens(), (std::vector{FrontScreen::Pause, FrontScreen::Settings}));

  PauseRun v;
  v.step();
  const std::uint32_t slider = *v.tree.find(v.front.pause.voice_keys[1].volume);
  const auto& rect = v.tree.node(slider).rect;
  v.frame.pointer = std::array<float, 2>{rect[0] + rect[2] - 1, rect[1] + rect[3] / 2};
  // Both fields are needed, one for the moment the button goes down and one for its being down.
  // The slider answers in this same frame, so the test runs no release.
  v.frame.buttons_held = v.frame.buttons_pressed = ov_platform::input::kLeftButton;
  v.step();
  MenuAction want = action(MenuTag::VoiceVolume);
  want.player = 11;
  want.volume = 150;
  EXPECT_EQ(v.last, want);
}

TEST(FrontEndPauseTest, AClickOutsideThePanelGoesBackToTheGame) {
  PauseRun r;
  r.front.pause.players.resize(1);
  r.step();
  // This point is in the window's corner, outside the centred panel. Unlike a button, the area
  // around the panel answers in the press frame, so one step is enough.
  r.frame.pointer = std::array<float, 2>{4, 4};
  r.frame.buttons_held = r.frame.buttons_pressed = ov_platform::input::kLeftButton;
  r.step();
  EXPECT_EQ(r.last.tag, MenuTag::Resume);
  // Inside the panel, off any control, nothing happens.
  const auto& box = r.tree.node(*r.tree.find(r.pause_key())).rect;
  // The press has to be set again because `step` cleared it. Two pixels in from the corner is
  // still the panel's own edge, short of its controls.
  r.frame.pointer = std::array<float, 2>{box[0] + 2, box[1] + 2};
  r.frame.buttons_held = r.frame.buttons_pressed = ov_platform::input::kLeftButton;
  r.step();
  EXPECT_EQ(r.last.tag, MenuTag::Nothing);
}

// Every control of a player's entry lies inside the party panel, at every screen size the pause page lays out
// (wide, the narrow panel of a short screen beside the buttons, a small window), for the host, who also has
// "Kick", and for a guest who may vote players out; and so do the vote, the invite link and the host's own
// controls.
TEST(FrontEndPauseTest, EveryPlayersControlsStayInsideThePartyPanel) {
  // The list covers both layouts: at 720 and 1080 high the party stands in the panel itself, at
  // 480 high it moves beside the buttons.
  const std::array<float, 2> sizes[] = {{1280, 720}, {1920, 1080}, {1280, 480}, {800, 480}, {640, 360}, {500, 480}};
  for (const std::array<float, 2>& size : sizes) {
    for (const bool host : {true, false}) {
      SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1] << (host ? ", host" : ", guest"));
      PauseRun r;
      // A long name, a title and the wider button text go to three different rows, so each of
      // these rows is tested with more to fit in.
      r.front.pause.players[1].name = "Sir Aldric of the Marsh";
      r.front.pause.players[2].title = "the Bold";
      r.front.pause.players[3].chat_hidden = true;  // "Unmute", wider than "Mute"
      r.front.pause.is_host = host;
      r.front.pause.vote_out_allowed = true;
      r.size = size;
      r.step();
      const std::uint64_t side = named_key(named_key(r.pause_key(), "row"), "side");
      // The two layouts nest the party under different keys, so the panel is tried first and the
      // side column second.
      std::optional<std::uint32_t> party = r.tree.find(named_key(r.pause_key(), "party"));
      if (!party) party = r.tree.find(named_key(side, "party"));
      ASSERT_TRUE(party.has_value());
      const std::array<float, 4> box = r.tree.node(*party).rect;
      EXPECT_GE(box[1], 0.0f) << "the panel stays inside the window";
      EXPECT_LE(box[1] + box[3], size[1]) << "the panel stays inside the window";
      // Starts at 1 because index 0 is the local player. The key lists run parallel to `players`,
      // so one index serves them all.
      for (std::size_t i = 1; i < r.front.pause.players.size(); ++i) {
        const std::uint64_t keys[] = {r.front.pause.voice_keys[i].volume, r.front.pause.voice_keys[i].silence,
                                      r.front.pause.mute_keys[i].key, r.front.pause.kick_keys[i].key};
        for (const std::uint64_t key : keys) {
          const std::optional<std::uint32_t> at = r.tree.find(key);
          ASSERT_TRUE(at.has_value()) << "player " << i;
          const std::array<float, 4> c = r.tree.node(*at).rect;
          // Controls must keep 12 px from both sides of the party box, with 0.01 allowed for float
          // rounding. In a box at x 100 that is 432 wide, a control has to lie between 112 and
          // 520.
          EXPECT_GE(c[0], box[0] + 12 - 0.01f) << "player " << i;
          EXPECT_LE(c[0] + c[2], box[0] + box[2] - 12 + 0.01f) << "player " << i << ": sticks out past the panel";
          // A control squeezed to nothing would pass the two edge checks, so its width is checked
          // as well.
          EXPECT_GT(c[2], 0.0f) << "player " << i;
        }
        // The controls stand under the name's line, not over it.
        const std::uint64_t row = named_key(tree::index_key(r.tree.node(*party).key, i), "row");
        const std::optional<std::uint32_t> who = r.tree.find(named_key(row, "who"));
        ASSERT_TRUE(who.has_value()) << "player " << i;
        const std::array<float, 4> name_line = r.tree.node(*who).rect;
        EXPECT_GE(r.tree.node(*r.tree.find(r.front.pause.voice_keys[i].volume)).rect[1], name_line[1] + name_line[3])
            << "player " << i;
      }
      // So do the panel's own controls: the vote, the invite link and the host's listing and ending.
      const std::pair<const char*, pause::ShownKey> own[] = {{"yes", r.front.pause.yes},
                                                             {"no", r.front.pause.no},
                                                             {"copy", r.front.pause.copy},
                                                             {"listed", r.front.pause.listed},
                                                             {"end", r.front.pause.end}};
      for (const auto& [name, shown] : own) {
        // A control that is not shown has no node to measure; for a guest "end" is one of these,
        // as checked below.
        if (!shown.shown) continue;
        const std::optional<std::uint32_t> at = r.tree.find(shown.key);
        ASSERT_TRUE(at.has_value()) << name;
        const std::array<float, 4> c = r.tree.node(*at).rect;
        EXPECT_GE(c[0], box[0] + 12 - 0.01f) << name;
        EXPECT_LE(c[0] + c[2], box[0] + box[2] - 12 + 0.01f) << name << ": sticks out past the panel";
      }
      EXPECT_TRUE(r.front.pause.copy.shown);
      EXPECT_EQ(r.front.pause.end.shown, host);
      // The volume slider stays a useful width beside the buttons where the panel has the room of a wide screen.
      const float slider = r.tree.node(*r.tree.find(r.front.pause.voice_keys[1].volume)).rect[2];
      EXPECT_LE(slider, 170.0f);
      // Below 432 px only the upper limit applies, since a narrow party may press the slider under
      // 120.
      if (box[2] >= 432) {
        EXPECT_GE(slider, 120.0f);
      }
    }
  }
}

// The side layout needs both a window no higher than 480 and a party: with four players 480 gives
// it and 481 does not, and a lone player at 480 keeps the plain panel.
TEST(FrontEndPauseTest, APartyOnAShortScreenStandsBesideTheButtons) {
  struct Case {
    std::array<float, 2> size;
    std::size_t players;
    bool side;
    float width;
  };
  const Case cases[] = {
      {{1280, 480}, 4, true, 640}, {{1280, 481}, 4, false, 480}, {{1280, 480}, 1, false, 480},
      {{500, 480}, 4, true, 468},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size[0] << " x " << c.size[1] << ", " << c.players);
    PauseRun r;
    r.front.pause.players.resize(c.players);
    r.size = c.size;
    r.step();
    const std::uint64_t row = named_key(r.pause_key(), "row");
    EXPECT_EQ(r.tree.find(named_key(row, "side")).has_value(), c.side);
    // The title is given up exactly when the side column is used.
    EXPECT_EQ(r.tree.find(named_key(r.pause_key(), "title")).has_value(), !c.side);
    // Compares the width rule the page set on the node, not the rectangle laid out from it.
    EXPECT_FLOAT_EQ(r.tree.node(*r.tree.find(r.pause_key())).width.value, c.width);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::front_end
