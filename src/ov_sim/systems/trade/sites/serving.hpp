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

#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"

#include <cstdint>
#include <utility>

namespace ov_sim::systems::trade::sites {

// Whether the keeper of `site` deals now, at the people's hour `people.last_hour`.
bool trade_talk_of(const people::People& people, const TradeSite& site);

// Whether keeper `keeper` is out of trade. The people keep no set of keepers out of trade yet, so no keeper is.
bool keeper_out_of_trade(const people::People& people, std::uint32_t keeper);

// Whether the keeper of `site` answers knocks at its door: bit 1 of the realm entry's flag byte.
inline bool answers_door(const TradeSite& site) { return site.flag1; }

// The kind tests of the talk's "inn", "smith" and "shops" asks: an inn; a smithy that is a building; any kind
// but the smithy, the inn and the mill that is not the fence.
bool inn_site(const TradeSite& site);
bool smith_site(const TradeSite& site);
bool shops_site(const TradeSite& site);

// Where `site` stands (x, z): its building's origin; for a stall, its keeper where the people have him and he
// is not away, else its place's centre. A building past the realm's buildings stands at its place's centre.
std::pair<double, double> site_position(const TradeTables& tables, const people::People& people,
                                        const TradeSite& site);

// The site of id `site_id` in `tables`, found among the sites of place `site_id` / 4096; null when none.
const TradeSite* site_by_id(const TradeTables& tables, std::uint32_t site_id);

}  // namespace ov_sim::systems::trade::sites
