/*
 * Turns what the account service sends into plain C++ values, and text into a form fit for a URL.
 * Timestamps are cut at fixed columns, each piece is read as a number, and the date part is
 * counted in days before the time of day is added. Calendar words take a more lenient path of
 * their own that falls back to the input text. The JSON readers check the kind of a value before
 * they copy it out and report a mismatch as ReadError, which the ban reader passes on. Nothing
 * here keeps state between calls.
 */
#include "ov_app/account/helpers.hpp"

#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <array>

namespace ov_app::account {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Four bytes as a year: four digits, or a sign and three digits.
std::optional<std::int64_t> read_year(std::string_view bytes) {
  // At least four bytes are required, which parse_time ensures with its length check. "-044" gives
  // -44, and a sign counts only in the first place.
  std::size_t start = 0;
  std::int64_t sign = 1;
  if (bytes[0] == '+' || bytes[0] == '-') {
    sign = bytes[0] == '-' ? -1 : 1;
    start = 1;
  }
  std::int64_t value = 0;
  for (std::size_t i = start; i < 4; ++i) {
    if (!is_digit(bytes[i])) return std::nullopt;
    value = value * 10 + (bytes[i] - '0');
  }
  return sign * value;
}

// Two bytes as a number: two digits, or a sign and one digit.
std::optional<std::int64_t> read_pair(std::string_view bytes) {
  // "05" gives 5 and "-5" gives -5. The slice must hold two bytes.
  if (is_digit(bytes[0]) && is_digit(bytes[1])) return (bytes[0] - '0') * 10 + (bytes[1] - '0');
  if ((bytes[0] == '+' || bytes[0] == '-') && is_digit(bytes[1])) {
    return bytes[0] == '-' ? -(bytes[1] - '0') : (bytes[1] - '0');
  }
  return std::nullopt;
}

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // C++ division rounds toward zero, so -1 / 400 is 0. Stepping down when the signs differ and a
  // remainder is left gives -1, which keeps the year within its 400-year era between 0 and 399.
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};

// Whether `at` splits `text` between two whole characters (never inside a multi-byte sequence).
bool on_boundary(std::string_view text, std::size_t at) {
  // UTF-8 continuation bytes have the form 10xxxxxx, which the mask picks out. The length is
  // tested first, so the end of the text counts as a boundary and is not indexed.
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// An unsigned decimal number of the slice, a single digit after a "+" also accepted.
std::optional<std::uint64_t> read_unsigned(std::string_view slice) {
  // A lone "+" is left in place and then fails as a non-digit. date_words passes two-byte slices,
  // so the value stays at 99 or below.
  if (slice.size() >= 2 && slice[0] == '+') slice.remove_prefix(1);
  if (slice.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : slice) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - 400 * era;
  const std::int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
  const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 2026-03-05: era 5, year 26 of it, day 4 of the year, so doe is 9500 and the result 730485
  // + 9500 - 719468 = 20517.
  return 146097 * era + doe - 719468;
}

std::optional<double> parse_time(std::string_view text) {
  // The length comes first because the columns after it are indexed directly. Byte 10 is not
  // compared, so a space may stand there instead of "T".
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
  for (std::size_t at : {5, 8, 11, 14, 17, 19}) {
    if (!on_boundary(text, at)) return std::nullopt;
  }
  const auto year = read_year(text.substr(0, 4));
  const auto month = read_pair(text.substr(5, 2));
  const auto day = read_pair(text.substr(8, 2));
  const auto hour = read_pair(text.substr(11, 2));
  const auto minute = read_pair(text.substr(14, 2));
  const auto second = read_pair(text.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  double fraction = 0;
  if (text.size() > 19 && text[19] == '.') {
    // Digits past the eighteenth move the fraction by less than 10^-18 s, far below a double's step at
    // today's milliseconds; read on, the value and its scale both overflowed to infinity past about 308
    // digits and their quotient was NaN.
    constexpr std::size_t kReadDigits = 18;
    double scale = 1;
    double digits = 0;
    for (std::size_t i = 20, read = 0; i < text.size() && is_digit(text[i]); ++i, ++read) {
      if (read >= kReadDigits) continue;
      digits = digits * 10 + (text[i] - '0');
      scale *= 10;
    }
    // ".125" gives 125 / 1000. A point without digits gives 0 / 1, which is no fraction at all.
    fraction = digits / scale;
  }
  // The day is held to 31 in each month, so 31 February counts on to 3 March in a common year.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  const std::int64_t days = days_from_civil(*year, *month, *day);
  const std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second;
  // The fraction moves forward in time before 1970 too: 23:59:59.5 on 1969-12-31 is -1 + 0.5
  // seconds, or -500 ms.
  return (static_cast<double>(seconds) + fraction) * 1000.0;
}

std::string date_words(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() < 10 || !on_boundary(text, 4) || !on_boundary(text, 5) || !on_boundary(text, 7) ||
      !on_boundary(text, 8) || !on_boundary(text, 10)) {
    return std::string(text);
  }
  const auto month = read_unsigned(text.substr(5, 2));
  const auto day = read_unsigned(text.substr(8, 2));
  if (!month || !day) return std::string(text);
  // A month outside 1 to 12 gets an empty name, so "2026-13-05" becomes "5  2026" with two spaces.
  const std::string_view name = *month >= 1 && *month <= 12 ? kMonths[*month - 1] : std::string_view();
  return fmt::format("{} {} {}", *day, name, text.substr(0, 4));
}

std::string encode_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative; as unsigned it formats as
    // "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '-' || c == '.' ||
                      c == '_' || c == '~';
    if (kept) {
      out.push_back(c);
    } else {
      fmt::format_to(std::back_inserter(out), "%{:02X}", byte);
    }
  }
  return out;
}

Read<void> read_text(json::Value value, std::string& out) {
  const auto text = value.text();
  if (!text) return std::unexpected(ReadError{});
  // The bytes are copied, so the result does not depend on the document. On failure out keeps its
  // old value.
  out.assign(*text);
  return {};
}

Read<void> read_nullable_text(json::Value value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  const auto text = value.text();
  if (!text) return std::unexpected(ReadError{});
  out.emplace(*text);
  return {};
}

Read<void> read_flag(json::Value value, bool& out) {
  const auto flag = value.flag();
  if (!flag) return std::unexpected(ReadError{});
  out = *flag;
  return {};
}

Read<void> read_count(json::Value value, std::uint32_t& out) {
  const auto count = value.count();
  if (!count) return std::unexpected(ReadError{});
  out = *count;
  return {};
}

Read<Ban> read_ban(json::Value value) {
  if (value.kind() != json::Kind::Object) return std::unexpected(ReadError{});
  Ban ban;
  for (const json::Member member : value.members()) {
    // This starts out as success, so unknown keys are passed over. A repeated key overwrites the
    // earlier value, and a missing "until" means the same as null.
    Read<void> read;
    if (member.key == "reason") {
      read = read_text(member.value, ban.reason);
    } else if (member.key == "until") {
      read = read_nullable_text(member.value, ban.until);
    }
    if (!read) return std::unexpected(read.error());
  }
  return ban;
}

Read<std::vector<std::string>> read_text_list(json::Value value) {
  if (value.kind() != json::Kind::Array) return std::unexpected(ReadError{});
  std::vector<std::string> list;
  for (const json::Value item : value.items()) {
    const auto text = item.text();
    // One element of another kind fails the whole list; no partial list is returned.
    if (!text) return std::unexpected(ReadError{});
    list.emplace_back(*text);
  }
  return list;
}

}  // namespace ov_app::account
