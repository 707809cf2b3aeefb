/*
 * Builds knight records from JSON by walking each object's members once, in the order written. The
 * decoders give decode_with a reader; read_knight in turn calls the readers of the nested looks,
 * busy and skills objects. Unknown keys are passed over and missing ones leave the record's
 * defaults, while a known key whose value doesn't read fails the whole answer.
 */
#include "ov_app/account/knights.hpp"

namespace ov_app::account {
namespace {

Read<Skills> read_skills(json::Value value) {
  if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
  Skills skills;
  for (const json::Member member : value.members()) {
    // Starts as success, so a key that matches no branch passes the check below.
    Read<void> read;
    if (member.key == "melee") {
      read = read_count(member.value, skills.melee);
    } else if (member.key == "ranged") {
      read = read_count(member.value, skills.ranged);
    } else if (member.key == "nature") {
      read = read_count(member.value, skills.nature);
    } else if (member.key == "combat") {
      read = read_count(member.value, skills.combat);
    }
    if (!read) return std::unexpected(read.error());
  }
  return skills;
}

}  // namespace

Read<std::optional<std::string>> read_looks(json::Value value) {
  if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
  std::optional<std::string> code;
  for (const json::Member member : value.members()) {
    // Other members are ignored whatever their kind, so {} gives no code and no error.
    if (member.key != "code") continue;
    if (!read_nullable_text(member.value, code)) return std::unexpected(ReadError{});
  }
  return code;
}

Read<double> read_busy(json::Value value) {
  if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
  double seconds = 0;
  for (const json::Member member : value.members()) {
    if (member.key != "secondsLeft") continue;
    const auto number = member.value.number();
    // A null here is an error, unlike a missing member, which leaves 0.
    if (!number) return std::unexpected(ReadError{});
    // A repeated key overwrites: 3 and then 9 gives 9.
    seconds = *number;
  }
  return seconds;
}

Read<KnightRecord> read_knight(json::Value value) {
  if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
  KnightRecord knight;
  for (const json::Member member : value.members()) {
    const std::string_view key = member.key;
    Read<void> read;
    if (key == "id") {
      read = read_text(member.value, knight.id);
    } else if (key == "name") {
      read = read_text(member.value, knight.name);
    } else if (key == "title") {
      read = read_text(member.value, knight.title);
    } else if (key == "createdAt") {
      read = read_text(member.value, knight.created_at);
    } else if (key == "level") {
      read = read_count(member.value, knight.level);
    } else if (key == "looks") {
      auto looks = read_looks(member.value);
      // The nested readers return a value of their own and not a Read<void>, so their errors leave
      // here and `read` stays a success.
      if (!looks) return std::unexpected(looks.error());
      knight.looks = std::move(*looks);
    } else if (key == "playedAt") {
      read = read_nullable_text(member.value, knight.played_at);
    } else if (key == "busy") {
      // Null means not in a game, and the reset also drops a value set by an earlier "busy" in the
      // same object. {"busy":{}} differs: it gives 0 seconds, so the knight counts as busy.
      if (member.value.is_null()) {
        knight.busy.reset();
      } else {
        auto busy = read_busy(member.value);
        if (!busy) return std::unexpected(busy.error());
        knight.busy = *busy;
      }
    } else if (key == "skills") {
      auto skills = read_skills(member.value);
      if (!skills) return std::unexpected(skills.error());
      // Replaces all four levels: after {"melee":2}, a repeated "skills" of {"ranged":3} leaves
      // melee at 0.
      knight.skills = *skills;
    }
    if (!read) return std::unexpected(read.error());
  }
  return knight;
}

// One knight that doesn't read fails the whole list, so callers don't get a partial one. An empty
// array is a valid answer with no knights.
Decoded<std::vector<KnightRecord>> decode_knights(const ov_platform::net::WebResponse& response) {
  return decode_with(response, [](json::Value value) -> Read<std::vector<KnightRecord>> {
    if (value.kind() != json::Kind::Array) return std::unexpected(ReadError{});
    std::vector<KnightRecord> knights;
    for (const json::Value item : value.items()) {
      auto knight = read_knight(item);
      if (!knight) return std::unexpected(knight.error());
      knights.push_back(std::move(*knight));
    }
    return knights;
  });
}

Decoded<KnightRecord> decode_knight(const ov_platform::net::WebResponse& response) {
  // read_knight already has the form of a reader and checks for an object itself, so it needs no
  // wrapper.
  return decode_with(response, read_knight);
}

}  // namespace ov_app::account
