// This file defines `Secret`, a text that must never be logged or shown (the join pass). Its printed forms,
// through {fmt} or a stream, are the mask "<hidden>"; only `expose()` gives the text, for the encoder.
#pragma once

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace ov_net::codec {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}

  // The text itself, for writing it onto the wire; never hand it to a log.
  std::string_view expose() const { return value_; }
  bool empty() const { return value_.empty(); }
  bool operator==(const Secret&) const = default;

 private:
  std::string value_;
};

inline constexpr std::string_view kSecretMask = "<hidden>";

// Streams print the mask (this is also what test failure messages show).
inline std::ostream& operator<<(std::ostream& os, const Secret&) { return os << kSecretMask; }

}  // namespace ov_net::codec

template <>
struct fmt::formatter<ov_net::codec::Secret> : fmt::formatter<std::string_view> {
  auto format(const ov_net::codec::Secret&, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(ov_net::codec::kSecretMask, ctx);
  }
};
