/*
 * Rates new passwords, checks typed addresses and passwords, and draws the small status and value
 * nodes of the account pages. The checks return a message to show at the field, or nothing when
 * the input passes, and they stop at the first rule that fails, so the order of the rules decides
 * the wording. Lengths of passwords are counted in code points, the length of an address in bytes.
 * No state is kept between calls: results go back to the caller, into the given form or into the
 * given tree.
 */
#include "ov_app/account/pages_rules.hpp"

#include "ov_app/account/helpers.hpp"
#include "ov_app/account/rules.hpp"
#include "ov_app/ui/kit.hpp"
#include "ov_app/ui/kit_form.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace ov_app::account {
namespace {

// The words that make a password easy to guess, looked for in its lower-case form.
constexpr std::array<std::string_view, 16> kGuessableWords = {
    "password", "passwort", "motdepasse", "qwerty", "azerty", "letmein", "welcome",  "iloveyou",
    "ombrevel", "abc123",   "admin",      "dragon", "monkey", "football", "sunshine", "princess"};

// Works on code points, so spaces outside ASCII, such as the no-break space, are found too.
bool form_has_space(std::string_view text) {
  for (const char32_t c : code_points(text)) {
    if (ov_base::is_unicode_whitespace(c)) return true;
  }
  return false;
}

// One hit is enough. The tests run on the lower-case form, so capitals neither hide a word nor add
// to the distinct characters.
bool guessable(std::string_view password, std::string_view address) {
  const std::string lower = lower_case(password);
  for (const std::string_view word : kGuessableWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // Without an "@" find gives npos, and the min turns that into the full length, so the whole text
  // is taken as the name.
  const std::string_view local = address.substr(0, std::min(address.find('@'), address.size()));
  const std::string name = lower_case(ov_base::trim(local));
  // The minimum of four also keeps out an empty name, which find would report in every password.
  if (code_points(name).size() >= 4 && lower.find(name) != std::string::npos) return true;
  const std::vector<char32_t> points = code_points(lower);
  if (std::set<char32_t>(points.begin(), points.end()).size() < 4) return true;
  if (std::all_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  // Counts neighbours that are equal or one step apart, rising or falling. The signed type lets a
  // falling step come out as -1 instead of wrapping.
  std::size_t close = 0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto step = static_cast<std::int64_t>(points[i + 1]) - static_cast<std::int64_t>(points[i]);
    if (step >= -1 && step <= 1) ++close;
  }
  // n characters have n - 1 neighbouring pairs, so this allows at most one pair that is not close.
  // "9876543210z" has 11 characters and 9 close pairs: 9 + 2 >= 11, easy to guess.
  return close + 2 >= points.size();
}

}  // namespace

// Length is judged first, then guessability, and only then the mix of characters, so a long
// password holding a common word never reaches Good or Strong.
PasswordStrength password_strength(std::string_view password, std::string_view address) {
  const std::size_t n = code_points(password).size();
  if (n == 0) {
    return {PasswordStrength::TooShort,
            fmt::format("At least {} characters. A few unrelated words make a strong one.", kMinPasswordLength)};
  }
  if (n < kMinPasswordLength) {
    const std::size_t more = kMinPasswordLength - n;
    return {PasswordStrength::TooShort, fmt::format("{} more character{}.", more, more == 1 ? "" : "s")};
  }
  if (guessable(password, address)) {
    return {PasswordStrength::EasyToGuess, "Long enough, but easy to guess. Try a few unrelated words."};
  }
  // Anything outside ASCII letters and digits falls under `other`, accented letters and
  // punctuation alike.
  bool lower = false, upper = false, digit = false, other = false;
  for (const char32_t c : code_points(password)) {
    if (c >= 'a' && c <= 'z') {
      lower = true;
    } else if (c >= 'A' && c <= 'Z') {
      upper = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      other = true;
    }
  }
  const int kinds = int{lower} + int{upper} + int{digit} + int{other};
  // From 16 characters on the length alone is enough; 12 to 15 need three kinds. Twelve lower-case
  // letters are therefore only Good.
  if (n > 15 || (n >= 12 && kinds >= 3)) return {PasswordStrength::Strong, "Strong."};
  return {PasswordStrength::Good, "Good. Longer is stronger."};
}

std::optional<std::string> check_address(std::string_view address) {
  const std::string_view a = ov_base::trim(address);
  if (a.empty()) return "Type your email address.";
  if (a.size() > 254) return "That address is too long.";
  const std::size_t at = a.find('@');
  bool malformed = a.find("..") != std::string_view::npos || form_has_space(a) || at == std::string_view::npos ||
                   at == 0;
  // The domain is cut out only once an "@" is known to exist, since npos + 1 would wrap to 0 and
  // take the whole text. For "a@b." the domain is "b.", its last dot is at 1 and 1 + 1 equals the
  // size, so it is malformed.
  if (!malformed) {
    const std::string_view domain = a.substr(at + 1);
    const std::size_t dot = domain.rfind('.');
    malformed = domain.find('@') != std::string_view::npos || dot == std::string_view::npos || dot == 0 ||
                dot + 1 == domain.size();
  }
  if (malformed) {
    return fmt::format("That doesn’t look like an email address. It should look like {}.", kExampleAddress);
  }
  return std::nullopt;
}

// The text is not trimmed, so a single space counts as a password.
std::optional<std::string> check_password_present(std::string_view password) {
  if (password.empty()) return "Type your password.";
  if (code_points(password).size() > kMaxPasswordLength) {
    return fmt::format("That’s too long: {} characters at most.", kMaxPasswordLength);
  }
  return std::nullopt;
}

void status_line(ui::tree::Builder& b, const StatusLine& line) {
  std::uint32_t colour = 0;
  switch (line.kind) {
    case StatusLine::Kind::None: return;
    case StatusLine::Kind::Note: colour = kMutedColour; break;
    case StatusLine::Kind::Success: colour = kGoodColour; break;
    case StatusLine::Kind::Error: colour = kErrorColour; break;
  }
  b.para(line.text, 14, colour, ui::kit::form_text_width(b));
}

// A refusal changes just one of the two places: one worded as the status line leaves an earlier
// field message standing.
void apply_form_answer(SmallForm& form, const std::optional<ApiError>& error, double now_ms) {
  if (!error) {
    form.field_message.reset();
    form.status = {};
    return;
  }
  ApiMessage message = api_error_message(*error, RequestKind::Members, std::max(now_ms, 0.0));
  if (message.field == FormField::None) {
    form.status = StatusLine::error(std::move(message.text));
  } else {
    form.field_message = std::move(message.text);
  }
}

void address_value(ui::tree::Builder& b, const ui::tree::UiStyle& templ, std::string_view address, bool confirmed) {
  const std::uint64_t key = ui::tree::named_key(b.key, "control");
  const std::uint32_t index = b.push(key, ui::tree::NodeKind::Box, templ);
  // What is pushed between enter and leave lands inside the cell; leave needs the state saved here
  // and the cell's index.
  const auto saved = b.enter(index, key);
  ui::kit::left_label(b, address, 16, 0);
  if (!confirmed) ui::kit::left_label(b, "not confirmed", 13, 3);
  b.leave(saved, index);
}

void date_value(ui::tree::Builder& b, const ui::tree::UiStyle& templ, std::string_view time) {
  const std::uint64_t key = ui::tree::named_key(b.key, "control");
  const std::uint32_t index = b.push(key, ui::tree::NodeKind::Box, templ);
  const auto saved = b.enter(index, key);
  ui::kit::left_label(b, date_words(time), 16, 0);
  b.leave(saved, index);
}

}  // namespace ov_app::account
