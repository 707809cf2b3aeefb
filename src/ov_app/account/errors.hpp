// This file defines how a refusal of the account service reads: `read_api_error` turns an answer outside
// 200..299 into an `ApiError`, and `api_error_message` words that record, for the action that was asked, as
// the one sentence the player sees and the form field it belongs to. Pure functions; the current time is a
// parameter (milliseconds since 1970, `ov_platform::now_ms` in the game).
#pragma once

#include "ov_app/account/helpers.hpp"
#include "ov_app/account/request_kind.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ov_app::account {

// One refused answer, or one of the client's own codes: "unreachable" (no answer, status 0), "bad_url" (an
// address that is neither http nor https, status 0), "bad_answer" (a success whose body does not decode).
struct ApiError {
  std::optional<double> secondsLeft;  // seconds until a busy knight is free
  std::optional<double> retryAfter;   // seconds until the service accepts the action again
  std::string error;                  // the code; "http_{status}" when the body named none
  std::optional<std::string> reason;  // a sub-code ("invalid_name")
  std::optional<Ban> ban;
  std::optional<std::string> issueField;  // first path segment of the first form issue
  std::uint16_t status = 0;

  // An error with its code and status alone.
  static ApiError code_only(std::string code, std::uint16_t status) {
    ApiError error;
    error.error = std::move(code);
    error.status = status;
    return error;
  }
  // The error of a success whose body does not decode.
  static ApiError bad_answer(std::uint16_t status) { return code_only("bad_answer", status); }

  friend bool operator==(const ApiError&, const ApiError&) = default;
};

// Where a page shows a message.
enum class FormField : std::uint8_t {
  Email = 0,
  Password = 1,
  CurrentPassword = 2,
  AgeTick = 3,   // "16 or older"
  TermsTick = 4,
  Name = 5,      // of a knight or a world
  None = 255,    // the whole form: the page's status line
};

// What a page shows for a refusal.
struct ApiMessage {
  std::optional<double> retry;  // seconds before trying again; "rate_limited" only
  std::string text;
  FormField field = FormField::None;

  friend bool operator==(const ApiMessage&, const ApiMessage&) = default;
};

// The minimum password length the pages check and the messages speak of.
inline constexpr std::uint32_t kMinPasswordLength = 10;

// The record of a refused answer: `body` is its text (invalid UTF-8 already replaced). Never fails.
ApiError read_api_error(std::uint16_t status, std::string_view body);

// The sentence and field of a refusal of the request `action`, at `now_ms`. The requests on a world (making,
// deleting, bringing it) share their wording, as do those on a world's members.
ApiMessage api_error_message(const ApiError& error, RequestKind action, double now_ms);

// "in a second", "in 5 minutes", "tomorrow", ...; "in a little while" when not present or not above zero.
std::string time_from_now(bool present, double seconds);

// The sentence of a ban at `now_ms`.
std::string ban_text(const Ban& ban, double now_ms);

// The message of the form issue of "invalid_body".
ApiMessage issue_message(const std::optional<std::string>& field, RequestKind action);

// " (it is free in ...)".
std::string free_in_text(double seconds);

// `text` with its first "This account is" made "It is".
std::string sign_up_ban_text(std::string_view text);

}  // namespace ov_app::account
