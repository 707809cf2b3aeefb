/*
 * Boils a week of the sample town's people down to a trip count and four digest values, so that a
 * change in the computed data can be seen as a changed number. The add overloads walk the nested
 * structures and call one another for the inner parts. In general a list or map enters with its
 * size first, and an optional part enters after a presence mark, which keeps neighbouring parts
 * from running together. town_week feeds them day by day and hands what one day leaves over to the
 * next. Values can be compared only between runs that feed the same fields in the same order.
 */
#include "ov_rules/testing/people_digest.hpp"

#include "ov_rules/sample/people_town.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace ov_rules::testing {

using ov_base::testing::Digest;
using people::schedule::PlanEntry;
using people::schedule::PlanLocation;

// The overloads for containers and realm points are this file's own (static), beside the header's in one
// overload set.
static void add(Digest& d, const ov_realm::Point3& p) {
  d.number(p.x);
  d.number(p.y);
  d.number(p.z);
}

static void add(Digest& d, const std::optional<PlanLocation>& l) {
  d.present(l.has_value());
  // This call must find the PlanLocation overload. A location also converts to an optional, so
  // without that overload in sight the call would choose this function again and never end.
  if (l) add(d, *l);
}

static void add(Digest& d, const std::vector<PlanLocation>& list) {
  // The size goes first so that lists fed one after the other stay apart: lengths 2 and 1 give
  // other words than 1 and 2, even when the items in a row are the same.
  d.word(list.size());
  for (const PlanLocation& l : list) add(d, l);
}

static void add(Digest& d, const std::map<std::uint32_t, people::travel::Trip>& trips) {
  d.word(trips.size());
  // A std::map is walked by ascending key, so the order in which trips were inserted does not
  // reach the digest.
  for (const auto& [person, trip] : trips) {
    d.word(person);
    add(d, trip);
  }
}

static void add(Digest& d, const std::set<std::uint32_t>& persons) {
  d.word(persons.size());
  // The set yields its persons in ascending order and without duplicates, so here too the order of
  // insertion leaves no trace.
  for (const std::uint32_t p : persons) d.word(p);
}

void add(Digest& d, const people::schedule::Point& p) {
  d.number(p.x);
  d.number(p.z);
}

void add(Digest& d, const PlanLocation& l) {
  d.present(l.look_at.has_value());
  if (l.look_at) add(d, *l.look_at);
  d.present(l.height.has_value());
  if (l.height) d.number(*l.height);
  d.present(l.word.has_value());
  if (l.word) d.word(*l.word);
  add(d, l.point);
  d.number(l.heading);
  // The number is widened with its sign, so -1 enters as 2^64 - 1. The other casts through int64_t
  // below do the same.
  d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(l.building)));
  d.word(l.flag);
  d.word(l.kind);
}

void add(Digest& d, const people::schedule::OpenSpot& s) {
  add(d, s.loc);
  d.present(s.wall.has_value());
  if (s.wall) {
    add(d, s.wall->centre);
    add(d, s.wall->direction);
    d.number(s.wall->length);
  }
  d.number(s.radius);
  d.word(s.kind);
}

void add(Digest& d, const people::realm::IndoorSpot& s) {
  add(d, s.approach);
  add(d, s.pos);
  add(d, s.local);
  d.number(s.heading);
  d.number(s.approach_y);
  for (const std::int32_t e : s.extra) d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(e)));
  d.word(s.group);
  d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(s.room)));
  d.word(s.prop);
  d.word(s.action);
  d.word(s.room_byte);
  d.word(s.flag);
}

void add(Digest& d, const people::realm::PlaceSpots& s) {
  // The lists are told apart by their place in these braces, not by name. Adding, removing or
  // moving one changes the digest of a place whose data is the same.
  for (const auto* list : {&s.spots_a, &s.spots_b, &s.spots_c, &s.spots_d, &s.spots_e, &s.spots_f, &s.spots_g})
    add(d, *list);
  d.word(s.stall_groups.size());
  for (const auto& group : s.stall_groups) add(d, group);
  d.word(s.keyed_spot_lists.size());
  for (const auto& [number, list] : s.keyed_spot_lists) {
    d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
    add(d, list);
  }
  d.word(s.venues.size());
  for (const people::realm::Venue& v : s.venues) {
    add(d, v.spot_a);
    add(d, v.spot_b);
    add(d, v.seats);
    add(d, v.standing);
    d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(v.number)));
  }
  d.word(s.building_spots.size());
  for (const auto& building : s.building_spots) {
    // An absent building feeds its mark and nothing more, so it still holds its position in the
    // list. A building that is present but has no spots differs from it: it feeds the mark and
    // then the size 0.
    d.present(building.has_value());
    if (!building) continue;
    d.word(building->size());
    for (const people::realm::IndoorSpot& spot : *building) add(d, spot);
  }
  d.word(s.open_spots.size());
  for (const people::schedule::OpenSpot& o : s.open_spots) add(d, o);
  // The key is fed with each location, so the same spot under another key is a change, and the
  // sizes show an entry that moves from one map to the next.
  for (const auto* map : {&s.home_spots, &s.keyed_spots, &s.keyed_spots_2}) {
    d.word(map->size());
    for (const auto& [key, l] : *map) {
      d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(key)));
      add(d, l);
    }
  }
  for (const auto* map : {&s.home_spot_lists, &s.keyed_spot_map}) {
    d.word(map->size());
    for (const auto& [key, list] : *map) {
      d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(key)));
      add(d, list);
    }
  }
  d.word(s.keepers.size());
  for (const auto& [person, building] : s.keepers) {
    d.word(person);
    d.word(building);
  }
  d.word(s.shop_hands.size());
  for (const auto& [person, work] : s.shop_hands) {
    d.word(person);
    add(d, work.where);
    d.number(work.opens);
    d.number(work.closes);
    d.word(work.building);
    d.word(work.activity);
  }
  d.word(s.merchant_stalls.size());
  for (const auto& [person, stalls] : s.merchant_stalls) {
    d.word(person);
    // The two stalls enter in their stored order, so exchanging them counts as a change for the
    // merchant.
    add(d, stalls.first);
    add(d, stalls.second);
  }
  d.word(s.place);
}

void add(Digest& d, const people::travel::Trip& t) {
  d.present(t.spot.has_value());
  if (t.spot) {
    d.number(t.spot->first);
    d.number(t.spot->second);
  }
  d.present(t.herd.has_value());
  if (t.herd) d.word(*t.herd);
  d.present(t.drive.has_value());
  if (t.drive) {
    d.word(t.drive->herd_byte);
    d.word(t.drive->count);
    d.word(t.drive->seed);
    d.word(t.drive->herd_kind);
    // Here the call records a plain yes or no, with no value to follow, unlike the marks above it.
    d.present(t.drive->flag);
  }
  d.number(t.leave);
  d.number(t.back);
  d.word(t.person);
  d.word(t.from);
  d.word(t.to);
  d.present(t.overnight);
  d.word(t.errand);
  d.word(t.kind);
}

void add(Digest& d, const people::travel::TravelDay& t) {
  add(d, t.trips);
  add(d, t.ends_away);
  add(d, t.prev_overnight);
  add(d, t.prev_ends_away);
  d.word(t.day);
}

void add(Digest& d, const people::children::Outing& o) {
  add(d, o.location);
  d.number(o.start);
  d.number(o.end);
  // The activity enters as its number, so renumbering the activities changes the digest even if
  // people behave the same. The same holds for the activity of a plan entry.
  d.word(static_cast<std::uint8_t>(o.activity));
}

void add(Digest& d, const people::children::PlacePeople& p) {
  d.word(p.evening_seats.size());
  for (const auto& [person, seat] : p.evening_seats) {
    d.word(person);
    add(d, seat);
  }
  for (const auto* map : {&p.evening_outings, &p.mornings}) {
    d.word(map->size());
    for (const auto& [person, outing] : *map) {
      d.word(person);
      add(d, outing);
    }
  }
  d.word(p.knots.size());
  for (const people::children::Knot& k : p.knots) {
    // `members` is followed without a test, so a knot must have its list set, even if empty. The
    // persons are fed and not the address, which can differ from run to run.
    d.word(k.members->size());
    for (const std::uint32_t m : *k.members) d.word(m);
    d.word(k.meetings.size());
    for (const people::children::KnotMeeting& m : k.meetings) {
      add(d, m.spot);
      d.number(m.start);
      d.number(m.end);
      d.word(m.spot_index);
      d.word(m.arrangement);
    }
    d.word(k.number);
  }
  d.word(p.knot_of.size());
  for (const auto& [child, knot] : p.knot_of) {
    d.word(child);
    d.word(knot);
  }
  d.word(p.seatings.size());
  for (const auto& [person, seat] : p.seatings) {
    d.word(person);
    add(d, seat);
  }
  d.word(p.outing_goers.size());
  for (const std::uint32_t p2 : p.outing_goers) d.word(p2);
  d.word(p.place);
  d.word(p.day);
}

void add(Digest& d, const people::travel::TravelWay& w) {
  // Both lists carry their own size, so a number that moves from the end of `points` to the start
  // of `lengths` does not go unnoticed.
  d.word(w.points.size());
  for (const double v : w.points) d.number(v);
  d.word(w.lengths.size());
  for (const double v : w.lengths) d.number(v);
  d.number(w.length);
  d.number(w.pace);
  d.word(static_cast<std::uint64_t>(static_cast<std::int64_t>(w.to)));
  d.word(w.from);
  d.word(w.kind);
  d.word(w.activity);
}

void add(Digest& d, const PlanEntry& e) {
  add(d, e.place);
  d.present(e.focus.has_value());
  if (e.focus) add(d, *e.focus);
  add(d, e.second_place);
  d.present(e.journey.has_value());
  if (e.journey) d.word(*e.journey);
  d.present(e.group.has_value());
  if (e.group) d.word(*e.group);
  d.number(e.start);
  d.number(e.end);
  // `tour`, `link` and `members` may be null, and the mark records that. What they point to is fed
  // in full, so entries that share one object and entries that hold equal copies give the same
  // digest.
  d.present(e.tour != nullptr);
  if (e.tour) add(d, *e.tour);
  d.present(e.link != nullptr);
  if (e.link) add(d, *e.link);
  d.present(e.members != nullptr);
  if (e.members) {
    d.word(e.members->size());
    for (const std::uint32_t m : *e.members) d.word(m);
  }
  d.word(e.flag);
  d.word(e.late);
  d.word(e.fiddler_stay);
  d.word(e.mode);
  d.word(e.spot);
  d.word(static_cast<std::uint8_t>(e.activity));
}

void add(Digest& d, const people::profile::PersonProfile& p) {
  d.word(p.plan.entries.size());
  for (const PlanEntry& e : p.plan.entries) add(d, e);
  // A stay that moves from one shelter list to another shows in the sizes, even though its own
  // fields are unchanged.
  for (const auto* list : {&p.shelter_1, &p.shelter_2, &p.shelter_3}) {
    d.word(list->size());
    for (const people::shelter::ShelterStay& s : *list) {
      d.word(s.index);
      add(d, s.stay);
    }
  }
}

// Runs days 0 to 6 over one view of the sample town. The spots do not depend on the day and are
// fed once, before the week begins; travel, places and profiles are fed anew for each day.
WeekDigests town_week() {
  const auto view = people::realm::PeopleRealm::create(sample::town_realm());
  // With a digest for each stage, a mismatch tells which stage to look at. Profiles are built from
  // the travel day and the place's day, so a change in either can spread to them; look at the
  // earlier digests first.
  Digest spots;
  Digest travel_days;
  Digest places;
  Digest profiles;
  std::size_t trips = 0;
  for (std::uint32_t place = 0; place < view->place_count(); ++place) add(spots, view->place(place));
  // Both containers are empty for day 0: the week starts with nothing carried over.
  std::map<std::uint32_t, people::travel::Trip> overnight;
  std::set<std::uint32_t> ends_away;
  for (std::uint32_t day = 0; day < 7; ++day) {
    // The carried-over containers are moved into plan_day, so their contents must not be relied on
    // until next_day_inputs fills them again below. Each day therefore needs the one before it,
    // and the days can't be skipped, reordered or run side by side.
    const people::travel::TravelDay today =
        people::travel::plan_day(*view, day, std::move(overnight), std::move(ends_away));
    add(travel_days, today);
    trips += today.trips.size();
    std::tie(overnight, ends_away) = people::travel::next_day_inputs(today);
    for (std::uint32_t place = 0; place < view->place_count(); ++place) {
      // Worked out once for a place and day, then shared by the residents below. It must belong to
      // the same day as `today`, since person_profile combines the two.
      const people::children::PlacePeople place_day = people::children::place_people(*view, place, day);
      add(places, place_day);
      for (const std::uint32_t person : view->residents(place)) {
        // The person's number goes before the profile, so two residents who exchange profiles
        // still change the digest.
        profiles.word(person);
        add(profiles, people::profile::person_profile(*view, today, place_day, person));
      }
    }
  }
  // The values are matched to the result's fields by position, so this order must follow the order
  // of the fields in WeekDigests.
  return {trips, spots.value(), travel_days.value(), places.value(), profiles.value()};
}

}  // namespace ov_rules::testing
