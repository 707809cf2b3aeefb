/*
 * Checks the leaderboards page in two ways: its pure functions on hand-made answers, then whole
 * frames of the page against an account service that the fixture runs. The fixture holds the
 * page's state, the tree it draws into and a clock that moves when a test moves it. A test scripts
 * the service's answers, calls `frame` or `settle`, and then reads the tree's texts, the page's
 * state or the requests that reached the service. An answer arrives in its own time, so a test
 * settles before it looks for one, and looks at `in_flight` after a single frame to see whether a
 * request was started.
 */
#include "ov_app/screens/boards/screen.hpp"

#include "ov_app/testing/hostile_text.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_base/utf8.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

namespace ov_app::ui::screens::boards {
namespace {

using ov_host::account::AccountService;
using ov_platform::net::WebClient;

// Without an id the knight gets "k" and its rank, so `ranked(11)` is the "k11" that a `BoardMine`
// below names as the player's own.
BoardRow ranked(std::uint32_t rank, std::string id = "") {
  BoardRow r;
  r.rank = rank;
  r.knightId = id.empty() ? "k" + std::to_string(rank) : std::move(id);
  r.name = "Knight " + std::to_string(rank);
  return r;
}

// Turns the entries into short strings so that a whole list compares at once: a row is its rank,
// with "*" when it is flagged, and a gap is "⋯". A flag on a gap would not show here.
std::vector<std::string> shown_ranks(const std::vector<DisplayEntry>& entries) {
  std::vector<std::string> out;
  for (const DisplayEntry& e : entries) out.push_back(e.row ? std::to_string(e.row->rank) + (e.about ? "*" : "") : "⋯");
  return out;
}

TEST(BoardEntriesTest, ThePlayersPartFollowsTheTopAfterAGap) {
  BoardAnswer a;
  for (std::uint32_t i = 1; i <= 10; ++i) a.top.push_back(ranked(i));
  EXPECT_EQ(shown_ranks(display_entries(a)).size(), 10u);
  // Rank 10 is in both lists but comes out once, and 11 follows it directly, so there is no gap.
  a.mine = BoardMine{"k11", {ranked(10), ranked(11), ranked(12)}};
  EXPECT_EQ(shown_ranks(display_entries(a)),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11*", "12"}));
  // Ranks 11 to 13 are in neither list, so a gap stands between 10 and 14.
  a.mine = BoardMine{"k14", {ranked(14), ranked(15)}};
  EXPECT_EQ(shown_ranks(display_entries(a)),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "⋯", "14*", "15"}));
  // A mine without rows flags nothing, not even a top row with its id.
  a.mine = BoardMine{"k3", {}};
  // Index 2 is the top row with the id "k3"; a flag would make it "3*".
  EXPECT_EQ(shown_ranks(display_entries(a))[2], "3");
  BoardAnswer empty;
  // With an empty top the gap still comes first, because the player's part starts at rank 5 and
  // not at 1.
  empty.mine = BoardMine{"k5", {ranked(5)}};
  EXPECT_EQ(shown_ranks(display_entries(empty)), (std::vector<std::string>{"⋯", "5*"}));
}

TEST(BoardTextsTest, NumbersTimesAndWindows) {
  struct Commas {
    double value;
    const char* text;
  };
  // 1234.5 lies halfway and goes up to 1,235, -3 is held at 0, and 1e30 is more than 64 unsigned
  // bits can hold, so it stops at 2^64 - 1.
  for (const Commas c : {Commas{7, "7"}, Commas{1234.5, "1,235"}, Commas{-3, "0"}, Commas{1e6, "1,000,000"},
                         Commas{1e30, "18,446,744,073,709,551,615"}}) {
    EXPECT_EQ(with_commas(c.value), c.text) << c.value;
  }
  const double at = *account::parse_time("2026-03-05T10:00:00Z");
  struct Ago {
    double minutes;
    const char* text;
  };
  // The minutes are rounded before the wording is chosen: 89.4 becomes 89 and is still counted,
  // while 89.5 becomes 90 and turns into "a while". A time 30 minutes ahead of `now_ms`, as when
  // two clocks disagree, reads as "just now" and not as a negative count.
  for (const Ago c : {Ago{89.4, "Worked out 89 minutes ago, every 5 minutes."},
                      Ago{89.5, "Worked out a while ago, every 5 minutes."},
                      Ago{1, "Worked out a minute ago, every 5 minutes."},
                      Ago{-30, "Worked out just now, every 5 minutes."}}) {
    EXPECT_EQ(worked_out("2026-03-05T10:00:00Z", at + c.minutes * 60'000), c.text) << c.minutes;
  }
  EXPECT_EQ(worked_out(std::nullopt, at), "Worked out every 5 minutes.");
  // A time that can't be parsed gives the same sentence as no time at all.
  EXPECT_EQ(worked_out("soon", at), "Worked out every 5 minutes.");
  EXPECT_EQ(portrait_window(0, 480), (std::pair<std::size_t, std::size_t>{0, 12}));
  // 540 / 54 puts entry 10 at the top edge, and the window starts two earlier, at 8. A height of
  // 2000 spans about 37 entries, so the count stops at `kMaxPortraits`.
  EXPECT_EQ(portrait_window(540, 2000), (std::pair<std::size_t, std::size_t>{8, 16}));
}

TEST(BoardTextsTest, TheNotRankedSentenceFollowsTheAccount) {
  BoardAnswer a;
  account::Account acc;
  acc.phase = account::AccountPhase::SignedOut;
  EXPECT_EQ(not_ranked_message(a, board_kind(0), acc, std::nullopt), "Sign in to see where your knight stands.");
  acc.phase = account::AccountPhase::SignedIn;
  acc.account = account::AccountRecord{};
  acc.account->confirmed = true;
  EXPECT_EQ(not_ranked_message(a, board_kind(0), acc, std::nullopt),
            "Your knights aren’t ranked yet: a knight shows here from level 1.");
  // A chosen knight is called by its name, and the reason follows the board: board 0 speaks of
  // level 1, this one of a missing result.
  EXPECT_EQ(not_ranked_message(a, board_kind(1), acc, std::string("Gawain")),
            "Gawain isn’t ranked yet: no result on this board. New results show within 5 minutes.");
  acc.account->ban = account::Ban{};
  EXPECT_EQ(not_ranked_message(a, board_kind(0), acc, std::nullopt),
            "Your account is banned, so its knights aren’t shown.");
  // The ban set above is still there, so this also fixes the order: having left the boards is
  // named before a ban.
  acc.account->boardsOptOut = true;
  EXPECT_EQ(not_ranked_message(a, board_kind(0), acc, std::nullopt),
            "You have left the leaderboards, so your knights aren’t shown. You can come back on the Account page.");
  // Rows in `mine` mean the knight is on the board, which outweighs the ban and the opt-out still
  // set on the account.
  a.mine = BoardMine{"k2", {ranked(2)}};
  EXPECT_EQ(not_ranked_message(a, board_kind(0), acc, std::nullopt), std::nullopt);
}

// The order of the members matters: the service is built from `ca` and the client from the
// service's settings, and they are destroyed in the reverse order.
class BoardsScreenTest : public ::testing::Test {
 protected:
  ov_host::serve::TestCa ca;
  AccountService service{ca};
  std::shared_ptr<WebClient> client = std::make_shared<WebClient>(WebClient::start(service.client_settings()));
  account::Account account;
  BoardsScreen screen;
  tree::UiTree tree;
  ov_platform::input::InputFrame input;
  // The page's clock in milliseconds. It stands still unless a test moves it, so a kept answer
  // goes stale just when a test wants it to.
  double now = 1'772'668'800'000.0;
  std::array<float, 2> size{1280, 720};
  int portraits_asked = 0;
  PortraitSource portraits = [this](const ov_rules::looks::Looks&) {
    ++portraits_asked;
    return std::optional<std::array<float, 4>>(std::array<float, 4>{0, 0, 1, 1});
  };

  void SetUp() override {
    account.api = account::Api{service.base(), std::nullopt, client};
    account.phase = account::AccountPhase::SignedOut;
  }
  // The board answers of the service for anyone, signed in or not.
  void open_boards(std::string_view board, int count) {
    // An empty top with no `mine` makes the page show two sentences at once: that the board is
    // empty and why the player's knight is missing.
    service.script("/boards/" + std::string(board),
                   ov_host::serve::HttpReply::with(R"({"board":")" + std::string(board) +
                                                         R"(","period":"all","top":[],"computedAt":null,"mine":null})")
                       .with_status(200),
                   count);
  }
  bool frame() {
    bool leave = false;
    boards_screen(screen, tree, {input, 1.0f, 0.016f}, size, account, portraits, leave, now);
    // A press lasts one frame. `buttons_held` stays as it is, so a test that holds a button must
    // let go of it itself.
    input.buttons_pressed = 0;
    return leave;
  }
  // The frame runs before the check, because a request starts inside a frame; checking first would
  // find none in flight and stop at once. The frame after the wait redraws the tree with the
  // request out of the way.
  void settle() {
    ov_platform::testing::eventually([&] {
      frame();
      return !screen.in_flight;
    });
    frame();
  }
  // Compares the whole text, and looks at paragraphs and labels alone: a heading or a button with
  // the same words does not count.
  bool shows(std::string_view text) const {
    for (const tree::UiNode& n : tree.nodes) {
      if (n.kind == tree::NodeKind::Para && tree.text_of(n.as<tree::ParaData>().text) == text) return true;
      if (n.kind == tree::NodeKind::Label && tree.text_of(n.as<tree::LabelData>().text) == text) return true;
    }
    return false;
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& e : service.exchanges()) out.push_back(e.target);
    return out;
  }
};

TEST_F(BoardsScreenTest, CheckingSendsNothingThenTheBoardIsFetchedAndCached) {
  open_boards("level", 2);
  open_boards("waves", 1);
  account.phase = account::AccountPhase::Checking;
  frame();
  EXPECT_FALSE(screen.in_flight);
  EXPECT_TRUE(shows("Loading…"));
  account.phase = account::AccountPhase::SignedOut;
  frame();
  ASSERT_TRUE(screen.in_flight);
  // The board's id, then two empty parts: no knight is chosen and nobody is signed in.
  EXPECT_EQ(screen.in_flight->key, "level::");
  settle();
  EXPECT_EQ(targets(), (std::vector<std::string>{"/api/player/boards/level?period=all"}));
  EXPECT_TRUE(service.exchanges()[0].header("authorization").empty());
  EXPECT_TRUE(shows("No one is on this board yet."));
  EXPECT_TRUE(shows("Sign in to see where your knight stands."));
  // Switching boards and back within a minute asks once for each.
  screen.board = 1;
  frame();
  EXPECT_TRUE(shows("Loading…"));
  settle();
  screen.board = 0;
  // The clock has not moved, so the level board comes from the cache: no "Loading…" and still two
  // requests in all.
  frame();
  EXPECT_FALSE(shows("Loading…"));
  EXPECT_EQ(targets().size(), 2u);
  // One second past `kFreshMs`.
  now += 61'000;  // stale: asked again
  frame();
  EXPECT_TRUE(screen.in_flight);
}

TEST_F(BoardsScreenTest, AFailedBoardShowsItsSentenceUntilThePageIsOpenedAgain) {
  service.script("/boards/waves", AccountService::html(500));
  open_boards("level", 1);
  screen.board = 1;
  settle();
  EXPECT_TRUE(shows("The leaderboards can’t be shown just now."));
  frame();
  EXPECT_FALSE(screen.in_flight);  // no retry on its own
  // Another board still loads while the failed one stays failed, so an error belongs to its
  // request key and not to the whole page.
  screen.board = 0;
  settle();
  EXPECT_TRUE(shows("No one is on this board yet."));
  screen.board = 1;
  enter_boards(screen);
  frame();
  EXPECT_TRUE(screen.in_flight);
}

TEST_F(BoardsScreenTest, TheKnightStepperCyclesAndTheChosenKnightIsAskedFor) {
  account.phase = account::AccountPhase::SignedIn;
  account.account = account::AccountRecord{};
  account.account->id = "acc";
  account.knights = std::vector<account::KnightRecord>(3);
  (*account.knights)[0].id = "a b";
  (*account.knights)[0].name = "Ann";
  (*account.knights)[1].id = "k2";
  (*account.knights)[2].id = "k3";
  settle();
  ASSERT_TRUE(screen.knights_key);
  // Driven through the stepper's items: a click on "›" and "‹".
  const auto click_item = [&](std::uint64_t item) {
    // The items are numbered from the left: 0 is "‹" and 2 is "›". The rectangle comes from the
    // last frame drawn, so a frame must have run before a click. A failed `ASSERT_TRUE` here
    // leaves just this lambda, and the test goes on.
    const auto index = tree.find(tree::index_key(*screen.knights_key, item));
    ASSERT_TRUE(index);
    const auto& r = tree.node(*index).rect;
    input.pointer = std::array<float, 2>{r[0] + r[2] / 2, r[1] + r[3] / 2};
    // A click takes two frames, one with the button down and one with it up again.
    input.buttons_pressed = input.buttons_held = ov_platform::input::kLeftButton;
    frame();
    input.buttons_held = 0;
    frame();
  };
  std::vector<std::optional<std::string>> chosen;
  // Three knights and "Best ranked" make a ring of four, so the fourth step is back at no chosen
  // knight.
  for (int i = 0; i < 4; ++i) {
    click_item(2);
    chosen.push_back(screen.knight);
  }
  EXPECT_EQ(chosen, (std::vector<std::optional<std::string>>{"a b", "k2", "k3", std::nullopt}));
  // Stepping back from "Best ranked" wraps round to the last knight; two steps forward from there
  // pass "Best ranked" again and reach the first.
  click_item(0);
  EXPECT_EQ(screen.knight, "k3");
  click_item(2);
  click_item(2);
  EXPECT_EQ(screen.knight, "a b");
  settle();
  bool asked = false;
  // The space in the id must be escaped in the query. The steps above may have sent requests of
  // their own, so the whole list is searched.
  for (const std::string& t : targets()) asked = asked || t == "/api/player/boards/level?period=all&knight=a%20b";
  EXPECT_TRUE(asked);
  // One knight: no stepper.
  account.knights->resize(1);
  frame();
  EXPECT_FALSE(screen.knights_key);
}

TEST_F(BoardsScreenTest, AShortWindowHasNoHeadingNorTieLine) {
  size = {800, 480};
  settle();
  bool heading = false, tie = false;
  for (const tree::UiNode& n : tree.nodes) {
    heading = heading || n.kind == tree::NodeKind::Heading;
    // Matches the start alone, so the rest of the sentence may differ from board to board.
    tie = tie || (n.kind == tree::NodeKind::Para && tree.text_of(n.as<tree::ParaData>().text).starts_with("Ties go"));
  }
  EXPECT_FALSE(heading);
  EXPECT_FALSE(tie);
  EXPECT_EQ(tree.nodes[0].as<tree::UiStyle>().pad_top, 8);
}

// A board row whose knight's name a hostile service gave (line breaks, a terminal's escapes, overrides) is
// drawn as a name with a "?" for each such character: the rows, their ranks and values keep their places.
TEST_F(BoardsScreenTest, AHostileNameInABoardRowBreaksNothingOfTheBoard) {
  const auto drawn = [&](std::string_view name) {
    // The second row has a plain name, so a first name that upset the layout would also show in
    // the row below it.
    const nlohmann::json top = nlohmann::json::array(
        {{{"knightId", "k1"}, {"name", name}, {"title", ""}, {"looks", {{"code", nullptr}}}, {"value", 12}, {"rank", 1},
          {"level", 3}},
         {{"knightId", "k2"}, {"name", "Ada"}, {"title", ""}, {"looks", {{"code", nullptr}}}, {"value", 9}, {"rank", 2},
          {"level", 2}}});
    const nlohmann::json answer = {{"board", "level"}, {"period", "all"}, {"top", top}, {"computedAt", nullptr}, {"mine", nullptr}};
    service.script("/boards/level", ov_host::serve::HttpReply::with(answer.dump()).with_status(200));
    // Both drawings of a pair share one request key and one time, so without a new screen the
    // second would be answered from the cache with the first name.
    screen = BoardsScreen{};
    enter_boards(screen);
    settle();
    // Two pages that are both loading or both empty would also draw alike, so these two checks
    // make sure that the rows are there.
    EXPECT_FALSE(shows("Loading…"));
    EXPECT_FALSE(shows("No one is on this board yet."));
    ov_render::overlay::QuadList list;
    draw::draw_tree(tree, list, 1.0f);
    return list.quads;
  };
  for (const std::string& name : ov_app::testing::kHostileNames) {
    EXPECT_TRUE(ov_app::testing::same_quads(drawn(name), drawn(ov_app::testing::as_drawn(name))))
        << ov_base::debug_quoted(name);
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::boards
