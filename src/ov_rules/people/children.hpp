// This file defines the shared parts of one place's day (`PlacePeople`, made by `place_people`): who sits
// at a gathering place in the evening, which elders go out in the morning, who strolls out in the evening,
// and how the place's children band together into knots that meet at the open spots of the settlement. It
// also gathers a place's open-air spots while the place's spots record is built (`gather_open_spots`).
// The evening shelter spots of a `PlacePeople` are in "ov_rules/people/shelter.hpp".
#pragma once

#include "ov_rules/people/once_cell.hpp"
#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/schedule.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ov_rules::people::children {

using schedule::OpenSpot;
using schedule::PlanLocation;

// An outing of one person: where, from when to when, and what the person does there.
struct Outing {
  PlanLocation location;
  double start = 0.0;
  double end = 0.0;
  schedule::ActivityCode activity = schedule::ActivityCode::Stay;  // Stay, Sit or Visit
};

// A meeting of a children's knot at an open spot.
struct KnotMeeting {
  OpenSpot spot;                 // a copy of the spot
  double start = 0.0;
  double end = 0.0;
  std::uint64_t spot_index = 0;  // index in the place's open spots; at or past their count for a home yard
  std::uint8_t arrangement = 0;  // 0 to 3: how the knot stands
};

// A band of children who meet through the day.
struct Knot {
  std::shared_ptr<const std::vector<std::uint32_t>> members;  // the first is the child it formed around
  std::vector<KnotMeeting> meetings;                          // in time order
  std::uint32_t number = 0;                                   // place × 4096 + the knot's index, wrapping
};

// The people record of one place for one day.
struct PlacePeople {
  std::map<std::uint32_t, PlanLocation> evening_seats;  // each evening guest's seat
  std::map<std::uint32_t, Outing> evening_outings;
  std::map<std::uint32_t, Outing> mornings;             // elders' morning outings
  std::vector<Knot> knots;
  std::map<std::uint32_t, std::uint64_t> knot_of;       // child → index in knots
  std::vector<std::pair<std::uint32_t, PlanLocation>> seatings;  // the seats in the order handed out
  std::vector<std::uint32_t> outing_goers;              // in the place's seeded resident order
  OnceCell<std::map<std::uint32_t, PlanLocation>> shelter;  // built by shelter_spots
  std::uint32_t place = 0;
  std::uint32_t day = 0;

  // The evening shelter spots of the place and day, built on the first call.
  const std::map<std::uint32_t, PlanLocation>& shelter_spots(const realm::PeopleRealm& view,
                                                             const realm::PlaceSpots& spots) const;
};

// The open-air spots of place `place` (record `place_record`), for its spots record.
std::vector<OpenSpot> gather_open_spots(const realm::PeopleRealm& view, std::uint32_t place,
                                        const ov_realm::RealmPlace& place_record);

// Who of the place sits where at its gathering places on day `day`: (person, seat) grouped by venue.
std::vector<std::pair<std::uint32_t, PlanLocation>> seat_evening_guests(const realm::PeopleRealm& view,
                                                                        const realm::PlaceSpots& spots,
                                                                        std::uint32_t day);

// The people record of place `place` for day `day`.
PlacePeople place_people(const realm::PeopleRealm& view, std::uint32_t place, std::uint32_t day);

}  // namespace ov_rules::people::children

namespace ov_rules::people {
using children::place_people;
using children::PlacePeople;
}  // namespace ov_rules::people
