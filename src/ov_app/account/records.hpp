// This file defines the records of the account service's answers and the game service's public games, their
// readers and the decoders of whole answers. Every record reads by the same rules: a JSON object whose keys
// may come in any order; unknown keys are skipped with their whole value; a repeated key keeps its last
// value; a listed key of another kind (or null where it is not nullable) fails the whole answer; a missing key
// takes its default. A decoder that fails gives "bad_answer" with the answer's status.
//
// Kinds used below: text (a JSON string), flag (true/false), count (an integer 0..4294967295 written without
// sign, fraction or exponent: "2.0" is no count), nullable (the kind or null), list (an array).
#pragma once

#include "ov_app/account/errors.hpp"
#include "ov_app/account/helpers.hpp"
#include "ov_app/account/json.hpp"
#include "ov_base/utf8.hpp"
#include "ov_platform/net/web.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::account {

// A decoder's outcome: the value or the refusal to show.
template <class T>
using Decoded = std::expected<T, ApiError>;

// One world of the account.
struct WorldRecord {
  std::string id;
  std::string name;
  std::string code;
  std::string map;
  std::string role;  // "owner" marks a world of the account's own
  bool open = false;  // its game runs now
  std::optional<std::string> savedAt;
  std::string createdAt;
  std::optional<std::string> ownerKnight;  // shown on worlds of others
  std::uint32_t memberCount = 0;           // shown on worlds of its own

  friend bool operator==(const WorldRecord&, const WorldRecord&) = default;
};

// What the account played last.
struct LastPlayed {
  std::optional<std::string> worldId;
  std::optional<std::string> knightId;
  friend bool operator==(const LastPlayed&, const LastPlayed&) = default;
};

// The signed-in account ("/me"; the sign-in answer carries the same keys beside "sessionToken").
struct AccountRecord {
  std::string id;
  std::string email;
  bool confirmed = false;
  std::optional<std::string> confirmBy;
  std::string createdAt;
  bool boardsOptOut = false;
  std::optional<std::string> pendingEmail;
  std::optional<Ban> ban;
  std::optional<LastPlayed> last;

  friend bool operator==(const AccountRecord&, const AccountRecord&) = default;
};

// One member of a world.
struct MemberRecord {
  std::string id;
  std::vector<std::string> knights;  // names of the member's knights
  std::string addedAt;
  friend bool operator==(const MemberRecord&, const MemberRecord&) = default;
};

// One running public game of the game service. `code` and `name` are required.
struct PublicGame {
  std::string code;
  std::string name;
  std::optional<std::string> owner;
  std::optional<std::vector<std::uint32_t>> levels;
  std::uint32_t players = 0;
  std::uint32_t maxPlayers = 0;
  std::string summary;
  std::string joinable;  // the service's word on joining
  friend bool operator==(const PublicGame&, const PublicGame&) = default;
};

// Record readers, each on the value that should be its object.
Read<WorldRecord> read_world(json::Value value);
Read<AccountRecord> read_account(json::Value value);
Read<MemberRecord> read_member(json::Value value);
Read<PublicGame> read_public_game(json::Value value);
// An array of worlds, each by `read_world`.
Read<std::vector<WorldRecord>> read_world_array(json::Value value);
// An object whose "sessions" holds the list (missing: empty).
Read<std::vector<PublicGame>> read_public_games(json::Value value);

// Runs `reader` on the whole body of a successful answer (decoded as lossy UTF-8); "bad_answer" with the
// answer's status when the body does not read.
template <class Reader>
auto decode_with(const ov_platform::net::WebResponse& response, Reader reader)
    -> Decoded<typename decltype(reader(std::declval<json::Value>()))::value_type> {
  // Most bodies are valid UTF-8 and are read where they are; the others through a repaired copy.
  const std::string_view bytes(reinterpret_cast<const char*>(response.body.data()), response.body.size());
  const auto document = ov_base::is_valid_utf8(bytes) ? json::Document::parse(bytes)
                                                      : json::Document::parse(ov_base::from_utf8_lossy(bytes));
  if (!document) return std::unexpected(ApiError::bad_answer(response.status));
  auto read = reader(document->root());
  if (!read) return std::unexpected(ApiError::bad_answer(response.status));
  return std::move(*read);
}

// The answer decoders.
Decoded<WorldRecord> decode_world(const ov_platform::net::WebResponse& response);
Decoded<AccountRecord> decode_me(const ov_platform::net::WebResponse& response);
// The body must begin with "[".
Decoded<std::vector<MemberRecord>> decode_members(const ov_platform::net::WebResponse& response);
Decoded<MemberRecord> decode_member(const ov_platform::net::WebResponse& response);
Decoded<PublicGame> decode_public_game(const ov_platform::net::WebResponse& response);
// How many public games a list asks for, and the most it keeps: the screen shows that many.
inline constexpr std::uint32_t kPublicGamesLimit = 20;
// Every game of the answer is read and checked, but only the first `kPublicGamesLimit` are kept.
Decoded<std::vector<PublicGame>> decode_public_games(const ov_platform::net::WebResponse& response);
// Success without data; the body is not read.
Decoded<std::monostate> decode_nothing(const ov_platform::net::WebResponse& response);

// Nothing when a world name (trimmed) is accepted, else the message to show.
std::optional<std::string> check_world_name(std::string_view name);

// "today", "within the hour", "within 2 hours", "within a day", "within 3 days" for a deadline timestamp.
std::string deadline_words(std::string_view timestamp, double now_ms);

}  // namespace ov_app::account
