/*
 * Calls the request builders with a sender that keeps what it is handed, then compares method,
 * address, headers and body exactly. The later tests go the other way and give made-up results to
 * `take_response` and the decoders. The fixture and its `api` share one sender, so the request
 * sent last can be looked up right after the call. Each test gets a fixture of its own, so no
 * request or token carries over to the next.
 */
#include "ov_app/account/requests.hpp"

#include "ov_app/testing/account_service_held.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;
using ov_platform::net::WebMethod;

constexpr std::string_view kBase = "https://service.test/api/player";

struct RequestsTest : ::testing::Test {
  // Must stay above `api`, whose initializer copies this pointer: members are set up in the order
  // they are declared.
  std::shared_ptr<testing::HeldSender> sender = std::make_shared<testing::HeldSender>();
  Api api{std::string(kBase), std::nullopt, sender};
  // Needs at least one request sent before; with none, `count() - 1` names no request.
  const ov_platform::net::WebRequest& last() const { return sender->request(sender->count() - 1); }
  std::string last_body() const { return sender->body(sender->count() - 1); }
};

TEST_F(RequestsTest, HeadersComeInTheirOrder) {
  (void)sign_in(api, "a@b.c", "pw");
  EXPECT_EQ(last().url, fmt::format("{}/signin", kBase));
  EXPECT_EQ(last().method, WebMethod::Post);
  // The lists are compared whole, so a header too many fails the test just as a wrong order does.
  EXPECT_EQ(last().headers, (Headers{{"Ov-Session", "token"}, {"Content-Type", "application/json"}}));
  // The builders read the handle on every call, so setting the token here is enough for the next
  // request to carry it.
  api.token = "tok";
  (void)sign_up(api, "a@b.c", "pw", "fr");
  EXPECT_EQ(last().headers, (Headers{{"Authorization", "Bearer tok"}, {"Ov-Session", "token"},
                                     {"Content-Type", "application/json"}}));
  (void)check_account(api);
  // A request without a body has no "Content-Type", which leaves the token's header alone.
  EXPECT_EQ(last().headers, (Headers{{"Authorization", "Bearer tok"}}));
  EXPECT_EQ(last().body, std::nullopt);
  api.token.reset();
  (void)create_knight(api, "Kay", "c");
  // With the token gone the builder still sends, only without "Authorization".
  EXPECT_EQ(last().headers, (Headers{{"Content-Type", "application/json"}}));
}

TEST_F(RequestsTest, BodiesAreCompactWithTheirKeysInOrder) {
  struct Case {
    // A call to run later, not a finished request: the loop runs it just before its checks, so
    // that `last()` is the request of this very case.
    std::function<void()> send;
    WebMethod method;
    const char* path;
    const char* body;
  };
  const Case cases[] = {
      {[&] { (void)sign_in(api, " \u00A0a@b.c\t", "  pw  "); }, WebMethod::Post, "/signin",
       R"({"email":"a@b.c","password":"  pw  "})"},
      {[&] { (void)sign_up(api, "a@b.c", "p\"\\", "en"); }, WebMethod::Post, "/signup",
       R"({"email":"a@b.c","password":"p\"\\","age16":true,"terms":true,"locale":"en"})"},
      {[&] { (void)request_password_reset(api, " a@b.c "); }, WebMethod::Post, "/password-reset",
       R"({"email":"a@b.c"})"},
      {[&] { (void)confirm_password_reset(api, " t ", "p"); }, WebMethod::Post, "/password-reset/confirm",
       R"({"token":" t ","password":"p"})"},
      {[&] { (void)confirm_account(api, "t"); }, WebMethod::Post, "/confirm", R"({"token":"t"})"},
      {[&] { (void)confirm_new_email(api, "t"); }, WebMethod::Post, "/email/confirm", R"({"token":"t"})"},
      {[&] { (void)change_password(api, "old", "new"); }, WebMethod::Post, "/password",
       R"({"currentPassword":"old","password":"new"})"},
      {[&] { (void)change_email(api, " n@b.c ", "p"); }, WebMethod::Post, "/email",
       R"({"email":"n@b.c","password":"p"})"},
      {[&] { (void)delete_account(api, "p"); }, WebMethod::Delete, "/me", R"({"password":"p"})"},
      {[&] { (void)set_boards_opt_out(api, true); }, WebMethod::Put, "/me/boards", R"({"optOut":true})"},
      {[&] { (void)set_boards_opt_out(api, false); }, WebMethod::Put, "/me/boards", R"({"optOut":false})"},
      {[&] { (void)create_knight(api, "  Kay  ", "c1"); }, WebMethod::Post, "/knights",
       R"({"name":"Kay","looks":{"code":"c1"}})"},
      {[&] { (void)set_knight_looks(api, "a/b c", "c2"); }, WebMethod::Put, "/knights/a%2Fb%20c/looks",
       R"({"code":"c2"})"},
      {[&] { (void)delete_knight(api, "k1", " Kay "); }, WebMethod::Delete, "/knights/k1", R"({"name":" Kay "})"},
      {[&] { (void)sign_in(api, "a", "\b\f\n\r\t\x01\x7F\xC3\xA9"); }, WebMethod::Post, "/signin",
       "{\"email\":\"a\",\"password\":\"\\b\\f\\n\\r\\t\\u0001\\u007f\xC3\xA9\"}"},
  };
  for (const Case& c : cases) {
    c.send();
    EXPECT_EQ(last().method, c.method) << c.path;
    EXPECT_EQ(last().url, fmt::format("{}{}", kBase, c.path));
    // A comparison of text, not of parsed JSON, so the order of keys and any extra space count.
    EXPECT_EQ(last_body(), c.body) << c.path;
  }
}

TEST_F(RequestsTest, ANewWorldCarriesEveryRule) {
  ov_sim::WorldOptions options;
  // Only the four fields set here leave their defaults. The rest of the expected body spells out
  // the defaults of `WorldOptions`, so changing one of those fails this test too.
  options.preset = ov_sim::Preset::Hard;
  // 2147483648 is one more than a signed 32-bit number holds; written through such a type it would
  // come out negative.
  options.enemyHealth = 0x80000000u;
  options.levelMax = 0xFFFFFFFFu;
  options.magic = false;
  (void)request_create_world(api, "  Home  ", options);
  EXPECT_EQ(last().url, fmt::format("{}/worlds", kBase));
  // The adjacent literals join into one text without breaks. In "weapons" the false `magic`
  // becomes 0 beside two 1s.
  EXPECT_EQ(last_body(),
            R"({"name":"Home","rules":{"type":"exploration","preset":"hard","enemyHealth":2147483648,)"
            R"("enemyDamage":100,"maxAlive":20,"firstWaveDelay":4,"waveBreak":5,"startWave":1,"endWave":0,)"
            R"("bleedOut":15,"reviveHealth":40,"respawnWait":10,"manaRegen":100,"levelMin":0,)"
            R"("levelMax":4294967295,"scaleWithPlayers":true,"revives":true,"friendlyFire":false,)"
            R"("healthRegen":true,"horses":false,"chat":true,"funMode":true,"waveGrowth":"normal",)"
            R"("density":"normal","comeback":"normal","respawn":"yes","afterDefeat":"restart",)"
            R"("joining":"anytime","kicks":"host","pausing":"anyone","timeOfDay":"night","dayLength":"normal",)"
            R"("weather":"clear","weapons":{"sword":1,"bow":1,"magic":0}}})");
}

// The result holds an answer whatever the status, so a 404 made here is still an answer and not a
// `WebError`.
ov_platform::net::WebResult answer_with(std::uint16_t status, std::string_view body) {
  return ov_platform::net::WebResponse{status, {body.begin(), body.end()}};
}

TEST(TakeResponse, TurnsFailuresIntoCodes) {
  using Kind = ov_platform::net::WebError::Kind;
  EXPECT_EQ(take_response(std::unexpected(ov_platform::net::WebError{Kind::BadRequest, "x"})).error(),
            ApiError::code_only("bad_url", 0));
  // These three kinds end in the same refusal, and the error's own text "x" is not part of it.
  for (Kind kind : {Kind::Unreachable, Kind::TimedOut, Kind::Other}) {
    EXPECT_EQ(take_response(std::unexpected(ov_platform::net::WebError{kind, "x"})).error(),
              ApiError::code_only("unreachable", 0));
  }
  // An empty body names no code, so the code is made from the status: 404 gives "http_404".
  EXPECT_EQ(take_response(answer_with(404, "")).error(), ApiError::code_only("http_404", 404));
  // The status alone decides here; a body that is not JSON does no harm until a decoder reads it.
  EXPECT_TRUE(take_response(answer_with(204, "whatever")));
  EXPECT_TRUE(decode_nothing(*take_response(answer_with(204, "not json"))));
}

TEST(DecodeSignedIn, ReadsTheAccountThenTheToken) {
  const auto decode = [](std::string_view body) { return decode_signed_in({200, {body.begin(), body.end()}}); };
  // An answer without a token and one with a null token come out alike, both as success.
  EXPECT_EQ(decode(R"({"id":"u"})")->token, std::nullopt);
  EXPECT_EQ(decode(R"({"id":"u","sessionToken":null})")->token, std::nullopt);
  EXPECT_EQ(decode(R"({"id":"u","sessionToken":"a","sessionToken":"b"})")->token, "b");
  EXPECT_EQ(decode(R"({"id":"u","sessionToken":"t"})")->account.id, "u");
  // Either half spoils the whole: a numeric id fails despite a good token, and below a numeric
  // token fails despite a good account.
  EXPECT_EQ(decode(R"({"id":7,"sessionToken":"t"})").error(), ApiError::bad_answer(200));
  EXPECT_EQ(decode(R"({"id":"u","sessionToken":5})").error(), ApiError::bad_answer(200));
}

TEST(DecodeWorlds, ReadsBothLists) {
  const auto decode = [](std::string_view body) { return decode_worlds({200, {body.begin(), body.end()}}); };
  EXPECT_EQ(decode("{}"), WorldLists{});
  EXPECT_EQ(decode(R"({"owned":null})").error(), ApiError::bad_answer(200));
  // The second "owned" is empty and replaces the first, which held "a"; "member", standing between
  // them, keeps its two worlds.
  const auto lists = decode(R"({"owned":[{"id":"a"}],"member":[{"id":"b"},{"id":"c"}],"owned":[]})");
  ASSERT_TRUE(lists);
  EXPECT_TRUE(lists->owned.empty());
  EXPECT_EQ(lists->member.size(), 2u);
}

}  // namespace
}  // namespace ov_app::account
