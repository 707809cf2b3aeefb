/*
 * Checks the pass request, the reading of its answer and the texts around a join without any
 * network. Requests are built but not sent, and answers are made by hand from a status and a body.
 * Expected bodies, links and sentences are compared as exact text, so a change in key order or
 * wording shows up here. The default server addresses are checked here as well.
 */
#include "ov_app/online/pass.hpp"
#include "ov_app/online/servers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::online::game {
namespace {

ov_platform::net::WebResponse answer(std::uint16_t status, std::string_view body) {
  return {status, std::vector<std::uint8_t>(body.begin(), body.end())};
}

TEST(PassRequest, BodiesCarryTheTargetsOwnKeysAndTheTokenOnlyWhenSignedIn) {
  // The quote inside the id must come out escaped, or it would end the JSON string early.
  EXPECT_EQ(pass_body("k1", PassKind::World, "w\"9", std::nullopt),
            R"({"knightId":"k1","target":{"kind":"world","worldId":"w\"9"}})");
  EXPECT_EQ(pass_body("k1", PassKind::Waves, std::nullopt, std::nullopt), R"({"knightId":"k1","target":{"kind":"waves"}})");
  EXPECT_EQ(pass_body("k1", PassKind::Code, std::nullopt, "ABCDEF"),
            R"({"knightId":"k1","target":{"kind":"code","code":"ABCDEF"}})");

  // The null sender is enough because `pass_request` only builds the request; `request_pass` would
  // need a real one.
  account::Api api{.base = "https://a.example/api/player", .token = std::nullopt, .sender = nullptr};
  const auto plain = pass_request(api, "k1", PassKind::Waves, std::nullopt, std::nullopt);
  EXPECT_EQ(plain.url, "https://a.example/api/player/pass");
  EXPECT_EQ(plain.method, ov_platform::net::WebMethod::Post);
  // Asserted rather than expected, since the next line indexes the list.
  ASSERT_EQ(plain.headers.size(), 1U);
  EXPECT_EQ(plain.headers[0].first, "Content-Type");
  api.token = "t0ken";
  const auto signed_in = pass_request(api, "k1", PassKind::Waves, std::nullopt, std::nullopt);
  // Only the token changed on the same `api`, so the second header can come from nothing else. Its
  // place after "Content-Type" is fixed by the index below.
  ASSERT_EQ(signed_in.headers.size(), 2U);
  EXPECT_EQ(signed_in.headers[0], (std::pair<std::string, std::string>{"Authorization", "Bearer t0ken"}));
}

TEST(PassRequest, AnswersReadThePassOrFailAsBadAnswer) {
  // The unknown key holds a nested array and object, so skipping has to step over a whole value
  // and not just a single token.
  const auto read = read_pass_answer(answer(200, R"({"pass":"p","mode":"m","code":null,"x":[1,{"a":2}]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pass.expose(), "p");
  EXPECT_EQ(read->mode, "m");
  EXPECT_EQ(read->code, std::nullopt);
  // Besides the repeated key, this body has no "mode" and still reads as a pass.
  EXPECT_EQ(read_pass_answer(answer(200, R"({"pass":"a","pass":"b","code":"C"})"))->pass.expose(), "b");

  // In order: no pass, a pass of the wrong type, a code that is neither text nor null, a top level
  // that is not an object, text that is not JSON, and an empty body.
  const char* bad[] = {R"({"mode":"m"})", R"({"pass":3})", R"({"pass":"p","code":1})", "[]", "not json", ""};
  for (const char* body : bad) {
    const auto refused = read_pass_answer(answer(200, body));
    ASSERT_FALSE(refused) << body;
    EXPECT_EQ(refused.error().error, "bad_answer") << body;
    // The status stays 200 although the read failed: it reports what the service sent, not how the
    // reading went.
    EXPECT_EQ(refused.error().status, 200) << body;
  }

  // A refusal's code words the end of the join; unknown codes get the general sentence.
  const auto busy = take_pass(answer(409, R"({"error":"knight_busy"})"));
  // Here the error is the service's own word from the 409 body, not "bad_answer".
  ASSERT_FALSE(busy);
  EXPECT_EQ(refusal_message(busy.error().error), "That knight is in a game already. Try again in a minute.");
  EXPECT_EQ(refusal_message("bad_answer"), "The game couldn’t be joined right now. Try again in a moment.");
  EXPECT_EQ(refusal_message("no_world"), "That world is gone.");
  // A 200 without a pass gets through `take_response` and fails only in the reader, so the player
  // sees the general sentence.
  const auto missing = take_pass(answer(200, R"({"mode":"m"})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(refusal_message(missing.error().error), "The game couldn’t be joined right now. Try again in a moment.");
}

TEST(PassRequest, TitlesLinksAndTheDefaultAddresses) {
  EXPECT_EQ(joining_text(target::Code{"ABCDEF"}), "Joining game ABC-DEF…");
  EXPECT_EQ(joining_text(target::World{"w1", "Hollow"}), "Joining Hollow…");

  EXPECT_EQ(join_link("https://g.example/engine/api", "ABCDEF"), "https://g.example/join/ABC-DEF");
  EXPECT_EQ(join_link("https://g.example/api", "ABCDEF"), "https://g.example/join/ABC-DEF");
  EXPECT_EQ(join_link("https://g.example", "ABCDEF"), "https://g.example/join/ABC-DEF");
  // A four-character code is shown without a dash, unlike the six-character ones above.
  EXPECT_EQ(join_link("https://g.example/engine/api", "ABCD"), "https://g.example/join/ABCD");

  // One host gives all three addresses, but only the transport one names a port.
  const GameServers servers = default_servers("g.example");
  EXPECT_EQ(servers.transport, "https://g.example:8792/engine/wt");
  EXPECT_EQ(servers.socket, "wss://g.example/engine/ws");
  EXPECT_EQ(servers.service, "https://g.example/engine/api");
  EXPECT_TRUE(servers.hashes.empty());
  EXPECT_FALSE(default_game_host().empty());
  // The host must be a bare name: a slash would mean that a scheme or a path had slipped in.
  EXPECT_EQ(default_game_host().find('/'), std::string_view::npos);
}

}  // namespace
}  // namespace ov_app::online::game
