// The loopback account service against one hostile local user among several: what one user spends (sign-ups,
// lookups by code, failed sign-ins of an address) never holds back another, a refusal's wait comes true, an
// account nobody uses and that has no knight ends after a day, and a completed reset lifts every failure.
#include "ov_host/account/account_service.hpp"

#include "ov_host/serve/test_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_host::account {
namespace {

using Json = nlohmann::json;

struct UserAnswer {
  unsigned status = 0;
  Json body;
  // The refusal's "retryAfter": its seconds, -1 for null, none when absent.
  std::optional<std::int64_t> retry_after() const {
    if (!body.is_object() || !body.contains("retryAfter")) return std::nullopt;
    return body["retryAfter"].is_number() ? body["retryAfter"].get<std::int64_t>() : -1;
  }
};

// A service whose clients each belong to the local user the test names, on a clock the test moves.
struct UsersTest : ::testing::Test {
  ov_host::serve::TestCa ca;
  std::atomic<std::uint32_t> user{1000};
  std::atomic<std::int64_t> now{1'800'000'000};
  std::unique_ptr<AccountService> service = start(1000);

  // The stand-in runs as user 1000: its mail is 1000's terminal.
  std::unique_ptr<AccountService> start(std::size_t max_accounts,
                                        std::size_t max_passes = AccountService::Settings{}.max_passes,
                                        std::size_t max_reset_links = AccountService::Settings{}.max_reset_links,
                                        std::chrono::seconds reset_link_lifetime =
                                            AccountService::Settings{}.reset_link_lifetime) {
    return std::make_unique<AccountService>(
        ca, AccountService::Settings{.keep_exchanges = false,
                                     .reset_link_lifetime = reset_link_lifetime,
                                     .max_accounts = max_accounts,
                                     .max_passes = max_passes,
                                     .max_reset_links = max_reset_links,
                                     .own_user = 1000,
                                     .clock = [this] { return now.load(); },
                                     .peer_owner = [this](const ov_host::serve::PeerEnds&) {
                                       return std::optional<std::uint32_t>(user.load());
                                     }});
  }

  // One request on a connection of its own, sent by local user `as`.
  UserAnswer send(std::uint32_t as, const std::string& method, const std::string& target, const Json& body = nullptr,
              const std::string& token = "") {
    user = as;
    const std::string text = body.is_null() ? "" : body.dump();
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    request += "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    const std::string base = service->base();
    const std::string port = base.substr(base.rfind(':') + 1);
    const std::string reply =
        ov_host::serve::send_raw(static_cast<std::uint16_t>(std::stoi(port.substr(0, port.find('/')))), request);
    UserAnswer answer;
    if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12) return answer;
    answer.status = static_cast<unsigned>(std::stoi(reply.substr(9, 3)));
    const std::size_t end = reply.find("\r\n\r\n");
    if (end != std::string::npos) answer.body = Json::parse(reply.substr(end + 4), nullptr, false);
    return answer;
  }
  UserAnswer sign_up(std::uint32_t as, const std::string& email) {
    return send(as, "POST", "/api/player/signup", {{"email", email}, {"password", "first password here"}});
  }
  UserAnswer sign_in(std::uint32_t as, const std::string& email, const std::string& password, const std::string& token = "") {
    return send(as, "POST", "/api/player/signin", {{"email", email}, {"password", password}}, token);
  }
  static std::string token_of(const UserAnswer& answer) {
    return answer.body.is_object() && answer.body.contains("sessionToken") ? answer.body["sessionToken"].get<std::string>()
                                                                          : "";
  }
  // A pass for a Waves game, as the game asks for one: its text, or empty when refused.
  std::string pass(std::uint32_t as, const std::string& token) {
    const UserAnswer answer = send(as, "POST", "/api/player/pass", {{"knightId", "k"}, {"target", {{"kind", "waves"}}}}, token);
    return answer.status == 200 && answer.body.contains("pass") ? answer.body["pass"].get<std::string>() : "";
  }
  unsigned ask_reset(std::uint32_t as, const std::string& email) {
    return send(as, "POST", "/api/player/password-reset", {{"email", email}}).status;
  }
  unsigned confirm_reset(const std::string& link, const std::string& password = "second password here") {
    return send(1000, "POST", "/api/player/password-reset/confirm", {{"token", link}, {"password", password}}).status;
  }
};

TEST_F(UsersTest, OneUsersSignUpsAreBoundedAndTheRefusalsWaitComesTrueWhileAnotherUserSignsUp) {
  int made = 0;
  UserAnswer refused;
  for (int i = 0; i < 40; ++i) {
    const UserAnswer answer = sign_up(1000, "flood" + std::to_string(i) + "@example.org");
    if (answer.status != 201) {
      refused = answer;
      break;
    }
    ++made;
    now += 60;
  }
  EXPECT_EQ(made, 30);
  ASSERT_EQ(refused.status, 429u);
  EXPECT_EQ(refused.body.value("error", ""), "rate_limited");
  const std::optional<std::int64_t> wait = refused.retry_after();
  ASSERT_TRUE(wait && *wait > 0) << refused.body.dump();
  EXPECT_EQ(sign_up(1001, "newcomer@example.org").status, 201u);
  // Just before the wait is over the flood is still refused; once it is over, it is taken.
  now += *wait - 2;
  EXPECT_EQ(sign_up(1000, "early@example.org").status, 429u);
  now += 2;
  EXPECT_EQ(sign_up(1000, "later@example.org").status, 201u);
}

TEST_F(UsersTest, AnAccountWithNoKnightAndNoRequestForADayEndsAndAFullServiceSaysWhenItHasRoom) {
  service = start(3);
  const std::string idle = token_of(sign_up(1000, "idle@example.org"));
  const std::string knighted = token_of(sign_up(1001, "knighted@example.org"));
  const std::string busy = token_of(sign_up(1002, "busy@example.org"));
  ASSERT_FALSE(idle.empty() || knighted.empty() || busy.empty());
  EXPECT_EQ(send(1001, "POST", "/api/player/knights", {{"name", "Aldric"}}, knighted).status, 201u);
  const UserAnswer full = sign_up(1003, "newcomer@example.org");
  ASSERT_EQ(full.status, 429u);
  ASSERT_TRUE(full.retry_after() && *full.retry_after() > 0) << full.body.dump();
  // A request on a session keeps its account; the one nobody used ends once its day is over.
  now += *full.retry_after() / 2;
  EXPECT_EQ(send(1002, "GET", "/api/player/me", nullptr, busy).status, 200u);
  now += *full.retry_after() - *full.retry_after() / 2;
  EXPECT_EQ(sign_up(1003, "newcomer@example.org").status, 201u);
  EXPECT_EQ(send(1000, "GET", "/api/player/me", nullptr, idle).status, 401u);
  EXPECT_EQ(sign_in(1000, "idle@example.org", "first password here").status, 401u);
  EXPECT_EQ(send(1001, "GET", "/api/player/me", nullptr, knighted).status, 200u);
  EXPECT_EQ(send(1002, "GET", "/api/player/me", nullptr, busy).status, 200u);
  // Full again: the wait is until the account that ends first ends; with a knight on every account no wait
  // can be promised, and none is.
  const std::string newcomer = token_of(sign_in(1003, "newcomer@example.org", "first password here"));
  now += 23 * 3600;
  EXPECT_EQ(send(1002, "GET", "/api/player/me", nullptr, busy).status, 200u);
  const UserAnswer again = sign_up(1004, "another@example.org");
  EXPECT_EQ(again.status, 429u);
  EXPECT_EQ(again.retry_after(), 3600) << again.body.dump();
  EXPECT_EQ(send(1002, "POST", "/api/player/knights", {{"name", "Bertram"}}, busy).status, 201u);
  EXPECT_EQ(send(1003, "POST", "/api/player/knights", {{"name", "Cedric"}}, newcomer).status, 201u);
  EXPECT_EQ(sign_up(1004, "another@example.org").retry_after(), -1);
}

TEST_F(UsersTest, OneUsersLookupsByCodeSpendNoOtherUsersBudget) {
  service->add_game("ABCDEF", R"({"code":"ABCDEF","name":"Open"})");
  unsigned last = 0;
  for (int i = 0; i < 40 && last != 429; ++i) last = send(1000, "GET", "/engine/api/sessions/ZZZZZ" + std::to_string(i % 10)).status;
  EXPECT_EQ(last, 429u);
  for (int i = 0; i < 10; ++i) {
    const unsigned status = send(1001, "GET", i % 2 == 0 ? "/engine/api/sessions/ABCDEF" : "/engine/api/sessions/ZZZZZZ").status;
    EXPECT_EQ(status, i % 2 == 0 ? 200u : 404u) << i;
  }
  EXPECT_EQ(send(1000, "GET", "/engine/api/sessions/ABCDEF").status, 429u);
}

TEST_F(UsersTest, FailedSignInsHoldBackOnlyTheirSenderAndACompletedResetLiftsThemAll) {
  const std::string owner = "owner@example.org";
  const std::string session = token_of(sign_up(1000, owner));
  ASSERT_FALSE(session.empty());
  // Another user guesses until it is held back; it stays held back, the right password too.
  unsigned status = 0;
  for (int i = 0; i < 20 && status != 429; ++i) status = sign_in(1001, owner, "guess " + std::to_string(i)).status;
  ASSERT_EQ(status, 429u);
  EXPECT_EQ(sign_in(1001, owner, "first password here").status, 429u);
  // The owner signs in from its own user, and from a client of the guesser's user holding a session of the
  // account.
  EXPECT_EQ(sign_in(1000, owner, "first password here").status, 200u);
  EXPECT_EQ(sign_in(1001, owner, "first password here", session).status, 200u);
  // The guesser holding a session of another account is no holder of this one.
  const std::string other = token_of(sign_up(1001, "other@example.org"));
  EXPECT_EQ(sign_in(1001, owner, "first password here", other).status, 429u);

  // A completed reset forgets every failure of the address: the new password signs in from any user.
  EXPECT_EQ(send(1000, "POST", "/api/player/password-reset", {{"email", owner}}).status, 204u);
  EXPECT_EQ(send(1000, "POST", "/api/player/password-reset/confirm",
                 {{"token", service->last_reset_token()}, {"password", "second password here"}})
                .status,
            204u);
  EXPECT_EQ(sign_in(1001, owner, "second password here").status, 200u);
}

TEST_F(UsersTest, AnotherUsersPassesNeverVoidAPlayersAndEachUsersOldestGoesFirst) {
  const std::string player = token_of(sign_up(1000, "player@example.org"));
  const std::string hostile = token_of(sign_up(1001, "hostile@example.org"));
  const std::string second = token_of(sign_up(1001, "second@example.org"));
  ASSERT_FALSE(player.empty() || hostile.empty() || second.empty());
  const std::string players = pass(1000, player);
  ASSERT_FALSE(players.empty());
  // Another user asks for passes on two accounts of its own, far past what one user holds.
  std::vector<std::string> his;
  for (int i = 0; i < 40; ++i) his.push_back(pass(1001, i % 2 == 0 ? hostile : second));
  ASSERT_EQ(std::ranges::count(his, std::string()), 0);
  // The player's pass still opens its game; of the other user's, the newest 16 wait and the rest are gone.
  EXPECT_TRUE(service->take_pass(players));
  for (std::size_t i = 0; i < his.size(); ++i) EXPECT_EQ(service->take_pass(his[i]).has_value(), i + 16 >= his.size()) << i;
}

TEST_F(UsersTest, AnAccountsOldestPassGoesFirstAndAPassLastsItsLifeOnly) {
  const std::string token = token_of(sign_up(1000, "ann@example.org"));
  ASSERT_FALSE(token.empty());
  std::vector<std::string> passes;
  for (int i = 0; i < 10; ++i) passes.push_back(pass(1000, token));
  for (std::size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(service->take_pass(passes[i]).has_value(), i >= 2) << i;
  // A pass waits out a slow client's way to its Hello, and no longer; it is taken once.
  const std::string slow = pass(1000, token);
  const std::string late = pass(1000, token);
  now += AccountService::kPassLife - 1;
  EXPECT_TRUE(service->take_pass(slow));
  EXPECT_FALSE(service->take_pass(slow));
  now += 1;
  EXPECT_FALSE(service->take_pass(late));
}

TEST_F(UsersTest, PastTheTotalOfPassesTheAskerIsRefusedAndNoOnesPassIsDropped) {
  service = start(1000, 20);
  const std::string ann = token_of(sign_up(1000, "ann@example.org"));
  const std::string ann2 = token_of(sign_up(1000, "ann2@example.org"));
  const std::string bea = token_of(sign_up(1001, "bea@example.org"));
  std::vector<std::string> anns;
  for (int i = 0; i < 16; ++i) anns.push_back(pass(1000, i % 2 == 0 ? ann : ann2));
  std::vector<std::string> beas;
  for (int i = 0; i < 4; ++i) beas.push_back(pass(1001, bea));
  ASSERT_EQ(std::ranges::count(anns, std::string()) + std::ranges::count(beas, std::string()), 0);
  // Full: the next asker is refused with the wait until a pass ends.
  const UserAnswer refused =
      send(1001, "POST", "/api/player/pass", {{"knightId", "k"}, {"target", {{"kind", "waves"}}}}, bea);
  EXPECT_EQ(refused.status, 429u);
  EXPECT_EQ(refused.body.value("error", ""), "rate_limited");
  EXPECT_EQ(refused.retry_after(), AccountService::kPassLife) << refused.body.dump();
  // A user at its own bound makes room with its own oldest.
  const std::string newest = pass(1000, ann);
  EXPECT_FALSE(newest.empty());
  EXPECT_FALSE(service->take_pass(anns.front()));
  for (std::size_t i = 1; i < anns.size(); ++i) EXPECT_TRUE(service->take_pass(anns[i])) << i;
  for (const std::string& p : beas) EXPECT_TRUE(service->take_pass(p));
  EXPECT_TRUE(service->take_pass(newest));
}

TEST_F(UsersTest, AnotherUsersResetRequestsNeitherVoidNorShowAPlayersLink) {
  std::vector<std::string> mailed;
  service->set_reset_mail([&](const std::string& email, const std::string&) { mailed.push_back(email); });
  ASSERT_FALSE(token_of(sign_up(1000, "owner@example.org")).empty());
  ASSERT_FALSE(token_of(sign_up(1001, "other@example.org")).empty());
  ASSERT_EQ(ask_reset(1000, "owner@example.org"), 204u);
  const std::string link = service->last_reset_token();
  ASSERT_FALSE(link.empty());
  // Another user asks for the player's address, and for its own, over and over: answered as any address is
  // until its own budget is spent, and nothing is made or mailed for it.
  std::map<unsigned, int> answers;
  for (int i = 0; i < 64; ++i) answers[ask_reset(1001, i % 2 == 0 ? "owner@example.org" : "other@example.org")] += 1;
  EXPECT_EQ(answers, (std::map<unsigned, int>{{204u, 10}, {429u, 54}}));
  EXPECT_EQ(mailed, std::vector<std::string>{"owner@example.org"});
  EXPECT_EQ(service->last_reset_token(), link);
  // An account another user made gets no link from the stand-in's own user either: its mail would show it.
  EXPECT_EQ(ask_reset(1000, "other@example.org"), 204u);
  EXPECT_EQ(mailed, std::vector<std::string>{"owner@example.org"});
  EXPECT_EQ(confirm_reset(link), 204u);
  EXPECT_EQ(sign_in(1000, "owner@example.org", "second password here").status, 200u);
}

TEST_F(UsersTest, AnAccountKeepsItsNewestLinksAndRequestsAreBudgetedByAddress) {
  // Links that outlast the hour the address waits for its next one, so that only their number forgets them.
  service = start(1000, AccountService::Settings{}.max_passes, AccountService::Settings{}.max_reset_links,
                  std::chrono::hours(2));
  ASSERT_FALSE(token_of(sign_up(1000, "owner@example.org")).empty());
  std::vector<std::string> links;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(ask_reset(1000, "owner@example.org"), 204u) << i;
    links.push_back(service->last_reset_token());
  }
  // The address's budget is spent for the hour; then it is asked again.
  const UserAnswer spent = send(1000, "POST", "/api/player/password-reset", {{"email", "owner@example.org"}});
  EXPECT_EQ(spent.status, 429u);
  ASSERT_TRUE(spent.retry_after() && *spent.retry_after() > 3500 && *spent.retry_after() <= 3600) << spent.body.dump();
  now += *spent.retry_after();
  EXPECT_EQ(ask_reset(1000, "owner@example.org"), 204u);
  links.push_back(service->last_reset_token());
  // The newest three open, each once; the older ones were forgotten.
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(confirm_reset(links[i], "password number " + std::to_string(i)), i + 3 >= links.size() ? 204u : 400u) << i;
  }
}

TEST_F(UsersTest, PastTheTotalOfResetLinksTheAskerIsRefusedAndNoAccountsLinkIsDropped) {
  service = start(1000, AccountService::Settings{}.max_passes, 4);
  ASSERT_FALSE(token_of(sign_up(1000, "ann@example.org")).empty());
  ASSERT_FALSE(token_of(sign_up(1000, "bea@example.org")).empty());
  std::vector<std::string> anns;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ask_reset(1000, "ann@example.org"), 204u);
    anns.push_back(service->last_reset_token());
  }
  ASSERT_EQ(ask_reset(1000, "bea@example.org"), 204u);
  const std::string beas = service->last_reset_token();
  // Full: Bea's second link is refused rather than any link dropped; Ann's fourth takes her own oldest's place.
  const UserAnswer refused = send(1000, "POST", "/api/player/password-reset", {{"email", "bea@example.org"}});
  EXPECT_EQ(refused.status, 429u);
  EXPECT_EQ(refused.body.value("error", ""), "rate_limited");
  EXPECT_EQ(service->last_reset_token(), beas);
  ASSERT_EQ(ask_reset(1000, "ann@example.org"), 204u);
  anns.push_back(service->last_reset_token());
  EXPECT_EQ(confirm_reset(anns[0]), 400u);
  for (std::size_t i = 1; i < anns.size(); ++i) EXPECT_EQ(confirm_reset(anns[i], "ann password " + std::to_string(i)), 204u) << i;
  EXPECT_EQ(confirm_reset(beas), 204u);
}

}  // namespace
}  // namespace ov_host::account
