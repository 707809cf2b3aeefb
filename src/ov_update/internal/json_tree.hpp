// This file defines the manifest reader's JSON tree: nlohmann's SAX parser fills it, refusing a repeated key
// in one object (nlohmann's own tree keeps the last one) and documents nested deeper than a manifest can be.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ov_update::internal {

// One JSON value. Objects keep their members in document order.
struct JsonValue {
  enum class Type : std::uint8_t { Null, Bool, Unsigned, Negative, Float, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::uint64_t number = 0;  // Unsigned only
  std::string text;          // String only
  std::vector<JsonValue> items;                             // Array only
  // Object only: the members' keys and values, side by side (a pair would need the type complete here).
  std::vector<std::string> keys;
  std::vector<JsonValue> values;

  // How the reader names this value's type in its messages ("a string", "an array").
  const char* describe() const;
};

// Reads one JSON value (nothing but JSON white space after it, a NUL byte included in what is refused)
// into a tree; the error is the reader's message, ending in " at line {} column {}" where the reader knows
// the place ("trailing characters at line {} column {}" for bytes after the value).
std::expected<JsonValue, std::string> read_json(std::span<const std::uint8_t> document);

}  // namespace ov_update::internal
