/*
 * Tests the games list and the join screen through the whole front end, with the test itself
 * answering the requests. `GamesRun` keeps two held senders, one for the account service and one
 * for the game lookups, so requests to either can be counted apart. A test starts a lookup, steps,
 * hands in a JSON answer and then looks for nodes by their text. Clicks go through real layout and
 * input, so a disabled button is tested by pressing it.
 */
#include "ov_app/screens/front_end/games.hpp"

#include "ov_app/account/lookups.hpp"
#include "ov_app/testing/account_service_held.hpp"
#include "ov_app/testing/tree_text.hpp"
#include "ov_app/screens/front_end/front_end.hpp"
#include "ov_devices/input/keys.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::front_end {
namespace {

using testing::HeldSender;

// `extra` is raw JSON placed before the closing brace, so it has to begin with a comma. The
// doubled braces are how fmt writes single ones.
std::string game_json(std::string_view code, std::string_view name, std::string_view extra = "") {
  return fmt::format(R"({{"code":"{}","name":"{}","players":2,"maxPlayers":8,"summary":"","joinable":"open"{}}})",
                     code, name, extra);
}

account::KnightRecord knight(std::string id, std::string name, std::uint32_t level) {
  account::KnightRecord k;
  k.id = std::move(id);
  k.name = std::move(name);
  k.level = level;
  return k;
}

// The front end on the public games or join screen over a held account and a held game service: the test
// answers the lookup's requests itself.
struct GamesRun {
  std::shared_ptr<HeldSender> service = std::make_shared<HeldSender>();
  std::shared_ptr<HeldSender> games = std::make_shared<HeldSender>();
  account::Account account =
      account::start_account(std::nullopt, std::nullopt, account::Api{"https://s.test/api/player", std::nullopt, service});
  FrontEnd front;
  tree::UiTree tree;
  ov_platform::input::InputFrame frame;
  HostFlags host;
  LocalProgress local;
  SettingsContext settings;
  std::array<float, 2> size{1280, 720};
  MenuAction last;
  // Index of the next request to answer; `answer` moves it on, so replies go out in the order the
  // requests were sent.
  std::size_t answered = 0;

  explicit GamesRun(FrontScreen screen) {
    front.join.worker = games;
    front.join.base = "https://g.test/engine/api";
    // Play lies under the tested screen, so that Back has a screen to return to.
    front.stack = {ScreenEntry{FrontScreen::Main}, ScreenEntry{FrontScreen::Play}, ScreenEntry{screen}};
    account.restore_step = account::RestoreStep::Done;
  }
  // Sets the signed-in state directly, without a request, so the service's count is left as it
  // was.
  void sign_in(std::vector<account::KnightRecord> knights) {
    account.phase = account::AccountPhase::SignedIn;
    account.account.emplace();
    account.account->id = "u1";
    account.knights = std::move(knights);
  }
  void step() {
    run(last, front, tree, FrameInput{UiInput{frame, 1.0f, 0.016f}, 0}, size, host, local, account, settings);
    frame.keys_pressed.clear();
    frame.buttons_pressed = 0;
  }
  // Answers the game service's next request and runs two frames.
  void answer(std::uint16_t status, std::string_view body) {
    games->answer(answered++, status, body);
    step();
    step();
  }
  // Points into the tree's nodes, so the result is good only until the next step.
  const tree::UiNode* node(tree::NodeKind kind, std::string_view text) const {
    return ov_app::testing::find_by_text(tree, kind, text);
  }
  // Rows are not searched; a game in the list has to be looked for with `node`.
  bool shows(std::string_view text) const {
    using enum tree::NodeKind;
    return node(Label, text) || node(Para, text) || node(Heading, text) || node(Button, text);
  }
  std::string heading() const {
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind == tree::NodeKind::Heading) return std::string(tree.text_of(n.as<tree::HeadingData>().text));
    }
    return {};
  }
  std::size_t rows() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(tree.nodes, [](const tree::UiNode& n) { return n.kind == tree::NodeKind::Row; }));
  }
  // Copies the rectangle because the first step rebuilds the nodes `n` points to. The assertion
  // leaves only this helper, so a test with a missing node records a failure and goes on.
  void click(const tree::UiNode* n) {
    ASSERT_NE(n, nullptr);
    const auto r = n->rect;
    frame.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    frame.buttons_held = 0;
    step();
  }
  void click(std::string_view button) { click(node(tree::NodeKind::Button, button)); }
  // False both for a disabled button and for a screen without one; a test that needs the
  // difference looks for the node itself.
  bool join_enabled() const {
    const tree::UiNode* join = node(tree::NodeKind::Button, "Join");
    return join != nullptr && join->enabled();
  }
};

TEST(PublicGamesTest, ShowsTwentyOfTwentyFiveAndAPickedRowLooksItsGameUpOnTheJoinScreen) {
  GamesRun r(FrontScreen::Games);
  account::list_public_games(r.front.join);
  r.step();
  EXPECT_EQ(r.heading(), "Public games");
  EXPECT_TRUE(r.shows("Looking for games…"));
  EXPECT_EQ(r.games->request(0).url, "https://g.test/engine/api/sessions?offset=0&limit=20");
  std::string list = R"({"sessions":[)";
  // Sends five games more than the limit to check the cap. The last letter follows the index, so
  // game 3 has the code ABCDED, which the lookup's address must contain later on.
  for (int i = 0; i < 25; ++i) {
    if (i > 0) list += ",";
    list += game_json(fmt::format("ABCDE{}", static_cast<char>('A' + i % 20)), fmt::format("Game {}", i),
                      i == 3 ? R"(,"owner":"Ann")" : "");
  }
  list += "]}";
  r.answer(200, list);
  EXPECT_EQ(r.rows(), 20U);
  EXPECT_FALSE(r.shows("Looking for games…"));
  const tree::UiNode* row = r.node(tree::NodeKind::Row, "Game 3");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(r.tree.text_of(row->as<tree::RowData>().value), "2/8 players · Ann’s");
  // Planted to show that picking a game sets the choice back to the first knight.
  r.front.join.knight_index = 2;
  // The release frame pushes the join screen; the step after it builds that screen and uses up its
  // entering frame, so the Escape further down is not ignored.
  r.click(row);
  r.step();
  EXPECT_EQ(r.front.stack.back().screen, FrontScreen::Game);
  EXPECT_EQ(r.front.picked_game, 3U);
  EXPECT_EQ(r.front.join.knight_index, 0U);
  EXPECT_EQ(r.games->request(1).url, "https://g.test/engine/api/sessions/ABCDED");
  EXPECT_EQ(r.heading(), "Game ABC-DED");
  EXPECT_TRUE(r.shows("Looking it up…"));
  // Back on the list, the picked row is marked.
  r.frame.keys_pressed.push_back(ov_platform::input::keys::code(ov_platform::input::keys::Key::Escape));
  r.step();
  r.step();
  ASSERT_EQ(r.front.stack.back().screen, FrontScreen::Games);
  EXPECT_TRUE(r.node(tree::NodeKind::Row, "Game 3")->as<tree::RowData>().current);
  EXPECT_FALSE(r.node(tree::NodeKind::Row, "Game 2")->as<tree::RowData>().current);
}

// Follows the request count: one for the first list, two after Refresh, still two after a press
// while that one is in flight, and three once the 503 has been answered and Refresh is pressed
// again.
TEST(PublicGamesTest, EmptyAndFailedListsAndARefreshThatWaitsForTheRequestInFlight) {
  GamesRun r(FrontScreen::Games);
  account::list_public_games(r.front.join);
  r.step();
  r.answer(200, R"({"sessions":[]})");
  EXPECT_TRUE(r.shows("No public games right now. Open one of your worlds and list it, or join a friend’s by its code."));
  r.click("Refresh");
  ASSERT_EQ(r.games->count(), 2U);
  r.click("Refresh");  // the first is still in flight
  EXPECT_EQ(r.games->count(), 2U);
  r.answer(503, "");
  EXPECT_TRUE(r.shows("The games can’t be reached right now."));
  EXPECT_FALSE(r.shows("No public games right now. Open one of your worlds and list it, or join a friend’s by its code."));
  r.click("Refresh");  // clears the error while it asks again
  r.step();
  EXPECT_EQ(r.games->count(), 3U);
  EXPECT_FALSE(r.shows("The games can’t be reached right now."));
  r.click("Back");
  EXPECT_EQ(r.front.stack.back().screen, FrontScreen::Play);
}

TEST(JoinScreenTest, TheHeadingCutsLongNamesAndShowsTheCodeBeforeTheGameIsFound) {
  account::JoinLookup lookup;
  // Lower case and a space are accepted; the heading brings the code to its display form.
  lookup.shown_code = "abc def";
  EXPECT_EQ(join_heading(lookup), "Game ABC-DEF");
  lookup.found.emplace();
  lookup.found->name = std::string(28, 'n');
  EXPECT_EQ(join_heading(lookup), std::string(28, 'n'));
  // Built by append: GCC 12 at -O2 warns falsely on a temporary string plus a literal here.
  const std::string first(27, 'n');
  lookup.found->name = first;
  // Makes 29 characters in 30 bytes, as "é" takes two. A cut by bytes would split or drop that
  // letter, while the expected result keeps it as the 28th character.
  lookup.found->name.append("éx");
  std::string cut = first;
  cut.append("é…");
  EXPECT_EQ(join_heading(lookup), cut);
}

// Both ends of the level range admit a knight, and an inverted range admits none. Some cases
// repeat a key, such as a second "players" after the first; the value that comes last is the one
// that counts, as the "9/8 players" text shows.
TEST(JoinScreenTest, JoinIsEnabledOnlyForASignedInKnightOfTheGamesLevelsInAnOpenGameWithRoom) {
  struct Case {
    const char* name;
    std::string extra;  // more of the game's answer
    std::uint32_t level;
    bool signed_in;
    bool enabled;
    std::optional<std::string_view> shown;
  };
  const std::vector<Case> cases = {
      {"any level", "", 30, true, true, std::nullopt},
      {"lowest level", R"(,"levels":[5,9])", 5, true, true, "Knights of level 5 to 9."},
      {"highest level", R"(,"levels":[5,9])", 9, true, true, std::nullopt},
      {"above the range", R"(,"levels":[5,9])", 10, true, false,
       "Kay is level 10: choose another knight, or another game."},
      {"inverted range", R"(,"levels":[9,5])", 7, true, false, "Knights of level 9 to 5."},
      {"full", R"(,"players":8)", 3, true, false, "This game is full right now."},
      {"more than full", R"(,"players":9)", 3, true, false, "9/8 players · code ABC-DEF"},
      {"locked", R"(,"joinable":"locked")", 3, true, false, std::nullopt},
      {"signed out", "", 3, false, false, "Sign in or make an account to join."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamesRun r(FrontScreen::Game);
    if (c.signed_in) {
      r.sign_in({knight("k1", "Kay", c.level)});
    } else {
      // Being past the start-up is not enough here, so the phase is set explicitly for the
      // signed-out case.
      r.account.phase = account::AccountPhase::SignedOut;
    }
    r.front.join.shown_code = "ABC-DEF";
    account::look_up_game(r.front.join, "ABCDEF");
    r.step();
    r.answer(200, R"({"code":"ABCDEF","name":"The Long Watch","players":2,"maxPlayers":8,"summary":"Hold the wall.")" +
                      c.extra + "}");
    EXPECT_EQ(r.heading(), "The Long Watch");
    EXPECT_TRUE(r.shows("Hold the wall."));
    EXPECT_EQ(r.join_enabled(), c.enabled);
    if (c.shown) {
      EXPECT_TRUE(r.shows(*c.shown));
    }
    // Pressed in the disabled cases too. The check below joins the action and the request with
    // "or", so a disabled Join must leave neither behind.
    r.click("Join");
    EXPECT_EQ(r.last.tag == MenuTag::JoinGame || r.front.join_request.has_value(), c.enabled);
  }
}

// The index goes from 7 to 2 by the clamp, then to 0, 2 and 1 by the arrows, wrapping at both
// ends, so the request must name k2. The service's "abc-def" must arrive in it as ABCDEF.
TEST(JoinScreenTest, ThePickerWrapsAndJoinLeavesTheRequestForThePlayFlow) {
  GamesRun r(FrontScreen::Game);
  r.sign_in({knight("k1", "Kay", 3), knight("k2", "Bors", 4), knight("k3", "Gawain", 5)});
  r.front.join.knight_index = 7;  // past the end: the last
  account::look_up_game(r.front.join, "ABCDEF");
  r.step();
  r.answer(200, game_json("abc-def", "Watch"));
  EXPECT_TRUE(r.shows("Your knight"));
  EXPECT_EQ(r.front.join.knight_index, 2U);
  r.click("›");
  EXPECT_EQ(r.front.join.knight_index, 0U);
  r.click("‹");
  EXPECT_EQ(r.front.join.knight_index, 2U);
  r.click("‹");
  EXPECT_EQ(r.front.join.knight_index, 1U);
  ASSERT_TRUE(r.join_enabled());
  const tree::UiNode* join = r.node(tree::NodeKind::Button, "Join");
  const auto rect = join->rect;
  r.frame.pointer = std::array<float, 2>{rect[0] + rect[2] / 2, rect[1] + rect[3] / 2};
  r.frame.buttons_pressed = ov_platform::input::kLeftButton;
  r.frame.buttons_held = ov_platform::input::kLeftButton;
  r.step();
  r.frame.buttons_held = 0;
  r.step();
  EXPECT_EQ(r.last.tag, MenuTag::JoinGame);
  ASSERT_TRUE(r.front.join_request.has_value());
  EXPECT_EQ(*r.front.join_request, (JoinRequest{"ABCDEF", "k2", "Watch"}));

  // With one knight both arrows keep it.
  GamesRun one(FrontScreen::Game);
  one.sign_in({knight("k1", "Kay", 3)});
  account::look_up_game(one.front.join, "ABCDEF");
  one.step();
  one.answer(200, game_json("ABCDEF", "Watch"));
  one.click("›");
  one.click("‹");
  EXPECT_EQ(one.front.join.knight_index, 0U);
  EXPECT_TRUE(one.shows("Kay · level 3"));
}

TEST(JoinScreenTest, KnightsNotLoadedAreAskedForOnceAndAFailedLookupShowsItsWords) {
  GamesRun r(FrontScreen::Game);
  r.sign_in({});
  // No list at all means the knights have not been loaded, which is different from the empty list
  // used in the second half.
  r.account.knights.reset();
  r.front.join.shown_code = "ABC-DEF";
  account::look_up_game(r.front.join, "ABCDEF");
  // Taken as a base because the account may have sent requests of its own before this; only the
  // difference counts.
  const std::size_t before = r.service->count();
  r.step();
  r.step();
  // Two frames, one request: the flag in the lookup holds back the second.
  EXPECT_EQ(r.service->count(), before + 1);
  EXPECT_TRUE(r.service->request(before).url.ends_with("/me"));
  r.answer(404, R"({"error":"not_found"})");
  EXPECT_EQ(r.heading(), "Game ABC-DEF");
  EXPECT_TRUE(r.shows("There’s no game with that code running."));
  // The button is left out entirely, not just disabled, while no game has been found.
  EXPECT_EQ(r.node(tree::NodeKind::Button, "Join"), nullptr);
  EXPECT_EQ(r.service->count(), before + 1);

  // A loaded but empty list gives other words than a missing one, and Join is present but
  // disabled.
  GamesRun none(FrontScreen::Game);
  none.sign_in({});
  account::look_up_game(none.front.join, "ABCDEF");
  none.step();
  none.answer(200, game_json("ABCDEF", "Watch"));
  EXPECT_TRUE(none.shows("Make a knight on your account first (Account, Knights)."));
  EXPECT_FALSE(none.join_enabled());
}

}  // namespace
}  // namespace ov_app::ui::screens::front_end
