// This file defines `realm_text`, the string index of a text in a realm being built for a test, the text added
// to the string table on first use. Header only, so that benchmarks that build realms need no test library.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <string_view>

namespace ov_realm::sample {

// The index of the first string of `realm` equal to `text`; `text` is appended when there is none.
inline std::uint32_t realm_text(Realm& realm, std::string_view text) {
  for (std::size_t i = 0; i < realm.strings.size(); ++i) {
    if (realm.strings[i] == text) return static_cast<std::uint32_t>(i);
  }
  realm.strings.emplace_back(text);
  return static_cast<std::uint32_t>(realm.strings.size() - 1);
}

}  // namespace ov_realm::sample
