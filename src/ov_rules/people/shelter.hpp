// This file defines the evening shelter spots of a place and day: when an evening turns wet, the guests
// seated in the open and the keen evening strollers of a `PlacePeople` each get a spot indoors at the
// nearest inn. The map is built once per `PlacePeople` (`PlacePeople::shelter_spots`); the shelter rules of
// the day schedule read it.
#pragma once

#include "ov_rules/people/children.hpp"

#include <cstdint>
#include <map>

namespace ov_rules::people::shelter {

// Person → the indoor spot the person takes when sheltering on the evening of `people`.
std::map<std::uint32_t, schedule::PlanLocation> build_shelter_spots(const realm::PeopleRealm& view,
                                                                    const realm::PlaceSpots& spots,
                                                                    const children::PlacePeople& people);

}  // namespace ov_rules::people::shelter
