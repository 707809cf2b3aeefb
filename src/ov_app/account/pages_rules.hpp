// This file defines what the account pages check and show around their forms before anything is sent: the
// password-strength rating under a new password, the address check, the password-present check, the status
// line under a form (`StatusLine`, `status_line`), the account page's two value cells (`address_value`,
// `date_value`) and `apply_form_answer`, which words a members request's answer for a small form. Pure
// functions of their inputs, but for the builders, which add nodes to a tree.
#pragma once

#include "ov_app/account/errors.hpp"
#include "ov_app/ui/tree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::account {

// The example address of the address fields' placeholder and of the malformed-address message.
inline constexpr std::string_view kExampleAddress = "you@example.org";

// The pages' colours.
inline constexpr std::uint32_t kBodyColour = 0xffc0dce8u;
inline constexpr std::uint32_t kMutedColour = 0xff88a8b8u;
inline constexpr std::uint32_t kGoodColour = 0xffa0c8b8u;
inline constexpr std::uint32_t kErrorColour = 0xff50a0f0u;

// How good a new password is, and the sentence that says so.
struct PasswordStrength {
  enum Level : std::uint8_t { TooShort = 0, EasyToGuess = 1, Good = 2, Strong = 3 };
  std::uint8_t level = TooShort;
  std::string text;
  friend bool operator==(const PasswordStrength&, const PasswordStrength&) = default;
};

// The rating of `password` (as typed); `address` (may be empty) is the account's address, whose part before
// "@" makes a password that holds it easy to guess.
PasswordStrength password_strength(std::string_view password, std::string_view address);

// The message at the address field, or nothing when the trimmed address is acceptable.
std::optional<std::string> check_address(std::string_view address);

// The message at a password field that must not be empty ("Type your password."), or nothing.
std::optional<std::string> check_password_present(std::string_view password);

// The status line under a form.
struct StatusLine {
  enum class Kind : std::uint8_t { None, Note, Success, Error };
  Kind kind = Kind::None;
  std::string text;

  static StatusLine note(std::string_view text) { return {Kind::Note, std::string(text)}; }
  static StatusLine success(std::string text) { return {Kind::Success, std::move(text)}; }
  static StatusLine error(std::string text) { return {Kind::Error, std::move(text)}; }
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// One paragraph of size 14 in the kind's colour at the form's text width; nothing for kind none.
void status_line(ui::tree::Builder& b, const StatusLine& line);

// A form served by `apply_form_answer`: its status line and the message at its input field.
struct SmallForm {
  StatusLine status;
  std::optional<std::string> field_message;
};

// Words the answer of a members request for `form` at `now_ms`: success clears both, a refusal for no field
// becomes the error line, one for a field the field message (the line stays).
void apply_form_answer(SmallForm& form, const std::optional<ApiError>& error, double now_ms);

// The account page's address cell: a node "control" of `templ` holding the address and, when not confirmed,
// "not confirmed".
void address_value(ui::tree::Builder& b, const ui::tree::UiStyle& templ, std::string_view address, bool confirmed);
// A date cell: the record time in calendar words.
void date_value(ui::tree::Builder& b, const ui::tree::UiStyle& templ, std::string_view time);

}  // namespace ov_app::account
