// This file defines the text forms of numbers that the game prints and parses.
// - `format_f32`/`format_f64`: the shortest text that reads back to the same value, always in plain
//   decimal ("1", "0.1", "16.00390625", "1000000000000000000000"), "NaN", "inf" and "-inf".
// - `debug_f32`/`debug_f64`: the form used inside debug texts of records ("1.0", "0.5", "1e16", "1e-7").
// - `parse_f32`/`parse_f64`/`parse_int`: strict parsing of a whole text; a leading "+" is accepted, as are
//   "inf", "infinity" and "nan" in any case; white space, hex forms and locale separators are refused.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace ov_base {

std::string format_f32(float value);
std::string format_f64(double value);

std::string debug_f32(float value);
std::string debug_f64(double value);

std::optional<float> parse_f32(std::string_view text);
std::optional<double> parse_f64(std::string_view text);

// Parses a whole decimal integer with an optional sign ("+" always, "-" for signed types only).
template <std::integral I>
std::optional<I> parse_int(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const bool negative = !plus && text.front() == '-';
  if (negative && !std::is_signed_v<I>) return std::nullopt;
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  I value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace ov_base
