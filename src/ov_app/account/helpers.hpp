// This file defines the small helpers the account client's requests, records and messages share: the
// service's timestamps (`parse_time`) and their calendar words (`date_words`), percent-encoding of a path
// or query value (`encode_component`), and the two value readers that several answers use (`read_ban`,
// `read_text_list`) with the reading failure every record reader returns (`ReadError`).
#pragma once

#include "ov_app/account/json.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::account {

// A value that does not read as the record expects it. Its answer becomes "bad_answer"; nothing more is said.
struct ReadError {
  friend bool operator==(const ReadError&, const ReadError&) = default;
};
template <class T>
using Read = std::expected<T, ReadError>;

// A ban on the account as the service reports it.
struct Ban {
  std::string reason;                // empty when the service gave none
  std::optional<std::string> until;  // a timestamp as the service wrote it; absent: banned for good

  friend bool operator==(const Ban&, const Ban&) = default;
};

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar (negative before).
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

// The instant a service timestamp names ("2026-03-05T10:15:00.5Z"), in milliseconds since 1970-01-01 UTC;
// nothing when the text does not read. Whatever follows the seconds and their fraction (a "Z", an offset) is
// ignored: service times are UTC.
std::optional<double> parse_time(std::string_view text);

// The calendar words of a record time: "5 March 2024" for a text that begins with 2024-03-05. Texts that do
// not begin with such a date come back unchanged (an empty text, an empty one).
std::string date_words(std::string_view text);

// `text` percent-encoded as one path segment or query value: letters, digits and "-._~" stay, every other
// byte becomes "%" and two upper-case hex digits.
std::string encode_component(std::string_view text);

// A ban object: "reason" a string (empty when missing), "until" a string or null.
Read<Ban> read_ban(json::Value value);

// An array whose elements are all strings, in order.
Read<std::vector<std::string>> read_text_list(json::Value value);

// Small readers of one member's value, shared by the record readers: each assigns on the right kind and
// fails on any other.
Read<void> read_text(json::Value value, std::string& out);
Read<void> read_nullable_text(json::Value value, std::optional<std::string>& out);
Read<void> read_flag(json::Value value, bool& out);
Read<void> read_count(json::Value value, std::uint32_t& out);

}  // namespace ov_app::account
