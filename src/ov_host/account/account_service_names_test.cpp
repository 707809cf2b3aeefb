// The account service against names and texts made to move what is drawn or logged around them: a knight's or
// a world's name, or an address, holding a control character, a bidirectional override or a line separator
// is refused with the error the game words, and the lines the stand-in writes to its terminal escape what
// comes from outside.
#include "ov_host/account/account_service.hpp"

#include "ov_host/serve/test_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_host::account {
namespace {

using ov_host::serve::HttpExchange;
using Json = nlohmann::json;

// One signed-up account on a store of its own, asking without a socket.
struct Asker {
  std::shared_ptr<AccountService::Store> store = new_account_store();
  std::string token;

  Asker() {
    const auto made = answer(HttpExchange{"POST", "/api/player/signup", {}, R"({"email":"ann@example.org","password":"0123456789"})"});
    token = made.second.value("sessionToken", "");
  }
  std::pair<unsigned, Json> answer(HttpExchange request) const {
    if (!token.empty()) request.headers.emplace_back("authorization", "Bearer " + token);
    const ov_host::serve::HttpReply reply = answer_account_request(*store, request);
    return {reply.status, Json::parse(reply.body, nullptr, false)};
  }
  std::pair<unsigned, Json> post(const std::string& path, const Json& body) const {
    return answer(HttpExchange{"POST", "/api/player" + path, {}, body.dump()});
  }
};

// The kinds of character another local user put in names that reached the player's terminal and the others'
// screens; each is refused wherever a name or an address is stored.
const std::vector<std::pair<std::string_view, std::string>> kHostile = {
    {"escape", "Bo\x1b[2Jrs"},        {"carriage return", "Bo\rrs"},
    {"line feed", "Bo\nrs"},          {"nul", std::string("Bo\0rs", 5)},
    {"bell", "Bo\x07rs"},             {"delete", "Bo\x7frs"},
    {"C1 CSI", "Bo\xc2\x9brs"},       {"right-to-left override", "Bo\xe2\x80\xaers"},
    {"first strong isolate", "Bo\xe2\x81\xa8rs"}, {"line separator", "Bo\xe2\x80\xa8rs"},
};

TEST(AccountServiceNames, AKnightsNameWithAControlOrOverrideIsRefusedAsCharactersAndPlainLettersOfAnyScriptPass) {
  const Asker ann;
  ASSERT_FALSE(ann.token.empty());
  for (const auto& [kind, name] : kHostile) {
    SCOPED_TRACE(kind);
    const auto [status, body] = ann.post("/knights", {{"name", name}, {"looks", {{"code", ""}}}});
    EXPECT_EQ(status, 400u);
    EXPECT_EQ(body.value("error", ""), "invalid_name");
    EXPECT_EQ(body.value("reason", ""), "characters");
  }
  for (const std::string name : {"Bors", "\xc3\x89lodie", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0", "Jean-Luc O'Neil"}) {
    EXPECT_EQ(ann.post("/knights", {{"name", name}, {"looks", {{"code", ""}}}}).first, 201u) << name;
  }
}

TEST(AccountServiceNames, AWorldsNameWithAControlOverrideOrAngleBracketIsRefusedAndAnAddressWithOneToo) {
  const Asker ann;
  std::vector<std::pair<std::string_view, std::string>> names = kHostile;
  names.emplace_back("angle brackets", "<b>Keep</b>");
  for (const auto& [kind, name] : names) {
    SCOPED_TRACE(kind);
    const auto [status, body] = ann.post("/worlds", {{"name", name}});
    EXPECT_EQ(status, 400u);
    EXPECT_EQ(body.value("error", ""), "invalid_name");
    EXPECT_FALSE(body.contains("reason")) << "a world's name is not held to a knight's letters";
  }
  EXPECT_EQ(ann.post("/worlds", {{"name", "The Keep \xe2\x80\x94 north"}}).first, 201u);

  const Asker bea;
  for (const auto& [kind, name] : kHostile) {
    SCOPED_TRACE(kind);
    const auto [status, body] = bea.post("/signup", {{"email", name + "@example.org"}, {"password", "0123456789"}});
    EXPECT_EQ(status, 400u);
    EXPECT_EQ(body.value("error", ""), "invalid_body");
  }
}

// Every line of the stand-in's terminal is one line however its text was made, and says where it comes from.
TEST(AccountServiceNames, AServiceLineEscapesEveryControlOfItsText) {
  const std::string line =
      service_line("game ABCDEF: Bo\x1b]0;title\x07\x1b[2K\rlocal_service: forged\n's first Input came 5 ms after");
  EXPECT_EQ(line, "local_service: game ABCDEF: Bo\\u{1b}]0;title\\u{7}\\u{1b}[2K\\rlocal_service: forged\\n's first "
                  "Input came 5 ms after\n");
  EXPECT_EQ(service_line("plain \xc3\xa9"), "local_service: plain \xc3\xa9\n");
}

}  // namespace
}  // namespace ov_host::account
