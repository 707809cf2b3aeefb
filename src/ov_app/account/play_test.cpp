/*
 * Runs the whole play screen against lists set by hand and checks what it shows, chooses and asks
 * for. `PlayRun` keeps one screen, tree and account over many frames, and turns a control's key
 * into a pointer press and release at the place where the last frame laid that control out. A test
 * therefore needs a frame before its first click, and another after changing the account or the
 * screen by hand, before it looks at the controls.
 */
#include "ov_app/account/play.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

namespace tree = ui::tree;
using Action = NavRequest::Action;

// A value in `busy` marks a knight that is in a game and so cannot play; left out, the knight is
// free.
KnightRecord play_knight(std::string id, std::optional<double> busy = std::nullopt) {
  KnightRecord k;
  k.id = id;
  k.name = "Sir " + id;
  k.level = 4;
  k.busy = busy;
  return k;
}

WorldRecord play_world(std::string id, std::string role, std::uint32_t members = 0, bool open = false) {
  WorldRecord w;
  w.id = id;
  w.name = "World " + id;
  w.role = std::move(role);
  w.memberCount = members;
  w.open = open;
  return w;
}

// The play screen run frame by frame with clicks on the keys of the previous frame.
struct PlayRun {
  tree::UiTree tree;
  ov_platform::input::InputFrame input;
  PlayScreen screen;
  Account account;
  GameChoice choice;
  MembersPage members;
  JoinLookup lookup;
  PortraitLookup portraits;
  PlayCommand command = PlayCommand::Nothing;
  NavRequest nav;
  std::array<float, 2> size{1280, 720};

  PlayRun() {
    // Knights a and b are free and c is in a game. Owned worlds are listed before the others, so
    // row 0 is w1 and row 1 is w2.
    account.phase = AccountPhase::SignedIn;
    account.account = AccountRecord{};
    account.knights = std::vector<KnightRecord>{play_knight("a"), play_knight("b"), play_knight("c", 30.0)};
    account.worlds = WorldLists{{play_world("w1", "owner", 2, true)}, {play_world("w2", "member")}};
    lookup.base = "https://127.0.0.1:1/engine/api";
  }
  void frame() {
    nav = {};
    play_screen(command, screen, tree, {{input, 1.0f, 0.016f}, size, 0}, account, portraits, choice, members,
                lookup, nav);
    // A press lasts for one frame. `buttons_held` is left alone, as `click` ends it itself.
    input.buttons_pressed = 0;
    input.text_view.reset();
  }
  // Presses at the middle of the control's rectangle (x, y, width, height) in one frame and
  // releases in the next. What a test reads in `nav` afterwards is the release frame's, since each
  // frame empties it. The key is used before the first frame only: it usually refers into the
  // screen's ids, which a frame can change.
  void click(const std::optional<std::uint64_t>& key) {
    ASSERT_TRUE(key);
    const auto& r = tree.node(*tree.find(*key)).rect;
    input.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    input.buttons_pressed = input.buttons_held = ov_platform::input::kLeftButton;
    frame();
    input.buttons_held = 0;
    frame();
  }
  // Tells the state in the last frame's tree, so the key must belong to a control which that frame
  // built.
  bool enabled(const std::optional<std::uint64_t>& key) const { return tree.node(*tree.find(*key)).enabled(); }
};

TEST(PlayScreenTest, TheCodeFieldShowsTheCodeOfWhatWasTyped) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The text after "/join/" counts if it begins a code; otherwise the whole text does. Letters are
  // raised, other signs dropped, at most six kept and a hyphen set after the third. So
  // "x/join/?ab" falls back to the whole, x j o i n a b, and is cut to XJO-INA.
  for (const Case c : {Case{"https://ombrevel.invalid/join/abc-def", "ABC-DEF"}, Case{"see /join/ab", "AB"},
                       Case{"abcdefgh", "ABC-DEF"}, Case{"ab c", "ABC"},
                       Case{"x/join/?ab", "XJO-INA"}, Case{"/join/", "JOI-N"}}) {
    EXPECT_EQ(shown_code(c.typed), c.shown) << c.typed;
  }
}

TEST(PlayScreenTest, KnightsCycleAndARowClickedTwicePlays) {
  PlayRun r;
  r.frame();
  // From the first of three knights, back wraps round to index 2, and next wraps to 0 again.
  r.click(r.screen.ids.prev);
  EXPECT_EQ(r.screen.selected_knight, 2u);
  r.click(r.screen.ids.next);
  EXPECT_EQ(r.screen.selected_knight, 0u);
  r.click(r.screen.ids.world_rows[1]);
  EXPECT_EQ(r.screen.selected_world, 1u);
  EXPECT_EQ(r.command, PlayCommand::Nothing);
  // One more frame, so that the buttons are built with the new selection.
  r.frame();
  EXPECT_FALSE(r.enabled(r.screen.ids.members));  // not a world of the account's own
  r.click(r.screen.ids.world_rows[1]);
  EXPECT_EQ(r.command, PlayCommand::Start);
  EXPECT_EQ(r.choice, (GameChoice{"a", "Sir a", "w2", "World w2"}));
  // The knight in a game cannot play.
  r.screen.selected_knight = 2;
  r.frame();
  EXPECT_FALSE(r.enabled(r.screen.ids.play));
  EXPECT_FALSE(r.enabled(r.screen.ids.join));
  r.click(r.screen.ids.world_rows[1]);
  EXPECT_EQ(r.command, PlayCommand::Nothing);
}

TEST(PlayScreenTest, TheContinueTargetNeedsBothIdsAndAFreeKnight) {
  PlayRun r;
  EXPECT_FALSE(continue_target(r.account));
  // The world comes first, then the knight. A busy knight still gives a target, so the button can
  // name the world while it is disabled.
  r.account.account->last = LastPlayed{"w2", "c"};
  const auto target = continue_target(r.account);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->world_name, "World w2");
  EXPECT_FALSE(target->enabled);  // knight c is in a game
  r.frame();
  EXPECT_FALSE(r.enabled(r.screen.ids.continue_));
  r.account.account->last = LastPlayed{"w1", "a"};
  r.frame();
  r.click(r.screen.ids.continue_);
  EXPECT_EQ(r.command, PlayCommand::Start);
  EXPECT_EQ(r.choice, (GameChoice{"a", "Sir a", "w1", "World w1"}));
  r.account.account->last = LastPlayed{std::nullopt, "a"};
  EXPECT_FALSE(continue_target(r.account));
}

TEST(PlayScreenTest, NavigationRequestsAndTheFirstKnight) {
  PlayRun r;
  r.frame();
  r.click(r.screen.ids.new_world);
  EXPECT_EQ(r.nav, (NavRequest{Action::Open, kNewWorldPage}));
  r.click(r.screen.ids.waves);
  EXPECT_EQ(r.nav, (NavRequest{Action::Open, kWavesPage}));
  EXPECT_EQ(r.choice.knight_id, "a");
  r.click(r.screen.ids.new_knight);
  EXPECT_EQ(r.command, PlayCommand::NewKnight);
  r.click(r.screen.ids.back);
  EXPECT_EQ(r.nav, (NavRequest{Action::Back, 0}));
  // Selections past the lists are pulled back.
  r.screen.selected_world = 40;
  r.frame();
  EXPECT_EQ(r.screen.selected_world, 1u);
  // Without a knight there is nothing to play with: the screen asks for the creator in its own
  // place, with no click needed.
  r.account.knights->clear();
  r.frame();
  EXPECT_EQ(r.command, PlayCommand::FirstKnight);
  EXPECT_EQ(r.nav, (NavRequest{Action::Replace, kCreatorPage}));
}

TEST(PlayScreenTest, ARefusedDeletionShowsOnTheStatusAndASuccessClearsIt) {
  PlayRun r;
  ApiError busy = ApiError::code_only("knight_busy", 409);
  r.account.answers.push_back({RequestKind::DeleteKnight, busy});
  r.frame();
  EXPECT_EQ(r.screen.status, api_error_message(busy, RequestKind::CreateKnight, 0).text);
  // A success clears the message even though it belongs to another kind of deletion than the
  // refusal.
  r.account.answers.push_back({RequestKind::DeleteWorld, std::nullopt});
  r.frame();
  EXPECT_EQ(r.screen.status, std::nullopt);
}

TEST(PlayPanelTest, RowsLinesAndLimits) {
  PlayRun r;
  // Three owned worlds and twelve others make 15, more than the 12 rows that get a key. Rows 0 to
  // 2 are the owned ones, so row 3 is m0, whose owner's knight is known, and row 4 is m1, whose
  // owner's is not.
  r.account.worlds->owned = {play_world("o1", "owner"), play_world("o2", "owner", 1), play_world("o3", "owner")};
  r.account.worlds->member.clear();
  for (int i = 0; i < 12; ++i) r.account.worlds->member.push_back(play_world("m" + std::to_string(i), "member"));
  r.account.worlds->member[0].ownerKnight = "Bors";
  r.frame();
  std::size_t rows = 0;
  for (const auto& key : r.screen.ids.world_rows) rows += key ? 1 : 0;
  EXPECT_EQ(rows, 12u);
  const auto line = [&](std::size_t i) {
    return std::string(r.tree.text_of(r.tree.node(*r.tree.find(*r.screen.ids.world_rows[i])).as<tree::RowData>().value));
  };
  EXPECT_EQ(line(1), "yours · 1 member");
  EXPECT_EQ(line(3), "Bors’s");
  EXPECT_EQ(line(4), "a friend’s");
  // Three worlds of one's own are the limit, so no further one can be made.
  EXPECT_FALSE(r.enabled(r.screen.ids.new_world));
  r.account.worlds = WorldLists{{play_world("w1", "owner", 2, true)}, {}};
  r.frame();
  EXPECT_EQ(line(0), "yours · 2 members · open now");
  r.account.worlds = WorldLists{};
  r.frame();
  EXPECT_FALSE(r.enabled(r.screen.ids.play));
  EXPECT_FALSE(r.enabled(r.screen.ids.members));
  // These labels have no key in the screen's ids, so they are looked for by their text among all
  // nodes.
  bool none = false, count = false;
  for (const tree::UiNode& n : r.tree.nodes) {
    if (n.kind != tree::NodeKind::Label) continue;
    none = none || r.tree.text_of(n.as<tree::LabelData>().text) == "No worlds yet: make one.";
    count = count || r.tree.text_of(n.as<tree::LabelData>().text) == "0 of 3 worlds of your own";
  }
  EXPECT_TRUE(none && count);
  // A knight with looks gets no "Choose looks".
  (*r.account.knights)[0].looks = "c1";
  r.frame();
  EXPECT_FALSE(r.screen.ids.looks);
}

}  // namespace
}  // namespace ov_app::account
