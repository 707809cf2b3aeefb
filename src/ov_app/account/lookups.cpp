/*
 * Sends the two questions of the play screen to the web API and turns their answers into fields of
 * `JoinLookup`. Both senders go through `get`, which starts the worker when there is none, and
 * park the pending answer in `in_flight`; `poll_game_lookup` later takes it from there. A 2xx
 * answer goes to the decoder, and anything else becomes a wording in `message`. The struct is the
 * shared state, so the caller has to keep polling it for an answer to show.
 */
#include "ov_app/account/lookups.hpp"

#include "ov_platform/net/web.hpp"

#include <fmt/format.h>

namespace ov_app::account {
namespace {

using ov_platform::net::WebMethod;
using ov_platform::net::WebRequest;
using ov_platform::net::WebResult;

ov_platform::Pending<WebResult> get(JoinLookup& lookup, std::string url) {
  // Started once and kept for later requests; without a `start_worker` the worker is a real
  // `WebClient` under the body limit of `lookup_settings`.
  if (!lookup.worker) {
    lookup.worker = lookup.start_worker ? lookup.start_worker()
                                        : std::make_shared<ov_platform::net::WebClient>(
                                              ov_platform::net::WebClient::start(lookup_settings()));
  }
  return lookup.worker->send(WebRequest{WebMethod::Get, std::move(url), {}, std::nullopt});
}

// The body of a success, or the wording of a failure.
std::variant<ov_platform::net::WebResponse, std::string> outcome(WebResult result) {
  // A result without a response, such as a failed connection, fails all three status tests and
  // gets the last wording.
  if (result && result->status >= 200 && result->status <= 299) return std::move(*result);
  if (result && result->status == 429) return std::string("Too many tries just now. Wait a minute.");
  if (result && result->status == 404) return std::string("There’s no game with that code running.");
  return std::string("The games can’t be reached right now.");
}

}  // namespace

ov_platform::net::WebSettings lookup_settings(ov_platform::net::WebSettings settings) {
  settings.body_limit = kLookupAnswerBytes;
  return settings;
}

void look_up_game(JoinLookup& lookup, std::string_view code) {
  auto pending = get(lookup, fmt::format("{}/sessions/{}", lookup.base, code));
  // The previous game and failure go at once, so neither stays on show while the new code is being
  // asked for.
  lookup.found.reset();
  lookup.message.reset();
  lookup.check_asked = false;
  lookup.in_flight = JoinLookup::CodeRequest{std::string(code), std::move(pending)};
}

void list_public_games(JoinLookup& lookup) {
  auto pending = get(lookup, fmt::format("{}/sessions?offset=0&limit={}", lookup.base, kPublicGamesLimit));
  lookup.in_flight = JoinLookup::ListRequest{std::move(pending)};
}

void poll_game_lookup(JoinLookup& lookup) {
  if (auto* list = std::get_if<JoinLookup::ListRequest>(&lookup.in_flight)) {
    auto result = list->pending.take();
    if (!result) return;
    // This destroys the request `list` points to, so the result has to be taken out before it.
    lookup.in_flight = std::monostate{};
    auto answer = outcome(std::move(*result));
    if (auto* wording = std::get_if<std::string>(&answer)) {
      lookup.message = std::move(*wording);
      // An empty list, rather than none, marks the question as answered even when it failed.
      lookup.games.emplace();
      return;
    }
    auto games = decode_public_games(std::get<ov_platform::net::WebResponse>(answer));
    // A body that does not decode counts as an empty list and sets no message, unlike a lookup by
    // code.
    lookup.games = games ? std::move(*games) : std::vector<PublicGame>{};
    return;
  }
  if (auto* code = std::get_if<JoinLookup::CodeRequest>(&lookup.in_flight)) {
    auto result = code->pending.take();
    if (!result) return;
    lookup.in_flight = std::monostate{};
    auto answer = outcome(std::move(*result));
    if (auto* wording = std::get_if<std::string>(&answer)) {
      lookup.message = std::move(*wording);
      return;
    }
    auto game = decode_public_game(std::get<ov_platform::net::WebResponse>(answer));
    if (game) {
      lookup.found = std::move(*game);
    } else {
      lookup.message = "That game couldn’t be read.";
    }
  }
}

std::string public_game_line(const PublicGame& game) {
  std::string line = fmt::format("{}/{} players", game.players, game.maxPlayers);
  // An owner of Ann turns "1/4 players" into "1/4 players · Ann’s".
  if (game.owner) line += fmt::format(" · {}’s", *game.owner);
  return line;
}

}  // namespace ov_app::account
