/*
 * Judges what a player types on this device and words the complaint. Both checks count characters
 * through code_points, test their rules in a fixed order and return the sentence for the first one
 * broken, so a text with several faults shows a single message. Nothing here keeps state between
 * calls, and the trimmed or lower-cased copies serve the tests only; the caller's text is left as
 * it was.
 */
#include "ov_app/account/rules.hpp"

#include "ov_app/account/errors.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <memory>

namespace ov_app::account {
namespace {

// Decimal digits lie outside the Alphabetic property, so they pass by category: U+0663, an
// Arabic-Indic three, is accepted as Nd.
bool is_alphanumeric(char32_t c) {
  const auto point = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(point, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(point);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

std::vector<char32_t> code_points(std::string_view text) {
  // Repairing comes first, so a damaged sequence is counted as replacement characters instead of
  // ending the loop early.
  const std::string valid = ov_base::from_utf8_lossy(text);
  std::vector<char32_t> out;
  for (std::string_view rest = valid; !rest.empty();) {
    const auto c = ov_base::decode_utf8_char(rest);
    if (!c) break;
    out.push_back(c->code_point);
    // The length is in bytes: "é" moves the view on by two but adds one entry.
    rest.remove_prefix(c->length);
  }
  return out;
}


std::string lower_case(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) ov_base::fatal("account: ICU's case map cannot be opened");
  const std::string valid = ov_base::from_utf8_lossy(text);
  // Full lower-casing grows a text by at most three times.
  std::string out(valid.size() * 3 + 4, '\0');
  // The result can be longer than the input: "İ" goes from two bytes to three. The four spare
  // bytes keep the buffer non-empty for an empty text.
  const int32_t size = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), valid.data(),
                                            static_cast<int32_t>(valid.size()), &status);
  if (U_FAILURE(status)) ov_base::fatal("account: ICU's lower-casing failed");
  // Cuts the zero padding off; without it two equal texts could still compare as different
  // lengths.
  out.resize(static_cast<std::size_t>(size));
  return out;
}

std::optional<std::string> password_problem(std::string_view password, std::string_view email) {
  // Counted untrimmed, so spaces at either end add to the length.
  const std::size_t count = code_points(password).size();
  if (count == 0) return "Choose a password.";
  if (count < kMinPasswordLength) {
    return fmt::format("Use at least {} characters ({} more).", kMinPasswordLength, kMinPasswordLength - count);
  }
  if (count > kMaxPasswordLength) return fmt::format("That’s too long: {} characters at most.", kMaxPasswordLength);
  // Reached only once the length is acceptable; a short password equal to the address gets the
  // length message.
  if (!email.empty() && lower_case(ov_base::trim(password)) == lower_case(ov_base::trim(email))) {
    return "Don’t use your email address as your password.";
  }
  return std::nullopt;
}

std::string list_words(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  std::string out = items[0];
  for (std::size_t i = 1; i < items.size(); ++i) {
    // For three items, i = 1 adds ", " and i = 2, the last, adds " and ".
    out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

std::optional<std::string> check_knight_name(std::string_view name) {
  const std::vector<char32_t> chars = code_points(ov_base::trim(name));
  if (chars.empty()) return "Give your knight a name.";
  if (chars.size() < 3) return "At least 3 letters.";
  if (chars.size() > 20) return "At most 20 letters.";
  for (char32_t c : chars) {
    // Of the white space only U+0020 passes, so a tab inside the name is refused here.
    if (!(is_alphanumeric(c) || c == ' ' || c == '\'' || c == '-')) {
      std::string shown;
      ov_base::append_utf8(shown, c);
      return fmt::format("Letters, numbers, spaces, ' and - only (not “{}”).", shown);
    }
  }
  for (std::size_t i = 1; i < chars.size(); ++i) {
    if (chars[i] == ' ' && chars[i - 1] == ' ') return "One space at a time.";
  }
  // Trimming has removed outer spaces, so what fails here is an apostrophe or hyphen at either
  // end.
  if (!is_alphanumeric(chars.front()) || !is_alphanumeric(chars.back())) {
    return "Start and end with a letter or number.";
  }
  return std::nullopt;
}

}  // namespace ov_app::account
