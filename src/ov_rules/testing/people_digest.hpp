// This file defines how tests hash what the people rules make into an `ov_base::testing::Digest`: one `add`
// per kind of output (spots records, travel days, places' day records, day plans and profiles) that writes
// every field one at a time, optionals after whether they are present and lists after their length, so
// that any change to a value, even in the last bit of a float, changes the digest.
//
// `town_week` takes the four digests of a week of the test town (`people_town.hpp`). The pinned people
// digest compares them with fixed values; the check without fused multiply-add compares them with the same
// digests taken in a process without glibc's FMA paths.
#pragma once

#include "ov_base/testing/digest.hpp"
#include "ov_rules/people/children.hpp"
#include "ov_rules/people/profile.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"
#include "ov_rules/people/travel.hpp"

#include <cstddef>
#include <cstdint>

namespace ov_rules::testing {

void add(ov_base::testing::Digest& d, const people::schedule::Point& p);
void add(ov_base::testing::Digest& d, const people::schedule::PlanLocation& l);
void add(ov_base::testing::Digest& d, const people::schedule::OpenSpot& s);
void add(ov_base::testing::Digest& d, const people::schedule::PlanEntry& e);
void add(ov_base::testing::Digest& d, const people::realm::IndoorSpot& s);
void add(ov_base::testing::Digest& d, const people::realm::PlaceSpots& s);
void add(ov_base::testing::Digest& d, const people::travel::Trip& t);
void add(ov_base::testing::Digest& d, const people::travel::TravelDay& t);
void add(ov_base::testing::Digest& d, const people::travel::TravelWay& w);
void add(ov_base::testing::Digest& d, const people::children::Outing& o);
void add(ov_base::testing::Digest& d, const people::children::PlacePeople& p);
// The day plan's entries, then the shelter replacements at levels 1, 2 and 3.
void add(ov_base::testing::Digest& d, const people::profile::PersonProfile& p);

// One digest per kind of output, so that a change points at the part of the rules it came from.
struct WeekDigests {
  std::size_t trips = 0;  // over the week, so that the travel digest is known to cover some
  std::uint64_t spots = 0;
  std::uint64_t travel = 0;
  std::uint64_t places = 0;
  std::uint64_t profiles = 0;
};

// Days 0 to 6 of the test town, each travel day chained from the day before as the game does: the places'
// spots records, the travel days, the places' day records and every resident's profile (after the
// person's number).
WeekDigests town_week();

}  // namespace ov_rules::testing
