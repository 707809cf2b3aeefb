// The account client against the loopback account service, through the real HTTP worker (and the real
// credential store inside scripts/with-keyring).
#include "ov_app/account/lookups.hpp"
#include "ov_app/account/state.hpp"
#include "ov_host/account/account_service.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace ov_app::account {
namespace {

using ov_host::account::AccountService;
using ov_platform::net::WebClient;
using ov_host::serve::HttpReply;
using std::chrono::milliseconds;

// Passed as the last argument to each api_error_message call in these tests. It is a fixed value,
// so the expected texts do not depend on when the test runs.
constexpr double kFlowNow = 1'772'668'800'000.0;

// Runs account frames until `done` holds; false when it never does.
template <class Done>
bool frames_until(Account& account, Done done) {
  // The condition is tested before a frame is run, so one that already holds costs no frame.
  // Conditions may have effects of their own: several take the answer out of the account and keep
  // it in a captured variable, so the call that finds the answer has to be the last one.
  return ov_platform::testing::eventually([&] {
    if (done()) return true;
    account_frame(account);
    return false;
  });
}

// Each test gets its own service, so sessions, recorded exchanges and scripted replies do not leak
// between tests. The member order matters: the service is built from the certificate authority and
// the client from the service's settings. Accounts are locals of the test bodies, so they are gone
// before the fixture's members are destroyed.
struct FlowTest : ::testing::Test {
  ov_host::serve::TestCa ca;
  AccountService service{ca};
  std::shared_ptr<WebClient> client = std::make_shared<WebClient>(WebClient::start(service.client_settings()));

  // Without a keychain the single frame run here is enough to reach SignedOut. With one, the
  // restore may take more frames, so callers then wait on restore_step or phase before they act.
  Account fresh(std::optional<ov_platform::keychain::Keychain> keychain = std::nullopt) {
    Account account = start_account(std::nullopt, std::move(keychain), Api{service.base(), std::nullopt, client});
    account_frame(account);
    return account;
  }
  // Sends a request tracked as `kind` and waits for its answer.
  std::optional<Answer> answer_of(Account& account, RequestKind kind) {
    // The result of the wait is dropped because the optional already tells it: it stays empty when
    // no answer came in time. Callers assert on it before they look at its error, which is empty
    // on success.
    std::optional<Answer> answer;
    frames_until(account, [&] { return (answer = take_answer(account, kind)).has_value(); });
    return answer;
  }
  // An answered request can leave others running; after a sign-up, the knights and worlds are
  // still being fetched. Tests wait here before they read those lists or script a reply.
  bool idle(Account& account) {
    return frames_until(account, [&] { return account.in_flight.empty(); });
  }
};

TEST_F(FlowTest, SignUpSignInAndSignOut) {
  Account account = fresh();
  ASSERT_EQ(account.phase, AccountPhase::SignedOut);
  // The address is sent with spaces around it, and the sign-in further down uses it without them.
  // Both must name the same account.
  track(account, InFlightKind::ForSession, RequestKind::SignUp, sign_up(account.api, " ann@example.org ", "correct horse", "en"));
  auto answer = answer_of(account, RequestKind::SignUp);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, std::nullopt);
  EXPECT_EQ(account.phase, AccountPhase::SignedIn);
  ASSERT_TRUE(idle(account));
  // The list is optional, so this comparison also proves that it was loaded: an empty list is a
  // known answer, an absent one is not.
  EXPECT_EQ(account.knights, std::vector<KnightRecord>{});
  ASSERT_TRUE(account.worlds);

  track(account, InFlightKind::ForKnight, RequestKind::CreateKnight, create_knight(account.api, "  Gawain ", "c1"));
  answer = answer_of(account, RequestKind::CreateKnight);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, std::nullopt);
  // There is no wait for idle here: the new knight has to be in the list by the time its answer
  // can be taken.
  ASSERT_EQ(account.knights->size(), 1u);
  EXPECT_EQ((*account.knights)[0].name, "Gawain");
  EXPECT_EQ((*account.knights)[0].looks, "c1");

  // A second account signs in with the first one's address and password.
  Account other = fresh();
  // The failed attempt must leave the account usable, since the same object signs in with the
  // right password next.
  track(other, InFlightKind::ForSession, RequestKind::SignIn, sign_in(other.api, "ann@example.org", "wrong password"));
  answer = answer_of(other, RequestKind::SignIn);
  ASSERT_TRUE(answer && answer->error);
  EXPECT_EQ(api_error_message(*answer->error, RequestKind::SignIn, kFlowNow).text,
            "That email and password don’t match an account.");
  track(other, InFlightKind::ForSession, RequestKind::SignIn, sign_in(other.api, "ann@example.org", "correct horse"));
  answer = answer_of(other, RequestKind::SignIn);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, std::nullopt);
  ASSERT_TRUE(idle(other));
  ASSERT_TRUE(other.knights);
  // This is the knight the first account created, now read through a second session.
  EXPECT_EQ(other.knights->size(), 1u);

  // The sign-up opened one session and the successful sign-in another; the wrong password opened
  // none. After the sign-out the count is 1, so only the session of the account that signed out
  // has ended.
  EXPECT_EQ(service.sessions(), 2u);
  // Unlike the requests above, sign_out is not wrapped in track here, yet its answer is taken
  // under RequestKind::SignOut in the same way.
  sign_out(account);
  answer = answer_of(account, RequestKind::SignOut);
  ASSERT_TRUE(answer);
  EXPECT_EQ(account.phase, AccountPhase::SignedOut);
  EXPECT_EQ(account.api.token, std::nullopt);
  EXPECT_EQ(service.sessions(), 1u);

  // The token travelled only in its header, never in a path or a body.
  for (const auto& exchange : service.exchanges()) {
    EXPECT_EQ(exchange.target.find("token-"), std::string::npos);
    EXPECT_EQ(exchange.body.find("token-"), std::string::npos);
  }
}

TEST_F(FlowTest, AnUnauthenticatedAnswerAnywhereSignsOut) {
  Account account = fresh();
  track(account, InFlightKind::ForSession, RequestKind::SignUp, sign_up(account.api, "bo@example.org", "0123456789", "fr"));
  ASSERT_TRUE(answer_of(account, RequestKind::SignUp));
  // The requests that follow the sign-up have to finish first. One that was still running could
  // otherwise take the reply scripted on the next line.
  ASSERT_TRUE(idle(account));
  service.script("/worlds", AccountService::error(401, "unauthenticated"));
  // The refused request concerns a world, not the session, and its 401 must still end the session
  // for the whole account.
  track(account, InFlightKind::ForWorld, RequestKind::CreateWorld,
        request_create_world(account.api, "Home", ov_sim::WorldOptions{}));
  const auto answer = answer_of(account, RequestKind::CreateWorld);
  ASSERT_TRUE(answer && answer->error);
  EXPECT_EQ(api_error_message(*answer->error, RequestKind::CreateWorld, kFlowNow).text,
            "You’re signed out (perhaps from another device). Sign in again.");
  EXPECT_EQ(account.phase, AccountPhase::SignedOut);
  // The knights go back to absent rather than to an empty list, so nothing of the ended session is
  // left to show.
  EXPECT_EQ(account.knights, std::nullopt);
}

TEST_F(FlowTest, EveryHostileScriptIsAWordedError) {
  Account account = fresh();
  track(account, InFlightKind::ForSession, RequestKind::SignUp, sign_up(account.api, "cy@example.org", "0123456789", "en"));
  ASSERT_TRUE(answer_of(account, RequestKind::SignUp));
  ASSERT_TRUE(idle(account));
  const std::string bad = "That didn’t work. Try again in a moment.";
  const std::string ours = "Something went wrong on our side. Try again in a moment.";
  const std::string unreachable =
      "Ombrevel’s accounts can’t be reached right now. Check your connection and try again in a moment. Nothing you "
      "typed is lost.";
  // One bad reply to the check. The name is printed when an expectation fails, code is the error
  // code the client must arrive at, and text is the sentence the player reads.
  struct Case {
    const char* name;
    ov_host::serve::HttpReply reply;
    const char* code;
    std::string text;
  };
  // The status and the body decide together. An HTML page with 503 counts as unreachable, with 500
  // it gives http_500, and with 200 it is a bad answer because the body does not read. Waiting
  // times are worded for people: 61 seconds becomes 2 minutes, rounded up so that a player does
  // not retry too early. The slow reply comes after 300 ms and must keep its own code, "boom",
  // instead of counting as unreachable.
  const Case cases[] = {
      {"html 503", AccountService::html(503), "unreachable", unreachable},
      {"html 500", AccountService::html(500), "http_500", ours},
      {"html 200", AccountService::html(200), "bad_answer", bad},
      {"rate limited", AccountService::error(429, "rate_limited", R"("retryAfter":61)"), "rate_limited",
       "Too many tries. Try again in 2 minutes."},
      {"knight busy", AccountService::error(409, "knight_busy", R"("secondsLeft":5)"), "knight_busy",
       "That knight is in a game. Leave the game first, then try again (it is free in 5 seconds)."},
      {"banned", AccountService::error(403, "banned", R"("ban":{"reason":"cheating"})"), "banned",
       "This account is banned for good. The moderators’ reason: cheating."},
      {"deep nesting", AccountService::deep_nesting(100'000), "bad_answer", bad},
      {"huge numbers", AccountService::huge_number(), "bad_answer", bad},
      {"wrong types", AccountService::wrong_types(), "bad_answer", bad},
      {"16 MiB", AccountService::oversized(), "bad_answer", bad},
      {"slow", AccountService::slow(AccountService::error(500, "boom"), milliseconds(300)), "boom", ours},
      {"silent", AccountService::silent(), "unreachable", unreachable},
  };
  // A silent reply is met by the request's own time-out, which a quick client reaches within the frames' wait.
  const auto quick = std::make_shared<WebClient>(WebClient::start(service.client_settings(AccountService::kQuickRequestTime)));
  for (const Case& c : cases) {
    // The sender is set again in each round, so the short time-out applies to the silent case
    // alone and cannot cut off the slow or the large replies.
    account.api.sender = std::string_view(c.name) == "silent" ? quick : client;
    // The script goes on the path that the check asks for, so it has to be in place before check
    // sends its request.
    service.script("/me", c.reply);
    check(account);
    std::optional<Answer> answer;
    ASSERT_TRUE(frames_until(account, [&] { return (answer = take_answer(account, RequestKind::Check)).has_value(); }))
        << c.name;
    ASSERT_TRUE(answer->error) << c.name;
    EXPECT_EQ(answer->error->error, c.code) << c.name;
    // The error came from a check but is worded as if creating a knight had met it, which lets one
    // table cover the knight_busy sentence as well.
    EXPECT_EQ(api_error_message(*answer->error, RequestKind::CreateKnight, kFlowNow).text, c.text) << c.name;
    // An error may have changed the phase. Setting it back by hand, then waiting for idle, gives
    // the next case the same starting point without another sign-up.
    account.phase = AccountPhase::SignedIn;
    ASSERT_TRUE(idle(account));
  }
}

TEST_F(FlowTest, LookupsUseTheirOwnWorker) {
  service.add_game("ABCDEF", R"({"code":"ABCDEF","name":"The Keep","owner":"Ann","players":2,"maxPlayers":8})");
  // The lookup has its own base address and its own worker and is given no account or token, so
  // games can be looked up while signed out.
  JoinLookup lookup;
  lookup.base = service.games_base();
  const auto settings = service.client_settings();
  // The lookup is handed a way to start a worker, not a running one. The settings are captured by
  // copy, so the function does not depend on the local variable.
  lookup.start_worker = [settings] { return std::make_shared<WebClient>(WebClient::start(settings)); };
  // An empty in_flight (monostate) means that no lookup is running. The result of the wait is
  // ignored; a lookup that does not finish shows up in the expectations that follow.
  const auto settle = [&] {
    ov_platform::testing::eventually([&] {
      if (std::holds_alternative<std::monostate>(lookup.in_flight)) return true;
      poll_game_lookup(lookup);
      return false;
    });
  };
  look_up_game(lookup, "ABCDEF");
  settle();
  ASSERT_TRUE(lookup.found);
  // The line is put together from the players, maxPlayers and owner fields of the game added
  // above.
  EXPECT_EQ(public_game_line(*lookup.found), "2/8 players · Ann’s");
  look_up_game(lookup, "ZZZZZZ");
  settle();
  EXPECT_EQ(lookup.message, "There’s no game with that code running.");
  list_public_games(lookup);
  settle();
  ASSERT_TRUE(lookup.games);
  EXPECT_EQ(lookup.games->size(), 1u);
  service.script("/engine/api/sessions", AccountService::html(502));
  list_public_games(lookup);
  settle();
  // The earlier list held one game. A failed refresh must replace it with an empty list and a
  // message instead of leaving the old game on show.
  EXPECT_EQ(lookup.games, std::vector<PublicGame>{});
  EXPECT_EQ(lookup.message, "The games can’t be reached right now.");
}

// A list as a hostile service may answer it: `count` games, each named by its number.
std::string games_answer(std::size_t count) {
  std::string body = R"({"sessions":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    // Doubled braces are fmt's escape for a literal brace. The code is padded to five digits, so
    // number 19 becomes code G00019 and name "Game 19". No owner is written.
    body += fmt::format(R"({{"code":"G{:05}","name":"Game {}","players":1,"maxPlayers":8}})", i, i);
  }
  body += "]}";
  return body;
}

TEST_F(FlowTest, TheGamesListKeepsWhatTheScreenShowsAndRefusesAnAnswerNoHonestServiceSends) {
  JoinLookup lookup;
  lookup.base = service.games_base();
  // The settings pass through lookup_settings here, unlike in the test above, because this test is
  // about the limits placed on a lookup's answer.
  const auto settings = lookup_settings(service.client_settings());
  lookup.start_worker = [settings] { return std::make_shared<WebClient>(WebClient::start(settings)); };
  const auto settle = [&] {
    ov_platform::testing::eventually([&] {
      if (std::holds_alternative<std::monostate>(lookup.in_flight)) return true;
      poll_game_lookup(lookup);
      return false;
    });
  };
  service.script("/engine/api/sessions", HttpReply::with(games_answer(25)));
  list_public_games(lookup);
  settle();
  ASSERT_TRUE(lookup.games);
  // Of 25 games the first 20 are kept, in the service's order: G00000 to G00019. Cutting a long
  // but readable list is not an error, so no message is set.
  ASSERT_EQ(lookup.games->size(), kPublicGamesLimit);
  EXPECT_EQ(lookup.games->front().code, "G00000");
  EXPECT_EQ(lookup.games->back().code, "G00019");
  EXPECT_EQ(lookup.message, std::nullopt);

  // Thousands of games are cut at the read, past the bound, and the list shows the failure.
  const std::string flood = games_answer(5000);
  // This guards the test's own premise. The 5000 games come to about 319 kB; should the limit be
  // raised past that, the test stops here instead of failing for an unclear reason further down.
  ASSERT_GT(flood.size(), kLookupAnswerBytes);
  service.script("/engine/api/sessions", HttpReply::with(flood));
  list_public_games(lookup);
  settle();
  EXPECT_EQ(lookup.games, std::vector<PublicGame>{});
  EXPECT_EQ(lookup.message, "The games can’t be reached right now.");
}

TEST_F(FlowTest, ANewAccountRestoresTheSessionFromTheCredentialStore) {
  if (std::getenv("OV_KEYRING_STARTED") == nullptr) GTEST_SKIP() << "needs scripts/with-keyring";
  // The process id keeps the entries of runs that go on at the same time apart. All accounts below
  // share this one keychain, and each stands for a new start of the program.
  const std::string name = fmt::format("Ombrevel-account-test-{}", ::getpid());
  auto keychain = ov_platform::keychain::start_for_service(name, &ov_platform::internal::start_thread);
  {
    Account account = fresh(keychain);
    // The store holds nothing under this name yet, so the restore has to end in SignedOut before
    // the sign-up begins.
    ASSERT_TRUE(frames_until(account, [&] { return account.restore_step == RestoreStep::Done; }));
    EXPECT_EQ(account.phase, AccountPhase::SignedOut);
    track(account, InFlightKind::ForSession, RequestKind::SignUp,
          sign_up(account.api, "di@example.org", "0123456789", "en"));
    ASSERT_TRUE(answer_of(account, RequestKind::SignUp));
    // Waiting for the requests alone is not enough. The account goes out of scope next, and the
    // following block can restore the session only once its write is done.
    ASSERT_TRUE(frames_until(account, [&] { return account.in_flight.empty() && account.pending_writes.empty(); }));
  }
  {
    Account restored = fresh(keychain);
    ASSERT_TRUE(frames_until(restored, [&] { return restored.phase == AccountPhase::SignedIn && restored.knights; }));
    EXPECT_EQ(restored.account->email, "di@example.org");
    // This session came out of the store, not from a sign-up or sign-in made by this account
    // object.
    EXPECT_FALSE(restored.signed_in_this_run);
    // Not staying signed in deletes the entry; this run stays signed in.
    set_stay_signed_in(restored, false);
    ASSERT_TRUE(frames_until(restored, [&] { return restored.pending_writes.empty(); }));
    EXPECT_EQ(restored.phase, AccountPhase::SignedIn);
  }
  {
    Account next = fresh(keychain);
    ASSERT_TRUE(frames_until(next, [&] { return next.restore_step == RestoreStep::Done; }));
    EXPECT_EQ(next.phase, AccountPhase::SignedOut);
    // Staying signed in is turned on again before the sign-in, so that the sign-out below is
    // tested with storing allowed.
    set_stay_signed_in(next, true);
    track(next, InFlightKind::ForSession, RequestKind::SignIn, sign_in(next.api, "di@example.org", "0123456789"));
    ASSERT_TRUE(answer_of(next, RequestKind::SignIn));
    sign_out(next);
    ASSERT_TRUE(answer_of(next, RequestKind::SignOut));
    // The last account reads the same store, so the writes of this one have to be finished before
    // it starts.
    ASSERT_TRUE(frames_until(next, [&] { return next.pending_writes.empty(); }));
  }
  Account after = fresh(keychain);
  ASSERT_TRUE(frames_until(after, [&] { return after.restore_step == RestoreStep::Done; }));
  EXPECT_EQ(after.phase, AccountPhase::SignedOut);
  EXPECT_EQ(after.api.token, std::nullopt);
}

TEST_F(FlowTest, TheSchemeDecidesWhatLeavesTheMachine) {
  const std::string base = service.base();
  const std::string rest = base.substr(std::string_view("https").size());
  struct Case {
    std::string base;
    std::optional<std::string> code;  // nothing: the check succeeds (with 401: no token is held)
  };
  const Case cases[] = {{"HTTPS" + rest, "http_401"}, {"http" + rest, "bad_url"}, {"ftp" + rest, "bad_url"}};
  for (const Case& c : cases) {
    Account account = start_account(std::nullopt, std::nullopt, Api{c.base, std::nullopt, client});
    check(account);
    const auto answer = answer_of(account, RequestKind::Check);
    ASSERT_TRUE(answer && answer->error) << c.base;
    // The table's http_401 stands for a check the service did answer. No token is held, so that
    // answer reads as "unauthenticated"; the other schemes end in bad_url and reach no service.
    EXPECT_EQ(answer->error->error, c.code == "http_401" ? "unauthenticated" : *c.code) << c.base;
  }
  // Only the capitalised https address reached the service.
  EXPECT_EQ(service.exchanges().size(), 1u);
}

TEST_F(FlowTest, TheOfferedListIsWrittenOnceAndReadBack) {
  ov_platform::testing::ScratchDir folder;
  auto storage = ov_platform::storage::Storage::start_with(folder.path(), &ov_platform::internal::start_thread);
  Account account = start_account(storage, std::nullopt, Api{service.base(), std::nullopt, client});
  // The stored list has to be read before anything is marked, so that new entries join what the
  // file already holds.
  ASSERT_TRUE(frames_until(account, [&] { return !account.offered_read; }));
  // No sign-in is needed for this test; the account record is filled in by hand to supply an id.
  account.account.emplace().id = "account-1";
  mark_offered(account);
  mark_offered(account);
  // Marking the same id a second time queues no second write.
  EXPECT_EQ(account.pending_writes.size(), 1u);
  account.account->id = "account-2";
  mark_offered(account);
  ASSERT_TRUE(frames_until(account, [&] { return account.pending_writes.empty(); }));
  // Ids stand one to a line in the order they were marked, with no line break after the last.
  EXPECT_EQ(ov_platform::testing::read_text(folder.path() / kOfferedFile), "account-1\naccount-2");
  Account next = start_account(storage, std::nullopt, Api{service.base(), std::nullopt, client});
  ASSERT_TRUE(frames_until(next, [&] { return !next.offered_read; }));
  EXPECT_EQ(next.offered, (std::vector<std::string>{"account-1", "account-2"}));
}

}  // namespace
}  // namespace ov_app::account
