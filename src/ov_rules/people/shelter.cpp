/*
 * Hands out indoor inn spots for a wet evening to guests seated outdoors and to persons keen on
 * going out. Each venue with inn spots gets a queue of free seats, then bar spots, and `take`
 * removes one from the front for each person. The outdoor guests draw first and the outing goers
 * after them, so the order of the two loops decides who gets a seat when places run short.
 */
#include "ov_rules/people/shelter.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <deque>
#include <limits>
#include <set>
#include <utility>

namespace ov_rules::people::shelter {

namespace {

using schedule::PlanLocation;
using GridKey = std::pair<std::int64_t, std::int64_t>;

// The 5 cm grid cell of a seat's point.
GridKey grid_key(const PlanLocation& loc) {
  // Points are compared by cell, not by exact doubles: 1.23 m × 20 = 24.6 rounds to cell 25. The
  // saturating cast keeps huge coordinates defined, where a plain cast would not be.
  return {ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(loc.point.x * 20.0)),
          ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(loc.point.z * 20.0))};
}

}  // namespace

std::map<std::uint32_t, PlanLocation> build_shelter_spots(const realm::PeopleRealm& view, const realm::PlaceSpots& spots,
                                                          const children::PlacePeople& people) {
  std::set<GridKey> taken;
  for (const auto& [person, seat] : people.seatings) {
    // A seat with a floor height is indoors and stays occupied; outdoor seats block nothing.
    if (seat.height) taken.insert(grid_key(seat));
  }
  std::map<std::int32_t, std::deque<PlanLocation>> queues;
  for (const realm::Venue& venue : spots.venues) {
    const auto inn = realm::inn_spots(view, spots.building_spots, venue.number);
    if (!inn) continue;
    std::deque<PlanLocation> queue;
    for (const PlanLocation& seat : inn->seats) {
      if (!taken.contains(grid_key(seat))) queue.push_back(seat);
    }
    for (const PlanLocation& bar : inn->bar) {
      if (!taken.contains(grid_key(bar))) queue.push_back(bar);
    }
    // Nine more standing places go round the bar spots, taken or not: two spots get five and four
    // of them. The check for an empty bar also guards the modulo.
    if (!inn->bar.empty()) {
      for (std::size_t i = 0; i < 9; ++i) queue.push_back(inn->bar[i % inn->bar.size()]);
    }
    queues.insert_or_assign(venue.number, std::move(queue));
  }
  std::map<std::uint32_t, PlanLocation> out;
  const auto take = [&](std::int32_t number, std::uint32_t person) {
    const auto it = queues.find(number);
    // With no queue or an empty one the person gets no entry, and no other inn is tried.
    if (it == queues.end() || it->second.empty()) return;
    out.insert_or_assign(person, it->second.front());
    it->second.pop_front();
  };
  for (const auto& [person, seat] : people.seatings) {
    if (!seat.height) take(seat.building, person);
  }
  for (const std::uint32_t person : people.outing_goers) {
    const ov_realm::RealmPerson& p = view.person(person).person;
    // Written as a negated comparison so that a NaN value is skipped too.
    if (!(fields::outing_value(p) >= 0.35)) continue;
    if (spots.venues.empty()) continue;
    const ov_realm::Household& h = view.household(p.household);
    const PlanLocation home = realm::home_location(view, spots, static_cast<std::uint32_t>(fields::home_building(h)),
                                                   static_cast<std::uint32_t>(fields::home_slot(h)));
    std::size_t best = 0;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < spots.venues.size(); ++i) {
      const double dx = spots.venues[i].spot_a.point.x - home.point.x;
      const double dz = spots.venues[i].spot_a.point.z - home.point.z;
      // The strict comparison keeps the earlier of two equally distant venues.
      if (i == 0 || dx * dx + dz * dz < best_d2) {
        best = i;
        best_d2 = dx * dx + dz * dz;
      }
    }
    take(spots.venues[best].number, person);
  }
  return out;
}

}  // namespace ov_rules::people::shelter

namespace ov_rules::people::children {

const std::map<std::uint32_t, PlanLocation>& PlacePeople::shelter_spots(const realm::PeopleRealm& view,
                                                                       const realm::PlaceSpots& spots) const {
  return shelter.get_or_build([&] { return shelter::build_shelter_spots(view, spots, *this); });
}

}  // namespace ov_rules::people::children
