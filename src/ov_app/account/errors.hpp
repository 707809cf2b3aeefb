// This file defines how a refusal of the account service reads: `read_api_error` turns an answer outside
// 200..299 into an `ApiError`, and `api_error_message` words that record, for the action that was asked, as
// the one sentence the player sees and the form field it belongs to. Pure functions; the current time is a
// parameter (milliseconds since 1970, `ov_platform::now_ms` in the game).
#pragma once

#include "ov_app/account/helpers.hpp"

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

// The request that was refused. 0 to 10 are the request kinds of those requests.
enum class ApiAction : std::uint8_t {
  SignIn = 0,
  SignUp = 1,
  RequestReset = 2,
  ConfirmReset = 3,
  ConfirmAccount = 4,
  ConfirmNewEmail = 5,
  ResendConfirmation = 6,
  ChangePassword = 7,
  ChangeEmail = 8,
  CancelEmailChange = 9,
  DeleteAccount = 10,
  BoardsChoice = 11,
  SignOut = 12,   // sign out, or sign out on every device
  Knight = 14,    // create, change looks, delete or bring a knight
  World = 15,     // create, delete or bring a world
  Members = 16,   // a world's members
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

// The sentence and field of a refusal of `action`, at `now_ms`.
ApiMessage api_error_message(const ApiError& error, ApiAction action, double now_ms);

// "in a second", "in 5 minutes", "tomorrow", ...; "in a little while" when not present or not above zero.
std::string time_from_now(bool present, double seconds);

// The sentence of a ban at `now_ms`.
std::string ban_text(const Ban& ban, double now_ms);

// The message of the form issue of "invalid_body".
ApiMessage issue_message(const std::optional<std::string>& field, ApiAction action);

// " (it is free in ...)".
std::string free_in_text(double seconds);

// `text` with its first "This account is" made "It is".
std::string sign_up_ban_text(std::string_view text);

}  // namespace ov_app::account
