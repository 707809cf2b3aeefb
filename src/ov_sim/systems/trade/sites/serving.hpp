// This file defines `trade_talk_of`, whether the keeper of a trade site is ready to deal now: present, awake,
// within the site's trade hours and at work where the site's kind is worked. The barber asks it of the inn a
// player talks in; the shops and views of the trade ask it of any site.
//
// The trade tables keep less of a site than this check was laid out for, and it reads them as follows: a
// site is bound to no spot and to no place spot (the keeper's nearness to its own stay decides), its closed
// mark is clear, and bit 0 of the realm entry's flag byte (`TradeSite::flag0`) marks it always open.
// Keepers the people keep away (`keepers_away`) and the people's busy mark are not kept yet: a keeper held by
// another system (`Person::held`) counts as busy.
#pragma once

#include "ov_sim/systems/people/people.hpp"
#include "ov_sim/systems/trade/sites/tables.hpp"

namespace ov_sim::systems::trade::sites {

// Whether the keeper of `site` deals now, at the people's hour `people.last_hour`.
bool trade_talk_of(const people::People& people, const TradeSite& site);

// The site of id `site_id` in `tables`, found among the sites of place `site_id` / 4096; null when none.
const TradeSite* site_by_id(const TradeTables& tables, std::uint32_t site_id);

}  // namespace ov_sim::systems::trade::sites
