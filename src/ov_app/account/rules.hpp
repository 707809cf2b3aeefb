// This file defines the checks the account pages and the knight creator run on this device before they send
// anything: the new-password rule, the knight-name rule, and the English list phrase of the import page.
// Characters are Unicode code points; "alphabetic" and "numeric" are ICU's Alphabetic property and the
// general categories Nd, Nl and No; the address comparison uses ICU's full lower-casing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::account {

// The longest password the pages send, in characters.
inline constexpr std::size_t kMaxPasswordLength = 1024;

// The sentence to show at the password field, or nothing when `password` (exactly as typed) is acceptable.
// `email` empty means no address to compare with.
std::optional<std::string> password_problem(std::string_view password, std::string_view email);

// "a", "a and b", "a, b and c". `items` holds at least one text.
std::string list_words(const std::vector<std::string>& items);

// The message under the name field, or nothing when the knight name is acceptable.
std::optional<std::string> check_knight_name(std::string_view name);

// The text in full Unicode lower case (ICU's root locale).
std::string lower_case(std::string_view text);

// The code points of `text`, invalid bytes read as U+FFFD.
std::vector<char32_t> code_points(std::string_view text);

}  // namespace ov_app::account
