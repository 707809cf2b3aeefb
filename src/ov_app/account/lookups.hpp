// This file defines `JoinLookup`, the play screen's questions to the game service's web API: a game looked
// up by its code and the list of public games. Both are plain GETs on an HTTP worker of the lookup's own
// (started on first use), polled once a frame; at most one is in flight, and a new one replaces the old,
// whose answer is never applied.
#pragma once

#include "ov_app/account/records.hpp"
#include "ov_platform/net/web.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ov_app::account {

// The lookups' worker takes no answer past this many body bytes: a game found by its code, or a list of
// `kPublicGamesLimit` games at their longest, is far shorter, and a hostile service's answer of hundreds of
// thousands of games is cut at the read instead of being parsed on the thread that polls it.
inline constexpr std::uint64_t kLookupAnswerBytes = 256u << 10;

// The worker settings of the lookups: `settings` with the body held to `kLookupAnswerBytes`.
ov_platform::net::WebSettings lookup_settings(ov_platform::net::WebSettings settings = {});

struct JoinLookup {
  // A list request in flight.
  struct ListRequest {
    ov_platform::Pending<ov_platform::net::WebResult> pending;
  };
  // A lookup in flight, with the code as sent.
  struct CodeRequest {
    std::string code;
    ov_platform::Pending<ov_platform::net::WebResult> pending;
  };

  // The worker, started on first use by `start_worker` (the game's `WebClient::start`; tests give their own).
  std::shared_ptr<ov_platform::net::WebSender> worker;
  std::function<std::shared_ptr<ov_platform::net::WebSender>()> start_worker;
  std::string base;          // the game service's web API, ending "/engine/api"; the play flow fills it in
  std::string shown_code;    // the code as the play screen shows it ("ABC-DEF")
  std::uint64_t knight_index = 0;  // the knight selected on the play screen
  std::optional<std::vector<PublicGame>> games;
  std::optional<PublicGame> found;
  std::optional<std::string> message;  // the wording of the last failure
  bool check_asked = false;            // the menus' one-shot account check mark
  std::variant<std::monostate, ListRequest, CodeRequest> in_flight;
};

// Sends the lookup of `code` (normalised and checked by the play screen).
void look_up_game(JoinLookup& lookup, std::string_view code);
// Sends the list request.
void list_public_games(JoinLookup& lookup);
// Applies the answer of the request in flight once it is there.
void poll_game_lookup(JoinLookup& lookup);
// "3/8 players", then " · Ann’s" when the game has an owner.
std::string public_game_line(const PublicGame& game);

}  // namespace ov_app::account
