/*
 * Turns a refused answer into a record, then the record into one sentence and a form field. The
 * body is parsed twice, once for the plain fields and once for the form issue, so that a fault in
 * one part does not cost the other. The wording goes by the error code first and by the requested
 * action second, and a code without a sentence of its own falls back to a general text chosen by
 * status. Nothing here keeps state between calls.
 */
#include "ov_app/account/errors.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace ov_app::account {
namespace {

// The requests whose refusals speak of a world, and of a world's members.
bool world_request(RequestKind kind) {
  // Picks the wording for both "too_many" and "invalid_name"; the members' counterpart below
  // serves "too_many" alone.
  return kind == RequestKind::CreateWorld || kind == RequestKind::DeleteWorld || kind == RequestKind::BringWorld;
}
bool members_request(RequestKind kind) {
  return kind == RequestKind::Members || kind == RequestKind::AddMember || kind == RequestKind::RemoveMember;
}

// A number or null for "retryAfter" and "secondsLeft".
Read<void> read_nullable_number(json::Value value, std::optional<double>& out) {
  // Null clears what an earlier duplicate of the key had set. Any other kind but a number is an
  // error, which makes the caller drop all the plain fields.
  if (value.is_null()) {
    out.reset();
    return {};
  }
  const auto number = value.number();
  if (!number) return std::unexpected(ReadError{});
  out = *number;
  return {};
}

std::string http_code(std::uint16_t status) { return fmt::format("http_{}", status); }

// The first reading: the plain fields. An "error" that is missing or null becomes the status's code; an empty
// text is a code as given.
Read<ApiError> read_fields(std::uint16_t status, std::string_view body) {
  const auto document = json::Document::parse(body);
  if (!document || document->root().kind() != json::Kind::Object) return std::unexpected(ReadError{});
  ApiError error;
  std::optional<std::string> code;
  // Members are taken in the order the document gives them, so the last of a repeated key wins:
  // {"error":"same_email","error":"name_taken"} gives "name_taken". A key not named here leaves
  // `read` a success and is skipped.
  for (const json::Member member : document->root().members()) {
    Read<void> read;
    if (member.key == "error") {
      read = read_nullable_text(member.value, code);
    } else if (member.key == "reason") {
      read = read_nullable_text(member.value, error.reason);
    } else if (member.key == "ban") {
      if (member.value.is_null()) {
        error.ban.reset();
      } else {
        auto ban = read_ban(member.value);
        // A ban that does not read fails the whole reading, so even a good "banned" code is lost
        // and the status's code takes its place.
        if (!ban) return std::unexpected(ban.error());
        error.ban = std::move(*ban);
      }
    } else if (member.key == "retryAfter") {
      read = read_nullable_number(member.value, error.retryAfter);
    } else if (member.key == "secondsLeft") {
      read = read_nullable_number(member.value, error.secondsLeft);
    }
    if (!read) return std::unexpected(read.error());
  }
  error.error = code ? std::move(*code) : http_code(status);
  return error;
}

// The second reading: the first path segment of the first issue, or nothing when the list does not read.
std::optional<std::string> read_issue_field(std::string_view body) {
  const auto document = json::Document::parse(body);
  if (!document || document->root().kind() != json::Kind::Object) return std::nullopt;
  // Holds the last "issues" member, as a repeated key wins here too. The value is used while
  // `document` is still in scope.
  std::optional<json::Value> issues;
  for (const json::Member member : document->root().members()) {
    if (member.key == "issues") issues = member.value;
  }
  if (!issues || issues->kind() != json::Kind::Array) return std::nullopt;
  std::optional<std::string> first;
  bool seen_first = false;
  // The loop runs through the whole list even once the first issue is known, because one malformed
  // issue makes the list unreadable: [{"path":["email"]},{}] gives nothing, not "email".
  for (const json::Value issue : issues->items()) {
    if (issue.kind() != json::Kind::Object) return std::nullopt;
    std::optional<std::vector<std::string>> path;
    for (const json::Member member : issue.members()) {
      if (member.key != "path") continue;
      auto list = read_text_list(member.value);
      if (!list) return std::nullopt;
      path = std::move(*list);
    }
    if (!path) return std::nullopt;
    // A flag apart from `first` is needed because the first issue may have an empty path. That
    // settles the answer as nothing, and a later issue's path must not step in for it.
    if (!seen_first) {
      seen_first = true;
      if (!path->empty()) first = (*path)[0];
    }
  }
  return first;
}

std::string general_text(std::uint16_t status) {
  return status >= 500 ? "Something went wrong on our side. Try again in a moment."
                       : "That didn’t work. Try again in a moment.";
}

// Both helpers fill ApiMessage by position, so they depend on its order of retry, text, field.
// They leave retry empty; the "rate_limited" branch builds its message itself in order to set it.
ApiMessage on_form(std::string text) { return {std::nullopt, std::move(text), FormField::None}; }
ApiMessage at(std::string text, FormField field) { return {std::nullopt, std::move(text), field}; }

// `when` is a finished phrase from `time_from_now`, such as "in 2 minutes" or "in a little while",
// so each sentence must read well with either form.
std::string rate_limited_text(RequestKind action, const std::string& when) {
  switch (action) {
    case RequestKind::SignIn:
      return fmt::format("Too many tries. To keep your account safe, sign-in waits a while: try again {}.", when);
    case RequestKind::SignUp:
      return fmt::format("Too many accounts have been made from here today. Try again {}.", when);
    case RequestKind::RequestReset: return fmt::format("Too many reset links have been asked for. Try again {}.", when);
    case RequestKind::ResendConfirmation:
      return fmt::format("A link was sent not long ago. You can ask for another {}.", when);
    case RequestKind::ChangeEmail: return fmt::format("Too many changes of address. Try again {}.", when);
    default: return fmt::format("Too many tries. Try again {}.", when);
  }
}

std::string invalid_token_text(RequestKind action) {
  std::string text = "This link has expired or has already been used.";
  // Actions without a case keep the first sentence alone, as no lifetime is stated for their
  // links.
  switch (action) {
    case RequestKind::ConfirmReset: text += " Reset links work for one hour and only once. Ask for a new one."; break;
    case RequestKind::ConfirmAccount: text += " Confirm links work for 7 days and only once."; break;
    case RequestKind::ConfirmNewEmail:
      text += " These links work for 48 hours and only once. Ask for the change again from your account page.";
      break;
    default: break;
  }
  return text;
}

std::string invalid_name_text(const std::optional<std::string>& reason, RequestKind action) {
  // An absent reason equals none of these texts, so it ends in the general wording below, just as
  // an unknown sub-code does.
  if (reason == "length") return "At least 3 letters, at most 20.";
  if (reason == "blocked") return "That name isn’t allowed. Choose another.";
  if (reason == "characters") return "Letters, numbers, spaces, ’ and - only.";
  return world_request(action) ? "That name won’t do for a world. Choose another."
                                    : "That name won’t do. Choose another.";
}

}  // namespace

ApiError read_api_error(std::uint16_t status, std::string_view body) {
  auto fields = read_fields(status, body);
  ApiError error;
  if (!fields) {
    // Only an unreadable body counts as unreachable: 503 with "<html>" does, while 503 with {}
    // keeps "http_503". Returning here also skips the issue reading, so the record holds code and
    // status alone.
    if (status == 502 || status == 503 || status == 504) return ApiError::code_only("unreachable", status);
    error.error = http_code(status);
  } else {
    error = std::move(*fields);
  }
  // Issue and status are set after the move above, which replaces the whole record and would wipe
  // them. The issue is read even when the plain fields failed.
  error.issueField = read_issue_field(body);
  error.status = status;
  return error;
}

std::string time_from_now(bool present, double seconds) {
  // The finite check must come before the cast to an integer; NaN would also slip past the
  // comparison with zero.
  if (!present || !std::isfinite(seconds) || seconds <= 0) return "in a little while";
  // Rounding up means the player is not told to come back too early: 0.2 becomes 1. The cast
  // saturates, so a huge value such as 1e300 becomes the largest 64-bit count.
  const auto s = ov_base::saturating_cast<std::uint64_t>(std::ceil(seconds));
  if (s < 60) return s == 1 ? "in a second" : fmt::format("in {} seconds", s);
  // Adding one for a remainder rounds up without the overflow that (s + 59) / 60 would meet at a
  // saturated count. Each unit is worked out from the seconds again, not from the rounded smaller
  // unit. A count that fills its unit moves on: 3599 gives 60 minutes, so it reads "in an hour",
  // and 82801 gives 24 hours, so it reads "tomorrow".
  const std::uint64_t m = s / 60 + (s % 60 != 0);
  if (m < 60) return m == 1 ? "in a minute" : fmt::format("in {} minutes", m);
  const std::uint64_t h = s / 3600 + (s % 3600 != 0);
  if (h < 24) return h == 1 ? "in an hour" : fmt::format("in {} hours", h);
  const std::uint64_t d = s / 86400 + (s % 86400 != 0);
  return d == 1 ? "tomorrow" : fmt::format("in {} days", d);
}

std::string ban_text(const Ban& ban, double now_ms) {
  // Closing marks are stripped because the sentence adds its own full stop: "  spam!! " becomes
  // "spam". A reason of "..." becomes empty and the whole reason part is left out.
  std::string_view reason = ov_base::trim(ban.reason);
  while (!reason.empty() && (reason.back() == '.' || reason.back() == '!')) reason.remove_suffix(1);
  const std::string reason_part = reason.empty() ? "" : fmt::format(" The moderators’ reason: {}.", reason);
  if (!ban.until) return "This account is banned for good." + reason_part;
  std::string remaining;
  const auto end = parse_time(*ban.until);
  // Both times are in milliseconds, hence the division. An end that is past or does not parse
  // drops only the bracketed time; the date is still shown.
  if (end && *end > now_ms) remaining = fmt::format(" ({})", time_from_now(true, (*end - now_ms) / 1000.0));
  return fmt::format("This account is banned until {}{}.{}", date_words(*ban.until), remaining, reason_part);
}

ApiMessage issue_message(const std::optional<std::string>& field, RequestKind action) {
  if (field == "name" || field == "knightName") return at("That name won’t do.", FormField::Name);
  if (field == "email") return at("That doesn’t look like an email address.", FormField::Email);
  if (field == "age16") return at("Tick this to say you are 16 or older.", FormField::AgeTick);
  if (field == "terms") return at("Tick this to agree to the terms and the privacy page.", FormField::TermsTick);
  if (field == "password") {
    // These actions ask for a password that exists already, so a rule on its length would not
    // help; the others are told the minimum.
    const bool typed = action == RequestKind::SignIn || action == RequestKind::ChangeEmail ||
                       action == RequestKind::DeleteAccount;
    return at(typed ? std::string("Type your password.")
                    : fmt::format("Use at least {} characters.", kMinPasswordLength),
              FormField::Password);
  }
  if (field == "currentPassword") return at("Type your current password.", FormField::CurrentPassword);
  return on_form("Something in the form isn’t right. Check it and try again.");
}

std::string free_in_text(double seconds) { return fmt::format(" (it is free {})", time_from_now(true, seconds)); }

std::string sign_up_ban_text(std::string_view text) {
  std::string out(text);
  // Inside this function the local `at` hides the message helper of the same name.
  const auto at = out.find("This account is");
  if (at != std::string::npos) out.replace(at, std::string_view("This account is").size(), "It is");
  return out;
}

ApiMessage api_error_message(const ApiError& error, RequestKind action, double now_ms) {
  // Codes are compared exactly, case included, and the first match returns. The "http_..." codes
  // and "bad_answer" match none and reach the last line.
  const std::string& code = error.error;
  if (code == "banned") {
    const std::string text = error.ban ? ban_text(*error.ban, now_ms) : "This account is banned.";
    if (action == RequestKind::SignUp) {
      return on_form("Accounts can’t be made from this connection. " + sign_up_ban_text(text));
    }
    return on_form(text);
  }
  if (code == "already_confirmed") return on_form("Your address is already confirmed.");
  if (code == "bad_looks") return on_form("Those looks can’t be kept. Try others.");
  if (code == "not_found") return on_form("That is gone already (perhaps from another device).");
  if (code == "not_owner" || code == "forbidden") return on_form("Only the world’s owner can do that.");
  if (code == "not_built") return on_form("This part of Ombrevel isn’t ready yet.");
  if (code == "too_many") {
    // The limits in these three sentences are plain text, tied to no constant, so a changed limit
    // must be changed here by hand.
    if (world_request(action)) return on_form("You have as many worlds as an account can (3).");
    if (members_request(action)) return on_form("That world has as many members as it can (16).");
    return on_form("You have as many knights as an account can (5).");
  }
  if (code == "same_email") return at("That is already your address.", FormField::Email);
  if (code == "name_taken") return at("A knight by that name is already in Ombrevel. Choose another.", FormField::Name);
  if (code == "own_knight") return at("That’s one of your own knights.", FormField::Name);
  if (code == "unreachable") {
    return on_form(
        "Ombrevel’s accounts can’t be reached right now. Check your connection and try again in a moment. Nothing "
        "you typed is lost.");
  }
  if (code == "email_taken") {
    return on_form("That address has been taken by another account since you asked, so your address stays as it was.");
  }
  if (code == "knight_busy" || code == "knight_in_game") {
    // Deleting an account names no single knight, so the sentence cannot say "that knight".
    const char* subject = action == RequestKind::DeleteAccount ? "One of your knights is" : "That knight is";
    // Presence decides, not the value: 0 seconds still adds " (it is free in a little while)".
    const std::string free = error.secondsLeft ? free_in_text(*error.secondsLeft) : "";
    return on_form(fmt::format("{} in a game. Leave the game first, then try again{}.", subject, free));
  }
  if (code == "rate_limited") {
    // The 0 only fills the argument when there is no value; the flag already makes the phrase "in
    // a little while".
    const std::string when = time_from_now(error.retryAfter.has_value(), error.retryAfter.value_or(0));
    // The message carries the seconds as received, not the rounded ones of the text: 90 stays 90
    // beside "in 2 minutes".
    return {error.retryAfter, rate_limited_text(action, when), FormField::None};
  }
  if (code == "invalid_name") return at(invalid_name_text(error.reason, action), FormField::Name);
  if (code == "looks_chosen") return on_form("That knight’s looks are chosen already.");
  if (code == "invalid_body") return issue_message(error.issueField, action);
  if (code == "invalid_token") return on_form(invalid_token_text(action));
  if (code == "world_running") return on_form("That world is open in a game now. Try again once everyone has left.");
  if (code == "cannot_sign_up") {
    return at("We couldn’t make an account with that address. If it’s yours, sign in or reset your password.",
              FormField::Email);
  }
  if (code == "no_such_knight") return at("No knight goes by that name. Check its spelling.", FormField::Name);
  if (code == "already_member") return at("They are a member already.", FormField::Name);
  if (code == "unauthenticated") return on_form("You’re signed out (perhaps from another device). Sign in again.");
  if (code == "invalid_password") {
    // The field must match the form of the action: these two have their password box under
    // Password, and all others are pointed to CurrentPassword.
    const bool password = action == RequestKind::ChangeEmail || action == RequestKind::DeleteAccount;
    return at("That isn’t your password.", password ? FormField::Password : FormField::CurrentPassword);
  }
  if (code == "invalid_credentials") return at("That email and password don’t match an account.", FormField::Password);
  // The status matters only here: an unknown code with 418 gives "That didn’t work", with 500
  // "Something went wrong on our side".
  return on_form(general_text(error.status));
}

}  // namespace ov_app::account
