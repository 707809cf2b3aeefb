// This file defines the law's two labels of realm data: `first_name`, the part of a person's name the watch
// uses, and `key_label`, what a key item is shown as, naming the household whose door it opens.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace ov_sim::systems::law {

// The person's name up to its first " of " (the whole name without one). A person past the realm's list
// stops the program.
std::string first_name(const ov_realm::Realm& realm, std::uint32_t person);

// "the key to {first name}'s door, {place}" for a household key of door code `code` (place × 2048 +
// building), else "a key ({place})".
std::string key_label(const ov_realm::Realm& realm, std::uint32_t code, std::string_view text);

}  // namespace ov_sim::systems::law
