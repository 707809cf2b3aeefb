/*
 * Checks the lookups against a sender that holds each request until the test answers it by its
 * index. A test sends a request, gives it a status and a body, polls once, and then reads the
 * fields of `JoinLookup`. This makes the order of answers the test's choice, including an answer
 * to a request that has already been replaced.
 */
#include "ov_app/account/lookups.hpp"

#include "ov_app/testing/account_service_held.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

struct LookupTest : ::testing::Test {
  std::shared_ptr<testing::HeldSender> sender = std::make_shared<testing::HeldSender>();
  JoinLookup lookup;
  void SetUp() override {
    // Both are set before a test sends anything: the base begins each expected address, and
    // `start_worker` keeps `get` from starting a real client.
    lookup.base = "https://g.test/engine/api";
    lookup.start_worker = [this] { return sender; };
  }
};

TEST_F(LookupTest, ALookupAsksForTheCodeAndShowsTheGameOrAWording) {
  look_up_game(lookup, "ABCDEF");
  EXPECT_EQ(sender->request(0).url, "https://g.test/engine/api/sessions/ABCDEF");
  EXPECT_TRUE(sender->request(0).headers.empty());
  poll_game_lookup(lookup);  // not there yet: nothing changes
  EXPECT_TRUE(std::holds_alternative<JoinLookup::CodeRequest>(lookup.in_flight));
  sender->answer(0, 200, R"({"code":"ABCDEF","name":"Keep","players":3,"maxPlayers":8})");
  poll_game_lookup(lookup);
  ASSERT_TRUE(lookup.found);
  EXPECT_EQ(public_game_line(*lookup.found), "3/8 players");
  // The last row is a success whose body is a JSON array, not a game, so it reaches the decoder
  // and fails there.
  const std::pair<std::uint16_t, const char*> failures[] = {
      {404, "There’s no game with that code running."},
      {429, "Too many tries just now. Wait a minute."},
      {500, "The games can’t be reached right now."},
      {200, "That game couldn’t be read."},
  };
  for (const auto& [status, wording] : failures) {
    look_up_game(lookup, "ABCDEF");
    // Each round sends one more request, so the newest is at `count() - 1`.
    sender->answer(sender->count() - 1, status, status == 200 ? "[]" : "");
    poll_game_lookup(lookup);
    EXPECT_EQ(lookup.found, std::nullopt);
    EXPECT_EQ(lookup.message, wording);
  }
}

TEST_F(LookupTest, AListReplacesALookupInFlight) {
  look_up_game(lookup, "ABCDEF");
  list_public_games(lookup);
  EXPECT_EQ(sender->request(1).url, "https://g.test/engine/api/sessions?offset=0&limit=20");
  // The replaced lookup is answered first and with a good game; `found` staying empty shows that
  // its answer is dropped.
  sender->answer(0, 200, R"({"code":"ABCDEF","name":"Keep"})");
  sender->answer(1, 200, "{}");
  poll_game_lookup(lookup);
  EXPECT_EQ(lookup.found, std::nullopt);
  EXPECT_EQ(lookup.games, std::vector<PublicGame>{});
  EXPECT_EQ(lookup.message, std::nullopt);
  list_public_games(lookup);
  // Neither an object without games nor a body that is not JSON gives a message, only an empty
  // list.
  sender->answer(2, 200, "not json");
  poll_game_lookup(lookup);
  EXPECT_EQ(lookup.games, std::vector<PublicGame>{});
  EXPECT_EQ(lookup.message, std::nullopt);
  list_public_games(lookup);
  sender->answer(3, 404, "");
  poll_game_lookup(lookup);
  EXPECT_EQ(lookup.message, "There’s no game with that code running.");
}

TEST(PublicGameLine, NamesTheOwner) {
  PublicGame game;
  game.owner = "Ann";
  game.players = 1;
  game.maxPlayers = 4;
  EXPECT_EQ(public_game_line(game), "1/4 players · Ann’s");
}

}  // namespace
}  // namespace ov_app::account
