// This file defines `person_label`, the text by which the application names a realm person the player talks
// or trades with: the short name and a title from the person's role ("Ragna, the smith"), ", a child" for
// children, a keeper's trade where it says more than the role ("Ulf, a herbalist, herbs to sell"; the fence's
// keeper always "a porter"), and "Through the door: " when the talk goes through a shut door. The titles are
// the talk words' `role_title` (ov_rules/talk/words.hpp). It reads realm data, the trade tables and the people's
// removed set, and changes nothing.
//
// A keeper "without a stall of their own" is a keeper whose site is no building of the realm: the trade tables
// keep the entry's stall value as `TradeSite::building`, absent for a stall in the open.
#pragma once

#include "ov_sim/records/trade_sites.hpp"

#include <cstdint>
#include <set>
#include <string>

namespace ov_sim::view {

// The label of realm person `person`. `removed` is the people's set of persons removed for good (their keepers
// keep no shop); `through_door` prefixes "Through the door: ". A person past the realm's persons stops the
// program.
std::string person_label(const systems::trade::sites::TradeTables& tables, const std::set<std::uint32_t>& removed,
                         std::uint32_t person, bool through_door);

}  // namespace ov_sim::view
