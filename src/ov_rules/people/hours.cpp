/*
 * Draws a person's rising hour and bedtime and folds the hours of a household's members into one
 * span. Both functions restart the same stream from id and day, so they can be called in either
 * order and repeated with the same result. The shorter `hours_of` gathers the travellers and a
 * plan builder and hands over to the longer one, which keeps the smallest rising and the largest
 * bedtime.
 */
#include "ov_rules/people/hours.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/people/builder.hpp"
#include "ov_rules/people/day_schedule.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <vector>

namespace ov_rules::people::hours {

// The sum equals (day + 1) times the constant, so day 0 mixes the id as well.
std::uint32_t day_stream(std::uint32_t id, std::uint32_t day) { return id ^ (day * 0x9E3779B1u + 0x9E3779B1u); }

double rising_hour(const ov_realm::RealmPerson& person, std::uint32_t day) {
  ov_base::Mulberry32 stream(day_stream(person.id, day));
  // With offset 0 the hour lies between 5.25 and 5.75; offset -1.5 gives at most 4.25, which the
  // floor lifts to 4.4.
  return ov_base::max_num(fields::rising_offset(person) + stream.jitter(5.5, 0.25), 4.4);
}

double bedtime(const ov_realm::RealmPerson& person, std::uint32_t day, bool late) {
  ov_base::Mulberry32 stream(day_stream(person.id, day));
  // Drops the draw that belongs to the rising hour; without this both hours would move together.
  stream.next();
  const std::uint8_t stage = fields::life_stage(person);
  const double base = stage == 0 ? 20.2 : stage == 3 ? 21.2 : 22.2;
  const double e = late ? 0.6 : 0.0;
  return ov_base::min_num(e + base + stream.jitter(0.0, 0.4), 23.6);
}

std::optional<std::pair<double, double>> hours_of(const realm::PeopleRealm& view,
                                                  std::span<const std::uint32_t> travellers,
                                                  const children::PlacePeople& people, std::uint32_t household,
                                                  const MemberPlan& member_plan) {
  const ov_realm::Household& h = view.household(household);
  const realm::PlaceSpots& spots = view.place(h.place);
  const std::int32_t home = fields::home_building(h);
  bool has_venue = false;
  for (const realm::Venue& v : spots.venues) has_venue = has_venue || v.number == home;
  std::vector<std::uint32_t> sorted(travellers.begin(), travellers.end());
  std::sort(sorted.begin(), sorted.end());
  // Both start values mean "not set yet"; the check after the loop relies on them.
  double rising = 28.0;
  double bed = 4.0;
  for (const std::uint32_t m : h.members) {
    const realm::PersonEntry e = view.person(m);
    if (e.role == realm::Role::Watchman) continue;
    if (m % 2 == 1 && (e.role == realm::Role::Guard || e.role == realm::Role::Beaconwatch)) continue;
    if (const auto kept = spots.keepers.find(m); kept != spots.keepers.end()) {
      const std::uint32_t b = kept->second;
      if (b < spots.building_spots.size() && spots.building_spots[b]) {
        bool serves = false;
        for (const realm::IndoorSpot& s : *spots.building_spots[b]) {
          serves = serves || (s.action == realm::kActServe && s.flag != 0);
        }
        if (serves) continue;
      }
    }
    const double rise = rising_hour(e.person, people.day);
    const double sleep = bedtime(e.person, people.day, people.evening_seats.contains(m));
    if (fields::fiddler(e.person) || std::binary_search(sorted.begin(), sorted.end(), m)) {
      const schedule::DayPlan plan = member_plan(m);
      if (plan.entries.empty()) ov_base::fatal("the day plan of person {} has no stay", m);
      // The plan decides only whether the drawn rising hour counts: a day that begins on a journey
      // adds none.
      if (!plan.entries.front().journey) rising = ov_base::min_num(rising, rise);
      const schedule::PlanEntry& last = plan.entries.back();
      // A last stay from 19.3 to 28 gives bedtime 19.3 in place of the drawn one; 27.95 leaves
      // slack for rounding.
      if (!last.journey && last.end >= 27.95) bed = ov_base::max_num(bed, last.start);
      continue;
    }
    const double candidate = (e.role == realm::Role::Innkeeper && has_venue) ? 23.4 : sleep;
    rising = ov_base::min_num(rising, rise);
    bed = ov_base::max_num(bed, candidate);
  }
  // One side alone is not enough: rising 5.4 with the bedtime still at 4.0 gives nothing.
  if (bed <= 4.0 || rising >= 28.0) return std::nullopt;
  return std::pair{rising, bed};
}

std::optional<std::pair<double, double>> hours_of(const realm::PeopleRealm& view, const travel::TravelDay& trips,
                                                  const children::PlacePeople& people, std::uint32_t household) {
  std::vector<std::uint32_t> travellers;
  travellers.reserve(trips.trips.size());
  for (const auto& [person, trip] : trips.trips) travellers.push_back(person);
  const realm::PlaceSpots& spots = view.place(view.household(household).place);
  const schedule::PlanContext context{view, trips, people, spots, people.day};
  // Captures locals by reference, which holds because the builder is called only before this
  // function returns.
  const MemberPlan member_plan = [&](std::uint32_t person) {
    schedule::DayPlan plan = schedule::build_day_plan(context, schedule::person_ref(view, person));
    return schedule::add_work_hours(spots.shop_hands, person, std::move(plan));
  };
  return hours_of(view, travellers, people, household, member_plan);
}

}  // namespace ov_rules::people::hours
