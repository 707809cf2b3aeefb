#include "ov_base/float_text.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ov_base {
namespace {

// The shortest round-trip digits of a finite, non-zero-or-zero value and its decimal exponent:
// value = 0.d1d2d3... × 10^point (so "1" has digits "1" and point 1, "0.05" has "5" and point -1).
struct Digits {
  std::string digits;
  int point = 0;
  bool negative = false;
};

template <class F>
Digits shortest_digits(F value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  Digits out;
  if (text.front() == '-') {
    out.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  out.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  if (out.digits == "0") out.point = 1;
  return out;
}

std::string plain_decimal(const Digits& d, bool force_fraction) {
  std::string out;
  if (d.negative) out.push_back('-');
  const int n = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else if (d.point >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.point - n), '0');
    if (force_fraction) out += ".0";
  } else {
    out += std::string_view(d.digits).substr(0, static_cast<std::size_t>(d.point));
    out.push_back('.');
    out += std::string_view(d.digits).substr(static_cast<std::size_t>(d.point));
  }
  return out;
}

template <class F>
std::string format_plain(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return plain_decimal(shortest_digits(value), false);
}

template <class F>
std::string format_debug(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const F magnitude = std::fabs(value);
  const Digits d = shortest_digits(value);
  if (magnitude == F{0} || (magnitude >= F{1e-4} && magnitude < F{1e16})) return plain_decimal(d, true);
  // Scientific: first digit, the rest after a point when there is a rest, then "e" and the exponent.
  std::string out;
  if (d.negative) out.push_back('-');
  out.push_back(d.digits.front());
  if (d.digits.size() > 1) {
    out.push_back('.');
    out += std::string_view(d.digits).substr(1);
  }
  out += 'e';
  out += std::to_string(d.point - 1);
  return out;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The power of ten of the first significant digit of a valid decimal text, plus one (so "123" gives 3 and
// "0.05" gives -1); only its sign is used, to tell overflow from underflow.
long long decimal_exponent(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    for (char c : digits) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 1'000'000'000) break;  // far beyond any float range; the sign is all that matters
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::size_t first_whole = whole.find_first_not_of('0');
  if (first_whole != std::string_view::npos) return exponent + static_cast<long long>(whole.size() - first_whole);
  if (dot == std::string_view::npos) return exponent;
  const std::string_view fraction = mantissa.substr(dot + 1);
  const std::size_t first_fraction = fraction.find_first_not_of('0');
  return exponent - static_cast<long long>(first_fraction == std::string_view::npos ? 0 : first_fraction);
}

template <class F>
std::optional<F> parse_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  if ((first < '0' || first > '9') && first != '.') {
    // Only the named special values may start with a letter; "nan(...)" and the like are refused.
    F special;
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
      special = std::numeric_limits<F>::infinity();
    } else if (equals_ignoring_case(text, "nan")) {
      special = std::numeric_limits<F>::quiet_NaN();
    } else {
      return std::nullopt;
    }
    return negative ? -special : special;
  }
  F value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Decimal texts beyond the range read as infinity and texts below it as zero, as correctly rounded
    // parsing gives; the side is that of the decimal exponent of the first significant digit.
    value = decimal_exponent(text) > 0 ? std::numeric_limits<F>::infinity() : F{0};
  } else if (error != std::errc{}) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::string format_f32(float value) { return format_plain(value); }
std::string format_f64(double value) { return format_plain(value); }
std::string debug_f32(float value) { return format_debug(value); }
std::string debug_f64(double value) { return format_debug(value); }
std::optional<float> parse_f32(std::string_view text) { return parse_float<float>(text); }
std::optional<double> parse_f64(std::string_view text) { return parse_float<double>(text); }

}  // namespace ov_base
