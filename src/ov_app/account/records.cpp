/*
 * Turns the service's JSON answers into records and checks or words a few values for the forms.
 * The readers share one pattern: the value must be of the expected kind, known keys are read in
 * whatever order they come, unknown ones are skipped, and the first bad value fails the whole
 * record. The `decode_` functions mostly hand a response and the matching reader to `decode_with`.
 * `check_world_name` and `deadline_words` stand apart and give text for the user.
 */
#include "ov_app/account/records.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_app::account {
namespace {

// For branches whose own reader has a different result type: assigned to `read`, it lets the one
// check at the end of the loop return the failure.
Read<void> fail() { return std::unexpected(ReadError{}); }

bool is_object(json::Value value) { return value.kind() == json::Kind::Object; }

// Either id may be null or absent, and the record is still read; whether both are there is for its
// user to check.
Read<LastPlayed> read_last(json::Value value) {
  if (!is_object(value)) return std::unexpected(ReadError{});
  LastPlayed last;
  for (const json::Member member : value.members()) {
    Read<void> read;
    if (member.key == "worldId") {
      read = read_nullable_text(member.value, last.worldId);
    } else if (member.key == "knightId") {
      read = read_nullable_text(member.value, last.knightId);
    }
    if (!read) return std::unexpected(read.error());
  }
  return last;
}

// One item that is not a count fails the whole list, so no shortened list is passed off as
// complete.
Read<std::vector<std::uint32_t>> read_count_list(json::Value value) {
  if (value.kind() != json::Kind::Array) return std::unexpected(ReadError{});
  std::vector<std::uint32_t> list;
  for (const json::Value item : value.items()) {
    const auto count = item.count();
    if (!count) return std::unexpected(ReadError{});
    list.push_back(*count);
  }
  return list;
}

}  // namespace

// No key is required: one that is absent leaves the field at its default, so even an empty object
// gives a record.
Read<WorldRecord> read_world(json::Value value) {
  if (!is_object(value)) return std::unexpected(ReadError{});
  WorldRecord world;
  for (const json::Member member : value.members()) {
    const std::string_view key = member.key;
    Read<void> read;
    if (key == "id") {
      read = read_text(member.value, world.id);
    } else if (key == "name") {
      read = read_text(member.value, world.name);
    } else if (key == "code") {
      read = read_text(member.value, world.code);
    } else if (key == "map") {
      read = read_text(member.value, world.map);
    } else if (key == "role") {
      read = read_text(member.value, world.role);
    } else if (key == "open") {
      read = read_flag(member.value, world.open);
    } else if (key == "savedAt") {
      read = read_nullable_text(member.value, world.savedAt);
    } else if (key == "createdAt") {
      read = read_text(member.value, world.createdAt);
    } else if (key == "ownerKnight") {
      read = read_nullable_text(member.value, world.ownerKnight);
    } else if (key == "memberCount") {
      read = read_count(member.value, world.memberCount);
    }
    // An unknown key sets nothing, so `read` is still a success here and the member is skipped.
    // This lets the service add keys without breaking the reader.
    if (!read) return std::unexpected(read.error());
  }
  return world;
}

Read<AccountRecord> read_account(json::Value value) {
  if (!is_object(value)) return std::unexpected(ReadError{});
  AccountRecord account;
  for (const json::Member member : value.members()) {
    const std::string_view key = member.key;
    Read<void> read;
    if (key == "id") {
      read = read_text(member.value, account.id);
    } else if (key == "email") {
      read = read_text(member.value, account.email);
    } else if (key == "confirmed") {
      read = read_flag(member.value, account.confirmed);
    } else if (key == "confirmBy") {
      read = read_nullable_text(member.value, account.confirmBy);
    } else if (key == "createdAt") {
      read = read_text(member.value, account.createdAt);
    } else if (key == "boardsOptOut") {
      read = read_flag(member.value, account.boardsOptOut);
    } else if (key == "pendingEmail") {
      read = read_nullable_text(member.value, account.pendingEmail);
    } else if (key == "ban") {
      // Null means no ban and clears the field, while a value that is there but cannot be read
      // fails the account: a broken ban must not pass for none. `last` below is handled the same
      // way.
      if (member.value.is_null()) {
        account.ban.reset();
      } else if (auto ban = read_ban(member.value)) {
        account.ban = std::move(*ban);
      } else {
        read = fail();
      }
    } else if (key == "last") {
      if (member.value.is_null()) {
        account.last.reset();
      } else if (auto last = read_last(member.value)) {
        account.last = std::move(*last);
      } else {
        read = fail();
      }
    }
    if (!read) return std::unexpected(read.error());
  }
  return account;
}

Read<MemberRecord> read_member(json::Value value) {
  if (!is_object(value)) return std::unexpected(ReadError{});
  MemberRecord record;
  for (const json::Member member : value.members()) {
    Read<void> read;
    if (member.key == "id") {
      read = read_text(member.value, record.id);
    } else if (member.key == "knights") {
      // The list is moved into the record only once it has been read in full.
      if (auto list = read_text_list(member.value)) {
        record.knights = std::move(*list);
      } else {
        read = fail();
      }
    } else if (member.key == "addedAt") {
      read = read_text(member.value, record.addedAt);
    }
    if (!read) return std::unexpected(read.error());
  }
  return record;
}

Read<PublicGame> read_public_game(json::Value value) {
  if (!is_object(value)) return std::unexpected(ReadError{});
  PublicGame game;
  // A listed game is of no use without a code and a name, so these two are tracked and required at
  // the end, unlike the other keys. An empty text still counts as present, since only the key is
  // noted.
  bool has_code = false;
  bool has_name = false;
  for (const json::Member member : value.members()) {
    const std::string_view key = member.key;
    Read<void> read;
    if (key == "code") {
      read = read_text(member.value, game.code);
      has_code = true;
    } else if (key == "name") {
      read = read_text(member.value, game.name);
      has_name = true;
    } else if (key == "owner") {
      read = read_nullable_text(member.value, game.owner);
    } else if (key == "levels") {
      // Null leaves the levels unset, which differs from an empty list, where they are known to be
      // none.
      if (member.value.is_null()) {
        game.levels.reset();
      } else if (auto levels = read_count_list(member.value)) {
        game.levels = std::move(*levels);
      } else {
        read = fail();
      }
    } else if (key == "players") {
      read = read_count(member.value, game.players);
    } else if (key == "maxPlayers") {
      read = read_count(member.value, game.maxPlayers);
    } else if (key == "summary") {
      read = read_text(member.value, game.summary);
    } else if (key == "joinable") {
      read = read_text(member.value, game.joinable);
    }
    if (!read) return std::unexpected(read.error());
  }
  if (!has_code || !has_name) return std::unexpected(ReadError{});
  return game;
}

// One world that cannot be read fails the whole array, and the order of the answer is kept.
Read<std::vector<WorldRecord>> read_world_array(json::Value value) {
  if (value.kind() != json::Kind::Array) return std::unexpected(ReadError{});
  std::vector<WorldRecord> worlds;
  for (const json::Value item : value.items()) {
    auto world = read_world(item);
    if (!world) return std::unexpected(world.error());
    worlds.push_back(std::move(*world));
  }
  return worlds;
}

// An object without "sessions" gives an empty list, not an error.
Read<std::vector<PublicGame>> read_public_games(json::Value value) {
  if (!is_object(value)) return std::unexpected(ReadError{});
  std::vector<PublicGame> games;
  for (const json::Member member : value.members()) {
    if (member.key != "sessions") continue;
    if (member.value.kind() != json::Kind::Array) return std::unexpected(ReadError{});
    // Should the key come twice, the later list replaces the earlier one and the two are not
    // joined.
    games.clear();
    for (const json::Value item : member.value.items()) {
      auto game = read_public_game(item);
      if (!game) return std::unexpected(game.error());
      // Games past the limit are still read before they are dropped, so a bad one among them fails
      // the answer too.
      if (games.size() < kPublicGamesLimit) games.push_back(std::move(*game));
    }
  }
  return games;
}

Decoded<WorldRecord> decode_world(const ov_platform::net::WebResponse& response) {
  return decode_with(response, read_world);
}

Decoded<AccountRecord> decode_me(const ov_platform::net::WebResponse& response) {
  return decode_with(response, read_account);
}

Decoded<std::vector<MemberRecord>> decode_members(const ov_platform::net::WebResponse& response) {
  // The body has to begin with the bracket itself: an empty one, an object or even a leading space
  // ends here as a bad answer that is given the response's status, before `decode_with` sees it.
  if (response.body.empty() || response.body[0] != '[') {
    return std::unexpected(ApiError::bad_answer(response.status));
  }
  return decode_with(response, [](json::Value value) -> Read<std::vector<MemberRecord>> {
    if (value.kind() != json::Kind::Array) return std::unexpected(ReadError{});
    std::vector<MemberRecord> members;
    for (const json::Value item : value.items()) {
      auto member = read_member(item);
      if (!member) return std::unexpected(member.error());
      members.push_back(std::move(*member));
    }
    return members;
  });
}

Decoded<MemberRecord> decode_member(const ov_platform::net::WebResponse& response) {
  return decode_with(response, read_member);
}

Decoded<PublicGame> decode_public_game(const ov_platform::net::WebResponse& response) {
  return decode_with(response, read_public_game);
}

Decoded<std::vector<PublicGame>> decode_public_games(const ov_platform::net::WebResponse& response) {
  return decode_with(response, read_public_games);
}

// Gives a value without looking at the response, its status included, so it tells nothing about
// whether the request was refused.
Decoded<std::monostate> decode_nothing(const ov_platform::net::WebResponse&) { return std::monostate{}; }

// Gives the message to show, or nothing when the name will do. The name is judged without the
// blanks around it, but the caller's text is not changed, so trimming what is sent is left to the
// caller.
std::optional<std::string> check_world_name(std::string_view name) {
  const std::string_view trimmed = ov_base::trim(name);
  if (trimmed.empty()) return "Give your world a name.";
  const std::string text = ov_base::from_utf8_lossy(trimmed);
  // Counts code points, not bytes: "Ørn" is 3 here though it takes 4 bytes. A letter written with
  // a separate combining mark counts as two.
  std::size_t count = 0;
  bool forbidden = false;
  for (std::string_view rest = text; !rest.empty();) {
    const auto c = ov_base::decode_utf8_char(rest);
    if (!c) break;  // cannot happen after the lossy decoding
    ++count;
    // Control characters, both below 0x20 and from 0x7F to 0x9F, are refused together with the
    // angle brackets and get the same message.
    if (c->code_point < 0x20 || (c->code_point >= 0x7F && c->code_point <= 0x9F) || c->code_point == '<' ||
        c->code_point == '>') {
      forbidden = true;
    }
    rest.remove_prefix(c->length);
  }
  // Length is judged first, so 33 times "<" is answered with the limit and not with the forbidden
  // sign.
  if (count > 32) return "At most 32 letters.";
  if (forbidden) return "Not < or >.";
  return std::nullopt;
}

std::string deadline_words(std::string_view timestamp, double now_ms) {
  const auto deadline = parse_time(timestamp);
  // A time that cannot be parsed, is past or is exactly now gives "today". Written as a negated
  // comparison, the test also catches a difference that is not a number.
  if (!deadline || !(*deadline - now_ms > 0)) return "today";
  const double left = *deadline - now_ms;
  if (left >= 86'400'000.0) {
    // Rounded up, so a started day counts in full: 36 hours are 1.5 days and give "within 2 days".
    // Only exactly 24 hours come out as 1 and give "within a day".
    const auto days = ov_base::saturating_cast<std::uint64_t>(std::ceil(left / 86'400'000.0));
    return days == 1 ? std::string("within a day") : fmt::format("within {} days", days);
  }
  // Less than a day is left here. 90 minutes are 1.5 hours and give "within 2 hours", 23 and a
  // half hours give "within 24 hours", and an hour or less gives "within the hour".
  const auto hours = ov_base::saturating_cast<std::uint64_t>(std::ceil(left / 3'600'000.0));
  return hours < 2 ? std::string("within the hour") : fmt::format("within {} hours", hours);
}

}  // namespace ov_app::account
