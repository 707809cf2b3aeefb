// This file defines the UTF-8 check of the realm's string table, which reports the first bad sequence in
// the standard words: "invalid utf-8 sequence of {} bytes from index {}" or "incomplete utf-8 byte
// sequence from index {}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ov_realm::internal {

// Nothing when `bytes` is valid UTF-8, else the description of its first bad sequence.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace ov_realm::internal
