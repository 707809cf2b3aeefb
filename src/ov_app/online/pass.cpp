/*
 * Turns a player's choice of game into a request for a pass, and the service's reply into either
 * that pass or an error code. On the way out, `request_pass` sends what `pass_request` wraps
 * around the JSON of `pass_body`. On the way back, the finished result goes through `take_pass`,
 * which hands a successful response to `read_pass_answer`; the code of a failure can then be put
 * into words by `refusal_message`. The titles and the join link are plain text building beside
 * that path. The functions share no mutable state, so the caller holds the pending request and its
 * result.
 */
#include "ov_app/online/pass.hpp"

#include "ov_app/account/body.hpp"
#include "ov_app/account/errors.hpp"
#include "ov_app/account/helpers.hpp"
#include "ov_app/account/json.hpp"
#include "ov_base/overloaded.hpp"
#include "ov_net/code.hpp"

#include <fmt/format.h>

#include <utility>

namespace ov_app::online::game {
namespace {

std::string_view kind_name(PassKind kind) {
  switch (kind) {
    case PassKind::World: return "world";
    case PassKind::Waves: return "waves";
    case PassKind::Code: return "code";
  }
  // A `PassKind` cast from another number can match no case, and running off the end of the
  // function would be undefined behaviour.
  return "code";
}

// The result is a view into `text`, not a copy, so it lives only as long as the caller's
// characters. The suffix comes off once at most.
std::string_view cut_suffix(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

}  // namespace

std::string join_title(const JoinTarget& target) {
  // `std::visit` needs a lambda for each alternative, all with the same return type: a new kind of
  // target does not compile until it has a title here.
  return std::visit(ov_base::Overloaded{
                        [](const target::World& world) { return world.name; },
                        [](const target::Waves& waves) { return waves.name; },
                        [](const target::Code& code) { return fmt::format("game {}", ov_net::code::display(code.code)); },
                    },
                    target);
}

std::string joining_text(const JoinTarget& target) { return fmt::format("Joining {}…", join_title(target)); }

std::string pass_body(std::string_view knight_id, PassKind kind, std::optional<std::string_view> world_id,
                      std::optional<std::string_view> code) {
  account::BodyWriter body;
  // The texts written after `open` land inside "target" until `close`, so the kind and its id or
  // code must come between the two.
  body.text("knightId", knight_id).open("target").text("kind", kind_name(kind));
  // The kind alone decides which key is written: an id passed along with another kind is dropped,
  // and a missing one becomes empty text instead of an error.
  if (kind == PassKind::World) body.text("worldId", world_id.value_or(""));
  if (kind == PassKind::Code) body.text("code", code.value_or(""));
  body.close();
  return std::move(body).finish();
}

ov_platform::net::WebRequest pass_request(const account::Api& api, std::string_view knight_id, PassKind kind,
                                          std::optional<std::string_view> world_id, std::optional<std::string_view> code) {
  return account::make_request(api, ov_platform::net::WebMethod::Post, "/pass", pass_body(knight_id, kind, world_id, code));
}

account::Pending<account::WebResult> request_pass(const account::Api& api, std::string_view knight_id, PassKind kind,
                                                  std::optional<std::string_view> world_id,
                                                  std::optional<std::string_view> code) {
  return account::send(api, pass_request(api, knight_id, kind, world_id, code));
}

account::Decoded<PassAnswer> read_pass_answer(const ov_platform::net::WebResponse& answer) {
  return account::decode_with(answer, [](account::json::Value value) -> account::Read<PassAnswer> {
    if (value.kind() != account::json::Kind::Object) return std::unexpected(account::ReadError{});
    std::optional<std::string> pass;
    PassAnswer out;
    for (const account::json::Member member : value.members()) {
      // Starts out as success, so a key that matches no branch passes the check at the end of the
      // loop.
      account::Read<void> read;
      if (member.key == "pass") {
        std::string text;
        read = account::read_text(member.value, text);
        // Runs even when the read failed, which does no harm because the check below returns
        // before `pass` is used.
        pass = std::move(text);
      } else if (member.key == "mode") {
        read = account::read_text(member.value, out.mode);
      } else if (member.key == "code") {
        read = account::read_nullable_text(member.value, out.code);
      }
      if (!read) return std::unexpected(read.error());
    }
    // The optional records that the key was there, which an empty string could not tell apart from
    // a missing one. A missing "mode" is accepted and stays empty.
    if (!pass) return std::unexpected(account::ReadError{});
    out.pass = ov_net::codec::Secret(std::move(*pass));
    return out;
  });
}

account::Decoded<PassAnswer> take_pass(account::WebResult result) {
  auto response = account::take_response(std::move(result));
  // A failed request or a refusal ends here with its error passed on unchanged, so the pass reader
  // sees only responses that `take_response` let through.
  if (!response) return std::unexpected(std::move(response.error()));
  return read_pass_answer(*response);
}

// Codes must match exactly. The returned view points at a string literal, so it stays valid for
// the whole run.
std::string_view refusal_message(std::string_view code) {
  struct Entry {
    std::string_view code;
    std::string_view message;
  };
  static constexpr Entry kMessages[] = {
      {"banned", "This account can’t play online right now."},
      {"no_world", "That world is gone."},
      {"not_open", "That world isn’t open right now: its owner or a member opens it."},
      {"no_knight", "That knight isn’t on this account any more."},
      {"not_member", "That world isn’t yours, and you’re not one of its members."},
      {"unreachable", "Ombrevel’s accounts can’t be reached right now."},
      {"knight_busy", "That knight is in a game already. Try again in a minute."},
      {"rate_limited", "Too many tries just now. Wait a minute and try again."},
  };
  for (const Entry& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  // Also reached by codes that have no entry above, such as "bad_answer".
  return "The game couldn’t be joined right now. Try again in a moment.";
}

std::string join_link(std::string_view service_base, std::string_view code) {
  std::string_view base = service_base;
  if (base.size() >= 11 && base.ends_with("/engine/api")) {
    base = cut_suffix(base, "/engine/api");
  } else {
    base = cut_suffix(base, "/api");
  }
  return fmt::format("{}/join/{}", base, ov_net::code::display(code));
}

}  // namespace ov_app::online::game
