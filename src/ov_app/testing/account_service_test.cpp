// The loopback account service against a hostile local peer: a path that is not UTF-8 gets a 404 and the
// service keeps answering, a field of the wrong type gets a 400, a reset link opens only with the token the
// service minted for that address, once, within its hour, sessions end and are revoked as they should, the
// games list shows only listed games, a service that outlives one test records no request, and its state
// file is the user's alone from its creation.
#include "ov_host/account/account_service.hpp"

#include "ov_app/account/requests.hpp"
#include "ov_host/serve/test_server.hpp"
#include "ov_sim/options.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;
using ov_host::account::answer_account_request;
using ov_host::account::new_account_store;
using ov_host::account::reset_mail_line;

using ov_host::serve::HttpExchange;
using Json = nlohmann::json;

// One request over the wire, as no client library would send it: its status and body.
struct Answer {
  // Stays 0 when the reply is no HTTP/1.1 answer, which matches no status a test expects.
  unsigned status = 0;
  std::string body;
};

// Writes the request by hand, so the bytes of `target` and `body` reach the service unescaped and
// unchecked. An empty `token` sends no Authorization header at all, rather than an empty one.
Answer send(const AccountService& service, const std::string& method, const std::string& target,
            const std::string& body = "", const std::string& token = "") {
  // Takes what follows the last colon of the base address. With a base ending in
  // ":43210/api/player" this is "43210/api/player", and the cut at the first slash below leaves
  // "43210".
  const std::string port = service.base().substr(service.base().rfind(':') + 1);
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  const std::string text = ov_host::serve::send_raw(
      static_cast<std::uint16_t>(std::stoi(port.substr(0, port.find('/')))), request);
  Answer answer;
  // "HTTP/1.1 " is nine characters and the status three more, so twelve is the least that can be
  // read. For "HTTP/1.1 404" the three characters from position 9 are "404".
  if (!text.starts_with("HTTP/1.1 ") || text.size() < 12) return answer;
  answer.status = static_cast<unsigned>(std::stoi(text.substr(9, 3)));
  const std::size_t end = text.find("\r\n\r\n");
  // The body is whatever follows the blank line, taken as it came. A reply without a blank line
  // leaves it empty.
  if (end != std::string::npos) answer.body = text.substr(end + 4);
  return answer;
}

// Each test gets a fixture of its own, so accounts, sessions, counters and waits in `service`
// start anew. `ca` is declared before `service` because the service is built from it.
struct AccountServiceTest : ::testing::Test {
  ov_host::serve::TestCa ca;
  AccountService service{ca};

  // Signs up `email` and gives the session token.
  std::string sign_up(const std::string& email, const std::string& password) {
    const Answer made = send(service, "POST", "/api/player/signup",
                             Json{{"email", email}, {"password", password}}.dump());
    EXPECT_EQ(made.status, 201u);
    // Parsing with exceptions off gives a discarded value for bad JSON. That is not an object, so
    // the helper returns an empty token and the calling test fails on its own check instead of on
    // a throw.
    const Json body = Json::parse(made.body, nullptr, false);
    return body.is_object() && body.contains("sessionToken") ? body["sessionToken"].get<std::string>() : "";
  }
};

TEST_F(AccountServiceTest, APathThatIsNotUtf8IsNotFoundAndTheServiceKeepsAnswering) {
  const std::string token = sign_up("ann@example.org", "correct horse battery");
  ASSERT_FALSE(token.empty());
  // Three ways to break UTF-8: a byte that never occurs in it, a lead byte with nothing after it,
  // and the three-byte form of a surrogate, which is well shaped but not allowed. The valid token
  // keeps a 401 from hiding the result.
  for (const std::string path : {"/api/player/boards/\xff", "/api/player/boards/\xc3", "/engine/api/sessions/\xed\xa0\x80"}) {
    EXPECT_EQ(send(service, "GET", path, "", token).status, 404u) << path;
  }
  // A proper board name on the same route and with the same token still answers, so the 404s above
  // came from the bytes of the path and did not stop the service.
  EXPECT_EQ(send(service, "GET", "/api/player/boards/weekly", "", token).status, 200u);
}

TEST_F(AccountServiceTest, AFieldOfTheWrongTypeIsRefused) {
  const std::string token = sign_up("bea@example.org", "correct horse battery");
  ASSERT_FALSE(token.empty());
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  };
  // Each body is valid JSON with one field of the wrong type, at the top level or, as with
  // `looks.code`, one level down. The boards switch is tried with a text and with 1, neither of
  // which may pass for a boolean.
  const Case cases[] = {
      {"POST", "/api/player/knights", R"({"name":"Aldric","looks":{"code":5}})"},
      {"POST", "/api/player/knights", R"({"name":"Aldric","looks":"plain"})"},
      {"POST", "/api/player/knights", R"({"name":["Aldric"]})"},
      {"PUT", "/api/player/me/boards", R"({"optOut":"yes"})"},
      {"PUT", "/api/player/me/boards", R"({"optOut":1})"},
      {"POST", "/api/player/signin", R"({"email":{"a":1},"password":"correct horse battery"})"},
      {"POST", "/api/player/password-reset/confirm", R"({"token":7,"password":"a new password"})"},
      {"POST", "/api/player/worlds/world-1/members", R"({"knightName":false})"},
  };
  for (const Case& c : cases) {
    const Answer answer = send(service, c.method, c.path, c.body, token);
    // World "world-1" was not created by this test, yet its row expects a 400 too: the type of the
    // field is judged before the world is looked up.
    EXPECT_EQ(answer.status, 400u) << c.path << " " << c.body;
    EXPECT_TRUE(answer.body.find("invalid_body") != std::string::npos) << answer.body;
  }
  // The same routes with the right types still work.
  EXPECT_EQ(send(service, "POST", "/api/player/knights", R"({"name":"Aldric","looks":{"code":"c5"}})", token).status,
            201u);
  EXPECT_EQ(send(service, "PUT", "/api/player/me/boards", R"({"optOut":true})", token).status, 200u);
}

// A knight starts with no skill: level 0, as the character sheet reads it ("Level 0 · no skill yet"), both in
// the answer that made him and in the account's list.
TEST_F(AccountServiceTest, ANewKnightStartsAtLevelZero) {
  const std::string token = sign_up("dag@example.org", "correct horse battery");
  ASSERT_FALSE(token.empty());
  const Answer made = send(service, "POST", "/api/player/knights", R"({"name":"Aldric","looks":{"code":"c5"}})", token);
  ASSERT_EQ(made.status, 201u);
  // The default of -1 makes an answer without a `level` fail, where a default of 0 would let it
  // pass.
  EXPECT_EQ(Json::parse(made.body, nullptr, false).value("level", -1), 0);
  const Json listed = Json::parse(send(service, "GET", "/api/player/knights", "", token).body, nullptr, false);
  // Accepts the list either as the whole answer or under "knights", so the test depends on the
  // level and not on the wrapping.
  const Json& knights = listed.is_array() ? listed : listed.value("knights", Json::array());
  ASSERT_EQ(knights.size(), 1u) << listed.dump();
  EXPECT_EQ(knights[0].value("level", -1), 0);
}

TEST_F(AccountServiceTest, AResetOpensOnlyWithTheMintedTokenAndOnce) {
  ASSERT_FALSE(sign_up("cyd@example.org", "first password here").empty());
  // Tries to set the same new password with the given token and returns only the status: 204 when
  // the reset went through, 400 when the token was refused.
  const auto confirm = [&](const std::string& token) {
    return send(service, "POST", "/api/player/password-reset/confirm",
                Json{{"token", token}, {"password", "taken over here"}}.dump())
        .status;
  };
  // This token has the right prefix but was never minted, and it is tried again below once real
  // ones are outstanding. The shape alone must not open a reset at either time.
  EXPECT_EQ(confirm("reset-ok"), 400u);
  // An address without an account is told the same, and gets no token.
  EXPECT_EQ(send(service, "POST", "/api/player/password-reset", R"({"email":"nobody@example.org"})").status, 204u);
  // Meaningful only before the resets below, while this service has minted no token. The 204 above
  // is the same status a known address gets, so the status does not tell whether an account
  // exists.
  EXPECT_EQ(service.last_reset_token(), "");

  std::vector<std::string> mailed;
  // The callback holds `mailed` by reference, while the service belongs to the fixture and
  // outlives this function's locals. That is why it is replaced by an empty one at the end of the
  // test.
  service.set_reset_mail([&](const std::string& email, const std::string& token) { mailed.push_back(email + " " + token); });
  EXPECT_EQ(send(service, "POST", "/api/player/password-reset", R"({"email":"cyd@example.org"})").status, 204u);
  const std::string first = service.last_reset_token();
  EXPECT_EQ(send(service, "POST", "/api/player/password-reset", R"({"email":"cyd@example.org"})").status, 204u);
  const std::string second = service.last_reset_token();
  // Each request for a known address is mailed once, in order, with the very token
  // `last_reset_token` reports. The comparison covers the address, the token and the number of
  // mails together.
  ASSERT_EQ(mailed, (std::vector<std::string>{"cyd@example.org " + first, "cyd@example.org " + second}));
  EXPECT_TRUE(first.starts_with("reset-"));
  EXPECT_NE(first, second);

  EXPECT_EQ(confirm("reset-ok"), 400u);
  EXPECT_EQ(confirm(second), 204u);
  // The same token a second time is refused, although its hour has not passed: using it spent it.
  EXPECT_EQ(confirm(second), 400u);
  // A 204 alone would not prove that the password was stored, so the new one is used to sign in.
  EXPECT_EQ(send(service, "POST", "/api/player/signin", R"({"email":"cyd@example.org","password":"taken over here"})")
                .status,
            200u);
  service.set_reset_mail({});
}

// The session token of a sign-in of `email`, or empty.
std::string sign_in(const AccountService& service, const std::string& email, const std::string& password) {
  // Json builds the body, so quotes or backslashes in an address or password are escaped properly.
  const Answer answer = send(service, "POST", "/api/player/signin", Json{{"email", email}, {"password", password}}.dump());
  const Json body = Json::parse(answer.body, nullptr, false);
  return answer.status == 200 && body.contains("sessionToken") ? body["sessionToken"].get<std::string>() : "";
}

// What GET "/me" answers a token: its status and error code.
std::string me(const AccountService& service, const std::string& token) {
  const Answer answer = send(service, "GET", "/api/player/me", "", token);
  const Json body = Json::parse(answer.body, nullptr, false);
  // The code is added after a space only when the answer has one, so a live session reads "200"
  // and an ended one "401 unauthenticated". One string comparison then checks both parts.
  const std::string code = body.is_object() && body.contains("error") ? " " + body["error"].get<std::string>() : "";
  return std::to_string(answer.status) + code;
}

TEST_F(AccountServiceTest, AChangeOfPasswordSignsOutTheOtherDevicesAndAResetEveryOne) {
  // Signing up opens a session as well, so after the sign-in below the account has two: the one
  // that will change the password and one standing for another device.
  const std::string changer = sign_up("hal@example.org", "first password here");
  const std::string other = sign_in(service, "hal@example.org", "first password here");
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(send(service, "POST", "/api/player/password",
                 Json{{"currentPassword", "first password here"}, {"password", "second password here"}}.dump(), changer)
                .status,
            204u);
  EXPECT_EQ(me(service, changer), "200");
  EXPECT_EQ(me(service, other), "401 unauthenticated");

  const std::string another = sign_in(service, "hal@example.org", "second password here");
  ASSERT_FALSE(another.empty());
  EXPECT_EQ(send(service, "POST", "/api/player/password-reset", R"({"email":"hal@example.org"})").status, 204u);
  // The confirm is sent with the changer's own token, and that session ends all the same. A reset
  // spares nobody, unlike the change above, which kept the session that asked for it.
  EXPECT_EQ(send(service, "POST", "/api/player/password-reset/confirm",
                 Json{{"token", service.last_reset_token()}, {"password", "third password here"}}.dump(), changer)
                .status,
            204u);
  for (const std::string& token : {changer, another}) EXPECT_EQ(me(service, token), "401 unauthenticated");
  // The count is 0 and not 1, so confirming a reset opens no session of its own.
  EXPECT_EQ(service.sessions(), 0u);
}

TEST_F(AccountServiceTest, ANewPasswordHoldsToTheRuleOnEveryRoute) {
  const std::string token = sign_up("jan@example.org", "first password here");
  ASSERT_FALSE(token.empty());
  // Looks for the password named as the faulty field and not just for a 400, which a refused token
  // or a malformed body would also give.
  const auto refused_password = [](const Answer& answer) {
    return answer.status == 400 && answer.body.find(R"("path":["password"])") != std::string::npos;
  };
  // The lengths lie on both sides of the allowed range: "nine char" is one short of the ten
  // characters accepted elsewhere in these tests, and 1025 is one more than the 1024 accepted at
  // the end.
  for (const std::string& weak : {std::string(), std::string("x"), std::string("nine char"), std::string(1025, 'a'),
                                 // nine characters of two bytes each: eighteen bytes, still too short
                                 std::string("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")}) {
    SCOPED_TRACE(weak.size());
    EXPECT_TRUE(refused_password(send(service, "POST", "/api/player/signup",
                                      Json{{"email", "kim@example.org"}, {"password", weak}}.dump())));
    EXPECT_TRUE(refused_password(send(service, "POST", "/api/player/password",
                                      Json{{"currentPassword", "first password here"}, {"password", weak}}.dump(), token)));
    // A new link is asked for in each round, so the token in the confirm is a real one and the
    // password is what remains to be refused.
    EXPECT_EQ(send(service, "POST", "/api/player/password-reset", R"({"email":"jan@example.org"})").status, 204u);
    EXPECT_TRUE(refused_password(send(service, "POST", "/api/player/password-reset/confirm",
                                      Json{{"token", service.last_reset_token()}, {"password", weak}}.dump())));
  }
  EXPECT_EQ(me(service, token), "200");  // nothing was changed
  // Exactly 1024 characters is still accepted. The current password given here is the original
  // one, which again shows that the refused attempts left it in place.
  EXPECT_EQ(send(service, "POST", "/api/player/password",
                 Json{{"currentPassword", "first password here"}, {"password", std::string(1024, 'b')}}.dump(), token)
                .status,
            204u);
}

TEST_F(AccountServiceTest, RepeatedFailuresBackOffAndEverySignInTakesTheSameHash) {
  ASSERT_FALSE(sign_up("lea@example.org", "first password here").empty());
  // The same work for an address with an account and one without; none for a request without a password.
  for (const std::string email : {"lea@example.org", "nobody@example.org"}) {
    // Read anew for each address, so each sign-in is measured alone. One hash for both means that
    // the time taken does not tell which address has an account.
    const std::uint64_t before = service.password_hashes();
    EXPECT_EQ(send(service, "POST", "/api/player/signin", Json{{"email", email}, {"password", "wrong password"}}.dump())
                  .status,
              401u);
    EXPECT_EQ(service.password_hashes(), before + 1) << email;
  }
  const std::string token = sign_in(service, "lea@example.org", "first password here");
  ASSERT_FALSE(token.empty());
  // Taken after the sign-in, which costs a hash itself. From here on only the token is checked,
  // and the two reads must leave the count as it is.
  const std::uint64_t before = service.password_hashes();
  EXPECT_EQ(me(service, token), "200");
  EXPECT_EQ(send(service, "GET", "/api/player/knights", "", token).status, 200u);
  EXPECT_EQ(service.password_hashes(), before);

  // Guessing: a few tries are free, then every try waits, the right password too, until the wait is over.
  const auto try_password = [&](const std::string& password) {
    return send(service, "POST", "/api/player/signin", Json{{"email", "lea@example.org"}, {"password", password}}.dump());
  };
  unsigned status = 0;
  int tries = 0;
  // `tries` ends as the number of attempts sent, the refused one included: a 429 on the sixth
  // gives 6, so at most five guesses get through. The cap of 20 ends the loop if no refusal ever
  // comes.
  for (; tries < 20 && status != 429; ++tries) status = try_password("guess " + std::to_string(tries)).status;
  EXPECT_EQ(status, 429u);
  EXPECT_LE(tries, 6);
  // The right password is refused as well while the wait runs, so a guesser cannot learn from the
  // answer that a guess was correct.
  const Answer refused = try_password("first password here");
  ASSERT_EQ(refused.status, 429u);
  const Json body = Json::parse(refused.body, nullptr, false);
  EXPECT_EQ(body.value("error", ""), "rate_limited");
  ASSERT_TRUE(body.contains("retryAfter") && body["retryAfter"].is_number()) << refused.body;
  // Read after the refusals above, so that only the next attempt can move it.
  const std::uint64_t while_waiting = service.password_hashes();
  EXPECT_EQ(try_password("another guess").status, 429u);
  EXPECT_EQ(service.password_hashes(), while_waiting);  // a try refused for the wait takes no hash
  // Waits as long as the service asked, plus a tenth of a second so that the next attempt does not
  // fall right on the end of the wait.
  std::this_thread::sleep_for(std::chrono::seconds(body["retryAfter"].get<int>()) + std::chrono::milliseconds(100));
  EXPECT_FALSE(sign_in(service, "lea@example.org", "first password here").empty());
  // A 401 and not a 429: the wrong password is judged again instead of being made to wait.
  EXPECT_EQ(try_password("wrong again").status, 401u);  // the success forgot the failures
}

TEST(AccountServiceLock, TheSlowHashOfOneSignInHoldsNoOtherRequest) {
  const ov_host::serve::TestCa ca;
  AccountService service(ca);
  const Answer made = send(service, "POST", "/api/player/signup", R"({"email":"max@example.org","password":"first password here"})");
  ASSERT_EQ(made.status, 201u);
  const std::string token = Json::parse(made.body)["sessionToken"].get<std::string>();
  // Work enough for a sign-in to take seconds here; the account was made with one round, so its own hash is
  // quick, and the address without an account takes the slow one.
  service.set_password_rounds(3'000'000);
  // Written by the sign-in's thread and read by the test's thread while both run, hence atomic.
  std::atomic<bool> signed_in_done{false};
  std::thread slow([&] {
    send(service, "POST", "/api/player/signin", R"({"email":"nobody@example.org","password":"a guess of theirs"})");
    signed_in_done = true;
  });
  // Gives the other thread time to connect and get into its hash. Without the pause the request
  // below could be served first and would show nothing about waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(me(service, token), "200");
  EXPECT_FALSE(signed_in_done) << "the sign-in ended before the other request: the test shows nothing";
  // The thread uses `service` and the flag by reference, so it must end before they do. The checks
  // above are EXPECT and not ASSERT, because an early return would destroy a thread that is still
  // joinable and terminate the program.
  slow.join();
}

TEST_F(AccountServiceTest, StoredDataIsBoundedAndOnlyRealChangesCount) {
  const std::string token = sign_up("ned@example.org", "first password here");
  ASSERT_FALSE(token.empty());
  // A refused request changes nothing, and is no change to save.
  const std::uint64_t before = service.changes();
  // These three fail in different ways, by a wrong password, a name that is too short and a knight
  // that does not exist. The counter must stand still after all of them.
  EXPECT_EQ(send(service, "POST", "/api/player/signin", R"({"email":"ned@example.org","password":"wrong password"})").status,
            401u);
  EXPECT_EQ(send(service, "POST", "/api/player/knights", R"({"name":"Ab"})", token).status, 400u);
  EXPECT_EQ(send(service, "DELETE", "/api/player/knights/knight-99", "", token).status, 404u);
  EXPECT_EQ(service.changes(), before);

  // `field` is the name the answer must give as the faulty one, so a body refused for some other
  // reason does not pass.
  struct Case {
    const char* path;
    std::string body;
    const char* field;
  };
  // Several rows are just past a limit: the 21 and 33 character names each have a partner one
  // shorter that is accepted below. The address is 250 characters plus the six of "@x.org", 256 in
  // all.
  const Case cases[] = {
      {"/api/player/knights", R"({"name":"Ab"})", "name"},
      {"/api/player/knights", Json{{"name", std::string(21, 'k')}}.dump(), "name"},
      {"/api/player/knights", Json{{"name", "Aldric"}, {"looks", {{"code", std::string(257, 'c')}}}}.dump(), "looks"},
      {"/api/player/worlds", Json{{"name", std::string(33, 'w')}}.dump(), "name"},
      {"/api/player/worlds", Json{{"name", "Home"}, {"rules", {{"note", std::string(5000, 'r')}}}}.dump(), "rules"},
      {"/api/player/signup", Json{{"email", std::string(250, 'e') + "@x.org"}, {"password", "first password here"}}.dump(),
       "email"},
  };
  for (const Case& c : cases) {
    const Answer answer = send(service, "POST", c.path, c.body, token);
    EXPECT_EQ(answer.status, 400u) << c.path << " " << c.field;
    // For `name` this builds "path":["name"], the form in which the answer points at a field.
    const std::string issue = std::string(R"("path":[")") + c.field + R"("])";
    EXPECT_NE(answer.body.find(issue), std::string::npos) << answer.body;
  }
  // The longest an honest client sends is kept.
  EXPECT_EQ(send(service, "POST", "/api/player/knights", Json{{"name", std::string(20, 'k')}}.dump(), token).status, 201u);
  EXPECT_EQ(send(service, "POST", "/api/player/worlds", Json{{"name", std::string(32, 'w')}}.dump(), token).status, 201u);

  // An account keeps ten sessions: an eleventh sign-in forgets the oldest, and is never refused.
  std::vector<std::string> tokens{token};
  // With the sign-up's token first, the list grows to eleven while the service keeps ten sessions.
  // So the front token must be the one forgotten and the back one must work.
  for (int i = 0; i < 10; ++i) tokens.push_back(sign_in(service, "ned@example.org", "first password here"));
  EXPECT_EQ(service.sessions(), 10u);
  EXPECT_EQ(me(service, tokens.front()), "401 unauthenticated");
  EXPECT_EQ(me(service, tokens.back()), "200");
}

TEST(AccountServiceBounds, PastItsAccountsASignUpIsRefusedAsTooMany) {
  const ov_host::serve::TestCa ca;
  // A limit of two lets the test reach it with two sign-ups. The third has a valid body and an
  // unused address, so only the number of accounts can refuse it.
  AccountService service(ca, {.keep_exchanges = false, .max_accounts = 2});
  for (const std::string email : {"a@example.org", "b@example.org"}) {
    EXPECT_EQ(send(service, "POST", "/api/player/signup", Json{{"email", email}, {"password", "first password here"}}.dump())
                  .status,
              201u);
  }
  const Answer refused =
      send(service, "POST", "/api/player/signup", R"({"email":"c@example.org","password":"first password here"})");
  EXPECT_EQ(refused.status, 429u);
  EXPECT_NE(refused.body.find(R"("error":"rate_limited")"), std::string::npos) << refused.body;
}

TEST_F(AccountServiceTest, AWorldsMembersAreReadByItsOwnerAndMembersOnly) {
  const std::string owner = sign_up("ora@example.org", "first password here");
  const std::string member = sign_up("pia@example.org", "first password here");
  const std::string stranger = sign_up("quy@example.org", "first password here");
  // The knight is made before the world is shared, because the owner adds a member by a knight's
  // name and not by an address.
  ASSERT_EQ(send(service, "POST", "/api/player/knights", R"({"name":"Piamont"})", member).status, 201u);
  const Answer world = send(service, "POST", "/api/player/worlds", R"({"name":"Home"})", owner);
  ASSERT_EQ(world.status, 201u);
  // The id is taken from the answer, so the test does not depend on how the service numbers its
  // worlds.
  const std::string members = "/api/player/worlds/" + Json::parse(world.body)["id"].get<std::string>() + "/members";
  ASSERT_EQ(send(service, "POST", members, R"({"knightName":"Piamont"})", owner).status, 201u);
  EXPECT_EQ(send(service, "GET", members, "", owner).status, 200u);
  EXPECT_EQ(send(service, "GET", members, "", member).status, 200u);
  const Answer refused = send(service, "GET", members, "", stranger);
  EXPECT_EQ(refused.status, 404u);
  // The stranger's answer has the same body as one for a world that does not exist, so it does not
  // give away that this id is in use.
  EXPECT_EQ(refused.body, send(service, "GET", "/api/player/worlds/world-404/members", "", stranger).body);
}

TEST_F(AccountServiceTest, SessionsAndResetLinksExpire) {
  // The service's wall clock is the test's, so that a slow sign-up (a password's hash under a sanitizer on a
  // loaded machine) cannot outlast the lifetimes before they are read.
  std::int64_t now = 1'700'000'000;
  // The clock reads `now` by reference, so adding to the variable moves the service's time. `now`
  // is declared first and therefore outlives the service that reads it.
  AccountService brief(ca, {.keep_exchanges = true, .session_lifetime = std::chrono::seconds(1),
                            .reset_link_lifetime = std::chrono::seconds(1), .clock = [&now] { return now; }});
  const Answer made = send(brief, "POST", "/api/player/signup",
                           R"({"email":"ida@example.org","password":"first password here"})");
  ASSERT_EQ(made.status, 201u);
  const std::string token = Json::parse(made.body)["sessionToken"].get<std::string>();
  EXPECT_EQ(me(brief, token), "200");
  EXPECT_EQ(send(brief, "POST", "/api/player/password-reset", R"({"email":"ida@example.org"})").status, 204u);
  // Fetched before the clock moves. With both lifetimes at one second, session and link were made
  // at 1700000000 and are over at 1700000001, the first second at which they no longer count.
  const std::string link = brief.last_reset_token();
  // Both ends are whole seconds: at the first, both are over.
  now += 1;
  EXPECT_EQ(me(brief, token), "401 unauthenticated");
  const Answer late = send(brief, "POST", "/api/player/password-reset/confirm",
                           Json{{"token", link}, {"password", "taken over here"}}.dump());
  EXPECT_EQ(late.status, 400u);
  EXPECT_TRUE(late.body.find("invalid_token") != std::string::npos) << late.body;
}

TEST_F(AccountServiceTest, AStateOfTheServiceBeforeSessionsEndedStillLoads) {
  // The session here maps straight to an account id, with no end time beside it. After loading it
  // counts as one session, and saving writes it with an `expires`.
  const std::string state = R"({"nextId":3,"accounts":[{"id":"account-1","email":"a@example.org","salt":"00",)"
                            R"("rounds":1,"hash":"00","boardsOptOut":false,"knights":[],"worlds":[]}],)"
                            R"("members":{},"sessions":{"0123":"account-1"}})";
  ASSERT_TRUE(service.restore_state(state));
  EXPECT_EQ(service.sessions(), 1u);
  EXPECT_NE(service.saved_state().find("\"expires\""), std::string::npos);
}

TEST_F(AccountServiceTest, AServiceThatKeepsNoExchangesRecordsNoPassword) {
  EXPECT_FALSE(sign_up("dee@example.org", "first password here").empty());
  // One sign-up is one request, so exactly one exchange is kept. This shows that recording works
  // by default, without which the empty list below would prove little.
  EXPECT_EQ(service.exchanges().size(), 1u);
  AccountService quiet(ca, {.keep_exchanges = false});
  EXPECT_EQ(send(quiet, "POST", "/api/player/signup", R"({"email":"e@example.org","password":"first password here"})")
                .status,
            201u);
  EXPECT_TRUE(quiet.exchanges().empty());
}

TEST_F(AccountServiceTest, APassIsGivenForTheKindsTheGameAsksForOnly) {
  const std::string token = sign_up("gil@example.org", "correct horse battery");
  ASSERT_FALSE(token.empty());
  for (const std::string kind : {"world", "waves", "code"}) {
    EXPECT_EQ(send(service, "POST", "/api/player/pass", Json{{"target", {{"kind", kind}}}}.dump(), token).status, 200u)
        << kind;
  }
  // "World" differs from an accepted kind only in its capital, so kinds are compared exactly. The
  // empty text is a string and so of the right type, but it is refused too.
  for (const std::string kind : {"", "x", "World"}) {
    const Answer answer = send(service, "POST", "/api/player/pass", Json{{"target", {{"kind", kind}}}}.dump(), token);
    EXPECT_EQ(answer.status, 400u) << kind;
    EXPECT_TRUE(answer.body.find("invalid_body") != std::string::npos) << answer.body;
  }
}

TEST_F(AccountServiceTest, OnlyListedGamesAreListedUpToTheLimitAskedAndLookupsByCodeAreBounded) {
  // Three cases of the `listed` key: false hides a game, true shows it, and a game added without
  // the key is shown as well.
  service.add_game("AAAAAA", R"({"code":"AAAAAA","name":"Private","listed":false})");
  service.add_game("BBBBBB", R"({"code":"BBBBBB","name":"Open","listed":true})");
  service.add_game("CCCCCC", R"({"code":"CCCCCC","name":"Added"})");
  service.add_game("DDDDDD", R"({"code":"DDDDDD","name":"Also added"})");
  // Returns the codes in the order the service lists them. An answer that cannot be parsed or has
  // no `sessions` gives an empty list, which then fails the comparison.
  const auto codes = [&](const std::string& target) {
    const Json body = Json::parse(send(service, "GET", target).body, nullptr, false);
    std::vector<std::string> listed;
    if (body.is_object() && body.contains("sessions")) {
      for (const Json& game : body["sessions"]) listed.push_back(game["code"].get<std::string>());
    }
    return listed;
  };
  EXPECT_EQ(codes("/engine/api/sessions"), (std::vector<std::string>{"BBBBBB", "CCCCCC", "DDDDDD"}));
  EXPECT_EQ(codes("/engine/api/sessions?offset=0&limit=2"), (std::vector<std::string>{"BBBBBB", "CCCCCC"}));
  // The offset counts listed games only: skipping one passes over BBBBBB and starts at CCCCCC. Had
  // the private AAAAAA been counted, BBBBBB would come first.
  EXPECT_EQ(codes("/engine/api/sessions?offset=1&limit=20"), (std::vector<std::string>{"CCCCCC", "DDDDDD"}));
  // A friend still finds the private one by its code, and the key stays the host's own.
  const Answer found = send(service, "GET", "/engine/api/sessions/AAAAAA");
  EXPECT_EQ(found.status, 200u);
  EXPECT_EQ(found.body.find("listed"), std::string::npos) << found.body;
  // Trying codes one after another runs into the bound.
  unsigned last = 0;
  std::string refused;
  // The codes run from ZZZZZ0 to ZZZZZ9 and start over, and none of them was added. The loop stops
  // at the first 429, or after 40 lookups if none comes, which the check below then reports.
  for (int i = 0; i < 40 && last != 429; ++i) {
    const Answer answer = send(service, "GET", "/engine/api/sessions/ZZZZZ" + std::to_string(i % 10));
    last = answer.status;
    refused = answer.body;
  }
  EXPECT_EQ(last, 429u);
  const Json body = Json::parse(refused, nullptr, false);
  EXPECT_EQ(body.value("error", ""), "rate_limited");
  EXPECT_TRUE(body.contains("retryAfter") && body["retryAfter"].is_number()) << refused;
}

TEST_F(AccountServiceTest, AnUpgradeIsAnsweredAsAnyRequestAndHoldsNoLink) {
  const std::string port = service.base().substr(service.base().rfind(':') + 1);
  // Sent raw because `send` writes a fixed set of headers, while a WebSocket handshake needs its
  // own. A server that accepted it would answer 101.
  const std::string answer = ov_host::serve::send_raw(
      static_cast<std::uint16_t>(std::stoi(port.substr(0, port.find('/')))),
      "GET /engine/ws HTTP/1.1\r\nHost: a\r\nConnection: Upgrade, close\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
  // No route of the service there, and no token: the plain answer, not a switch of protocols.
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 401")) << answer;
}

// A folder of its own for one test, removed at the end.
struct TempFolder {
  // The process id keeps test programs running at the same time apart, since an unseeded std::rand
  // gives each of them the same numbers.
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("ov-state-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  TempFolder() { std::filesystem::create_directories(path); }
  ~TempFolder() {
    // With an error code `remove_all` reports a failed removal there instead of throwing, and a
    // throw from a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(PrivateFile, IsCreatedForTheUserAloneWhateverTheUmaskAndWritesThroughNoPlantedLink) {
  const TempFolder folder;
  const std::filesystem::path state = folder.path / "state.json";
  // Another user's link at the temporary's name, to a file of theirs: removed, not written through.
  const std::filesystem::path theirs = folder.path / "theirs";
  // The stream is a temporary, so it is closed at the end of the statement and "kept" is in the
  // file before the link is made.
  std::ofstream(theirs) << "kept";
  std::filesystem::create_symlink(theirs, folder.path / "state.json.new");

  // The temporary's mode the moment it appears, as another user's process watching the folder would open it.
  const mode_t old_mask = ::umask(0);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Set up after the link is planted, so that creation is not reported, and before the write
  // begins, so that the temporary's is.
  ASSERT_GE(::inotify_add_watch(watch, folder.path.c_str(), IN_CREATE), 0);
  std::optional<mode_t> seen;
  std::thread watcher([&] {
    // Raw bytes are read into this buffer and then viewed as events, so it needs an event's
    // alignment.
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    // One read may return several events of different lengths. If the read fails, `got` is -1 and
    // the loop does not run.
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      struct stat status{};
      // `lstat` looks at the entry itself and does not follow a link. If the temporary has been
      // renamed by then, the call fails and `seen` stays empty.
      if (event->len > 0 && std::string(event->name) == "state.json.new" &&
          ::lstat((folder.path / event->name).c_str(), &status) == 0) {
        seen = status.st_mode & 07777;
      }
      // An event is its fixed header followed by `len` bytes of name, so the next one starts after
      // both.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  });
  const std::string text(16u << 20, 'x');  // long enough to be caught while it is written
  const bool written = ov_host::account::write_private_file(state, text);
  // The join comes before `seen` is read and before the descriptor is closed, as the watcher uses
  // both.
  watcher.join();
  ::close(watch);
  ::umask(old_mask);
  ASSERT_TRUE(written);
  // Whether the watcher catches the temporary is a matter of timing, so its mode is checked only
  // when it was seen. The checks on the finished file below do not depend on that.
  if (seen) {
    EXPECT_EQ(*seen, 0600u) << std::oct << *seen;
  }
  struct stat status{};
  ASSERT_EQ(::lstat(state.c_str(), &status), 0);
  // The final name is a regular file and not a link. The mask 07777 keeps the permission bits with
  // setuid, setgid and sticky, so 0600 means reading and writing for the owner and nothing else.
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(std::filesystem::file_size(state), text.size());
  std::ifstream kept(theirs);
  // The planted link led here. Unchanged content shows that the 16 MiB of x went into a new file
  // and not through the link.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

TEST_F(AccountServiceTest, ABodyNestedPastTheGamesDeepestIsRefusedUnreadAndTheServiceLives) {
  const std::string token = sign_up("ivo@example.org", "correct horse battery");
  ASSERT_FALSE(token.empty());
  // Gives `depth` arrays one inside the other: 3 yields "[[[]]]".
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // A world's rules, a field no route reads, and a sign-in, each nested past the bound: one level past it, and
  // as deep as a body of this size can be.
  for (const std::size_t depth : {std::size_t{AccountService::kMaxBodyDepth} + 1, std::size_t{1000}, std::size_t{100'000}}) {
    // Each body below adds two levels of its own around this text, the outer object and the object
    // or array inside it. For a depth of 1000 the inner part is therefore 998 deep.
    const std::string inner = nested(depth - 2);
    struct Case {
      const char* path;
      std::string body;
    };
    const Case cases[] = {
        {"/api/player/worlds", R"({"name":"Deep","rules":{"x":)" + inner + "}}"},
        {"/api/player/me/boards", R"({"optOut":true,"x":[)" + inner + "]}"},
        {"/api/player/signin", R"({"email":"ivo@example.org","password":"correct horse battery","x":[)" + inner + "]}"},
    };
    for (const Case& c : cases) {
      // The comparison goes through std::string because `path` is a char pointer, and comparing
      // two pointers would compare addresses and not text. Only the boards route takes a PUT.
      const Answer answer = send(service, c.path == std::string("/api/player/me/boards") ? "PUT" : "POST", c.path, c.body, token);
      EXPECT_EQ(answer.status, 400u) << c.path << " at depth " << depth;
      // The sign-in carries the right password and is refused as well, so the depth is judged
      // before the fields are used.
      EXPECT_NE(answer.body.find("invalid_body"), std::string::npos) << answer.body;
    }
  }
  // The service lives on, and takes the game's own new-world body, the deepest the game sends, as it is.
  ov_sim::WorldOptions options;
  options.preset = ov_sim::Preset::Hard;
  const Answer made = send(service, "POST", "/api/player/worlds", account::new_world_body("Home", options), token);
  ASSERT_EQ(made.status, 201u) << made.body;
  // The boards body from above without its nested field is accepted, so the route and the token
  // were not what failed.
  EXPECT_EQ(send(service, "PUT", "/api/player/me/boards", R"({"optOut":true})", token).status, 200u);
}

TEST_F(AccountServiceTest, AWorldKeepsOnlyRulesTheStandInReads) {
  const std::string token = sign_up("jo@example.org", "correct horse battery");
  ASSERT_FALSE(token.empty());
  // The rules the game itself would send serve as the model: the refused ones are mostly made by
  // spoiling one part of them, and the kept ones are compared with them at the end.
  const Json game = Json::parse(account::new_world_body("Home", ov_sim::WorldOptions{}));
  // Copies the model and sets one key, so that a body differs from accepted rules in that key
  // alone and the refusal can only be due to it.
  const auto with = [&](const char* key, Json value) {
    Json rules = game["rules"];
    rules[key] = std::move(value);
    return rules;
  };
  Json no_weapons = game["rules"];
  no_weapons.erase("weapons");
  // The first three are not objects at all, and the array even has good rules inside. The number
  // is 4294967296, one more than 32 unsigned bits can hold.
  const std::pair<const char*, Json> refused[] = {
      {"a text", "hard"},
      {"null", nullptr},
      {"an array", Json::array({game["rules"]})},
      {"an unknown word", with("preset", "legendary")},
      {"a number past 32 bits", with("enemyHealth", std::uint64_t{1} << 32)},
      {"a negative number", with("enemyHealth", -1)},
      {"a missing key", no_weapons},
      {"a weapon of 2", with("weapons", {{"sword", 2}, {"bow", 1}, {"magic", 1}})},
  };
  for (const auto& [what, rules] : refused) {
    const Answer answer = send(service, "POST", "/api/player/worlds", Json{{"name", "Odd"}, {"rules", rules}}.dump(), token);
    EXPECT_EQ(answer.status, 400u) << what;
    EXPECT_NE(answer.body.find(R"("path":["rules"])"), std::string::npos) << what << ": " << answer.body;
  }
  // Rules it reads are kept as it reads them, whatever else came with them.
  const Answer kept = send(service, "POST", "/api/player/worlds",
                           Json{{"name", "Kept"}, {"rules", with("note", Json::array({1, 2}))}}.dump(), token);
  ASSERT_EQ(kept.status, 201u) << kept.body;
  const Json world = Json::parse(kept.body);
  EXPECT_FALSE(world["rules"].contains("note")) << kept.body;
  // Equal to the model as a whole: the extra `note` is gone and no other value was altered on the
  // way.
  EXPECT_EQ(world["rules"], game["rules"]);
  // What is kept reads back: a game host is handed the world's rules with its pass.
  ov_sim::WorldOptions hard;
  hard.preset = ov_sim::Preset::Hard;
  // One weapon is switched off and the others keep their defaults, so the checks on the pass can
  // tell a cleared bit from a set one.
  hard.sword = false;
  const Answer made = send(service, "POST", "/api/player/worlds", account::new_world_body("Hard", hard), token);
  ASSERT_EQ(made.status, 201u) << made.body;
  const Json pass_body = {{"knightId", "k"}, {"target", {{"kind", "world"}, {"worldId", Json::parse(made.body)["id"]}}}};
  const Answer pass = send(service, "POST", "/api/player/pass", pass_body.dump(), token);
  ASSERT_EQ(pass.status, 200u) << pass.body;
  // Redeems the text of the pass for what the service noted when it issued it, which is how the
  // stored rules get out again.
  const std::optional<AccountService::IssuedPass> issued = service.take_pass(Json::parse(pass.body)["pass"].get<std::string>());
  // Both the pass and its rules are optional, so both are checked before they are read below.
  ASSERT_TRUE(issued && issued->rules) << pass.body;
  EXPECT_EQ(issued->rules->preset, ov_net::codec::Preset::Hard);
  // Weapons are single bits in `switches`, and masking with one gives 0 exactly when that weapon
  // is off. The sword must be off as set above, the bow still on.
  EXPECT_EQ(issued->rules->switches & ov_net::codec::kWeaponSword, 0u);
  EXPECT_NE(issued->rules->switches & ov_net::codec::kWeaponBow, 0u);
}

TEST_F(AccountServiceTest, AStateOfAnOlderServiceIsReadUnderTheBoundAndItsUnreadableRulesAreDropped) {
  const Json game = Json::parse(account::new_world_body("Home", ov_sim::WorldOptions{}));
  // A thousand levels, as an older service stored them.
  const std::string deep_text = std::string(1000, '[') + std::string(1000, ']');
  // One world with readable rules beside two whose rules cannot be read. "DEEP" only marks the
  // place where the nested text goes in.
  const Json worlds = Json::array({
      {{"id", "world-1"}, {"name", "Good"}, {"rules", game["rules"]}},
      {{"id", "world-2"}, {"name", "Text"}, {"rules", "hard"}},
      {{"id", "world-3"}, {"name", "Deep"}, {"rules", "DEEP"}},
  });
  Json state = {{"nextId", 4}, {"members", Json::object()}, {"sessions", Json::object()},
                {"accounts", Json::array({{{"id", "account-1"}, {"email", "a@example.org"}, {"salt", "00"}, {"rounds", 1},
                                           {"hash", "00"}, {"boardsOptOut", false}, {"knights", Json::array()},
                                           {"worlds", worlds}}})}};
  std::string text = state.dump();
  const std::size_t mark = text.find(R"("DEEP")");
  ASSERT_NE(mark, std::string::npos);
  // The nesting is put in after the state has been written out as text. Six characters are
  // replaced, the word and its two quotes, so an array stands where a string was. The world's name
  // "Deep" differs in case and is not matched.
  text.replace(mark, 6, deep_text);
  ASSERT_TRUE(service.restore_state(text));
  const Json saved = Json::parse(service.saved_state());
  const Json& kept = saved["accounts"][0]["worlds"];
  // All three worlds survive the load. Bad rules cost a world its `rules` key alone and neither
  // the world nor the rest of the state, as the name checked last confirms.
  ASSERT_EQ(kept.size(), 3u) << kept.dump();
  EXPECT_EQ(kept[0]["rules"], game["rules"]);
  EXPECT_FALSE(kept[1].contains("rules")) << kept[1].dump();
  EXPECT_FALSE(kept[2].contains("rules")) << kept[2].dump();
  EXPECT_EQ(kept[2]["name"], "Deep");
}

TEST(ResetMail, AnAddressCannotDriveTheTerminalOrForgeALine) {
  // The address holds a sequence that sets a terminal's title, then one that erases the line and
  // returns to its start, followed by text that would read as a line for another address.
  const std::string line =
      reset_mail_line("x\x1b]0;title\x07\x1b[2K\rlocal_service: reset link for victim@example.org", "reset-1");
  EXPECT_EQ(line.find_first_of("\x1b\x07\r"), std::string::npos) << line;
  // The first newline is also the last character, so there is exactly one and the output stays a
  // single line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_TRUE(line.starts_with("local_service: reset link for x\\u{1b}]0;title")) << line;
  EXPECT_TRUE(line.ends_with(": reset-1\n")) << line;
}

TEST_F(AccountServiceTest, ThePlainHandlerAnswersWithoutAServer) {
  const std::shared_ptr<AccountService::Store> store = new_account_store();
  // The password has ten characters, just enough for the rule on new passwords.
  const HttpExchange signup{"POST", "/api/player/signup", {}, R"({"email":"f@example.org","password":"0123456789"})"};
  EXPECT_EQ(answer_account_request(*store, signup).status, 201u);
  const HttpExchange board{"GET", "/api/player/boards/\xff", {}, ""};
  // No token was given with this request, and the answer is still a 404 and not a 401: a path that
  // is not UTF-8 is turned away before the session matters.
  EXPECT_EQ(answer_account_request(*store, board).status, 404u);
  const HttpExchange games{"GET", "/engine/api/sessions/\xff", {}, ""};
  EXPECT_EQ(answer_account_request(*store, games).status, 404u);
}

TEST(AccountServiceRoutes, ARequestWithoutThePrefixIsRoutedTheSameWayWhenItsPasswordIsHashed) {
  const std::shared_ptr<AccountService::Store> store = new_account_store();
  // Passes the target on unchanged, so the short and the full form of a route can be compared on
  // the same store.
  const auto answer = [&](const std::string& target, const std::string& body) {
    return answer_account_request(*store, HttpExchange{"POST", target, {}, body}).status;
  };
  // A password but no address: the handler must still give an ordinary answer and not an internal
  // error.
  EXPECT_NE(answer("/signup", R"({"password":"correctery"})"), 500u);
  EXPECT_EQ(answer("/signup", R"({"email":"g@example.org","password":"0123456789"})"), 201u);
  // The account made through the short route is found by both forms of the sign-in, so they lead
  // to the same handling and the same accounts.
  EXPECT_EQ(answer("/signin", R"({"email":"g@example.org","password":"0123456789"})"), 200u);
  EXPECT_EQ(answer("/api/player/signin", R"({"email":"g@example.org","password":"0123456789"})"), 200u);
}

}  // namespace
}  // namespace ov_app::testing
