/*
 * Plans one place's day: who sits at a venue in the evening, who goes out in the morning or
 * evening, and where the children's knots meet. place_people runs the steps in a fixed order,
 * because the outings pass over residents who already have an evening seat and the meetings need
 * the knots formed first. Randomness comes from 32-bit stream states seeded from ids and the day,
 * so an added, dropped or moved draw changes what later draws on that stream give. Earlier people
 * and knots book their spots first, which makes the order of iteration part of the result too.
 * gather_open_spots stands apart and builds a list of open spots from the realm's geometry.
 */
#include "ov_rules/people/children.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/nav.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace ov_rules::people::children {

namespace {

using realm::PeopleRealm;
using realm::PlaceSpots;
using schedule::ActivityCode;
using schedule::Point;

// Squared distance: callers compare it with squared limits or take the root themselves.
double d2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

// The mean of the corner points, not the centroid of the area, so a side with many points pulls
// the result towards it. An empty path gives (0, 0), as the divisor is then 1.
Point centre_of(const ov_realm::Path& poly) {
  double x = 0.0;
  double z = 0.0;
  for (const ov_realm::Point& p : poly) {
    x += p.x;
    z += p.z;
  }
  const double n = poly.empty() ? 1.0 : static_cast<double>(poly.size());
  return {x / n, z / n};
}

// Draws are taken from the place's streams in the order the code reads; that order is behaviour.
using ov_base::mulberry32_draw;
using ov_base::mulberry32_index;
using ov_base::mulberry32_jitter;

// The home location of a household (its home building and slot, with fallbacks).
PlanLocation household_location(const PeopleRealm& view, const PlaceSpots& spots, const ov_realm::Household& h) {
  return realm::home_location(view, spots, static_cast<std::uint32_t>(fields::home_building(h)),
                              static_cast<std::uint32_t>(fields::home_slot(h)));
}

// The index of the venue whose first spot lies nearest to `p` (the earlier one among equals).
std::size_t nearest_venue(const PlaceSpots& spots, Point p) {
  // Without venues this returns 0, which is no valid index, so a caller must rule out an empty
  // list first, as seat_evening_guests does.
  std::size_t best = 0;
  double best_d2 = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < spots.venues.size(); ++i) {
    const double d = d2(spots.venues[i].spot_a.point, p);
    if (i == 0 || d < best_d2) {
      best = i;
      best_d2 = d;
    }
  }
  return best;
}

// The door of a child's household: its home spot, which the children of knots always have.
Point door_of(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t child) {
  const auto home = realm::household_home(view, spots, child);
  // form_knots admits only children for whom this same lookup succeeds, so members of a knot do
  // not end here.
  if (!home) ov_base::fatal("a door");
  return home->point;
}

// An outing's location from the home spot list of a household, with the next draw of the stream.
std::optional<schedule::PickedSpot> home_yard_pick(const PlaceSpots& spots, std::uint32_t home_key,
                                                   std::uint32_t& stream) {
  const auto it = spots.home_spot_lists.find(static_cast<std::int32_t>(home_key));
  // Returns before the draw, so a household without yard spots leaves the stream where it was.
  if (it == spots.home_spot_lists.end() || it->second.empty()) return std::nullopt;
  const std::size_t i = mulberry32_index(stream, it->second.size());
  // Groups 0 to 3 belong to spots_a and the three lists of favoured_spots; adding 4 keeps the home
  // keys clear of them. The pick is made without looking at the bookings.
  return schedule::PickedSpot{home_key + 4u, static_cast<std::uint32_t>(i), it->second[i]};
}

// Only looks for a spot: the bookings are const here, so the caller has to book what it accepts.
std::optional<schedule::PickedSpot> pick_in(const schedule::Bookings& bookings, std::uint32_t group,
                                            const std::vector<PlanLocation>& list, Point origin, double radius,
                                            std::uint32_t& stream, double start, double end) {
  return schedule::pick_free_spot(bookings, group, list, origin, radius, stream, {start, end});
}

// Weights need not add up to 1, since draw_arrangement scales its draw by the sum of those left in
// play.
struct Weight {
  std::uint8_t arrangement;
  double weight;
};

// Whether an open spot suits arrangement `a`: a wall for 3, else open ground wide enough.
bool suits(const OpenSpot& spot, std::uint8_t a) {
  const bool wall = spot.kind == schedule::kOpenWall;
  if (a == 3) return wall;
  // The same radius limits stand in nearest_open_spot and have to change together with these. A
  // spot of radius 2.5 suits arrangements 1 and 2 but not 0.
  return !wall && spot.radius >= (a == 0 ? 4.5 : 2.5);
}

// `spot` is an index into the place's open spots, or a number past their end for a meeting in a
// yard.
struct KnotBooking {
  std::uint64_t spot;
  double start;
  double end;
};

bool booked(const std::vector<KnotBooking>& bookings, std::uint64_t spot, double start, double end) {
  for (const KnotBooking& b : bookings) {
    // Intervals that merely touch do not clash: a booking from 10.1 to 11.7 leaves the spot free
    // from 11.7 on. A knot can therefore stay at its spot for the next meeting.
    if (b.spot == spot && b.end > start && b.start < end) return true;
  }
  return false;
}

// The spot list the outings of a place favour: the first of spots_c, spots_d and spots_e that holds any
// spots (spots_e when none does), with the booking group of that list.
struct FavouredSpots {
  // Points into the PlaceSpots given to favoured_spots, so it must not outlive them. It is never
  // null, but the list may be empty.
  const std::vector<PlanLocation>* list;
  std::uint32_t group;
};

FavouredSpots favoured_spots(const PlaceSpots& spots) {
  if (!spots.spots_c.empty()) return {&spots.spots_c, 1};
  if (!spots.spots_d.empty()) return {&spots.spots_d, 2};
  return {&spots.spots_e, 3};
}

// What an outing spot is used for: standing in a yard, sitting on a bench, else visiting.
ActivityCode outing_activity(const PlanLocation& at) {
  if (at.is(realm::SpotKind::Yard)) return ActivityCode::Stay;
  return at.is(realm::SpotKind::Bench) ? ActivityCode::Sit : ActivityCode::Visit;
}

// Everything the outings of one place's day share: its spots, the favoured list and the bookings so far.
struct OutingPlanner {
  // Both references are borrowed; the planner lives only as long as the plan_outings call that
  // builds it.
  const PeopleRealm& view;
  const PlaceSpots& spots;
  FavouredSpots favoured;
  // Keyed by group and index within the group, with the booked intervals of each spot as the
  // value.
  schedule::Bookings bookings;

  void book(const schedule::PickedSpot& s, double start, double end) {
    bookings[{s.group, s.index}].emplace_back(start, end);
  }

  // An elder's morning outing: the start on the elder's own rising stream, the rest on `stream`.
  std::optional<Outing> elder_morning(const ov_realm::RealmPerson& p, std::uint32_t day, Point origin,
                                      std::uint32_t home_key, std::uint32_t& stream) {
    constexpr double kAnywhere = std::numeric_limits<double>::infinity();
    // A state of its own, so working out the start takes nothing from `stream`.
    std::uint32_t rise_seed = p.id ^ (day * 0x9E3779B1u + 0x9E3779B1u);
    const double start =
        ov_base::max_num(mulberry32_jitter(rise_seed, fields::rising_offset(p) + 5.5, 0.25), 4.4) + 1.0;
    const double end = mulberry32_jitter(stream, 11.5, 0.6);
    std::optional<schedule::PickedSpot> spot;
    // The emptiness test comes first, so a place with no favoured spots spends no draw here.
    // Otherwise about two elders in five try the favoured list, at any distance.
    if (!favoured.list->empty() && mulberry32_draw(stream) < 0.4) {
      spot = pick_in(bookings, favoured.group, *favoured.list, origin, kAnywhere, stream, start, end);
    }
    // Reached when the favoured list was not tried or gave nothing. The home yard comes last, and
    // an elder with none of these has no morning outing.
    if (!spot) spot = pick_in(bookings, 0, spots.spots_a, origin, 120.0, stream, start, end);
    if (!spot) spot = home_yard_pick(spots, home_key, stream);
    if (!spot) return std::nullopt;
    book(*spot, start, end);
    return Outing{spot->location, start, end, outing_activity(spot->location)};
  }

  // An evening stroll, for a person keen enough by the first draw of `stream`.
  std::optional<Outing> evening_outing(const ov_realm::RealmPerson& p, Point origin, std::uint32_t home_key,
                                       std::uint32_t& stream) {
    // An outing value of 0.5 gives a chance of 0.45. The draw is spent even when the person stays
    // in.
    if (!(mulberry32_draw(stream) < 0.3 + 0.3 * fields::outing_value(p))) return std::nullopt;
    const double start = mulberry32_jitter(stream, 18.3, 0.4);
    // The stroll lasts from 0.8 up to 2.2 hours: a start of 18.3 and a draw of 0.5 give an end of
    // 19.8.
    const double end = start + 0.8 + 1.4 * mulberry32_draw(stream);
    // Both pickers capture by reference and advance `stream` only when called. The second choice
    // runs only after the first fails, so how far the stream moves depends on what is still free.
    const auto benches = [&] { return pick_in(bookings, 0, spots.spots_a, origin, 90.0, stream, start, end); };
    const auto favoured_spot = [&] {
      return pick_in(bookings, favoured.group, *favoured.list, origin, 160.0, stream, start, end);
    };
    std::optional<schedule::PickedSpot> spot;
    if (mulberry32_draw(stream) < 0.5) {
      spot = benches();
      if (!spot) spot = favoured_spot();
    } else {
      spot = favoured_spot();
      if (!spot) spot = benches();
    }
    if (!spot) spot = home_yard_pick(spots, home_key, stream);
    if (!spot) return std::nullopt;
    book(*spot, start, end);
    // Differs from outing_activity on purpose of the hour: a yard counts as Visit here, while in
    // the morning it counts as Stay.
    const ActivityCode activity = spot->location.is(realm::SpotKind::Bench) ? ActivityCode::Sit : ActivityCode::Visit;
    return Outing{spot->location, start, end, activity};
  }
};

// The elders' mornings and the evening outings of the place's grown-ups, in the day's seeded order of the
// residents; each person draws from a stream of his own.
void plan_outings(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t place, std::uint32_t day,
                  PlacePeople& out) {
  OutingPlanner planner{view, spots, favoured_spots(spots), {}};
  std::vector<std::uint32_t> residents = view.residents(place);
  // The order matters because every outing is booked at once and later residents must take what is
  // left.
  realm::seeded_person_order(view, residents, day * 0x2C1B3C6Du + 0xDC882E21u, 1009);
  for (const std::uint32_t r : residents) {
    const realm::PersonEntry e = view.person(r);
    const ov_realm::RealmPerson& p = e.person;
    if (fields::life_stage(p) == 0 || fields::fiddler(p) || e.role == realm::Role::Innkeeper ||
        e.role == realm::Role::Hermit) {
      continue;
    }
    const ov_realm::Household& h = view.household(p.household);
    const Point origin = household_location(view, spots, h).point;
    const std::uint32_t home_key = fields::home_key(h);
    std::uint32_t stream = p.id ^ ((day * 0x27D4EB2Fu + 0x777EC18Du) ^ 0xE7Eu);
    if (e.role == realm::Role::Elder) {
      // Comes before the seat check, so an elder with an evening seat can still go out in the
      // morning. Its draws also move the stream that the same elder's evening outing goes on with.
      if (const auto morning = planner.elder_morning(p, day, origin, home_key, stream))
        out.mornings.insert_or_assign(r, *morning);
    }
    // Relies on place_people having filled evening_seats before this function runs.
    if (out.evening_seats.contains(r)) continue;
    if (const auto outing = planner.evening_outing(p, origin, home_key, stream)) {
      out.evening_outings.insert_or_assign(r, *outing);
      out.outing_goers.push_back(r);
    }
  }
}

// Bands the place's children of six or more (whose household has a home) into knots, in realm order:
// each child still free gathers the nearest free children of about its age, two to four in all. Two draws
// per knot from `stream`.
void form_knots(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t place, std::uint32_t& stream,
                PlacePeople& out) {
  std::vector<std::uint32_t> children;
  for (const std::uint32_t r : view.residents(place)) {
    const ov_realm::RealmPerson& p = view.person(r).person;
    if (fields::life_stage(p) == 0 && fields::age_years(p) >= 6 && realm::household_home(view, spots, r)) {
      children.push_back(r);
    }
  }
  // The children not yet in a knot. It shrinks as knots form, while `children` stays whole so that
  // the loop over it remains valid.
  std::vector<std::uint32_t> pool = children;
  for (const std::uint32_t c : children) {
    const auto in_pool = std::find(pool.begin(), pool.end(), c);
    if (in_pool == pool.end()) continue;
    pool.erase(in_pool);
    const Point door = door_of(view, spots, c);
    const double u1 = mulberry32_draw(stream);
    const double u2 = mulberry32_draw(stream);
    // Both draws are taken whatever their values. u1 = 0.3 with u2 = 0.5 gives a target of 3; over
    // many knots 2 comes up in 44% of cases, 3 in 47% and 4 in 9%. It is an upper limit: a child
    // without candidates becomes a knot of one.
    const std::size_t target = 2 + (u2 < 0.2 ? 1 : 0) + (u1 < 0.45 ? 1 : 0);
    const ov_realm::RealmPerson& pc = view.person(c).person;
    struct Candidate {
      double cost;
      std::uint32_t child;
    };
    std::vector<Candidate> candidates;
    for (const std::uint32_t v : pool) {
      const ov_realm::RealmPerson& pv = view.person(v).person;
      // A year's difference in age weighs as much as 9 units of distance, and a shared household
      // takes off 60. Three years apart and 40 away costs 67 and qualifies; six years apart at
      // that distance costs 94 and does not, unless they share a household, which makes it 34.
      double cost =
          std::abs(static_cast<double>(fields::age_years(pv)) - static_cast<double>(fields::age_years(pc))) * 9.0 +
          std::sqrt(d2(door_of(view, spots, v), door));
      if (pv.household == pc.household) cost -= 60.0;
      if (cost < 90.0) candidates.push_back({cost, v});
    }
    // A stable sort, so that equal costs keep the order of the pool and the result is repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    auto members = std::make_shared<std::vector<std::uint32_t>>();
    members->push_back(c);
    for (const Candidate& cand : candidates) {
      if (members->size() >= target) break;
      members->push_back(cand.child);
      // The search succeeds because each candidate came from the pool and has not been removed
      // since.
      pool.erase(std::find(pool.begin(), pool.end(), cand.child));
    }
    const std::uint64_t index = out.knots.size();
    // Has to come before the push, which moves `members` away and leaves the pointer empty.
    for (const std::uint32_t m : *members) out.knot_of.insert_or_assign(m, index);
    // The last value joins place and index, so knot 2 of place 3 gets 12290. It stays distinct
    // between places while a place has no more than 4096 knots.
    out.knots.push_back(Knot{std::move(members), {}, place * 4096u + static_cast<std::uint32_t>(index)});
  }
}

// The hours that bound the knots' four meetings: morning, late morning, afternoon, late afternoon, and
// the evening's end. Five draws from `stream`, in this order.
std::array<double, 6> meeting_bounds(std::uint32_t& stream) {
  // Drawn once and shared by all knots of the place. Meetings run between bounds 0 to 1, 1 to 2, 3
  // to 4 and 4 to 5, which leaves a midday gap between bounds 2 and 3.
  std::array<double, 6> bounds{};
  bounds[0] = mulberry32_jitter(stream, 8.5, 0.3);
  bounds[1] = mulberry32_jitter(stream, 10.1, 0.3);
  bounds[2] = mulberry32_jitter(stream, 11.7, 0.15);
  bounds[3] = mulberry32_jitter(stream, 13.5, 0.25);
  bounds[4] = mulberry32_jitter(stream, 15.4, 0.3);
  bounds[5] = 18.6;
  return bounds;
}

// How a knot stands at its next meeting: a weighted draw from `table` without the previous arrangement.
std::uint8_t draw_arrangement(const std::vector<Weight>& table, std::optional<std::uint8_t> previous,
                              std::uint32_t& stream) {
  std::vector<Weight> left;
  double total = 0.0;
  for (const Weight& w : table) {
    if (previous && w.arrangement == *previous) continue;
    left.push_back(w);
    total += w.weight;
  }
  // With the younger table and 0 as the previous arrangement, the weights left are 2.0, 1.2 and
  // 0.6, in all 3.8. A draw of 0.6 gives 2.28; taking off 2.0 leaves 0.28, and taking off 1.2 goes
  // below zero, so arrangement 3 is returned.
  double x = mulberry32_draw(stream) * total;
  for (const Weight& w : left) {
    x -= w.weight;
    if (x <= 0.0) return w.arrangement;
  }
  // Catches a remainder left above zero by rounding. `left` must not be empty, which holds for the
  // tables in use, as each has four different arrangements.
  return left.front().arrangement;
}

// One of the two nearest free open spots that suit `arrangement` within 160 m of `centre` (areas, then
// outlines and fields count as nearer), with one draw from `stream`; nothing and no draw without any.
std::optional<std::pair<OpenSpot, std::uint64_t>> nearest_open_spot(const PlaceSpots& spots,
                                                                    const std::vector<KnotBooking>& knot_bookings,
                                                                    std::uint8_t arrangement, Point centre,
                                                                    double start, double end, std::uint32_t& stream) {
  // `distance` is already weighted for spots that are not walls, and `index` refers to the place's
  // open spots.
  struct Found {
    double distance;
    std::uint64_t index;
  };
  std::vector<Found> found;
  for (std::uint64_t i = 0; i < spots.open_spots.size(); ++i) {
    const OpenSpot& s = spots.open_spots[i];
    if (booked(knot_bookings, i, start, end)) continue;
    const double distance = std::sqrt(d2(s.loc.point, centre));
    if (arrangement == 3) {
      if (s.kind == schedule::kOpenWall && distance < 160.0) found.push_back({distance, i});
      continue;
    }
    if (s.kind == schedule::kOpenWall || s.radius < (arrangement == 0 ? 4.5 : 2.5)) continue;
    // The weight affects both the ranking and the reach. An area 200 away counts as 120 and so
    // beats a lane spot at 130; areas qualify up to about 266 away, outlines and fields up to 200.
    double weight = 1.0;
    if (s.kind == schedule::kOpenArea) {
      weight = 0.6;
    } else if (s.kind == schedule::kOpenOutline || s.kind == schedule::kOpenField) {
      weight = 0.8;
    }
    if (distance * weight < 160.0) found.push_back({distance * weight, i});
  }
  if (found.empty()) return std::nullopt;
  // Equal distances keep the order of open_spots, so reordering that list can change the choice.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& c) { return a.distance < c.distance; });
  const std::size_t i = mulberry32_index(stream, std::min<std::size_t>(found.size(), 2));
  return std::pair{spots.open_spots[found[i].index], found[i].index};
}

// The meetings of `knot` through the day, at open spots of the place or else at the yard of the first
// member's home; the draws come from the place's knot stream, knot after knot.
void plan_knot_meetings(const PeopleRealm& view, const PlaceSpots& spots, const std::array<double, 6>& bounds,
                        Knot& knot, std::vector<KnotBooking>& knot_bookings, std::uint64_t& next_yard,
                        std::uint32_t& stream) {
  double age_sum = 0.0;
  Point centre{0.0, 0.0};
  for (const std::uint32_t m : *knot.members) {
    age_sum += fields::age_years(view.person(m).person);
    const Point door = door_of(view, spots, m);
    centre.x += door.x;
    centre.z += door.z;
  }
  const double count = static_cast<double>(knot.members->size());
  const double mean_age = age_sum / count;
  centre = {centre.x / count, centre.z / count};
  // Between -0.2 and 0.2 hours, so that knots of one place do not all move at the same moment.
  const double shift = (mulberry32_draw(stream) - 0.5) * 0.4;  // of the knot's meeting hours
  const std::vector<Weight> table = mean_age < 8.5
                                        ? std::vector<Weight>{{0, 4.0}, {1, 2.0}, {3, 1.2}, {2, 0.6}}
                                        : std::vector<Weight>{{0, 2.5}, {1, 3.0}, {2, 2.5}, {3, 2.0}};
  std::optional<std::uint8_t> previous;
  std::optional<std::pair<OpenSpot, std::uint64_t>> previous_spot;
  for (int k = 0; k < 4; ++k) {
    const double last_end = knot.meetings.empty() ? 0.0 : knot.meetings.back().end;
    double start = 0.0;
    double end = 0.0;
    switch (k) {
      case 0: start = bounds[0] + shift; end = bounds[1] + shift; break;
      // This meeting and the last one begin where the latest recorded meeting ended, or at the
      // unshifted bound when the knot has had none.
      case 1: start = knot.meetings.empty() ? bounds[1] : last_end; end = bounds[2] + shift; break;
      case 2: start = bounds[3] + shift; end = bounds[4] + shift; break;
      default: start = knot.meetings.empty() ? bounds[4] : last_end; end = bounds[5]; break;
    }
    // Skips a slot of 0.2 hours or less before anything is drawn for it.
    if (end <= start + 0.2) continue;
    std::uint8_t arrangement = draw_arrangement(table, previous, stream);
    std::optional<std::pair<OpenSpot, std::uint64_t>> spot;
    // The draw comes last in the condition, so it is spent only when the old spot suits and is
    // free; the knot then stays in half the cases.
    if (previous_spot && suits(previous_spot->first, arrangement) &&
        !booked(knot_bookings, previous_spot->second, start, end) && mulberry32_draw(stream) < 0.5) {
      spot = previous_spot;
    }
    if (!spot && !spots.open_spots.empty()) {
      spot = nearest_open_spot(spots, knot_bookings, arrangement, centre, start, end, stream);
    }
    if (!spot) {
      // A yard offers no wall, so 3 turns into 1, or into 2 when the last meeting was already 1.
      if (arrangement == 3) arrangement = previous == 1 ? 2 : 1;
      const ov_realm::Household& h = view.household(view.person(knot.members->front()).person.household);
      const auto yard = spots.home_spot_lists.find(static_cast<std::int32_t>(fields::home_key(h)));
      // The meeting is dropped, but its draws are spent, and `previous` and `previous_spot` keep
      // their values from the last meeting held.
      if (yard == spots.home_spot_lists.end() || yard->second.empty()) continue;
      OpenSpot home;
      home.loc = yard->second.front();
      home.loc.kind = kind_code(realm::SpotKind::Green);
      home.kind = schedule::kOpenLine;
      home.radius = 2.5;
      // Each yard meeting found this way takes a fresh number, so it cannot clash with an earlier
      // booking.
      spot = std::pair{home, next_yard++};
    }
    // Open spots were already checked for size, so this applies to yards, whose radius of 2.5 is
    // too small for arrangement 0.
    if (arrangement == 0 && spot->first.radius < 4.5) arrangement = previous == 1 ? 2 : 1;
    knot_bookings.push_back({spot->second, start, end});
    knot.meetings.push_back(KnotMeeting{spot->first, start, end, spot->second, arrangement});
    // Stores the arrangement after any replacement, so the next draw leaves out what the knot
    // really did.
    previous = arrangement;
    previous_spot = spot;
  }
}

}  // namespace

// The order of the result counts: a spot's index serves as its booking key in the knot meetings,
// and ties in distance go to the earlier spot. Areas come first, then outlines, fields, lanes and
// walls.
std::vector<OpenSpot> gather_open_spots(const PeopleRealm& view, std::uint32_t place,
                                        const ov_realm::RealmPlace& rp) {
  const ov_realm::Realm& r = view.realm();
  std::vector<OpenSpot> spots;
  const Point c{rp.centre.x, rp.centre.z};
  const bool city = r.text(rp.kind) == "city";
  for (const ov_realm::PlaceArea& area : rp.areas) {
    const std::string_view kind = r.text(area.kind);
    if (area.kind >= r.strings.size()) continue;
    if (kind == "green" || kind == "paddock" || (kind == "market" && !city)) {
      nav::add_open_spot(rp, view, place, spots, centre_of(area.outline), schedule::kOpenArea, 5.0);
    }
  }
  for (const ov_realm::Path& outline : rp.outlines_a) {
    const Point p = centre_of(outline);
    // The limit is 220 squared; fields below use 200 and walls 170. An outline centred 150 off on
    // both axes gives 45000 and is tried, while a field there is not.
    if (d2(p, c) < 48400.0) nav::add_open_spot(rp, view, place, spots, p, schedule::kOpenOutline, 5.0);
  }
  for (const ov_realm::PlaceArea& field : rp.fields) {
    const std::string_view kind = r.text(field.kind);
    if (kind != "fallow" && kind != "pasture") continue;
    const Point p = centre_of(field.outline);
    if (d2(p, c) < 40000.0) nav::add_open_spot(rp, view, place, spots, p, schedule::kOpenField, 5.0);
  }
  for (const ov_realm::PlaceLane& lane : rp.lanes) {
    const std::string_view kind = r.text(lane.kind);
    if ((kind != "lane" && kind != "path" && kind != "street") || lane.line.size() < 2) continue;
    for (std::size_t i = 0; i + 1 < lane.line.size(); ++i) {
      const Point a{lane.line[i].x, lane.line[i].z};
      const Point b{lane.line[i + 1].x, lane.line[i + 1].z};
      const double len = std::sqrt(d2(a, b));
      if (!(len > 6.0)) continue;
      // The spacing starts anew on each segment: one of length 40 is tried at 6, 22 and 38, and
      // one of length 6 or less not at all.
      for (double d = 6.0; d < len; d += 16.0) {
        const Point p{a.x + (b.x - a.x) * d / len, a.z + (b.z - a.z) * d / len};
        // Only the wider radius lets a lane spot serve arrangement 0.
        const double radius = nav::circle_clear(view, place, p, 4.5) ? 4.5 : 2.5;
        nav::add_open_spot(rp, view, place, spots, p, schedule::kOpenLine, radius);
      }
    }
  }
  // line_pieces is indexed by place and may be shorter than the list of places.
  if (place < r.line_pieces.size()) {
    for (const ov_realm::LinePiece& wall : r.line_pieces[place]) {
      if (r.text(wall.kind) != "dryStoneWall" || !(wall.extent >= 3.0)) continue;
      const Point p{wall.x, wall.z};
      if (!(d2(p, c) <= 28900.0)) continue;
      bool near = false;
      // Keeps wall spots at least 25 apart. Only walls already accepted count, so the first in the
      // list wins.
      for (const OpenSpot& s : spots) {
        if (s.kind == schedule::kOpenWall && d2(s.loc.point, p) < 625.0) near = true;
      }
      if (near || !nav::circle_clear(view, place, p, 1.6)) continue;
      OpenSpot spot;
      spot.loc.point = p;
      spot.loc.heading = 0.0;
      spot.loc.building = -1;
      spot.loc.flag = 0;
      spot.loc.kind = kind_code(realm::SpotKind::Yard);
      spot.wall = schedule::OpenSpotWall{p, Point{wall.dx, -wall.dz}, wall.extent};
      // Below both radius limits of `suits`, which does no harm because walls are matched by kind
      // alone.
      spot.radius = 1.5;
      spot.kind = schedule::kOpenWall;
      spots.push_back(std::move(spot));
    }
  }
  return spots;
}

std::vector<std::pair<std::uint32_t, PlanLocation>> seat_evening_guests(const PeopleRealm& view,
                                                                        const PlaceSpots& spots, std::uint32_t day) {
  std::vector<std::pair<std::uint32_t, PlanLocation>> answer;
  // Also guards nearest_venue, whose result is used as an index below.
  if (spots.venues.empty()) return answer;
  std::map<std::int32_t, std::vector<std::uint32_t>> filed;
  for (const std::uint32_t r : view.residents(spots.place)) {
    const realm::PersonEntry e = view.person(r);
    const ov_realm::RealmPerson& p = e.person;
    const std::uint8_t stage = fields::life_stage(p);
    if (stage == 0 || fields::fiddler(p)) continue;
    if (e.role == realm::Role::Innkeeper || e.role == realm::Role::Guard || e.role == realm::Role::Watchman ||
        e.role == realm::Role::Hermit) {
      continue;
    }
    std::uint32_t seed = p.id ^ (day * 0x85EBCA6Bu + 0xA97288EDu);
    const double u = mulberry32_draw(seed);
    const bool woman = fields::woman(p);
    const double f = woman ? 0.24 : 0.42;
    const double c = woman ? 0.08 : 0.18;
    const double s = stage == 3 ? 0.08 : 0.0;
    // With an outing value of 0.5 the chance is 0.39 for a man and 0.20 for a woman; stage 3
    // lowers these to 0.31 and 0.12.
    if (!(u < fields::outing_value(p) * f + c - s)) continue;
    const PlanLocation home = household_location(view, spots, view.household(p.household));
    filed[spots.venues[nearest_venue(spots, home.point)].number].push_back(r);
  }
  std::uint32_t q_seed = (spots.place * 0x45D9F3Bu + 0xD18DDB1u) ^ (day * 0x119DE1F3u + 0xD2492FEBu);
  // One draw for the whole place and day, so all its inns follow the same seating order that
  // evening.
  const double q = mulberry32_draw(q_seed);
  for (const realm::Venue& venue : spots.venues) {
    const auto it = filed.find(venue.number);
    if (it == filed.end()) continue;
    std::vector<std::uint32_t> guests = std::move(it->second);
    // Guests are filed by number and taken out here, so a second venue with the same number would
    // find none.
    filed.erase(it);
    realm::seeded_person_order(view, guests, day, 997);
    // Holds pointers to avoid copying whole lists; the chosen locations are copied into `answer`
    // while the lists still exist.
    std::vector<const PlanLocation*> seats;
    const auto add = [&seats](const std::vector<PlanLocation>& list) {
      for (const PlanLocation& l : list) seats.push_back(&l);
    };
    const auto inn = realm::inn_spots(view, spots.building_spots, venue.number);
    // Seats fill in the order they are added, so these branches decide which fill first: on about
    // 35% of days the venue's own seats come before those of the inn.
    if (inn && q < 0.35) {
      add(venue.seats);
      add(inn->seats);
      add(inn->bar);
      add(venue.standing);
    } else if (inn) {
      add(inn->seats);
      add(inn->bar);
      add(venue.seats);
      add(venue.standing);
    } else {
      add(venue.seats);
      add(venue.standing);
    }
    // Guests beyond the number of seats are left out of the answer, so plan_outings may still give
    // them an evening outing.
    for (std::size_t i = 0; i < guests.size() && i < seats.size(); ++i) answer.emplace_back(guests[i], *seats[i]);
  }
  return answer;
}

PlacePeople place_people(const PeopleRealm& view, std::uint32_t place, std::uint32_t day) {
  const PlaceSpots& spots = view.place(place);
  PlacePeople out;
  out.seatings = seat_evening_guests(view, spots, day);
  // Must be complete before plan_outings, which uses this map to pass over seated residents.
  for (const auto& [person, seat] : out.seatings) out.evening_seats.insert_or_assign(person, seat);
  plan_outings(view, spots, place, day, out);
  // The children's knots and all their meetings draw from one stream of the place and day.
  std::uint32_t stream = (place * 0x45D9F3Bu + 0xD18DDB1u) ^ (day * 0x2545F491u + 0xE1AB468Du);
  form_knots(view, spots, place, stream, out);
  // Drawn after the knots are formed, so the number of knots, at two draws each, also shifts the
  // meeting hours.
  const std::array<double, 6> bounds = meeting_bounds(stream);
  // Shared by all knots, so earlier knots have first choice of the open spots.
  std::vector<KnotBooking> knot_bookings;
  std::uint64_t next_yard = spots.open_spots.size();  // yard meetings count on past the open spots
  for (Knot& knot : out.knots) plan_knot_meetings(view, spots, bounds, knot, knot_bookings, next_yard, stream);
  out.place = place;
  out.day = day;
  return out;
}

}  // namespace ov_rules::people::children
