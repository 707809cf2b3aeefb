// This file defines what joining an online game asks of the account service and shows of the answer: the
// pass request (`request_pass`) and its answer (`read_pass_answer`), the join link other players open to join
// a running game by its code (`join_link`), the game service's addresses (`GameServers`), the title of a join
// target and the sentence of a refused join. The pass is a secret: nothing here logs it.
#pragma once

#include "ov_app/account/records.hpp"
#include "ov_app/account/requests.hpp"
#include "ov_net/codec/secret.hpp"
#include "ov_net/codec/world_rules.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ov_app::online::game {

// What the player chose to join.
namespace target {
struct World {
  std::string id;
  std::string name;
};
struct Waves {
  std::string name;
  ov_net::codec::WorldRules setup;  // the waves set-up as the first Hello carries it
  std::uint8_t byte = 0;
};
struct Code {
  std::string code;
};
}  // namespace target
using JoinTarget = std::variant<target::World, target::Waves, target::Code>;

// The title shown while joining: the world's or the waves game's name, or "game ABC-DEF".
std::string join_title(const JoinTarget& target);
// "Joining {title}…".
std::string joining_text(const JoinTarget& target);

// The kind of game a pass is asked for.
enum class PassKind : std::uint8_t { World = 0, Waves = 1, Code = 2 };

// The request body: {"knightId":"…","target":{"kind":"…"[,"worldId":"…"][,"code":"…"]}}.
std::string pass_body(std::string_view knight_id, PassKind kind, std::optional<std::string_view> world_id,
                      std::optional<std::string_view> code);
// POST "{base}/pass" with the token when signed in; handed to the api's worker.
ov_platform::net::WebRequest pass_request(const account::Api& api, std::string_view knight_id, PassKind kind,
                                          std::optional<std::string_view> world_id, std::optional<std::string_view> code);
account::Pending<account::WebResult> request_pass(const account::Api& api, std::string_view knight_id, PassKind kind,
                                                  std::optional<std::string_view> world_id,
                                                  std::optional<std::string_view> code);

// A granted pass.
struct PassAnswer {
  ov_net::codec::Secret pass;
  std::string mode;
  std::optional<std::string> code;
  bool operator==(const PassAnswer&) const = default;
};

// Reads a successful answer's body: "pass" (a string, required), "mode" (a string), "code" (a string or
// null); other keys skipped, a repeated key's last value kept. Anything else is "bad_answer" with the status.
account::Decoded<PassAnswer> read_pass_answer(const ov_platform::net::WebResponse& answer);

// The outcome of a finished pass request: the pass, or the refusal's code ("bad_url", "unreachable",
// "bad_answer", or the service's own).
account::Decoded<PassAnswer> take_pass(account::WebResult result);

// The sentence a refused join shows for the refusal's code.
std::string_view refusal_message(std::string_view code);

// The page that lets others join the game `code`: the service base without its "/engine/api" (or "/api"),
// "/join/" and the code as shown ("ABC-DEF").
std::string join_link(std::string_view service_base, std::string_view code);

}  // namespace ov_app::online::game
